// The settings window on the fake platform, for the tests of each of its jobs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"

namespace vx::test {

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() : form(fake.platform) { fake.form = &form; }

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
};

}  // namespace vx::test
