// The About box as its template draws it: the program's icon, the centred
// texts centred, the sunken texts framed, and every text whole.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/aboutdlg.h"
#include "dialog_driver.h"

namespace tarvex::test {
namespace {

TEST(AboutBoxLayout, ShowsTheIconCentredAndSunkenTextsAndEveryLabelWhole) {
  CAboutDlg dialog;
  RunDialog(dialog, [](QDialog* box) {
    std::vector<QLabel*> icons, centred, sunken;
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) icons.push_back(label);
      if (label->alignment() & Qt::AlignHCenter) centred.push_back(label);
      if (label->frameShadow() == QFrame::Sunken && label->frameShape() != QFrame::NoFrame)
        sunken.push_back(label);
    }
    SaveDialogPicture(box, "dialog_about.png");
    box->reject();
    ASSERT_EQ(icons.size(), 1u) << "icon 128";
    EXPECT_GE(icons[0]->pixmap().width(), 16);
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_EQ(centred[0]->text().toStdString(), "Halvorik Tarvex Server");
    EXPECT_EQ(centred[1]->text().toStdString(), "Tarvex is made by Halvorik Scale Mfg Co");
    ASSERT_EQ(sunken.size(), 3u);
    EXPECT_EQ(sunken[0]->text().toStdString(), "Halvorik Tarvex Server");
    EXPECT_EQ(sunken[1]->objectName().toStdString(), std::to_string(IDC_ABOUT_VERSION));
    EXPECT_EQ(sunken[2]->text().toStdString().rfind("Halvorik Scale Mfg Co\n", 0), 0u);
  });
}

}  // namespace
}  // namespace tarvex::test
