// Playing a sound-effect settings resource (its list of sound events) in a
// scene, for the engine core's callers (the thunder of the sky). The effects
// layer plays the lists and installs the player at start-up.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TEObject;
class TEResource;

// Plays one entry of the settings' event list, picked at random (never the
// last pick again), at the world point in the scene; the play id, 0 when
// nothing played.
using TKZSoundEventPlayer = int32_t (*)(TEResource* settings, TEObject* scene, const TEVector3& at, bool loop);
void SetSoundEventPlayer(TKZSoundEventPlayer player);
// Through the installed player; 0 without one or without settings.
int32_t PlaySceneSoundEvent(TEResource* settings, TEObject* scene, const TEVector3& at, bool loop);
