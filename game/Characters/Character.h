// Characters: the live character and its resource, so far the least that
// the world's resource changes ask of them: a resource change that honours
// the request's keep-life, take-resists and keep-mana options, the
// recomputation of maximum life and resists, the maximum mana and the
// dismount step.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Entity/LifeTracker.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"

struct TKZResourceChangeRequest;

class TCharacterR : public TKZLocalEntityResource {
  TE_CLASS_INFO(TCharacterR, TKZLocalEntityResource, 0x464019)

 public:
  TCharacterR() = default;

  TLifeTrackerR lifeValues;  // "Defenses (Life)"
  float mana = 0.0f;         // "Mana": maximum mana
};

// What a rider keeps while mounted: its resource from before mounting.
class TCDismountContext : public TEObject {
  TE_CLASS_INFO(TCDismountContext, TEObject, 0x464128)

 public:
  TCDismountContext() = default;

  TERef resource;  // TCharacterR
};

class TCharacterE : public TKZLocalEntity {
  TE_CLASS_INFO(TCharacterE, TKZLocalEntity, 0x464016)

 public:
  TCharacterE() = default;

  uint32_t GetResourceClassId() override { return TCharacterR::kClassId; }
  // The entity's change (a failure is answered unchanged), then life and
  // defences recomputed and the request's options applied in the order
  // take-resists, keep-life, keep-mana.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override;

  // Maximum life from the defences (at least 1.0), current life lowered to
  // it, resists from the defences.
  void UpdateLifeAndDefenses();
  // The resource's "Mana" plus the mana bonus.
  float GetMaxMana();
  // Back to the resource kept in the dismount context, with a "Dismounting"
  // request that sets all three options; -1 without a dismount context.
  // The context and the ridden mount are released afterwards.
  int32_t PerformDismount(TKZWorld* world);

  TCharacterR* GetCharacterResource() const;

  TLifeTrackerE lifeTracker;
  float mana = 0.0f;
  float manaBonus = 0.0f;
  TERef dismountContext;  // TCDismountContext
  TERef riddenCharacter;
};

void RegisterCharacterClasses();
