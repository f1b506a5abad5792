// The settings window on the fake platform, for the tests of each of its jobs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/launcher.h"
#include "fake_platform.h"
#include "windows/form1.h"

namespace vx::test {

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() : form(fake.platform), runner(fake.platform, form.launcherState()) {
    form.SetRunner(runner);
    fake.onActivate = [this] { form.Activate(); };
  }

  // The user and the timer, as the window engine passes them on.
  void Tick() { form.Timer1Timer(); }
  // As the shell sends it: the mouse message as the X coordinate, in pixels.
  void TrayNotify(int mouseMessage) { form.MouseMove(mouseMessage); }
  void Type(Field field, std::wstring_view text) {
    if (fake.texts[field] == text) return;
    fake.texts[field] = text;
    if (field == Field::Text1) form.Text1Change();
    if (field == Field::Text2) form.Text2Change();
  }
  void FocusLeavesText2() {
    form.Text2FocusLeaving();
    form.Text2FocusMoved(true);
  }
  void PressKey(Field field, int key) {
    if (field == Field::Text1) form.Text1KeyPress(key);
  }

  void Start(std::string settings) {
    fake.files["vextorin.cfg"].bytes = std::move(settings);
    form.Load();
    fake.log.clear();
  }
  std::vector<std::string> LogOf(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& e : fake.log) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  FakePlatform fake;
  Form1 form;
  Launcher runner;
};

}  // namespace vx::test
