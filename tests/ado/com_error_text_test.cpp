// The four lines that describe an error record in the database error log.
#include <gtest/gtest.h>

#include <string>

#include "Tarvex_ADO/ado_error_log.h"
// The database and the automation layers share their result codes: one file
// can use both.
#include "platform/automation/variant.h"

namespace {

TEST(AdoErrorText, FourLinesWithNullForMissingTexts) {
  struct Case {
    _com_error error;
    const char* text;
  } cases[] = {
      {_com_error(E_FAIL, "ODBC SQLite3", "[HY000] no such table: WTRECORDS"),
       "Message : Unspecified error<br>\n"
       "Code : 0x80004005<br>\n"
       "Source : ODBC SQLite3<br>\n"
       "Description : [HY000] no such table: WTRECORDS<br>\n"},
      {_com_error(static_cast<HRESULT>(0x800A0E7Du), "", ""),
       "Message : Unknown error 0x800A0E7D<br>\n"
       "Code : 0x800a0e7d<br>\n"
       "Source : null<br>\n"
       "Description : null<br>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatComError(c.error).str(), c.text);
}

TEST(AdoErrorText, MessagesOfResultCodes) {
  struct Case {
    HRESULT code;
    const char* message;
  } cases[] = {
      {S_OK, "The operation completed successfully."},
      {E_FAIL, "Unspecified error"},
      {E_OUTOFMEMORY, "Ran out of memory"},
      {E_INVALIDARG, "The parameter is incorrect."},
      {MakeHresult(0x80070005u), "Access is denied."},
      {MakeHresult(0x80040203u), "IDispatch error #3"},
      {DISP_E_EXCEPTION, "Unknown error 0x80020009"},
  };
  for (const Case& c : cases) EXPECT_EQ(_com_error(c.code, "", "").ErrorMessage().str(), c.message);
}

TEST(AdoErrorText, ALineLongerThanItsBufferIsCutTo1023Characters) {
  std::string description(2000, 'x');
  std::string text = FormatComError(_com_error(E_FAIL, "s", description.c_str())).str();
  std::string last = text.substr(text.find("Description : "));
  EXPECT_EQ(last.size(), 1023u);
  EXPECT_EQ(last, "Description : " + std::string(1023 - 14, 'x'));
}

}  // namespace
