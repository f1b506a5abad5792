// Arbitrary bytes as the settings file, read by the real start-up code through the fake platform.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/launcher.h"
#include "fake_platform.h"
#include "settings/settings_file.h"
#include "windows/form1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vx::test::FakePlatform;
  const std::string before(reinterpret_cast<const char*>(data), size);
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = before;
  vx::Form1 form(fake.platform);
  vx::Launcher launcher(fake.platform, form.launcherState());
  form.SetRunner(launcher);
  form.Load();

  // Whatever the bytes, the interval must load within 1 to 1440 and Text2 must show it.
  const int16_t interval = form.launcherState().IntervalMinutes;
  if (interval < 1 || interval > 1440) std::abort();
  if (fake.texts[vx::Field::Text2] != std::to_wstring(interval)) std::abort();
  const std::string after = fake.FileBytes("vextorin.cfg");
  // A rewritten file must be exactly an empty line then 15, with the original bytes kept in the
  // .bak file.
  if (after != before) {
    if (after != "\r\n15\r\n") std::abort();
    if (fake.FileBytes("vextorin.cfg.bak") != before) std::abort();
  }
  // Reads stay under the settings read limit, and the temporary name built from the process id and
  // 0 must not remain.
  if (fake.largestRead > vx::kSettingsReadLimit) std::abort();
  if (fake.HasFile(vx::TemporaryName("vextorin.cfg", fake.processId, 0))) std::abort();
  return 0;
}
