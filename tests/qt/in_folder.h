// What the adapter tests on a real disk share: a folder of their own, and files read, written
// and waited for.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vx::qt::test {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Spit(const std::string& path, std::string_view bytes, bool executable = false) {
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable) ::chmod(path.c_str(), 0755);
}

// Waits for a file a started program writes, up to five seconds.
inline std::string WaitForFile(const std::string& path) {
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    std::string text = Slurp(path);
    if (!text.empty() && text.back() == '\n') return text;
    QTest::qWait(20);
  }
  return Slurp(path);
}

// A folder of its own that is the current folder for the test's length.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    old_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
  }
  void TearDown() override { QDir::setCurrent(old_); }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  QTemporaryDir dir_;
  QString old_;
};

}  // namespace vx::qt::test
