// Bone-link damage objects: damage objects that a level script pins to a
// named bone of a character. While attached the object takes the bone's
// pose as its own world transform every tick, until the host's corpse
// starts fading, another attachment replaces it, the host's pose no longer
// has the bone (its model changed) or the object leaves the world. It keeps
// every damage-object behaviour while attached.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/States/DamageObject.h"

class TBoneLinkDamageOR : public TDamageOR {
  TE_CLASS_INFO(TBoneLinkDamageOR, TDamageOR, 0x46bcef)

 public:
  const char* GetTypeTag() override { return "Bone Link Damage"; }
  HRESULT CreateEntity(TERef& out) override;
};

class TBoneLinkDamageOE : public TDamageOE {
  TE_CLASS_INFO(TBoneLinkDamageOE, TDamageOE, 0x46bcf0)

 public:
  // Bit 3 of the footprint's flags: the footprint takes part in the grid.
  static constexpr uint8_t kFootprintOnGrid = TOFootprint::kEnabled;

  ~TBoneLinkDamageOE() override;

  // The damage object's update; then, attached, it detaches when the
  // host's corpse fades or its pose lacks the stored bone, else it takes
  // the bone's pose and asks for the next tick.
  void Update(int64_t time, int64_t elapsed) override;
  // Detaches, then the damage object's deactivation.
  void Deactivate() override;

  // Detaches, then pins the object to the host's bone of the name: 0, or -1
  // (left detached) when the host's model has no such bone.
  int32_t AttachToBone(TKZLocalEntity* newHost, const char* boneName);
  // Leaves the host's member list and gives the footprint back to the grid;
  // nothing while detached.
  void Detach();
  bool IsAttached() const { return boneIndex >= 0 && host; }

  TERef host;  // TKZLocalEntity, counted
  int32_t boneIndex = -1;

 private:
  void SetFootprintOnGrid(bool on);
};

void RegisterBoneLinkDamageClasses();
