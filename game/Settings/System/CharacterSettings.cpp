/*
 * Describes the character settings as rows of member, label, id, default and clamp, and ties the
 * interaction lists to the resource manager. The constructor fills the members from the table; the
 * wall sine is not a row, so it is derived again whenever its angle is set and when links are
 * resolved. Interaction type sets reach the type list through a lookup function installed here,
 * which goes from the manager to its system pack and on to these settings.
 */
#include "game/Settings/System/CharacterSettings.h"

#include <cmath>
#include <limits>

#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

const TSettingsField TCharacterRSInteraction::kFieldRows[] = {
    VT_SETTING_LIST(TCharacterRSInteraction, types, "Interaction Types", "", 40),
    VT_SETTING_LIST(TCharacterRSInteraction, typeSets, "Interaction Type Sets", "", 41),
};
VT_SETTINGS_TABLE(TCharacterRSInteraction);

int32_t TCharacterRSInteraction::ResolveLinks(TResourceManager* manager) {
  types.AttachContext(static_cast<TEObject*>(manager));
  typeSets.AttachContext(static_cast<TEObject*>(manager));
  return 0;
}

int32_t TCharacterRSInteraction::ReleaseLinks() {
  types.DetachContext();
  typeSets.DetachContext();
  return 0;
}

const TSettingsField TCharacterRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TCharacterRS, deathFadeMoment, "Death Fade Moment (>=0.0 Sec)", "", 30, 0, AtLeast(0)),
    VT_SETTING_FLOAT(TCharacterRS, deathFadeDuration, "Death Fade Duration (>=0.0 Sec)", "", 31, 3, AtLeast(0)),
    VT_SETTING_FLOAT(TCharacterRS, pulseRadiusMoving, "Pulse Radius Moving (0.0-3.0m)", "", 32, 1.5, Between(0, 3)),
    VT_SETTING_FLOAT(TCharacterRS, pulseRadiusStationary, "Pulse Radius Stationary (0.0-3.0m)", "", 33, 1.2,
                     Between(0, 3)),
    VT_SETTING_FLOAT(TCharacterRS, pulseDistance, "Pulse Distance (>=0.0m)", "", 34, 30, AtLeast(0)),
    VT_SETTING_FLOAT(TCharacterRS, combatIdleRange, "Combat Idle Range (>=0.0m)", "", 35, 8, AtLeast(0)),
    VT_SETTING_FLOAT(TCharacterRS, hopDistanceThreshold, "Hop Distance Threshold",
                     "Max distance a character can use a \"Hop\" jump", 36, 2, AtLeast(0)),
    VT_SETTING_FLOAT(TCharacterRS, wallAngleThreshold, "Wall Angle Threshold", "", 37, 45, Between(0, 90)),
    VT_SETTING_OBJECT(TCharacterRS, interaction, "Interactions",
                      "All the properties that have to do with interactions between characters and interaction "
                      "objects.",
                      kPropertyTypeObject, 38),
};
VT_SETTINGS_TABLE(TCharacterRS);

namespace {
// The zero-based position of "Wall Angle Threshold" in kFieldRows, not its id 37. Inserting or
// moving rows above it means changing this number too, or OnSettingSet would react to the wrong
// field.
constexpr int32_t kWallAngleRow = 7;
}  // namespace

TCharacterRS::TCharacterRS() : wallSine(std::numeric_limits<float>::infinity()) {
  SetDisplayName("Characters");
  InitSettingsFields(this, kFields);
}

float TCharacterRS::WallSine(float degrees) {
  // 45 degrees gives 0.25 of a half turn, then about 0.7853982 radians and a sine of about 0.7071.
  // The radians stay a float and only the sine is taken in double, so merging the steps could
  // change the last bits.
  const float radians = degrees * 0.0055555557f * 3.1415927f;
  return static_cast<float>(std::sin(static_cast<double>(radians)));
}

void TCharacterRS::OnSettingSet(int32_t row) {
  if (row == kWallAngleRow) wallSine = WallSine(wallAngleThreshold);
}

int32_t TCharacterRS::ResolveLinks(TResourceManager* manager) {
  // Interaction type sets find "Interaction Types" through the manager.
  SetInteractionTypeListLookup(&FindCharacterInteractionTypes);
  interaction.ResolveLinks(manager);
  // Derived from whatever angle the object holds by now, so the sine is finite after resolving
  // even if OnSettingSet never ran.
  wallSine = WallSine(wallAngleThreshold);
  return 0;
}

int32_t TCharacterRS::ReleaseLinks() { return interaction.ReleaseLinks(); }

TInteractionTypeList* FindCharacterInteractionTypes(TEObject* context) {
  // The cast gives null for a null context and for an object that is no resource manager; a
  // manager without a system pack also ends in null, so callers must test the result.
  auto* manager = dynamic_cast<TResourceManager*>(context);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetCharacterSettings().interaction.types : nullptr;
}

void RegisterCharacterSettingsClasses() {
  RegisterObjectClass<TCharacterRSInteraction>();
  RegisterObjectClass<TCharacterRS>();
  // Also installed at registration, so the lookup does not depend on a TCharacterRS having been
  // resolved; ResolveLinks sets the same function again.
  SetInteractionTypeListLookup(&FindCharacterInteractionTypes);
}
