// The least a Qt tray program can do for this job: one icon with a tip, one timer, and on each
// tick a detached start of the command when there is one. The native program is measured
// against it, built by the same compiler with the same flags and the same Qt.
#include <QApplication>

#include "bare_tray_qt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RunBareTray(QStringLiteral("Reference (Interval: 1 minute)"));
}
