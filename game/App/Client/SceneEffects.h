// The scenes' effects: each client scene gets its effects manager on its
// first effect, and the images' effect commands start effects in it.
#pragma once
#include <cstdint>

class TFXManager;
class TScene;
struct TMultimediaPlayRecord;

// The scene's manager, made (detail level 1) when it has none.
TFXManager* SceneEffectsOf(TScene* scene);
// Starts the effect resource with the engine resource id at the index, at
// the record's point, in the free-standing group.
void PlaySceneEffect(TScene* scene, int32_t effectReference, int32_t index, const TMultimediaPlayRecord& record,
                     int32_t volume, int32_t channel);
// The scene's manager's detail scale and level: 0.3 and 2 while a second
// view shows, 1.0 and 1 with one view.
void SetSceneEffectsDetail(TScene* scene, float scale, int32_t level);
// Installs PlaySceneEffect as the scenes' effects player.
void InstallSceneEffects();
