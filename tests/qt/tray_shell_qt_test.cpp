/*
 * Checks the Qt tray shell with a fake panel, TrayHost, owning the tray selection: the icon's
 * tooltip follows Module1's records, only a plain click reveals, no icon is made while no tray
 * exists, and the menu's three items call the reveal and quit actions. Counting turns a Counts
 * into TrayActions whose callables bump its fields.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <optional>

#include "platform/qt/services_qt.h"
#include "tray/module1.h"
#include "tray_host.h"

namespace vx::qt {
namespace {

struct Counts {
  int reveals = 0, quits = 0;
};

TrayActions Counting(Counts& counts) {
  // The lambdas capture counts by reference, so each Counts must outlive the tray that holds them;
  // the third action does nothing here.
  return {[&] { ++counts.reveals; }, [&] { ++counts.quits; }, [] {}};
}

TEST(TrayShellQt, FollowsTheRecordsAndReportsOnlyTheTrigger) {
  TrayHost host;
  Counts counts;
  TrayShellQt tray(QIcon(), Counting(counts));
  AnsiCodecQt codec;
  Module1 module1(tray, codec);
  EXPECT_TRUE(module1.AddTrayIcon(1, 1, TrayTip(1)));
  ASSERT_NE(tray.icon(), nullptr);
  EXPECT_EQ(tray.icon()->toolTip(), "Vextorin (Interval: 1 minute)");
  module1.ChangeTip(TrayTip(1440));
  EXPECT_EQ(tray.icon()->toolTip(), "Vextorin (Interval: 1440 minutes)");
  for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                      QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
    emit tray.icon()->activated(reason);
  }
  EXPECT_EQ(counts.reveals, 0);
  emit tray.icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(counts.reveals, 1);
  module1.RemoveTrayIcon();
  EXPECT_EQ(tray.icon(), nullptr);
}

// Qt settles on a tray protocol once for the whole process: an icon made before any tray is
// there would never reach a panel that comes later.
TEST(TrayShellQt, NoIconIsMadeUntilATrayIsThere) {
  Counts counts;
  TrayShellQt tray(QIcon(), Counting(counts));
  AnsiCodecQt codec;
  Module1 module1(tray, codec);
  EXPECT_FALSE(module1.AddTrayIcon(1, 1, TrayTip(15)));
  EXPECT_EQ(tray.icon(), nullptr);
  // The optional lets the host be created only after the first add has failed.
  std::optional<TrayHost> host;
  host.emplace();
  // Once a tray is there, the same call succeeds.
  EXPECT_TRUE(module1.AddTrayIcon(1, 1, TrayTip(15)));
  EXPECT_NE(tray.icon(), nullptr);
}

TEST(TrayShellQt, MenuShowsTheWindowTellsTheIntervalAndAsksBeforeQuitting) {
  TrayHost host;
  Counts counts;
  TrayShellQt tray(QIcon(), Counting(counts));
  AnsiCodecQt codec;
  Module1 module1(tray, codec);
  ASSERT_TRUE(module1.AddTrayIcon(1, 1, TrayTip(15)));
  module1.ShowInterval(15);
  ASSERT_EQ(tray.icon()->contextMenu(), &tray.menu());
  QList<QAction*> items;
  for (QAction* action : tray.menu().actions()) {
    // Separators are skipped so the indexes below count only the three items.
    if (!action->isSeparator()) items << action;
  }
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Settings\u2026"));
  EXPECT_EQ(items[1]->text(), "Every 15 minutes");
  // The keyboard stops on the interval line, and it leads to the window that changes it.
  EXPECT_TRUE(items[1]->isEnabled());
  EXPECT_EQ(items[2]->text(), QStringLiteral("Quit Vextorin\u2026"));
  module1.ShowInterval(1);
  // One minute reads "Every minute" rather than giving a count.
  EXPECT_EQ(items[1]->text(), "Every minute");
  items[0]->trigger();
  EXPECT_EQ(counts.reveals, 1);
  // Both the settings item and the interval item reveal the window; neither calls the quit action.
  items[1]->trigger();
  EXPECT_EQ(counts.reveals, 2);
  EXPECT_EQ(counts.quits, 0);
  items[2]->trigger();
  EXPECT_EQ(counts.quits, 1);
}

}  // namespace
}  // namespace vx::qt
