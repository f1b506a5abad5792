/*
 * Checks that Splash destroys its window exactly once, whether closed by its timer or by a click,
 * and that a later unload, click or timer tick leaves the destroy count at one.
 */
#include "windows/splash.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct RecordingSplash : SplashWindow {
  int destroyed = 0;
  void Destroy() override { ++destroyed; }
};

TEST(Splash, TimerOrClickClosesItAndLaterUnloadsDoNothing) {
  for (bool byClick : {false, true}) {
    SCOPED_TRACE(byClick);
    RecordingSplash window;
    Splash splash(window);
    EXPECT_TRUE(splash.Loaded());
    byClick ? splash.Click() : splash.Timer1Timer();
    EXPECT_FALSE(splash.Loaded());
    EXPECT_EQ(window.destroyed, 1);
    splash.Unload();  // start-up unloads it once more
    splash.Click();
    splash.Timer1Timer();
    EXPECT_EQ(window.destroyed, 1);
  }
}

}  // namespace
}  // namespace vx
