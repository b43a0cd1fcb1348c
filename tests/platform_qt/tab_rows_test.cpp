// The dialogs' tab control: tabs wrap into rows within its width, each label
// whole; the chosen tab's row sits next to the page; a click chooses the tab
// drawn under it and says so once.
#include "platform/qt/tab_rows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <string>

namespace {

TEST(TabRows, WrapIntoRowsWithEveryLabelWholeAndTheChosenRowLast) {
  TabRows tabs;
  tabs.resize(120, 200);
  tabs.SetMinTabWidth(28);
  for (int i = 1; i <= 20; ++i) tabs.addTab(QString::number(i));
  ASSERT_GT(tabs.RowCount(), 1);
  const int bottom = (tabs.RowCount() - 1) * tabs.RowHeight();
  for (int i = 0; i < tabs.count(); ++i) {
    const QRect place = tabs.RowTabRect(i);
    EXPECT_TRUE(tabs.rect().contains(place)) << i;
    EXPECT_GE(place.width(), tabs.fontMetrics().horizontalAdvance(tabs.tabText(i))) << i;
    EXPECT_GE(place.width(), 28) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(place.intersects(tabs.RowTabRect(j))) << i << " " << j;
  }
  // The first tab is chosen: its row is the bottom one.
  EXPECT_EQ(tabs.RowTabRect(0).top(), bottom);

  int changed = 0;
  QObject::connect(&tabs, &QTabBar::currentChanged, [&changed] { ++changed; });
  const int last = tabs.count() - 1;
  const QPoint at = tabs.RowTabRect(last).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, tabs.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&tabs, &press);
  EXPECT_EQ(tabs.currentIndex(), last);
  EXPECT_EQ(changed, 1);
  // Now the last tab's row moved next to the page, and the first tab's with it away.
  EXPECT_EQ(tabs.RowTabRect(last).top(), bottom);
  EXPECT_LT(tabs.RowTabRect(0).top(), bottom);
}

TEST(TabRows, FewTabsStayInOneRow) {
  TabRows tabs;
  tabs.resize(400, 40);
  for (const char* label : {"OV", "BZ", "MO", "CZ"}) tabs.addTab(QString::fromLatin1(label));
  EXPECT_EQ(tabs.RowCount(), 1);
  EXPECT_EQ(tabs.sizeHint().height(), tabs.RowHeight());
}

}  // namespace
