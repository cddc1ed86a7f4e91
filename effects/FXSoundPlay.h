// Playing sound-event lists in a scene: an entry picked at random (never the
// last pick again) is played at a world point through the scene's listener
// set when the display has several views, else queued to the sound thread.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TEObject;
class TEResource;
class TKZSFXLink;
class TFXEventSettingsList;
class TKZScene;
struct TSESamplePlayInfo;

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

// The event list of a sound-only effect resource (the engine's sound-effect
// settings among them); null for anything else.
TFXEventSettingsList* SoundEventsOf(TEObject* settings);
// The engine core's sound-event player (SetSoundEventPlayer): PlaySoundEvent
// over the settings' list in a scene of the engine core.
int32_t PlaySettingsSoundEvent(TEResource* settings, TEObject* scene, const TEVector3& at, bool loop);
// The SFX spawner's fill (SetSoundEventFill): a random entry of the
// settings' list, not looping; -1 when nothing can play.
int32_t FillSettingsSoundEvent(TEObject* settings, TSESamplePlayInfo* out);
// A sound link's sound on the sound thread, not positional (interface and
// control sounds): an entry of its settings' list picked at random (never
// the last pick again), looped (the caller keeps the id to stop it) or once.
// The play id; 0 without a link, settings or an entry that can play.
int32_t PlaySFXLink(const TKZSFXLink* link, bool loop);

// Fills the multimedia sound items' player (SetMultimediaSoundPlayer): a
// sound link's events at a point, looped or once; stopping; moving a loop.
void InstallMultimediaSoundPlayer();
