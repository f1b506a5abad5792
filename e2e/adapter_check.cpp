// Runs single services of the Windows adapter under Wine, in a folder where a test has planted
// links and libraries: the program itself never lets a test choose the names it uses.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/services_win.h"

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "write" && argc == 4) {
    // The test plants its links once it knows the names this process will try.
    std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin)) return 2;
    vx::win::AnsiCodecWin ansi;
    vx::win::FileServiceWin files(ansi);
    std::string written;
    vx::IoResult result = files.WriteNew(argv[2], argv[3], written);
    std::printf("%s\n", result.ok ? written.c_str() : "failed");
    return result.ok ? 0 : 1;
  }
  if (cmd == "library" && argc == 3) {
    std::wstring name(argv[2], argv[2] + std::char_traits<char>::length(argv[2]));
    std::printf("%s\n", vx::win::LoadSystemLibrary(name.c_str()) ? "loaded" : "refused");
    return 0;
  }
  std::fprintf(stderr, "usage: adapter_check write BESIDE TEXT | library NAME.dll\n");
  return 2;
}
