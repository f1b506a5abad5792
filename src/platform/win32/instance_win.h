#pragma once

#include <windows.h>

#include <string>

#include "platform/services.h"
#include "platform/win32/base_window_win.h"

namespace vx::win {

// The steady clock from the system's tick count: libstdc++'s own steady_clock::now() is built
// with exceptions and would bring their runtime (some 40 KiB) into the program.
InstanceService::Clock::time_point TickNow();

// The folder's claim is a mutex in the session's own namespace, named from the folder's volume
// and file number; the channel is a message-only window of that name. Both go with the process
// that holds them.
class InstanceWin final : public InstanceService, public BaseWindow<InstanceWin> {
 public:
  explicit InstanceWin(HINSTANCE instance);
  InstanceWin(const InstanceWin&) = delete;
  InstanceWin& operator=(const InstanceWin&) = delete;
  ~InstanceWin() override;

  bool Claim() override;
  bool AskToShow(Clock::time_point deadline) override;
  void Listen(ShowRequests& requests) override;

 private:
  friend class BaseWindow<InstanceWin>;
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void MakeChannel(const wchar_t* name);

  HINSTANCE instance_;
  std::wstring key_;
  HANDLE folder_ = INVALID_HANDLE_VALUE;
  HANDLE claim_ = nullptr;
  ShowRequests* requests_ = nullptr;
};

}  // namespace vx::win
