#include "app/launcher.h"

namespace vx {

void Launcher::Tick() {
  if (MinuteCount < INT16_MAX) ++MinuteCount;
  if (MinuteCount >= IntervalMinutes) RunCommand();
}

void Launcher::RunCommand() {
  MinuteCount = 0;
  if (CommandLine.empty()) return;

  if (folder_.empty()) folder_ = p_.ansi.ToAnsi(p_.process.ProgramFolder());
  std::string command = p_.ansi.ToAnsi(CommandLine);
  intptr_t result =
      p_.shell.Execute(p_.window.NativeHandle(), "open", command, nullptr, folder_, kSwMinimize);
  // Only "not found" may be a command line; any other failure is told like that one's.
  bool started = result > kShellSucceededAbove;
  if (result == kSeErrFnf)
    started = p_.process.StartCommandLine(command, StartShow::MinimizedNoFocus);
  if (started) {
    ErrorShown = false;
    return;
  }
  // The box runs a nested loop in which later ticks fail again; one box is enough.
  if (ErrorShown || boxOpen_) return;
  boxOpen_ = true;
  // A very long command is cut, or the box grows past the screen and hides its own text.
  std::wstring shown = CommandLine;
  if (shown.size() > kBoxCommandChars) {
    wchar_t last = shown[kBoxCommandChars - 1];
    bool pairCut = sizeof(wchar_t) == 2 && last >= 0xD800 && last <= 0xDBFF;
    shown.resize(kBoxCommandChars - (pairCut ? 1 : 0));
    shown += L"...";
  }
  p_.window.ShowMessageBox(L"Could not run : \"" + shown + L"\"", kBoxWarning, L"Vextorin Error");
  boxOpen_ = false;
  ErrorShown = true;
}

}  // namespace vx
