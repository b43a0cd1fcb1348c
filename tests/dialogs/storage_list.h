// The "Storage:" list the indicator setup offers when the program's folder is
// `program_folder`, sorted: the outputs whose plug-ins load from its CapDLLs.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/inddialog.h"
#include "resources/dialog_templates.h"

namespace tarvex::test {

inline std::vector<std::string> StorageListOf(CAppConfig& config, const CString& program_folder) {
  const CString saved = ProgramFolder;
  ProgramFolder = program_folder;
  CIndDialog dialog(config);
  std::vector<std::string> storage;
  RunDialog(dialog, [&](QDialog* box) {
    storage = Entries(box, IDC_IND_STORAGE);
    Click(box, IDCANCEL);
  });
  ProgramFolder = saved;
  std::sort(storage.begin(), storage.end());
  return storage;
}

}  // namespace tarvex::test
