#include "platform/win32/instance_win.h"

#include "platform/win32/handles_win.h"

namespace vx::win {

namespace {

constexpr wchar_t kChannelClass[] = L"VextorinHandOver";
// Sent by a later start; the answer proves the copy's window thread is alive. The request is
// posted on, so the later start never waits for the window to show.
constexpr UINT kAskToShow = WM_APP + 10;
constexpr UINT kShowNow = WM_APP + 11;
constexpr LRESULT kShowing = 0x5E7;

// The current folder as the file system names it: links resolved, then in the one case the
// file system compares names in.
std::wstring CurrentFolder() {
  std::wstring folder;
  UniqueHandle handle(CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.valid()) {
    DWORD size = GetFinalPathNameByHandleW(handle.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (size > 0) {
      folder.resize(size);
      DWORD length =
          GetFinalPathNameByHandleW(handle.get(), folder.data(), size, FILE_NAME_NORMALIZED);
      folder.resize(length < size ? length : 0);
    }
  }
  if (folder.empty()) {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    folder.resize(size);
    DWORD length = GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
  }
  if (!folder.empty()) {
    int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, folder.c_str(),
                               static_cast<int>(folder.size()), nullptr, 0, nullptr, nullptr, 0);
    std::wstring upper(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0 && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, folder.c_str(),
                                    static_cast<int>(folder.size()), upper.data(), length, nullptr,
                                    nullptr, 0) == length) {
      folder = std::move(upper);
    }
  }
  return folder;
}

}  // namespace

InstanceWin::InstanceWin(HINSTANCE instance) : instance_(instance) {
  std::string key = FolderKey(CurrentFolder());
  key_ = L"Vextorin-" + std::wstring(key.begin(), key.end());
}

InstanceWin::~InstanceWin() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (claim_) CloseHandle(claim_);
}

bool InstanceWin::Claim() {
  if (claim_) return true;
  // Local\ is this log-on session's own: another user's copy never meets ours.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + key_).c_str());
  if (!mutex) return true;  // no claim to be had: run, as a copy did before there were claims
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Held by no one but the copy that made it, so that its end frees the name.
    CloseHandle(mutex);
    return false;
  }
  claim_ = mutex;
  return true;
}

bool InstanceWin::AskToShow(int waitMs) {
  HWND channel = FindWindowExW(HWND_MESSAGE, nullptr, kChannelClass, key_.c_str());
  if (!channel) {
    Sleep(static_cast<DWORD>(waitMs));
    return false;
  }
  // This start came from the user: it may hand the right to come to the front on.
  DWORD process = 0;
  GetWindowThreadProcessId(channel, &process);
  if (process) AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  LRESULT sent = SendMessageTimeoutW(channel, kAskToShow, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                     static_cast<UINT>(waitMs), &answer);
  return sent != 0 && answer == static_cast<DWORD_PTR>(kShowing);
}

void InstanceWin::Listen(ShowRequests& requests) {
  requests_ = &requests;
  if (hwnd_) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kChannelClass;
  RegisterClassExW(&wc);
  CreateWindowExW(0, kChannelClass, key_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_,
                  this);
}

LRESULT InstanceWin::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kAskToShow:
      // The request carries nothing, so there is nothing in it to check but that it came.
      PostMessageW(hwnd, kShowNow, 0, 0);
      return kShowing;
    case kShowNow:
      if (requests_) requests_->ShowRequested();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vx::win
