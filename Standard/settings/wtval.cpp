#include "wtval.h"

#include <charconv>
#include <cmath>

namespace {

// Indexed by from * 5 + to. The entries are the values as published for each pair,
// not reciprocals of each other: a round trip between two units need not give back
// the value it started with, and stored weights rely on exactly these factors.
constexpr double kConversionTable[kUnitCount * kUnitCount] = {
    1,
    2000,
    907.184,
    0.907184,
    0.8928571,  // short ton
    0.0005,
    1,
    0.453592,
    0.000453592,
    0.0004464286,  // pound
    0.0011023122,
    2.2046244202,
    1,
    0.001,
    0.0009842,  // kilogram
    1.1023122101,
    2204.6244202,
    1000,
    1,
    0.9842065,  // metric tonne
    1.12,
    2240,
    1016.047,
    1.016047,
    1,  // long ton
};

// "%lg" and back: six significant digits, which also removes the noise that a
// fractional step leaves in the last bits. Done without the C locale so that a
// desktop locale with a decimal comma cannot change the result.
double ToSixDigits(double r) {
  char text[64];
  auto out = std::to_chars(text, text + sizeof text, r, std::chars_format::general, 6);
  double parsed = 0.0;
  std::from_chars(text, out.ptr, parsed);
  return parsed;
}

}  // namespace

double ConvertWeight(double value, BYTE from_unit, BYTE to_unit) {
  if (from_unit >= kUnitCount || to_unit >= kUnitCount) return 0.0;
  return value * kConversionTable[from_unit * kUnitCount + to_unit];
}

double CWtVal::GetRounded(BYTE unit, double step) const {
  double c = ConvertWeight(Value, Unit, unit);
  if (step == 0.0) return c;
  double r = std::floor(c / step + 0.5) * step;
  if (step < 1.0) return ToSixDigits(r);
  return r;
}

BOOL CWtVal::IsOnStep(BYTE unit, double step) const {
  return GetRounded(unit, step) == GetRounded(unit, 0.0) ? TRUE : FALSE;
}

CWtVal CWtVal::operator-(const CWtVal& right) const {
  return CWtVal(Value - ConvertWeight(right.Value, right.Unit, Unit), Unit);
}

void CWtVal::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << Value;
    ar.StoreWidened8(Unit);
  } else {
    // A value and its unit are one weight: a file that ends between them
    // supplied neither.
    double value = 0.0;
    ar >> value;
    Unit = ar.LoadNarrowed8();
    Value = value;
  }
}
