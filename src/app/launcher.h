#pragma once

#include <cstdint>
#include <string>

#include "platform/services.h"
#include "windows/launcher_state.h"

namespace vx {

inline constexpr int kSwMinimize = 6;
inline constexpr intptr_t kSeErrFnf = 2;
// The shell's open answers with a number above this on success, an error code otherwise.
inline constexpr intptr_t kShellSucceededAbove = 32;
// How much of a command the failure box can name on a 1024 x 768 screen (measured): the box
// wraps its text at spaces, down to about 1,500 characters, but a run without spaces stays on
// one line, of which about 120 characters fit.
inline constexpr size_t kBoxCommandChars = 1500;
inline constexpr size_t kBoxUnbrokenChars = 120;

// The command as the failure box names it: whole where it fits, else cut with "...".
std::wstring BoxedCommand(std::wstring_view command);

// The minute scheduler and the launch of the configured command, on the state Form1 owns.
class Launcher final : public CommandRunner {
 public:
  Launcher(Platform& platform, LauncherState& state) : p_(platform), s_(state) {}

  void Tick() override;
  void RunCommand() override;

 private:
  Platform& p_;
  LauncherState& s_;
  bool boxOpen_ = false;
  std::string folder_;  // the program's own folder, found once
};

}  // namespace vx
