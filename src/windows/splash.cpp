/*
 * Unload destroys the splash window only on its first call; later calls and clicks return at once.
 */
#include "windows/splash.h"

namespace vx {

void Splash::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  window_.Destroy();
}

}  // namespace vx
