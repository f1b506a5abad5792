#pragma once

#include <cstdint>
#include <string>

#include "platform/services.h"

namespace vx {

inline constexpr int kSwMinimize = 6;
inline constexpr intptr_t kSeErrFnf = 2;
// The shell's open answers with a number above this on success, an error code otherwise.
inline constexpr intptr_t kShellSucceededAbove = 32;
// How much of a command the failure box names.
inline constexpr size_t kBoxCommandChars = 120;

// The minute scheduler and the launch of the configured command.
class Launcher {
 public:
  explicit Launcher(Platform& platform) : p_(platform) {}

  std::wstring CommandLine;
  int16_t IntervalMinutes = 0;
  int16_t MinuteCount = 0;
  bool ErrorShown = false;

  void Tick();
  // Never lets an error out; tells the user once per command when it cannot be started.
  void RunCommand();

 private:
  Platform& p_;
  bool boxOpen_ = false;
  std::string folder_;  // the program's own folder, found once
};

}  // namespace vx
