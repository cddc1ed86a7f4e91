/*
 * Holds the shared records through which behaviours reach the world and the formations, and wraps
 * some of the world's entries in helpers. The helpers test their argument and the entry first, so
 * an unset record yields null, false or no action. Code that takes a record from a getter has to
 * make that test itself.
 */
#include "game/Behaviors/Core/BehaviorWorldServices.h"

#include <cmath>

#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"

namespace {

TBehaviorWorldServices g_worldServices;
TBehaviorFormationServices g_formationServices;

}  // namespace

void SetBehaviorWorldServices(const TBehaviorWorldServices& services) { g_worldServices = services; }
VT_HOOK("SetBehaviorWorldServices", IsSetRecord(g_worldServices))

const TBehaviorWorldServices& GetBehaviorWorldServices() { return g_worldServices; }

void SetBehaviorFormationServices(const TBehaviorFormationServices& services) { g_formationServices = services; }
VT_HOOK("SetBehaviorFormationServices", IsSetRecord(g_formationServices))

const TBehaviorFormationServices& GetBehaviorFormationServices() { return g_formationServices; }

TCharacterE* NearestPlayerAvatar(TKZWorld* world, const TEVector3& point, float* distance) {
  TCharacterE* nearest = nullptr;
  float best = -1.0f;
  const int32_t count = world && g_worldServices.playerCount ? g_worldServices.playerCount(world) : 0;
  for (int32_t i = 0; i < count && g_worldServices.playerAvatar; ++i) {
    TCharacterE* avatar = g_worldServices.playerAvatar(world, i);
    if (!avatar) continue;
    const TEVector3 at = avatar->GetWorldTransform().position;
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The first avatar is taken regardless of best, whose -1 no distance could undercut. The
    // strict comparison keeps the earlier player on a tie.
    if (!nearest || d < best) {
      nearest = avatar;
      best = d;
    }
  }
  // Callers that do not need the distance may pass null.
  if (distance) *distance = best;
  return nearest;
}

TCharacterE* FirstPlayerAvatar(TKZWorld* world) {
  const int32_t count = world && g_worldServices.playerCount ? g_worldServices.playerCount(world) : 0;
  // Looks at index 0 alone: if that player has no avatar the answer is null, even when a later
  // player has one.
  return count > 0 && g_worldServices.playerAvatar ? g_worldServices.playerAvatar(world, 0) : nullptr;
}

bool IsCharacterSpeaking(TCharacterE* character) {
  return character && g_worldServices.isSpeaking && g_worldServices.isSpeaking(character);
}

bool IsGlobalSubduedCarryingAllowed(TKZWorld* world) {
  return world && g_worldServices.globalSubduedCarrying && g_worldServices.globalSubduedCarrying(world);
}

void StopSpeechOf(TCharacterE* character) {
  if (character && g_worldServices.stopSpeechOf) g_worldServices.stopSpeechOf(character);
}
