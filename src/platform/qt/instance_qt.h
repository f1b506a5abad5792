#pragma once

#include <QSocketNotifier>
#include <memory>
#include <string>

#include "platform/services.h"

namespace vx::qt {

// The folder's claim is an flock on a file named from the folder, and the channel a socket
// beside it, both in the user's runtime folder, which no other user can enter. The kernel
// drops the lock with the process.
class InstanceQt final : public InstanceService {
 public:
  InstanceQt();
  InstanceQt(const InstanceQt&) = delete;
  InstanceQt& operator=(const InstanceQt&) = delete;
  ~InstanceQt() override;

  bool Claim() override;
  bool AskToShow(int waitMs) override;
  void Listen(ShowRequests& requests) override;

 private:
  void Answer();

  std::string lockPath_, socketPath_;  // empty: no runtime folder, no claims
  int lock_ = -1;
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  ShowRequests* requests_ = nullptr;
};

}  // namespace vx::qt
