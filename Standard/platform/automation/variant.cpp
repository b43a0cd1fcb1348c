#include "variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dispatch.h"

// The union is copied as its bytes: which member is live depends on vt.
VARIANT::VARIANT(const VARIANT& other) : vt(other.vt), bstrVal(other.bstrVal) {
  std::memcpy(&dblVal, &other.dblVal, sizeof dblVal);
  if (vt == VT_DISPATCH && pdispVal) pdispVal->AddRef();
}

VARIANT& VARIANT::operator=(const VARIANT& other) {
  if (this == &other) return *this;
  if (other.vt == VT_DISPATCH && other.pdispVal) other.pdispVal->AddRef();
  VariantClear(this);
  vt = other.vt;
  std::memcpy(&dblVal, &other.dblVal, sizeof dblVal);
  bstrVal = other.bstrVal;
  return *this;
}

VARIANT::~VARIANT() {
  VariantClear(this);
}

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->dblVal = 0;
  v->bstrVal.Empty();
}

void VariantClear(VARIANT* v) {
  if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->Release();
  VariantInit(v);
}

VARIANT MissingArgument() {
  VARIANT v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date.
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// 1899-12-30 counted from 1970-01-01.
constexpr long kSerialEpoch = -25569;

// Reads the date and time texts a spreadsheet shows: "m/d/y", "y-m-d", either
// followed by "h:m[:s]", or a time alone. Anything else is no date.
bool ReadDateText(const CString& text, DATE* out) {
  int a = 0, b = 0, c = 0, h = 0, mi = 0, s = 0, n = 0;
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  int year = 0, month = 0, day = 0;
  bool have_date = false;
  if (std::sscanf(p, "%d/%d/%d%n", &a, &b, &c, &n) == 3) {
    month = a, day = b, year = c < 100 ? (c < 30 ? 2000 + c : 1900 + c) : c;
    have_date = true;
  } else if (std::sscanf(p, "%d-%d-%d%n", &a, &b, &c, &n) == 3) {
    year = a, month = b, day = c;
    have_date = true;
  }
  if (have_date) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    p += n;
    while (*p == ' ') ++p;
  }
  bool have_time = false;
  if (*p != '\0') {
    n = 0;
    int got = std::sscanf(p, "%d:%d:%d%n", &h, &mi, &s, &n);
    if (got < 3) {
      s = 0;
      n = 0;
      got = std::sscanf(p, "%d:%d%n", &h, &mi, &n);
      if (got < 2) return false;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    p += n;
    while (*p == ' ') ++p;
    if (*p != '\0') return false;
    have_time = true;
  }
  if (!have_date && !have_time) return false;
  double days = have_date ? static_cast<double>(DaysFromCivil(year, month, day) - kSerialEpoch) : 0;
  *out = days + (h * 3600 + mi * 60 + s) / 86400.0;
  return true;
}

}  // namespace

bool ReadPointNumber(const char* text, double* out) {
  const char* s = text;
  while (*s == ' ' || *s == '\t') ++s;
  const char* end = s + std::strlen(s);
  while (end > s && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // from_chars takes a minus but no plus sign.
  if (*s == '+' && s + 1 < end && s[1] != '-') ++s;
  if (s == end) return false;
  // Only digits, a point, signs and an exponent mark: no "inf", "nan" or "0x".
  for (const char* c = s; c < end; ++c) {
    if (std::isalpha(static_cast<unsigned char>(*c)) && *c != 'e' && *c != 'E') return false;
  }
  double v = 0;
  auto [stop, ec] = std::from_chars(s, end, v);
  if (ec != std::errc() || stop != end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

DATE DateFromLocal(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<double>(DaysFromCivil(year, month, day) - kSerialEpoch) +
         (hour * 3600 + minute * 60 + second) / 86400.0;
}

COleDateTime COleDateTime::FromTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return COleDateTime(DateFromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec));
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt) {
  (void)flags;
  VARIANT in = *src;  // dst may be src
  double number = 0;
  bool numeric = true;
  switch (in.vt) {
    case VT_EMPTY:
      number = 0;
      break;
    case VT_I2:
      number = in.iVal;
      break;
    case VT_I4:
      number = in.lVal;
      break;
    case VT_R8:
    case VT_DATE:
      number = in.dblVal;
      break;
    case VT_BOOL:
      number = in.boolVal ? -1 : 0;
      break;
    case VT_BSTR:
      numeric = false;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  VARIANT out;
  out.vt = vt;
  switch (vt) {
    case VT_BSTR:
      if (numeric) {
        if (in.vt == VT_EMPTY) {
          out.bstrVal = "";
        } else if (in.vt == VT_BOOL) {
          out.bstrVal = in.boolVal ? "True" : "False";
        } else {
          // With a point, whatever the locale.
          char text[32];
          auto written =
              std::to_chars(text, text + sizeof text - 1, number, std::chars_format::general, 15);
          *written.ptr = '\0';
          out.bstrVal = text;
        }
      } else {
        out.bstrVal = in.bstrVal;
      }
      break;
    case VT_DATE:
      if (!numeric && !ReadDateText(in.bstrVal, &number)) return DISP_E_TYPEMISMATCH;
      out.date = number;
      break;
    case VT_R8:
      if (!numeric && !ReadPointNumber(in.bstrVal.c_str(), &number)) return DISP_E_TYPEMISMATCH;
      out.dblVal = number;
      break;
    case VT_I2:
    case VT_I4:
    case VT_BOOL: {
      if (!numeric && !ReadPointNumber(in.bstrVal.c_str(), &number)) return DISP_E_TYPEMISMATCH;
      double r = std::nearbyint(number);
      if (vt == VT_BOOL) {
        out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      } else if (vt == VT_I2) {
        if (r < -32768 || r > 32767) return DISP_E_TYPEMISMATCH;
        out.iVal = static_cast<SHORT>(r);
      } else {
        if (r < -2147483648.0 || r > 2147483647.0) return DISP_E_TYPEMISMATCH;
        out.lVal = static_cast<LONG>(r);
      }
      break;
    }
    default:
      if (vt == in.vt) {
        out = in;
        break;
      }
      return DISP_E_TYPEMISMATCH;
  }
  *dst = out;
  return S_OK;
}
