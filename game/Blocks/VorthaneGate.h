// The Vorthane's gate block as far as the effects need it: its regeneration
// sphere gives the player's character the gate regeneration on arrival and
// takes it away on leaving. The commit gate beneath it adds nothing yet; the
// gate's travel, animation and campaign bookkeeping come with the blocks.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Blocks/Blocks.h"
#include "kz/Entity/KZRegion.h"

class TVorthaneGateBE;

// A gate block the player's minions and transportables commit to.
class TCommitGateBE : public TCustomBE {
  TE_CLASS_INFO(TCommitGateBE, TCustomBE, 0x46504B)
};

// The gate's regeneration sphere: only the player's character counts.
class TGateRegenRegion : public TKZESphereRegion {
 public:
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TVorthaneGateBE* gate = nullptr;  // not counted: the gate holds the region
};

class TVorthaneGateBE : public TCommitGateBE {
  TE_CLASS_INFO(TVorthaneGateBE, TCommitGateBE, 0x46501B)

 public:
  static constexpr float kDefaultRegenRadius = 10.0f;

  TVorthaneGateBE();
  ~TVorthaneGateBE() override;
  TVorthaneGateBE(const TVorthaneGateBE&) = delete;
  TVorthaneGateBE& operator=(const TVorthaneGateBE&) = delete;

  // The base's, then the regeneration sphere around the gate joins the
  // world's regions.
  void Activate(TKZWorld* world) override;
  // The sphere leaves the regions (characters inside keep what they have
  // until they leave another gate or die), then the base's.
  void Deactivate() override;
  // Arrival: an endless gate regeneration (a second's first delay and
  // period, no source) joins the character's effects, unless the match is
  // networked or the world is paused.
  void OnRegenEnter(TKZEntity* character);
  // Leaving: every gate regeneration of the character ends.
  void OnRegenLeave(TKZEntity* character);

  int32_t entryId = -1;
  // Set while the player's character arrives through the gate, so that
  // arriving inside does not offer the gate again at once.
  uint8_t arrivalMark = 0;
  float regenRadius = kDefaultRegenRadius;
  TGateRegenRegion regenRegion;
};

void RegisterVorthaneGateClasses();
