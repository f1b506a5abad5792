// A small helper run under Wine by the end-to-end suite: reads what the user would see
// and acts as the outside world (the shell, another program, a launched command).
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utf8_text.h"

namespace {

HWND FindForm() { return FindWindowW(L"VextorinForm1", nullptr); }

struct BoxSearch {
  std::wstring title;
  HWND found = nullptr;
  int count = 0;
};

BOOL CALLBACK CollectBox(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  wchar_t cls[64] = {}, title[256] = {};
  GetClassNameW(hwnd, cls, 64);
  GetWindowTextW(hwnd, title, 256);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd) && search->title == title) {
    ++search->count;
    if (!search->found) search->found = hwnd;
  }
  return TRUE;
}

BoxSearch FindBoxes(const wchar_t* title) {
  BoxSearch search;
  search.title = title;
  EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
  return search;
}

void PrintUtf8(const std::wstring& text) {
  std::fputs(Utf8(text.c_str()).c_str(), stdout);
  std::fputs("\n", stdout);
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buffer[4096] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  return buffer;
}

BOOL CALLBACK PrintTip(HWND hwnd, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (_wcsicmp(cls, L"tooltips_class32") == 0 && IsWindowVisible(hwnd)) PrintUtf8(WindowText(hwnd));
  return TRUE;
}

// Every control of a window, one a line: class, check state, text. Wizards such as the setup
// show their pages as child dialogs, so a page is known by its controls.
BOOL CALLBACK PrintControl(HWND hwnd, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (!IsWindowVisible(hwnd)) return TRUE;
  LRESULT state = 0;
  if (_wcsicmp(cls, L"Button") == 0) {
    SendMessageTimeoutW(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000,
                        reinterpret_cast<DWORD_PTR*>(&state));
  }
  PrintUtf8(std::wstring(cls) + L"|" + std::to_wstring(state) + L"|" + WindowText(hwnd));
  return TRUE;
}

// A shortcut as the shell reads it, through its link interface: the target, then "Start in".
int PrintLink(const std::wstring& path) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  int result = 1;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {};
      if (SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
          SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
          SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH))) {
        PrintUtf8(target);
        PrintUtf8(folder);
        result = 0;
      }
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return result;
}

