// Workbooks: Open (both numbers), Add. Workbook: Sheets, Save, SaveCopyAs, Close.
// Sheets: Item. (Their numbers: ../spreadsheet_members.h.)
#include <sys/stat.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/LockedDocumentRequest.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <mutex>
#include <rtl/ref.hxx>

#include "../spreadsheet_members.h"
#include "calc_objects.h"

using namespace com::sun::star;

namespace {

// Answers every question the office asks while loading with "no", so a load never
// waits on a dialog; what was asked becomes the reason the load failed.
class RefusingHandler : public cppu::WeakImplHelper1<task::XInteractionHandler> {
 public:
  void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
    uno::Any what = request->getRequest();
    {
      std::lock_guard lock(mutex_);
      document::LockedDocumentRequest locked;
      task::ErrorCodeRequest code;
      uno::Exception error;
      if (what >>= locked) {
        reason_ = "it is in use by " + FromOffice(locked.UserInfo);
      } else if (what >>= code) {
        // The office's code for a file another program holds locked.
        constexpr sal_Int32 kLockViolation = 0x11b;
        if (code.ErrCode == kLockViolation) {
          reason_ = "it is in use by another program";
        } else {
          reason_.Format("the office reported error %x", static_cast<unsigned>(code.ErrCode));
        }
      } else if (what >>= error) {
        reason_ = FromOffice(error.Message);
        if (reason_.IsEmpty()) reason_ = FromOffice(what.getValueTypeName());
      } else {
        reason_ = "the office asked " + FromOffice(what.getValueTypeName());
      }
    }
    const auto continuations = request->getContinuations();
    for (const auto& c : continuations) {
      if (uno::Reference<task::XInteractionAbort>(c, uno::UNO_QUERY).is()) return c->select();
    }
    for (const auto& c : continuations) {
      if (uno::Reference<task::XInteractionDisapprove>(c, uno::UNO_QUERY).is()) return c->select();
    }
  }
  CString Reason() {
    std::lock_guard lock(mutex_);
    return reason_;
  }

 private:
  std::mutex mutex_;
  CString reason_;
};

