// Reads the X primary selection, where a Qt field puts the text selected in it: the suite
// types into a field, selects it all and reads back what the field holds.
//     selection read    prints the selection's text
//     selection clear   takes the selection and lets it go, so that it has no owner
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) return 3;
  if (argc == 2 && std::strcmp(argv[1], "read") == 0) {
    std::fputs(clipboard->text(QClipboard::Selection).toUtf8().constData(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "clear") == 0) {
    // The server drops a selection whose owner has gone.
    clipboard->setText(QStringLiteral("-"), QClipboard::Selection);
    return clipboard->ownsSelection() ? 0 : 1;
  }
  std::fputs("selection read | clear\n", stderr);
  return 2;
}
