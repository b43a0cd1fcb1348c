// The office starts with the limit of open files and the scheduling its
// program started with, not the raised limit and short time slices the
// program takes for itself.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "automation/calc_fixture.h"
#include "support/scoped_env.h"
#include "support/start_limits_scope.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

TEST(CalcOffice, StartsWithTheProgramsStartLimits) {
  StartLimitsScope limits;
  // The office as started, before it raises its own limit (as this program
  // does): a stand-in that reports what it got, then becomes the office.
  TempDir folder;
  const std::string report = folder.folder() + "report";
  const std::string office = folder.folder() + "soffice.bin";
  std::ofstream(office) << "#!/bin/sh\n"
                        << StartLimitsReport(report)
                        << "\nexec /usr/lib/libreoffice/program/soffice.bin \"$@\"\n";
  ASSERT_EQ(::chmod(office.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(limits.Start());
  {
    ScopedEnv env;
    env.Unset("DISPLAY");
    env.Set("TARVEX_OFFICE_FOLDER", folder.folder());
    COleDispatchDriver app;
    EXPECT_TRUE(app.CreateDispatch("Excel.Application"));
  }
  limits.ExpectStartLimitsIn(report);
}

}  // namespace
}  // namespace tarvex::test
