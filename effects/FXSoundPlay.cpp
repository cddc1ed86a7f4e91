/*
 * Starts, stops and moves sounds drawn at random from event lists. Fill turns one entry into a
 * play record at a point, which then goes to the scene's listener set if it has one and otherwise
 * to the sound engine's queue. Stopping and moving choose the route by the same test, so a handle
 * must come back with the scene it was played in. The other functions find the list behind a
 * settings object or link, and InstallMultimediaSoundPlayer offers the same routes as callbacks.
 */
#include "effects/FXSoundPlay.h"

#include "effects/FXEvents.h"
#include "effects/FXSoundResource.h"
#include "kz/Core/KZClient.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/Sound/KZListenerSet.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/World/KZScene.h"
#include "sound/Multimedia.h"

namespace {

// A play record from a random entry, placed at the position; false when no
// entry can play.
bool Fill(TFXEventSettingsList* list, const TEVector3& position, bool loop, TSESamplePlayInfo* info) {
  if (!list) return false;
  if (FillSamplePlayInfoFromEvent(info, list->PickRandomEntry(), list, loop) < 0) return false;
  // Set after the fill, so that the point given here is the one that counts.
  info->positional = 1;
  info->position[0] = position.x;
  info->position[1] = position.y;
  info->position[2] = position.z;
  return true;
}

TEVector3 OwnView(TKZScene* scene) {
  // Without a client the listener is taken to be at the origin.
  return scene->client ? scene->client->GetListenerPosition() : TEVector3{0.0f, 0.0f, 0.0f};
}

}  // namespace

int32_t PlaySoundEvent(TFXEventSettingsList* list, TKZScene* scene, const TEVector3& position, bool loop, int32_t,
                       int32_t) {
  TSESamplePlayInfo info;
  if (!Fill(list, position, loop, &info)) return 0;
  if (scene && scene->listenerSet) return scene->listenerSet->QueuePlayFromView(info, OwnView(scene));
  ISESoundEngine* engine = GetSoundEngine();
  return engine ? engine->QueuePlaySample(info) : 0;
}

void StopPlayingSound(TKZScene* scene, int32_t handle) {
  // 0 is the result of a play that started nothing, so callers may pass it on unchecked.
  if (handle == 0) return;
  if (scene && scene->listenerSet) {
    scene->listenerSet->RequestStop(handle);
    return;
  }
  if (ISESoundEngine* engine = GetSoundEngine()) engine->QueueStopSound(handle);
}

int32_t PlaySFXLink(TFXEventSettingsList* list, TKZScene* scene, const TEVector3& position, const void* owner,
                    int32_t key) {
  TSESamplePlayInfo info;
  if (!Fill(list, position, false, &info)) return 0;
  // Owner and key matter on this route only; on the engine route below, two calls queue two
  // sounds.
  if (scene && scene->listenerSet) return scene->listenerSet->QueuePlayForOwner(info, owner, key);
  ISESoundEngine* engine = GetSoundEngine();
  return engine ? engine->QueuePlaySample(info) : 0;
}

TFXEventSettingsList* SoundEventsOf(TEObject* settings) {
  // The pointer leads into the resource itself, so it must not be kept longer than the resource
  // lives.
  return settings && settings->IsKindOf(TSFXResource::kClassId) ? &static_cast<TSFXResource*>(settings)->events
                                                                 : nullptr;
}

int32_t PlaySettingsSoundEvent(TEResource* settings, TEObject* scene, const TEVector3& at, bool loop) {
  // An object of another class counts as no scene, which sends the sound straight to the engine.
  TKZScene* on = scene && scene->IsKindOf(TKZScene::kClassId) ? static_cast<TKZScene*>(scene) : nullptr;
  return PlaySoundEvent(SoundEventsOf(settings), on, at, loop, 0, 0);
}

int32_t FillSettingsSoundEvent(TEObject* settings, TSESamplePlayInfo* out) {
  TFXEventSettingsList* list = SoundEventsOf(settings);
  return list && out ? FillRandomSamplePlayInfo(list, out) : -1;
}

int32_t PlaySFXLink(const TKZSFXLink* link, bool loop) {
  TFXEventSettingsList* list = link ? SoundEventsOf(link->settings.GetTarget()) : nullptr;
  TSESamplePlayInfo info;
  if (!list || FillSamplePlayInfoFromEvent(&info, list->PickRandomEntry(), list, loop) < 0) return 0;
  // This handle always comes from the engine, so StopPlayingSound needs a null scene, or one
  // without a listener set, to reach the sound.
  info.positional = 0;
  ISESoundEngine* engine = GetSoundEngine();
  return engine ? engine->QueuePlaySample(info) : 0;
}

void InstallMultimediaSoundPlayer() {
  TMultimediaSoundPlayer player;
  player.play = [](TKZSFXLink* link, TKZScene* scene, const TEVector3& at, bool loop, int32_t ownerId) -> int32_t {
    if (!link) return 0;
    return PlaySoundEvent(SoundEventsOf(link->settings.GetTarget()), scene, at, loop, ownerId, -1);
  };
  player.stop = &StopPlayingSound;
  player.move = [](TKZScene* scene, int32_t handle, const TEVector3& at) {
    if (scene && scene->listenerSet) {
      scene->listenerSet->UpdateSoundPosition(handle, at);
      return;
    }
    if (ISESoundEngine* engine = GetSoundEngine()) engine->SetSoundPosition(handle, at);
  };
  SetMultimediaSoundPlayer(player);
}
