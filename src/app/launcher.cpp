#include "app/launcher.h"

namespace vx {

std::wstring BoxedCommand(std::wstring_view command) {
  size_t cut = std::wstring_view::npos;
  size_t run = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    run = command[i] == L' ' ? 0 : run + 1;
    if (i >= kBoxCommandChars || run > kBoxUnbrokenChars) {
      cut = i;
      break;
    }
  }
  if (cut == std::wstring_view::npos) return std::wstring(command);
  // Never half a surrogate pair.
  if (sizeof(wchar_t) == 2 && cut > 0 && command[cut - 1] >= 0xD800 && command[cut - 1] <= 0xDBFF) {
    --cut;
  }
  return std::wstring(command.substr(0, cut)) + L"...";
}

void Launcher::Tick() {
  if (s_.MinuteCount < INT16_MAX) ++s_.MinuteCount;
  if (s_.MinuteCount >= s_.IntervalMinutes) RunCommand();
}

void Launcher::RunCommand() {
  s_.MinuteCount = 0;
  if (s_.CommandLine.empty()) return;

  if (folder_.empty()) folder_ = p_.ansi.ToAnsi(p_.process.ProgramFolder());
  std::string command = p_.ansi.ToAnsi(s_.CommandLine);
  intptr_t result =
      p_.shell.Execute(p_.window.NativeHandle(), "open", command, nullptr, folder_, kSwMinimize);
  // Only "not found" may be a command line; any other failure is told like that one's.
  bool started = result > kShellSucceededAbove;
  if (result == kSeErrFnf) started = p_.process.StartCommandLine(command);
  if (started) {
    s_.ErrorShown = false;
    return;
  }
  // The box runs a nested loop in which later ticks fail again; one box is enough.
  if (s_.ErrorShown || boxOpen_) return;
  boxOpen_ = true;
  // A box as long as a huge command would grow past the screen and hide its own button.
  p_.window.ShowMessageBox(L"Could not run : \"" + BoxedCommand(s_.CommandLine) + L"\"",
                           kBoxWarning, L"Vextorin Error");
  boxOpen_ = false;
  s_.ErrorShown = true;
}

}  // namespace vx
