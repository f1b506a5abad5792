#include "platform/win32/instance_win.h"

#include <algorithm>
#include <chrono>

#include "platform/win32/handles_win.h"

namespace vx::win {

InstanceService::Clock::time_point TickNow() {
  return InstanceService::Clock::time_point(std::chrono::milliseconds(GetTickCount64()));
}

namespace {

constexpr wchar_t kChannelClass[] = L"VextorinHandOver";
// Sent by a later start; the answer proves the copy's window thread is alive. The request is
// posted on, so the later start never waits for the window to show.
constexpr UINT kAskToShow = WM_APP + 10;
constexpr UINT kShowNow = WM_APP + 11;
constexpr LRESULT kShowing = 0x5E7;

// How long a start waits before it looks again when nobody listens or the holder is hung.
constexpr DWORD kPauseMs = 50;

DWORD RemainingMs(InstanceService::Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TickNow());
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 0, 60000));
}

bool Pause(InstanceService::Clock::time_point deadline) {
  Sleep(std::min(kPauseMs, RemainingMs(deadline)));
  return false;
}

}  // namespace

// The folder by its volume and its number there, which every path to it shares: links, mapped
// drives and long paths alike. The handle is kept, so the folder cannot go while this copy
// claims it and another folder be given its number.
InstanceWin::InstanceWin(HINSTANCE instance) : instance_(instance) {
  folder_ = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (folder_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(folder_, &info)) {
    std::string key =
        FolderKey(info.dwVolumeSerialNumber,
                  (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    key_ = L"Vextorin-" + std::wstring(key.begin(), key.end());
  }
  // The channel is made before the claim, unnamed: a process's first window waits for the
  // desktop, which under Wine may take seconds while its desktop process starts again. Made
  // after the claim, that wait kept every other start from finding the holder in its time.
  if (!key_.empty()) MakeChannel(L"");
}

void InstanceWin::MakeChannel(const wchar_t* name) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kChannelClass;
  if (RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
    CreateWindowExW(0, kChannelClass, name, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
}

InstanceWin::~InstanceWin() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (claim_) CloseHandle(claim_);
  if (folder_ != INVALID_HANDLE_VALUE) CloseHandle(folder_);
}

bool InstanceWin::Claim() {
  if (claim_ || key_.empty()) return true;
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

bool InstanceWin::AskToShow(Clock::time_point deadline) {
  HWND channel =
      key_.empty() ? nullptr : FindWindowExW(HWND_MESSAGE, nullptr, kChannelClass, key_.c_str());
  if (!channel) return Pause(deadline);
  // This start came from the user: it may hand the right to come to the front on.
  DWORD process = 0;
  GetWindowThreadProcessId(channel, &process);
  if (process) AllowSetForegroundWindow(process);
  // The request's only word is when this start stops waiting, so that a holder that was
  // stopped or busy till then does not show its window to nobody.
  DWORD waitMs = RemainingMs(deadline);
  DWORD_PTR answer = 0;
  LRESULT sent = SendMessageTimeoutW(channel, kAskToShow, GetTickCount() + waitMs, 0,
                                     SMTO_ABORTIFHUNG | SMTO_BLOCK, waitMs, &answer);
  return (sent != 0 && answer == static_cast<DWORD_PTR>(kShowing)) || Pause(deadline);
}

void InstanceWin::Listen(ShowRequests& requests) {
  requests_ = &requests;
  if (!claim_) return;
  // Named, the channel is found: from now on, as soon as the loop runs. One that could not be
  // made before the claim is asked for once more before the folder is given up.
  if (!hwnd_) MakeChannel(key_.c_str());
  if (!hwnd_ || !SetWindowTextW(hwnd_, key_.c_str())) {
    // A copy no later start can reach would keep every one of them waiting for nothing: it
    // gives the folder up, and the next start runs as a copy did before there were claims.
    CloseHandle(claim_);
    claim_ = nullptr;
  }
}

LRESULT InstanceWin::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kAskToShow:
      // A start whose time is past has told its user this copy does not answer: not for it.
      if (static_cast<LONG>(static_cast<DWORD>(wParam) - GetTickCount()) <= 0) return 0;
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
