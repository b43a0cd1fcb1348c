// One office for a whole test program (starting one takes about half a second),
// and short ways to reach a workbook's cells through the automation members.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/automation/office_windows.h"
#include "platform/automation/oledisp.h"
#include "platform/automation/spreadsheet_members.h"
#include "support/temp_dir.h"
#include "support/workbook_reader.h"

namespace tarvex::test {

class CalcAutomation : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Hidden office: these tests need no display.
    unsetenv("DISPLAY");
    app_ = new COleDispatchDriver();
    ASSERT_TRUE(app_->CreateDispatch("Excel.Application"));
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

 protected:
  static COleDispatchDriver& App() { return *app_; }

 public:
  // The office of the newest document window, 0 for none.
  static DWORD NewestOfficePid() {
    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowA("XLMain", nullptr), &pid);
    return pid;
  }

  static void Get(COleDispatchDriver& from, DISPID member, COleDispatchDriver& into) {
    LPDISPATCH d = nullptr;
    from.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_DISPATCH, &d, VTS_NONE);
    into.AttachDispatch(d);
  }
  static void Open(COleDispatchDriver& app, const std::string& path, COleDispatchDriver& book) {
    COleDispatchDriver books;
    Get(app, xl::Workbooks, books);
    LPDISPATCH d = nullptr;
    books.InvokeHelper(xl::Open, DISPATCH_METHOD, VT_DISPATCH, &d, VTS_BSTR, path.c_str());
    book.AttachDispatch(d);
  }
  static void Add(COleDispatchDriver& app, COleDispatchDriver& book) {
    COleDispatchDriver books;
    Get(app, xl::Workbooks, books);
    VARIANT missing = MissingArgument();
    LPDISPATCH d = nullptr;
    books.InvokeHelper(xl::Add, DISPATCH_METHOD, VT_DISPATCH, &d, VTS_VARIANT, &missing);
    book.AttachDispatch(d);
  }
  static void FirstSheet(COleDispatchDriver& book, COleDispatchDriver& sheet) {
    COleDispatchDriver sheets;
    Get(book, xl::Sheets, sheets);
    LPDISPATCH d = nullptr;
    sheets.InvokeHelper(xl::Item, DISPATCH_PROPERTYGET, VT_DISPATCH, &d, VTS_I2, 1);
    sheet.AttachDispatch(d);
  }
  static void Cell(COleDispatchDriver& sheet, const char* name, COleDispatchDriver& range) {
    LPDISPATCH d = nullptr;
    sheet.InvokeHelper(xl::Range, DISPATCH_PROPERTYGET, VT_DISPATCH, &d, VTS_VARIANT VTS_VARIANT,
                       name, name);
    range.AttachDispatch(d);
  }
  static void Put(COleDispatchDriver& range, const VARIANT& v) {
    range.InvokeHelper(xl::Value2, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_VARIANT, &v);
  }
  static VARIANT Value(COleDispatchDriver& range) {
    VARIANT v;
    range.InvokeHelper(xl::Value2, DISPATCH_PROPERTYGET, VT_VARIANT, &v, VTS_NONE);
    return v;
  }
  static void Save(COleDispatchDriver& book) {
    book.InvokeHelper(xl::Save, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
  }
  static void Close(COleDispatchDriver& book, bool save) {
    VARIANT missing = MissingArgument();
    book.InvokeHelper(xl::Close, DISPATCH_METHOD, VT_EMPTY, nullptr,
                      VTS_BOOL VTS_VARIANT VTS_VARIANT, save ? 1 : 0, &missing, &missing);
  }
  static VARIANT Text(const char* s) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = s;
    return v;
  }
  static VARIANT Number(VARTYPE vt, double d) {
    VARIANT v;
    v.vt = vt;
    v.dblVal = d;
    return v;
  }

 protected:
  TempDir dir_;

 private:
  static inline COleDispatchDriver* app_ = nullptr;
};

}  // namespace tarvex::test
