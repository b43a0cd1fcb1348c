#include "dialog_driver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <filesystem>

#include "platform/qt/tab_rows.h"

namespace tarvex::test {

void SaveDialogPicture(QDialog* box, const std::string& name) {
  EXPECT_EQ(ClippedTexts(box), std::vector<std::string>{}) << name;
  // Pictures come from the run on a real X display (see main.cpp).
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  std::filesystem::path dir = std::filesystem::path(TARVEX_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(dir);
  QApplication::processEvents();
  QPixmap picture = box->grab();
  EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string()), "PNG")) << name;
}

std::vector<std::string> ClippedTexts(QDialog* box) {
  std::vector<std::string> clipped;
  auto note = [&](QWidget* w, const QString& text) {
    clipped.push_back(w->objectName().toStdString() + ": " + text.toStdString());
  };
  for (QWidget* w : box->findChildren<QWidget*>()) {
    if (w->isHidden()) continue;
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
      const QSize need = label->sizeHint();
      if (need.width() > label->width() || need.height() > label->height())
        note(label, label->text());
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      // The label's room is what the box and its spacing leave.
      auto* button = static_cast<QAbstractButton*>(w);
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QStyle::SubElement contents = qobject_cast<QCheckBox*>(w)
                                              ? QStyle::SE_CheckBoxContents
                                              : QStyle::SE_RadioButtonContents;
      const QRect room = button->style()->subElementRect(contents, &option, button);
      if (button->fontMetrics().horizontalAdvance(button->text()) > room.width())
        note(button, button->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // A push button's frame takes a few pixels each side of its label.
      if (button->fontMetrics().horizontalAdvance(button->text()) + 8 > button->width())
        note(button, button->text());
    } else if (auto* tabs = qobject_cast<TabRows*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        const QRect place = tabs->RowTabRect(i);
        if (!tabs->rect().contains(place) ||
            tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) > place.width())
          note(tabs, tabs->tabText(i));
      }
    }
  }
  return clipped;
}

std::vector<unsigned char> StoredBytes(const SerializeFn& serialize) {
  TempDir dir;
  auto file = dir / "record";
  EXPECT_EQ(StoreSettingsFile(file.c_str(), serialize).step, SettingsFileResult::Done);
  return ReadBytes(file);
}

}  // namespace tarvex::test
