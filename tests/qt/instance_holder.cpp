// A running copy's claim and channel alone, for the adapter's tests: it claims the current
// folder, says "ready", and says "shown" each time it is asked to show its window.
#include <QCoreApplication>
#include <cstdio>

#include "platform/qt/instance_qt.h"

namespace {

struct Shown final : vx::ShowRequests {
  void ShowRequested() override {
    std::puts("shown");
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vx::qt::InstanceQt instance;
  if (!instance.Claim()) {
    std::puts("held");
    return 3;
  }
  Shown shown;
  instance.Listen(shown);
  std::puts("ready");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
