/*
 * Picks the older Excel variant for this build, which ThisVariant's callers consult.
 */
#include "Tarvex_Excel2002/excel_variant.h"

const ExcelVariant& ThisVariant() {
  return kExcelOlder;
}
