// Form1's start-up and its unload.
#include "settings/settings_file.h"
#include "windows/form1.h"

namespace vx {

void Form1::Load() {
  p_.window.ShowSplashModal();
  p_.window.UnloadSplash();

  LoadedSettings settings =
      LoadSettings(p_.files, p_.ansi, p_.window.Text(Field::Text1), p_.window.Text(Field::Text2));
  launcher_.CommandLine = settings.commandLine;
  launcher_.IntervalMinutes = settings.intervalMinutes;
  SetField(Field::Text1, settings.text1);
  SetField(Field::Text2, settings.text2);
  KeepTextsInUse(settings.text1, settings.text2);

  trayPhaseDone_ = true;
  AddIcon();

  if (runner_) runner_->RunCommand();

  // Told after the icon is up, so the program can be reached while the box is open.
  if (settings.failure) {
    std::wstring file = L"\"" + p_.files.FullPath(kSettingsFile) + L"\"";
    ReportSettingsProblem(
        settings.fileLeftAlone
            ? L"Could not use the settings file " + file + L"; it was left as it is."
            : L"Could not write the settings file " + file + L".",
        *settings.failure + L"\n\nVextorin runs with the default settings.");
  }

  loaded_ = true;
  if (showRequested_) {
    showRequested_ = false;
    Reveal();
  }
}

void Form1::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  p_.window.EnableTrayRetry(false);
  module1_.RemoveTrayIcon();
}

}  // namespace vx
