// The game client as the travel windows see it: its input control, HUD,
// prompt window, location and in-map teleport.
#pragma once
#include <cstdint>

#include "game/Menus/TeleportWindows.h"

class TClient;

class TClientTravel : public TTravelHost {
 public:
  explicit TClientTravel(TClient* client) : client_(client) {}
  bool IsPlayerInputActive() override;
  void SuspendPlayerInput() override;
  void ResumePlayerInput() override;
  void HideHud() override;
  void RestoreHud() override;
  void SetModalWindow(TWindow* window) override;
  TWindow* GetModalWindow() override;
  int32_t LocationKind() override;
  TLocationData CurrentLocation() override;
  void TeleportToGate(int32_t gate) override;

 private:
  TClient* client_;  // the owner
};