beans::PropertyValue Arg(const char* name, const uno::Any& value) {
  beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

class CalcSheets : public IDispatch {
 public:
  CalcSheets(std::shared_ptr<CalcSession> s, std::shared_ptr<CalcDocument> d)
      : session_(std::move(s)), doc_(std::move(d)) {}
  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    if (id != xl::Item) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    VARIANT index;
    if (FAILED(VariantChangeType(&index, &args[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
    return CalcCall(session_.get(), excep, [&] {
      uno::Reference<sheet::XSpreadsheetDocument> book(doc_->model, uno::UNO_QUERY_THROW);
      uno::Reference<container::XIndexAccess> sheets(book->getSheets(), uno::UNO_QUERY_THROW);
      if (index.lVal < 1 || index.lVal > sheets->getCount()) {
        return RaiseCalcError(excep, "The workbook has no sheet of that number.");
      }
      uno::Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(index.lVal - 1),
                                                uno::UNO_QUERY_THROW);
      *result = DispatchValue(NewWorksheet(session_, doc_, sheet));
      return S_OK;
    });
  }

 private:
  std::shared_ptr<CalcSession> session_;
  std::shared_ptr<CalcDocument> doc_;
};

class CalcWorkbook : public IDispatch {
 public:
  CalcWorkbook(std::shared_ptr<CalcSession> s, std::shared_ptr<CalcDocument> d)
      : session_(std::move(s)), doc_(std::move(d)) {}
  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    switch (id) {
      case xl::Sheets:
        if (!doc_->model.is()) return RaiseCalcError(excep, "The workbook is closed.");
        *result = DispatchValue(NewSheets(session_, doc_));
        return S_OK;
      case xl::Save:
        return CalcCall(session_.get(), excep, [&] { return Save(excep); });
      case xl::SaveCopyAs: {
        if (args.empty()) return DISP_E_BADPARAMCOUNT;
        VARIANT name;
        if (FAILED(VariantChangeType(&name, &args[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        return CalcCall(session_.get(), excep, [&] { return SaveCopy(name.bstrVal, excep); });
      }
      case xl::Close: {
        bool save = false;
        if (!args.empty() && args[0].vt != VT_ERROR) {
          VARIANT v;
          if (FAILED(VariantChangeType(&v, &args[0], 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
          save = v.boolVal != 0;
        }
        return CalcCall(session_.get(), excep, [&] {
          if (!doc_->model.is()) return S_OK;
          if (save) {
            HRESULT hr = Save(excep);
            if (FAILED(hr)) return hr;
          }
          uno::Reference<util::XCloseable>(doc_->model, uno::UNO_QUERY_THROW)->close(true);
          CloseOfficeWindow(doc_->window);
          doc_->model.clear();
          std::erase(session_->documents, doc_);
          return S_OK;
        });
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  HRESULT Save(EXCEPINFO* excep) {
    if (!doc_->model.is()) return RaiseCalcError(excep, "The workbook is closed.");
    uno::Reference<frame::XStorable> storable(doc_->model, uno::UNO_QUERY_THROW);
    if (!storable->hasLocation()) {
      return RaiseCalcError(excep, "The workbook has no file to be saved to.");
    }
    if (storable->isReadonly()) {
      return RaiseCalcError(
          excep, "'" + FromOffice(storable->getLocation()) + "' is read-only and cannot be saved.");
    }
    // store() writes the file in the format it was loaded from.
    storable->store();
    return S_OK;
  }

  // A copy in the file `path` names, in the format its extension names (.xls,
  // .ods, else .xlsx); the workbook keeps its own file, or none.
  HRESULT SaveCopy(const CString& path, EXCEPINFO* excep) {
    if (!doc_->model.is()) return RaiseCalcError(excep, "The workbook is closed.");
    const CString extension = path.Mid(path.ReverseFind('.') + 1);
    const char* filter = "Calc MS Excel 2007 XML";
    if (extension.CompareNoCase("xls") == 0) filter = "MS Excel 97";
    if (extension.CompareNoCase("ods") == 0) filter = "calc8";
    uno::Sequence<beans::PropertyValue> store_args(1);
    store_args.getArray()[0] = Arg("FilterName", uno::Any(rtl::OUString::createFromAscii(filter)));
    uno::Reference<frame::XStorable> storable(doc_->model, uno::UNO_QUERY_THROW);
    try {
      storable->storeToURL(FileUrl(path), store_args);
    } catch (const io::IOException& e) {
      CString reason = FromOffice(e.Message);
      if (reason.IsEmpty()) reason = "the office could not write it";
      return RaiseCalcError(excep, "'" + path + "' cannot be saved: " + reason + ".");
    }
    return S_OK;
  }

  std::shared_ptr<CalcSession> session_;
  std::shared_ptr<CalcDocument> doc_;
};

class CalcWorkbooks : public IDispatch {
 public:
  explicit CalcWorkbooks(std::shared_ptr<CalcSession> s) : session_(std::move(s)) {}
  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    switch (id) {
      case xl::Open:
      case xl::OpenOlder: {
        if (args.empty()) return DISP_E_BADPARAMCOUNT;
        VARIANT name;
        if (FAILED(VariantChangeType(&name, &args[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        return CalcCall(session_.get(), excep, [&] { return Open(name.bstrVal, result, excep); });
      }
      case xl::Add:
        return CalcCall(session_.get(), excep,
                        [&] { return Load("private:factory/scalc", CString(), result, excep); });
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  HRESULT Open(const CString& path, VARIANT* result, EXCEPINFO* excep) {
    struct stat st {};
    if (path.IsEmpty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return RaiseCalcError(excep, "'" + path +
                                       "' could not be found. Check the spelling of the file "
                                       "name, and verify that the file location is correct.");
    }
    rtl::OUString url = FileUrl(path);
    // A workbook this office holds open already is handed out again; one whose
    // window the user closed is gone.
    std::erase_if(session_->documents, [](const std::shared_ptr<CalcDocument>& doc) {
      if (OfficeWindowOpen(doc->window)) return false;
      doc->model.clear();
      return true;
    });
    for (auto& doc : session_->documents) {
      if (doc->model.is() && doc->url == url) {
        *result = DispatchValue(NewWorkbook(session_, doc));
        return S_OK;
      }
    }
    RemoveStaleLock(path);
    return Load(url, path, result, excep);
  }

  HRESULT Load(const rtl::OUString& url, const CString& path, VARIANT* result, EXCEPINFO* excep) {
    rtl::Reference<RefusingHandler> handler(new RefusingHandler());
    bool show = session_->visible && session_->with_display;
    uno::Sequence<beans::PropertyValue> load_args(3);
    load_args.getArray()[0] = Arg("Hidden", uno::Any(!show));
    load_args.getArray()[1] = Arg("MacroExecutionMode", uno::Any(sal_Int16(0)));
    load_args.getArray()[2] = Arg(
        "InteractionHandler", uno::Any(uno::Reference<task::XInteractionHandler>(handler.get())));
    uno::Reference<frame::XComponentLoader> loader(session_->process.Desktop(),
                                                   uno::UNO_QUERY_THROW);
    uno::Reference<lang::XComponent> model;
    CString failure;
    try {
      model = loader->loadComponentFromURL(url, "_blank", 0, load_args);
    } catch (const uno::RuntimeException&) {
      throw;
    } catch (const uno::Exception& e) {
      failure = FromOffice(e.Message);
    }
    if (!model.is()) {
      CString reason = handler->Reason();
      if (reason.IsEmpty()) reason = failure;
      if (reason.IsEmpty()) reason = "the office could not read it";
      return RaiseCalcError(excep, "'" + path + "' cannot be opened: " + reason + ".");
    }
    if (!uno::Reference<sheet::XSpreadsheetDocument>(model, uno::UNO_QUERY).is()) {
      uno::Reference<util::XCloseable>(model, uno::UNO_QUERY_THROW)->close(true);
      return RaiseCalcError(excep, "'" + path + "' is not a workbook.");
    }
    auto doc = std::make_shared<CalcDocument>();
    doc->model = model;
    doc->url = path.IsEmpty() ? rtl::OUString() : url;
    uno::Reference<frame::XModel> m(model, uno::UNO_QUERY_THROW);
    uno::Reference<frame::XController> controller = m->getCurrentController();
    if (controller.is()) doc->window = RegisterOfficeWindow(session_, controller->getFrame());
    session_->documents.push_back(doc);
    *result = DispatchValue(NewWorkbook(session_, doc));
    return S_OK;
  }

  std::shared_ptr<CalcSession> session_;
};

}  // namespace

LPDISPATCH NewWorkbooks(std::shared_ptr<CalcSession> session) {
  return new CalcWorkbooks(std::move(session));
}
LPDISPATCH NewWorkbook(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc) {
  return new CalcWorkbook(std::move(session), std::move(doc));
}
LPDISPATCH NewSheets(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc) {
  return new CalcSheets(std::move(session), std::move(doc));
}
