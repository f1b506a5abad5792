#pragma once

#include <chrono>
#include <optional>

#include "platform/services.h"

namespace vx {

// The whole hand-over, every step of it together: a copy that is starting, or has died,
// answers within it; a hung one never does.
inline constexpr std::chrono::milliseconds kHandOverTime{2000};

inline constexpr wchar_t kNoAnswerPrompt[] =
    L"Vextorin is already running in this folder but does not answer.";

enum class FolderClaim {
  Ours,        // this copy runs
  HandedOver,  // the running copy shows its window; this one ends
  NoAnswer,    // the running copy is hung; this one said so and ends
};

using ClaimClock = InstanceService::Clock::time_point (*)();

// Claims the current folder, or asks the copy that holds it to show its window. A copy that
// dies meanwhile leaves the folder to this one; one that does not answer by the deadline is
// told in a box.
FolderClaim ClaimFolder(InstanceService& instance, WindowServices& window,
                        ClaimClock now = &InstanceService::Clock::now);

// The exit code of a start that ends at its claim: 0 once handed over, 1 when the other copy
// did not answer; none for the copy that runs.
inline std::optional<int> EndingCode(FolderClaim claim) {
  if (claim == FolderClaim::HandedOver) return 0;
  if (claim == FolderClaim::NoAnswer) return 1;
  return std::nullopt;
}

}  // namespace vx
