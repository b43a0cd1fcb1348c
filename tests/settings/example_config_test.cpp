// The data folder tarvex-example-config writes for trying the program with the
// simulator, which sends kilograms.
#include <gtest/gtest.h>

#include <string>

#include "file_bytes.h"
#include "settings/indsettings.h"
#include "support/run_command.h"

namespace {

class ExampleConfig : public tarvex::test::SettingsTest {};

// The document weighs in the "On:" threshold's unit: left at short tons, the
// weights handed to clients and plug-ins would be kilograms converted to tons.
TEST_F(ExampleConfig, ThresholdsAreInTheSimulatorsKilograms) {
  const auto result = tarvex::test::RunCommand(
      {std::string(TARVEX_BINARY_DIR) + "/tarvex-example-config", dir.folder(), "serial:/dev/null",
       "tcp:127.0.0.1:4001", "file:/tmp/drop/*.DAT"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    CIndSettings ind;
    ind.Load(index);
    EXPECT_EQ(ind.OnThreshold.Unit, UnitKilogram);
    EXPECT_EQ(ind.OffThreshold.Unit, UnitKilogram);
  }
}

}  // namespace
