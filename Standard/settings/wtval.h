// A weight together with the unit it is expressed in, and the fixed unit table.
#pragma once

#include "platform/core/archive.h"
#include "platform/core/object.h"
#include "platform/core/wintypes.h"

// Unit codes; the labels shown for them are "TN", "LB", "KG", "t ", "ton".
enum WeightUnit : BYTE {
  UnitShortTon = 0,
  UnitPound = 1,
  UnitKilogram = 2,
  UnitMetricTonne = 3,
  UnitLongTon = 4,
  kUnitCount = 5,
};

// What every unit list shows, in unit-code order ("t " keeps its blank).
inline constexpr const char* UnitLabels[kUnitCount] = {"TN", "LB", "KG", "t ", "ton"};

// value x table[from * 5 + to]; 0.0 when either unit code is 5 or more.
double ConvertWeight(double value, BYTE from_unit, BYTE to_unit);

class CWtVal : public CObject {
 public:
  CWtVal() = default;
  CWtVal(double value, BYTE unit) : Value(value), Unit(unit) {}
  CWtVal(const CWtVal&) = default;
  CWtVal& operator=(const CWtVal&) = default;
  ~CWtVal() override = default;

  // The value in `unit`, rounded half up to a multiple of `step` (0.0: no rounding).
  double GetRounded(BYTE unit, double step) const;
  // True when rounding to `step` changes nothing; false also when either side is NaN.
  BOOL IsOnStep(BYTE unit, double step) const;

  // The right operand is converted into this value's unit, never the other way.
  CWtVal operator-(const CWtVal& right) const;
  CWtVal operator*(double factor) const { return CWtVal(Value * factor, Unit); }
  CWtVal operator/(double divisor) const { return CWtVal(Value / divisor, Unit); }

  // 12 bytes: the double, then the unit as a 32-bit word (low 8 bits kept on loading).
  void Serialize(CArchive& ar) override;

  double Value = 0.0;
  BYTE Unit = 0;
};
