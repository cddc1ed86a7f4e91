// The program's distributed-object classes as the networking kit learns them,
// and the product hook the kit runs when its first product facade is made.
#pragma once
#include <cstdint>

#include "platform/Network/NetworkKitObjects.h"

class KZNetZDDLDeclarations : public plat::NetDeclarations {
 public:
  // Declares the command-sync class under the kit's counter + 3 and the
  // player-link class under + 4, then advances the counter by 5.
  void DeclareClasses() override;

  // Class numbers taken by the last declaration (0 before).
  uint32_t GetCommandSyncClass() const { return commandSyncClass_; }
  uint32_t GetPlayerLinkClass() const { return playerLinkClass_; }

 private:
  uint32_t commandSyncClass_ = 0;
  uint32_t playerLinkClass_ = 0;
};

// The process-wide declarations.
KZNetZDDLDeclarations& GetKZNetZDDLDeclarations();

// The product hook: product name "Vorthane 2", then registers (each once) the
// program's declarations, the kit's container and lock-step declarations.
void KZNetProductHook();
// Hands the hook to the kit; called before the first kit instance is made.
void KZNetInstallProductHook();
