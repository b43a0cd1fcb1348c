// Worksheet: Range. Range: Value2, NumberFormat (numbers in ../spreadsheet_members.h).
#include <cctype>
#include <cmath>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <cstdlib>

#include "../spreadsheet_members.h"
#include "calc_objects.h"

using namespace com::sun::star;

namespace {

// The sheet's size in the formats the office writes.
constexpr long kMaxColumns = 1024;
constexpr long kMaxRows = 1048576;

// "A6" -> column 0, row 5. FALSE for anything but one cell inside the sheet.
bool ParseCellName(const CString& name, sal_Int32* column, sal_Int32* row) {
  const char* p = name.c_str();
  if (*p == '$') ++p;
  long col = 0;
  int letters = 0;
  while (std::isalpha(static_cast<unsigned char>(*p))) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
    ++p;
    if (++letters > 3) return false;
  }
  if (letters == 0) return false;
  if (*p == '$') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  long r = std::strtol(p, &end, 10);
  if (*end != '\0' || r < 1 || r > kMaxRows || col > kMaxColumns) return false;
  *column = static_cast<sal_Int32>(col - 1);
  *row = static_cast<sal_Int32>(r - 1);
  return true;
}

// A text that reads as a plain number (with a point, whatever the locale) is
// stored as that number, as a spreadsheet does with what is typed into a cell;
// every other text (also hexadecimal, infinity and NaN spellings) stays text.
bool TextAsNumber(const CString& text, double* value) {
  return ReadPointNumber(text.c_str(), value);
}

class CalcRange : public IDispatch {
 public:
  CalcRange(std::shared_ptr<CalcSession> s, std::shared_ptr<CalcDocument> d,
            uno::Reference<table::XCell> cell)
      : session_(std::move(s)), doc_(std::move(d)), cell_(std::move(cell)) {}

  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    switch (id) {
      case xl::Value2:
        if (flags & DISPATCH_PROPERTYPUT) {
          if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
          return CalcCall(session_.get(), excep, [&] { return PutValue(args[0]); });
        }
        return CalcCall(session_.get(), excep, [&] { return GetValue(result); });
      case xl::NumberFormat: {
        if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT code;
        if (FAILED(VariantChangeType(&code, &args[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        return CalcCall(session_.get(), excep, [&] { return PutFormat(code.bstrVal, excep); });
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  HRESULT PutValue(const VARIANT& value) {
    double number = 0;
    switch (value.vt) {
      case VT_EMPTY:
        cell_->setFormula(rtl::OUString());
        return S_OK;
      case VT_BSTR:
        if (value.bstrVal.IsEmpty()) {
          cell_->setFormula(rtl::OUString());
        } else if (TextAsNumber(value.bstrVal, &number)) {
          cell_->setValue(number);
        } else {
          // The leading apostrophe makes the office keep the text as it is: it is
          // never read as a formula, a date or a number.
          cell_->setFormula("'" + ToOffice(value.bstrVal));
        }
        return S_OK;
      default: {
        VARIANT v;
        if (FAILED(VariantChangeType(&v, &value, 0, VT_R8))) return DISP_E_TYPEMISMATCH;
        cell_->setValue(v.dblVal);
        return S_OK;
      }
    }
  }

  HRESULT GetValue(VARIANT* result) {
    switch (cell_->getType()) {
      case table::CellContentType_EMPTY:
        result->vt = VT_EMPTY;
        return S_OK;
      case table::CellContentType_TEXT: {
        rtl::OUString text = cell_->getFormula();
        if (text.startsWith("'")) text = text.copy(1);
        result->vt = VT_BSTR;
        result->bstrVal = FromOffice(text);
        return S_OK;
      }
      default:
        if (cell_->getError() != 0) {
          result->vt = VT_ERROR;
          result->scode = DISP_E_TYPEMISMATCH;
          return S_OK;
        }
        result->vt = VT_R8;
        result->dblVal = cell_->getValue();
        return S_OK;
    }
  }

  HRESULT PutFormat(const CString& code, EXCEPINFO* excep) {
    rtl::OUString text = ToOffice(code);
    auto known = doc_->format_keys.find(text);
    sal_Int32 key = 0;
    if (known != doc_->format_keys.end()) {
      key = known->second;
    } else {
      uno::Reference<util::XNumberFormatsSupplier> supplier(doc_->model, uno::UNO_QUERY_THROW);
      uno::Reference<util::XNumberFormats> formats = supplier->getNumberFormats();
      // The document's own language: the code is stored without a language tag.
      lang::Locale document_language;
      key = formats->queryKey(text, document_language, false);
      if (key < 0) key = formats->addNew(text, document_language);
      doc_->format_keys.emplace(text, key);
    }
    uno::Reference<beans::XPropertySet> props(cell_, uno::UNO_QUERY_THROW);
    props->setPropertyValue("NumberFormat", uno::Any(key));
    (void)excep;
    return S_OK;
  }

  std::shared_ptr<CalcSession> session_;
  std::shared_ptr<CalcDocument> doc_;
  uno::Reference<table::XCell> cell_;
};

class CalcWorksheet : public IDispatch {
 public:
  CalcWorksheet(std::shared_ptr<CalcSession> s, std::shared_ptr<CalcDocument> d,
                uno::Reference<sheet::XSpreadsheet> sheet)
      : session_(std::move(s)), doc_(std::move(d)), sheet_(std::move(sheet)) {}

  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    if (id != xl::Range) return DISP_E_MEMBERNOTFOUND;
    if (args.empty() || args.size() > 2) return DISP_E_BADPARAMCOUNT;
    VARIANT first, second;
    if (FAILED(VariantChangeType(&first, &args[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
    if (args.size() == 2 && args[1].vt != VT_ERROR &&
        FAILED(VariantChangeType(&second, &args[1], 0, VT_BSTR))) {
      return DISP_E_TYPEMISMATCH;
    }
    sal_Int32 column = 0, row = 0;
    bool one_cell = second.vt != VT_BSTR || second.bstrVal.CompareNoCase(first.bstrVal) == 0;
    if (!one_cell || !ParseCellName(first.bstrVal, &column, &row)) {
      return RaiseCalcError(
          excep, "Method 'Range' failed: \"" + first.bstrVal + "\" is not the name of a cell.");
    }
    return CalcCall(session_.get(), excep, [&] {
      uno::Reference<table::XCell> cell = sheet_->getCellByPosition(column, row);
      *result = DispatchValue(new CalcRange(session_, doc_, cell));
      return S_OK;
    });
  }

 private:
  std::shared_ptr<CalcSession> session_;
  std::shared_ptr<CalcDocument> doc_;
  uno::Reference<sheet::XSpreadsheet> sheet_;
};

}  // namespace

LPDISPATCH NewWorksheet(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc,
                        uno::Reference<sheet::XSpreadsheet> sheet) {
  return new CalcWorksheet(std::move(session), std::move(doc), std::move(sheet));
}

LPDISPATCH NewRange(std::shared_ptr<CalcSession> session, std::shared_ptr<CalcDocument> doc,
                    uno::Reference<table::XCell> cell) {
  return new CalcRange(std::move(session), std::move(doc), std::move(cell));
}
