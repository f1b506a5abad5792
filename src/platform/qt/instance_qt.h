#pragma once

#include <QSocketNotifier>
#include <memory>
#include <string>

#include "platform/services.h"

namespace vx::qt {

// The folder's claim is an flock on the folder itself, which the kernel drops with the process.
// The channel is a socket named from the folder's device and inode, in a folder that is the
// user's alone: the runtime folder, or else a private one under the user's cache or /tmp.
class InstanceQt final : public InstanceService {
 public:
  InstanceQt();
  InstanceQt(const InstanceQt&) = delete;
  InstanceQt& operator=(const InstanceQt&) = delete;
  ~InstanceQt() override;

  bool Claim() override;
  bool AskToShow(Clock::time_point deadline) override;
  void Listen(ShowRequests& requests) override;

  // The key of the current folder, as the claim names it; empty when it cannot be told.
  const std::string& key() const { return key_; }

 private:
  void Answer();
  bool AskAt(const std::string& path, Clock::time_point deadline);

  int folder_ = -1;  // held while this copy lives, so that no new folder is given its number
  int place_ = -1;   // the user's own folder the channel lives in; -1: none to be had
  std::string placePath_, key_;
  int lock_ = -1;  // a handle of the folder's own, holding its lock
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  ShowRequests* requests_ = nullptr;
};

}  // namespace vx::qt
