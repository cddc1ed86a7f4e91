// The scenes' effects: each client scene gets its effects manager on its
// first effect, and the images' effect commands start effects in it.
#pragma once
#include <cstdint>

class TFXEffect;
class TFXManager;
class TFXResource;
class TScene;
struct TMultimediaPlayRecord;

// The scene's manager, made (detail level 1) when it has none.
TFXManager* SceneEffectsOf(TScene* scene);
// Starts the effect resource with the engine resource id at the index
// (StartSceneEffect).
void PlaySceneEffect(TScene* scene, int32_t effectReference, int32_t index, const TMultimediaPlayRecord& record,
                     int32_t volume, int32_t channel);
// Starts the resource's effect at the index, at the record's point plus its
// description's offset, in the free-standing group; null when none started.
TFXEffect* StartSceneEffect(TScene* scene, TFXResource* resource, int32_t index, const TMultimediaPlayRecord& record);
// The scene's manager's detail scale and level: 0.3 and 2 while a second
// view shows, 1.0 and 1 with one view.
void SetSceneEffectsDetail(TScene* scene, float scale, int32_t level);
// Installs PlaySceneEffect as the scenes' effects player, and the effects'
// sound-event player and the SFX spawner's fill.
void InstallSceneEffects();
