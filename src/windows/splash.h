#pragma once

#include "platform/services.h"

namespace vx {

inline constexpr int kSplashMilliseconds = 3000;

// The start-up announcement: gone after three seconds or at the first click anywhere on it.
class Splash {
 public:
  explicit Splash(SplashWindow& window) : window_(window) {}

  void Timer1Timer() { Unload(); }
  // The surface, both icons and both labels share this handler.
  void Click() { Timer1Timer(); }
  void Unload();
  bool Loaded() const { return loaded_; }

 private:
  SplashWindow& window_;
  bool loaded_ = true;
};

}  // namespace vx
