#include "dialog_driver.h"

#include <QGuiApplication>
#include <QPixmap>
#include <filesystem>

namespace tarvex::test {

void SaveDialogPicture(QDialog* box, const std::string& name) {
  // Pictures come from the run on a real X display (see main.cpp).
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  std::filesystem::path dir = std::filesystem::path(TARVEX_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(dir);
  QApplication::processEvents();
  QPixmap picture = box->grab();
  EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string()), "PNG")) << name;
}

std::vector<unsigned char> StoredBytes(const SerializeFn& serialize) {
  TempDir dir;
  auto file = dir / "record";
  EXPECT_EQ(StoreSettingsFile(file.c_str(), serialize).step, SettingsFileResult::Done);
  return ReadBytes(file);
}

}  // namespace tarvex::test
