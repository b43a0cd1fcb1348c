// Automation values: the tagged VARIANT that crosses every dispatch call, the
// status codes those calls return, and local date-times as serial day numbers.
#pragma once

#include <cstdint>
#include <ctime>

#include "../core/cstring.h"
#include "../core/hresult.h"
#include "../core/wintypes.h"

using SCODE = std::int32_t;
using DISPID = std::int32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
// Days since 1899-12-30 00:00, the time of day as the fraction.
using DATE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;

constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHresult(0x80080005u);
// The server's process is gone: what a call on a killed application returns.
constexpr HRESULT RPC_E_SERVER_UNAVAILABLE = MakeHresult(0x800706BAu);

class IDispatch;

// One tagged value. Text is held as the program's own 8-bit bytes; an object
// reference is counted while the value holds it.
struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    SHORT iVal;
    LONG lVal;
    double dblVal;
    DATE date;
    VARIANT_BOOL boolVal;
    SCODE scode;
    IDispatch* pdispVal;
  };
  CString bstrVal;

  VARIANT() : dblVal(0) {}
  VARIANT(const VARIANT& other);
  VARIANT& operator=(const VARIANT& other);
  ~VARIANT();
};

void VariantInit(VARIANT* v);
// Drops what the value holds and leaves it VT_EMPTY.
void VariantClear(VARIANT* v);
// Converts `src` to type `vt` into `dst` (which may be `src`). Empty becomes 0 or
// ""; text becomes a number or a date only when it reads as one. DISP_E_TYPEMISMATCH
// when it cannot be converted.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt);

// Reads `text` (between start and end, after blanks are skipped) as a plain
// decimal number written with a point, whatever the locale: an optional sign,
// digits, an optional fraction and exponent. FALSE for anything else, also for
// hexadecimal, infinity and NaN spellings.
bool ReadPointNumber(const char* text, double* out);

// The argument left out of a call with optional parameters.
VARIANT MissingArgument();

// The serial day number of a local calendar date and time.
DATE DateFromLocal(int year, int month, int day, int hour, int minute, int second);

// A local date and time in whole seconds.
class COleDateTime {
 public:
  COleDateTime() = default;
  explicit COleDateTime(DATE dt) : m_dt(dt) {}
  // The local date and time of `when`.
  static COleDateTime FromTime(std::time_t when);
  operator DATE() const { return m_dt; }  // NOLINT: used where a DATE is expected

  DATE m_dt = 0;
};