int Usage() {
  std::fputs(
      "probe form | visible | text ID | rect ID | formrect | boxes TITLE | box TITLE |\n"
      "      press TITLE BUTTON | traydelete | taskbarcreated N | close | mark FILE |\n"
      "      hold FILE MS | link FILE.lnk | open FILE |\n"
      "      controls TITLE-START | post MESSAGE WPARAM LPARAM | pid | forms |\n"
      "      foreground | childtext CLASS CHILD-CLASS | whole ID FROM TO\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  HWND form = FindForm();
  if (cmd == "form") {
    std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(form)));
    return form ? 0 : 1;
  }
  if (cmd == "foreground") {  // the class of the window that has the keyboard
    wchar_t cls[64] = {};
    GetClassNameW(GetForegroundWindow(), cls, 64);
    PrintUtf8(cls);
    return 0;
  }
  if (cmd == "childtext" && argc == 4) {  // the text of a window's first child of a class
    HWND top = FindWindowW(Widen(argv[2]).c_str(), nullptr);
    HWND child = top ? FindWindowExW(top, nullptr, Widen(argv[3]).c_str(), nullptr) : nullptr;
    if (!child) return 1;
    PrintUtf8(WindowText(child));
    return 0;
  }
  if (cmd == "forms") {  // how many copies of the program have their window
    int count = 0;
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"VextorinForm1", nullptr));) ++count;
    std::printf("%d\n", count);
    return 0;
  }
  if (cmd == "pid") {  // the Windows process id of the program, which names its files
    DWORD pid = 0;
    if (form) GetWindowThreadProcessId(form, &pid);
    std::printf("%lu\n", static_cast<unsigned long>(pid));
    return pid ? 0 : 1;
  }
  if (cmd == "focus") {  // the control id that has the focus in the program's window thread
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = form ? GetWindowThreadProcessId(form, nullptr) : 0;
    if (!thread || !GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return 1;
    std::printf("%d\n", GetDlgCtrlID(info.hwndFocus));
    return 0;
  }
  if (cmd == "visible") {
    std::printf("%d\n", form && IsWindowVisible(form) ? 1 : 0);
    return form ? 0 : 1;
  }
  if ((cmd == "text" || cmd == "rect") && argc == 3) {
    HWND child = form ? GetDlgItem(form, std::atoi(argv[2])) : nullptr;
    if (!child) return 1;
    if (cmd == "text") {
      PrintUtf8(WindowText(child));
    } else {
      RECT r;
      GetWindowRect(child, &r);
      std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    }
    return 0;
  }
  if (cmd == "formrect" || cmd == "splashrect") {
    HWND w = cmd == "formrect" ? form : FindWindowW(L"VextorinSplash", nullptr);
    if (!w) return 1;
    RECT r;
    GetWindowRect(w, &r);
    std::printf("%ld %ld %ld %ld %d\n", r.left, r.top, r.right, r.bottom,
                IsWindowVisible(w) ? 1 : 0);
    return 0;
  }
  if (cmd == "boxes" && argc == 3) {
    std::printf("%d\n", FindBoxes(Widen(argv[2]).c_str()).count);
    return 0;
  }
  if (cmd == "box" && argc == 3) {
    BoxSearch search = FindBoxes(Widen(argv[2]).c_str());
    if (!search.found) return 1;
    PrintUtf8(WindowText(GetDlgItem(search.found, 0xFFFF)));
    return 0;
  }
  if (cmd == "press" && argc == 4) {
    BoxSearch search = FindBoxes(Widen(argv[2]).c_str());
    if (!search.found) return 1;
    HWND button = GetDlgItem(search.found, std::atoi(argv[3]));
    if (!button) return 1;
    PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(std::atoi(argv[3]), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return 0;
  }
  if (cmd == "traydelete") {
    // What a restarting shell does to every icon.
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = form;
    data.uID = 1;
    return Shell_NotifyIconA(NIM_DELETE, &data) ? 0 : 1;
  }
  if (cmd == "taskbarcreated" && argc == 3) {
    UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    }
    return 0;
  }
  if (cmd == "cycle" && (argc == 3 || argc == 4)) {
    // Reveal as the shell's left click does, then OK; counts the times the window came to the
    // front (and so repainted its background) and reports the longest wait for it in ms. A
    // window class after the count names another program's window that answers the same way.
    if (argc == 4) form = FindWindowA(argv[3], nullptr);
    if (!form) return 1;
    int shown = 0, activated = 0;
    DWORD slowest = 0;
    HWND ok = GetDlgItem(form, 103);
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      PostMessageW(form, 512, 1, 513);
      for (int wait = 0; wait < 400 && !IsWindowVisible(form); ++wait) Sleep(5);
      if (!IsWindowVisible(form)) break;
      ++shown;
      DWORD visible = GetTickCount();
      for (int wait = 0; wait < 400 && GetForegroundWindow() != form; ++wait) Sleep(5);
      if (GetForegroundWindow() == form) {
        ++activated;
        slowest = std::max(slowest, GetTickCount() - visible);
      }
      SendMessageW(form, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
      for (int wait = 0; wait < 400 && IsWindowVisible(form); ++wait) Sleep(5);
    }
    std::printf("%d %d %lu\n", shown, activated, static_cast<unsigned long>(slowest));
    return 0;
  }
  if (cmd == "post" && argc == 5) {
    // A message another program would post, such as the shell's tray notification or a tick
    // of the minute timer: the window handles it after everything posted before it.
    if (!form) return 1;
    auto number = [](const char* text) { return std::strtoul(text, nullptr, 0); };
    return PostMessageW(form, static_cast<UINT>(number(argv[2])), number(argv[3]),
                        static_cast<LPARAM>(number(argv[4])))
               ? 0
               : 1;
  }
  if (cmd == "tips") {
    // Texts of the tooltips on screen, such as the tray icon's tip while the mouse rests on it.
    EnumWindows(PrintTip, 0);
    return 0;
  }
  if (cmd == "close") {
    HWND target = argc == 3 ? FindWindowA(argv[2], nullptr) : form;
    if (!target) return 1;
    PostMessageW(target, WM_CLOSE, 0, 0);
    return 0;
  }
  if (cmd == "mark" && argc >= 3) {
    // A launched command: appends one line naming its arguments and its working folder.
    FILE* f = std::fopen(argv[2], "ab");
    if (!f) return 1;
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    std::fprintf(f, "%lu %s", GetTickCount(), cwd);
    for (int i = 3; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
    std::fputs("\r\n", f);
    std::fclose(f);
    return 0;
  }
  if (cmd == "markq" && argc == 3) {
    // A launched command for the benchmark: appends the moment it started running.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    FILE* f = std::fopen(argv[2], "ab");
    if (!f) return 1;
    std::fprintf(f, "%lld\n", static_cast<long long>(now.QuadPart));
    std::fclose(f);
    return 0;
  }
  if (cmd == "ticks" && argc == 5) {
    // Delivers N timer ticks to a window as its own timer would, noting when each was sent.
    HWND target = FindWindowA(argv[2], nullptr);
    if (!target) return 1;
    FILE* f = std::fopen(argv[4], "ab");
    if (!f) return 1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::fprintf(f, "frequency %lld\n", static_cast<long long>(frequency.QuadPart));
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      std::fprintf(f, "%lld\n", static_cast<long long>(now.QuadPart));
      std::fflush(f);
      PostMessageW(target, WM_TIMER, 1, 0);
      Sleep(400);
    }
    std::fclose(f);
    return 0;
  }
  if (cmd == "hold" && argc == 4) {
    // Another program holding the file open without delete sharing.
    HANDLE h = CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[3])));
    CloseHandle(h);
    return 0;
  }
  if (cmd == "whole" && argc == 5) {
    // Puts each number FROM..TO in a field that has the focus and leaves the caret at its end,
    // as typing does, then prints the ones that do not show whole: a character scrolled out
    // at the left, or the caret beyond the right end of the field's text room. The field gets
    // its first text back; the last line is the text room's width and the widest caret seen.
    HWND edit = form ? GetDlgItem(form, std::atoi(argv[2])) : nullptr;
    if (!edit) return 1;
    std::wstring before = WindowText(edit);
    RECT room{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(edit, nullptr);
    long right = 0;
    for (int n = std::atoi(argv[3]); n <= std::atoi(argv[4]); ++n) {
      std::wstring text = std::to_wstring(n);
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      auto end = static_cast<WPARAM>(text.size());
      SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
      SendMessageW(edit, EM_SCROLLCARET, 0, 0);
      if (!GetGUIThreadInfo(thread, &info) || info.hwndCaret != edit) return 1;
      right = std::max(right, info.rcCaret.right);
      bool scrolled = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0) != 0;
      if (scrolled || info.rcCaret.left < room.left || info.rcCaret.right > room.right) {
        std::printf("%d %ld %ld\n", n, info.rcCaret.left, info.rcCaret.right);
      }
    }
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(before.c_str()));
    std::printf("room %ld-%ld caret to %ld\n", room.left, room.right, right);
    return 0;
  }
  if (cmd == "controls" && argc == 3) {
    // The shown window whose title begins so: a wizard adds the step to its title.
    std::wstring title = Widen(argv[2]);
    HWND top = nullptr;
    while ((top = FindWindowExW(nullptr, top, nullptr, nullptr)) &&
           !(IsWindowVisible(top) && WindowText(top).rfind(title, 0) == 0)) {
    }
    if (!top) return 1;
    EnumChildWindows(top, PrintControl, 0);
    return 0;
  }
  if (cmd == "link" && argc == 3) return PrintLink(Widen(argv[2]));
  if (cmd == "open" && argc == 3) {
    // What the shell does with each item of the Startup folder at log-on.
    CoInitialize(nullptr);
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", Widen(argv[2]).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32 ? 0 : 1;
  }
  return Usage();
}
