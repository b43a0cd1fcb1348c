// The data-link prompt on the offscreen window system: the user picks a driver,
// names the database, tries the connection and confirms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "ado/modal_answer.h"
#include "platform/ado/datalinks.h"
#include "support/temp_dir.h"

using tarvex::test::AnswerNextModal;
using tarvex::test::Child;
using tarvex::test::TempDir;

namespace {

// Runs `answer` on the prompt once it is up, then PromptNew's result.
_ConnectionPtr PromptAnsweredBy(std::function<void(QDialog*)> answer) {
  AnswerNextModal(std::move(answer));
  IDataSourceLocator locator;
  return locator.PromptNew();
}

void SaveScreenshot(QWidget* dialog, const char* name) {
  std::filesystem::path out = std::filesystem::path(TARVEX_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(out);
  EXPECT_TRUE(dialog->grab().save(QString::fromStdString((out / name).string())));
}

TEST(DataLinkPrompt, BuildsAndTestsASqliteConnection) {
  TempDir dir;
  const std::string db = (dir / "scale.db").string();
  QString tested;
  _ConnectionPtr connection = PromptAnsweredBy([&](QDialog* dialog) {
    auto* driver = Child<QComboBox>(dialog, "driver");
    int sqlite = driver->findText("SQLite3");
    ASSERT_GE(sqlite, 0) << "the SQLite3 driver is not listed";
    driver->setCurrentIndex(sqlite);
    Child<QLineEdit>(dialog, "database")->setText(QString::fromStdString(db));
    Child<QLineEdit>(dialog, "password")->setText("secret");
    EXPECT_EQ(Child<QLineEdit>(dialog, "connectionString")->text().toStdString(),
              "Driver=SQLite3;Database=" + db + ";PWD=****");
    Child<QPushButton>(dialog, "testConnection")->click();
    tested = Child<QLabel>(dialog, "testResult")->text();
    dialog->adjustSize();
    SaveScreenshot(dialog, "datalink_prompt.png");
    dialog->accept();
  });
  EXPECT_EQ(tested.toStdString(), "Connection succeeded.");
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->GetState(), adStateClosed);
  EXPECT_EQ(connection->ConnectionString.str(), "Driver=SQLite3;Database=" + db + ";PWD=secret");
}

TEST(DataLinkPrompt, AFailedTestSaysWhyAndCancelGivesNoConnection) {
  QString tested;
  _ConnectionPtr connection = PromptAnsweredBy([&](QDialog* dialog) {
    auto* driver = Child<QComboBox>(dialog, "driver");
    driver->setCurrentIndex(driver->findText("PostgreSQL Unicode"));
    Child<QLineEdit>(dialog, "server")->setText("127.0.0.1");
    Child<QLineEdit>(dialog, "port")->setText("1");
    Child<QLineEdit>(dialog, "database")->setText("scales");
    Child<QPushButton>(dialog, "testConnection")->click();
    tested = Child<QLabel>(dialog, "testResult")->text();
    dialog->adjustSize();
    SaveScreenshot(dialog, "datalink_prompt_failed.png");
    dialog->reject();
  });
  EXPECT_TRUE(tested.startsWith("Connection failed: [08")) << tested.toStdString();
  EXPECT_FALSE(connection);
}

}  // namespace
