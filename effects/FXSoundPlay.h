// Playing sound-event lists in a scene: an entry picked at random (never the
// last pick again) is played at a world point through the scene's listener
// set when the display has several views, else queued to the sound thread.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TFXEventSettingsList;
class TKZScene;

// The play id; 0 when nothing was played (no list, no entry with a sample,
// no sound engine). `ownerId` and `resourceId` name who plays it; a looping
// sound plays until StopPlayingSound.
int32_t PlaySoundEvent(TFXEventSettingsList* list, TKZScene* scene, const TEVector3& position, bool loop,
                       int32_t ownerId, int32_t resourceId);
// Stops a sound of PlaySoundEvent or PlaySFXLink.
void StopPlayingSound(TKZScene* scene, int32_t handle);
// As PlaySoundEvent, not looping; through the listener set the request is
// kept per owner and key (a second play of the same owner and key before
// the set is flushed is the first one).
int32_t PlaySFXLink(TFXEventSettingsList* list, TKZScene* scene, const TEVector3& position, const void* owner,
                    int32_t key);
