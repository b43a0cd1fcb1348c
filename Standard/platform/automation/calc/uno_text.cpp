#include "uno_text.h"

#include <osl/process.h>

#include <osl/file.hxx>

rtl::OUString ToOffice(const char* text) {
  if (!text) return rtl::OUString();
  rtl::OString bytes(text);
  rtl::OUString out;
  if (rtl_convertStringToUString(
          &out.pData, bytes.getStr(), bytes.getLength(), RTL_TEXTENCODING_UTF8,
          RTL_TEXTTOUNICODE_FLAGS_UNDEFINED_ERROR | RTL_TEXTTOUNICODE_FLAGS_MBUNDEFINED_ERROR |
              RTL_TEXTTOUNICODE_FLAGS_INVALID_ERROR)) {
    return out;
  }
  return rtl::OStringToOUString(bytes, RTL_TEXTENCODING_MS_1252);
}

CString FromOffice(const rtl::OUString& text) {
  rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return CString(bytes.getStr(), bytes.getLength());
}

rtl::OUString FileUrl(const char* path) {
  rtl::OUString system_path = ToOffice(path);
  rtl::OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(system_path, url) != osl::FileBase::E_None) {
    return rtl::OUString();
  }
  if (!url.startsWith("file:")) {
    rtl::OUString cwd;
    osl_getProcessWorkingDir(&cwd.pData);
    rtl::OUString absolute;
    if (osl::FileBase::getAbsoluteFileURL(cwd, url, absolute) == osl::FileBase::E_None) {
      url = absolute;
    }
  }
  return url;
}
