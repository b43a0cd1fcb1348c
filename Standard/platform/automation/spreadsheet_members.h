// The spreadsheet's automation members, by the numbers of its published type
// library: the ones the plug-ins call are the ones the stand-in serves.
#pragma once

#include "variant.h"

namespace xl {

constexpr DISPID Visible = 558;       // Application.Visible, get and put BOOL
constexpr DISPID Workbooks = 572;     // Application.Workbooks, get
constexpr DISPID Quit = 302;          // Application.Quit
constexpr DISPID Open = 1923;         // Workbooks.Open: Filename + 14 optional
constexpr DISPID OpenOlder = 682;     // Workbooks.Open of Excel 97/2000: Filename + 12 optional
constexpr DISPID Add = 181;           // Workbooks.Add: Template
constexpr DISPID Sheets = 485;        // Workbook.Sheets, get
constexpr DISPID Save = 283;          // Workbook.Save
constexpr DISPID SaveCopyAs = 175;    // Workbook.SaveCopyAs: Filename
constexpr DISPID Close = 277;         // Workbook.Close: SaveChanges, Filename, RouteWorkbook
constexpr DISPID Item = 170;          // Sheets.Item, get: index
constexpr DISPID Range = 197;         // Worksheet.Range, get: Cell1, Cell2
constexpr DISPID Value2 = 1388;       // Range.Value2, get and put
constexpr DISPID NumberFormat = 193;  // Range.NumberFormat, put

}  // namespace xl
