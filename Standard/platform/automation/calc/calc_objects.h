// The spreadsheet's automation objects (Application, Workbooks, Workbook, Sheets,
// Worksheet, Range), served by an office of our own through its UNO interfaces.
#pragma once

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <map>
#include <memory>
#include <vector>

#include "../dispatch.h"
#include "office_process.h"
#include "uno_text.h"

class OfficeWindow;

// One opened or added workbook of an office.
struct CalcDocument {
  com::sun::star::uno::Reference<com::sun::star::lang::XComponent> model;
  rtl::OUString url;  // empty for an added workbook that was never saved
  // Shared with the table of known windows: a window the table drops stays
  // whole while its document still asks about it.
  std::shared_ptr<OfficeWindow> window;
  std::map<rtl::OUString, sal_Int32> format_keys;
};

// One running office and what it holds open.
struct CalcSession {
  OfficeProcess process;
  bool visible = false;
  bool with_display = false;
  std::vector<std::shared_ptr<CalcDocument>> documents;

  ~CalcSession();
};

// The error a member raises as the spreadsheet's own (its error number 1004).
HRESULT RaiseCalcError(EXCEPINFO* excep, const CString& description);
// Runs `body`, turning what the office throws into the member's result: a dead
// office gives RPC_E_SERVER_UNAVAILABLE, anything else the spreadsheet's error.
template <class Body>
HRESULT CalcCall(CalcSession* session, EXCEPINFO* excep, Body&& body);

// Builds the Application object and starts its office; CO_E_SERVER_EXEC_FAILURE
// when the office cannot start, with the reason in *why.
HRESULT CreateCalcApplication(LPDISPATCH* out, CString* why);

// Objects handed out by the members.
LPDISPATCH NewWorkbooks(std::shared_ptr<CalcSession> session);
LPDISPATCH NewWorkbook(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc);
LPDISPATCH NewSheets(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc);
LPDISPATCH NewWorksheet(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc,
                        com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheet> sheet);
LPDISPATCH NewRange(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc,
                    com::sun::star::uno::Reference<com::sun::star::table::XCell> cell);

// The document window of a frame the session loaded; known while open, and
// after it closed until newer closed windows push it out.
std::shared_ptr<OfficeWindow> RegisterOfficeWindow(
    const std::shared_ptr<CalcSession>& session,
    const com::sun::star::uno::Reference<com::sun::star::frame::XFrame>& frame);
// FALSE once the window was closed (a null window counts as closed).
bool OfficeWindowOpen(const std::shared_ptr<OfficeWindow>& window);
// Shows or hides a document window (no effect without a display).
void ShowOfficeWindow(const std::shared_ptr<OfficeWindow>& window, bool visible);
// The workbook of the window was closed through its object.
void CloseOfficeWindow(const std::shared_ptr<OfficeWindow>& window);
// The session ends: its windows count as closed and drop their office references.
void ForgetOfficeWindows(const CalcSession* session);

VARIANT DispatchValue(LPDISPATCH d);

template <class Body>
HRESULT CalcCall(CalcSession* session, EXCEPINFO* excep, Body&& body) {
  try {
    return body();
  } catch (const com::sun::star::uno::Exception& e) {
    if (!session->process.Alive()) return RPC_E_SERVER_UNAVAILABLE;
    return RaiseCalcError(excep, FromOffice(e.Message));
  } catch (const std::exception& e) {
    return RaiseCalcError(excep, e.what());
  }
}
