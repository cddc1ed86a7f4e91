/*
 * Holds two records of function pointers and wraps the first so that behaviours need not test its
 * entries. Both start with null entries, and each setter overwrites its whole record, so a caller
 * has to pass all the entries it wants kept.
 */
#include "game/Behaviors/BehaviorWorldServices.h"

#include "base/System/EHooks.h"

namespace {

TBehaviorWorldServices g_worldServices;
TBehaviorFormationServices g_formationServices;

}  // namespace

void SetBehaviorWorldServices(const TBehaviorWorldServices& services) { g_worldServices = services; }
VT_HOOK("SetBehaviorWorldServices", IsSetRecord(g_worldServices))

const TBehaviorWorldServices& GetBehaviorWorldServices() { return g_worldServices; }

void SetBehaviorFormationServices(const TBehaviorFormationServices& services) { g_formationServices = services; }

const TBehaviorFormationServices& GetBehaviorFormationServices() { return g_formationServices; }

// The early return leaves distance unwritten, so read it only after a non-null result.
TCharacterE* NearestPlayerAvatar(TKZWorld* world, const TEVector3& point, float* distance) {
  if (!world || !g_worldServices.nearestPlayerAvatar) return nullptr;
  return g_worldServices.nearestPlayerAvatar(world, point, distance);
}

TCharacterE* FirstPlayerAvatar(TKZWorld* world) {
  return world && g_worldServices.firstPlayerAvatar ? g_worldServices.firstPlayerAvatar(world) : nullptr;
}

// False can also mean that the entry is not filled yet.
bool IsCharacterSpeaking(TCharacterE* character) {
  return character && g_worldServices.isSpeaking && g_worldServices.isSpeaking(character);
}

void StopSpeechOf(TCharacterE* character) {
  if (character && g_worldServices.stopSpeechOf) g_worldServices.stopSpeechOf(character);
}
