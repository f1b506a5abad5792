#include "app/folder_claim.h"

namespace vx {

FolderClaim ClaimFolder(InstanceService& instance, WindowServices& window) {
  for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
    if (instance.Claim()) return FolderClaim::Ours;
    if (instance.AskToShow(kHandOverWaitMs)) return FolderClaim::HandedOver;
  }
  window.ShowMessageBox(kNoAnswerPrompt, kBoxWarning, L"Vextorin");
  return FolderClaim::NoAnswer;
}

}  // namespace vx
