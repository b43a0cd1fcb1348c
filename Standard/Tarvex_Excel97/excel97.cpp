#include "Tarvex_Excel2002/excel_variant.h"

// Excel 97's type library gives the same members as Excel 2000's.
const ExcelVariant& ThisVariant() {
  return kExcelOlder;
}
