#include <gtest/gtest.h>

#include "platform/qt/services_qt.h"
#include "tray/module1.h"

namespace vx::qt {
namespace {

TEST(TrayShellQt, FollowsTheRecordsAndReportsOnlyTheTrigger) {
  int triggers = 0;
  TrayShellQt tray(QIcon(), [&] { ++triggers; });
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
  EXPECT_EQ(triggers, 0);
  emit tray.icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(triggers, 1);
  module1.RemoveTrayIcon();
  EXPECT_EQ(tray.icon(), nullptr);
}

}  // namespace
}  // namespace vx::qt
