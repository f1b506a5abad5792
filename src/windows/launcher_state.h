#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The launcher's state: fields of Form1, which owns them; the launcher works on them.
struct LauncherState {
  std::wstring CommandLine;
  int16_t IntervalMinutes = 0;
  int16_t MinuteCount = 0;
  bool ErrorShown = false;
};

// What the settings window asks of the launcher, which sits above it.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Timer1's tick: counts a minute and runs the command once the interval has passed.
  virtual void Tick() = 0;
  // Never lets an error out; tells the user once per command when it cannot be started.
  virtual void RunCommand() = 0;
};

}  // namespace vx
