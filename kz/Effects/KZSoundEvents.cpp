/*
 * Passes sound requests to one installed player function shared by the whole program, and answers
 * 0 while there is none.
 */
#include "kz/Effects/KZSoundEvents.h"

#include "base/System/EHooks.h"

namespace {
TKZSoundEventPlayer g_player = nullptr;
}  // namespace
VT_HOOK("SetSoundEventPlayer", g_player != nullptr)

void SetSoundEventPlayer(TKZSoundEventPlayer player) { g_player = player; }

int32_t PlaySceneSoundEvent(TEResource* settings, TEObject* scene, const TEVector3& at, bool loop) {
  return settings && g_player ? g_player(settings, scene, at, loop) : 0;
}
