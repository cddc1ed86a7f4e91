// The character settings of the system pack ("Characters"): the fade after
// death, the character pulse, the combat idle range, the hop distance, the
// slope at which ground counts as wall (kept also as its sine) and the
// interaction types with their sets.
#pragma once
#include <cstdint>

#include "game/Settings/System/ResourceSettings.h"
#include "game/Settings/Records/SettingsRecords.h"

// The interaction types (in priority order, the first the highest) and the
// sets of them that behaviours support.
class TCharacterRSInteraction : public TSettingsGroup {
  VT_SETTINGS_CLASS(TCharacterRSInteraction, TSettingsGroup, 0x460152)

 public:
  TCharacterRSInteraction() = default;

  // Attaches the type list, then the type-set list, to the manager.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // Detaches the type list, then the type-set list.
  int32_t ReleaseLinks() override;

  TInteractionTypeList types;
  TInteractionTypeSetList typeSets;  // destroyed before the types
};

class TCharacterRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TCharacterRS, TResourceSettings, 0x460076)

 public:
  TCharacterRS();

  // Resolves the interactions, then computes the wall sine.
  int32_t ResolveLinks(TResourceManager* manager) override;
  int32_t ReleaseLinks() override;

  // sin(wall angle) with the angle's radians rounded to single precision.
  static float WallSine(float degrees);

  float deathFadeMoment = 0.0f;
  float deathFadeDuration = 0.0f;
  float pulseRadiusMoving = 0.0f;
  float pulseRadiusStationary = 0.0f;
  float pulseDistance = 0.0f;
  float combatIdleRange = 0.0f;
  float hopDistanceThreshold = 0.0f;
  float wallAngleThreshold = 0.0f;  // degrees from the horizontal
  TCharacterRSInteraction interaction;
  float wallSine;  // derived: +infinity until set or resolved

 protected:
  void OnSettingSet(int32_t row) override;
};

// The "Interaction Types" of the character settings of the system pack the
// context (a resource manager) holds, or null.
TInteractionTypeList* FindCharacterInteractionTypes(TEObject* context);

void RegisterCharacterSettingsClasses();
