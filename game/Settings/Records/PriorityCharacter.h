// What target priority sets read of a character and of its resource, kept in
// bases of the character classes so that scoring reads them directly, without
// a call per candidate. Only the characters derive from these; their class
// answers are the characters' own.
#pragma once
#include <cstdint>

#include "game/Entity/Values/CustomTargetPriorities.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityResource.h"

class TPriorityCharacterR : public TLocalEntityResource {
 public:
  int32_t minionColour = 0;  // of a minion's resource: 1 brown, 2 red, 4 green, 8 blue

 protected:
  TPriorityCharacterR() = default;
};

class TPriorityCharacterE : public TLocalEntity {
 public:
  const TKZPriorityOverride* GetPriorityOverrides() final { return customTargetPriorities.slots; }
  CustomTargetPriorities* GetCustomTargetPriorities() final { return &customTargetPriorities; }

  TERef riddenCharacter;
  int32_t weakenedLock = 0;  // "IncWeakenedLock" / "DecWeakenedLock"
  float blinkTime = 0.0f;    // seconds of blinking left (minions)
  uint8_t knockedBack = 0;
  uint8_t playerControlled = 0;  // the character a player controls
  CustomTargetPriorities customTargetPriorities;  // the level script's overrides

 protected:
  TPriorityCharacterE() = default;
};
