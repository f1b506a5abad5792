#include "app/folder_claim.h"

namespace vx {

FolderClaim ClaimFolder(InstanceService& instance, WindowServices& window, ClaimClock now) {
  const auto deadline = now() + kHandOverTime;
  do {
    if (instance.Claim()) return FolderClaim::Ours;
    if (instance.AskToShow(deadline)) return FolderClaim::HandedOver;
  } while (now() < deadline);
  // The last look: a holder that ended just now leaves the folder to this start.
  if (instance.Claim()) return FolderClaim::Ours;
  window.ShowMessageBox(kNoAnswerPrompt, kBoxWarning, L"Vextorin");
  return FolderClaim::NoAnswer;
}

}  // namespace vx
