// The sample brazier in the running program: the effects running at it in
// the client scene, and world tick hooks that light its fire or beat it to
// death: once a player's view shows the brazier, the world's area damage at
// it (as an explosion deals it) every fifth tick; three blows kill it
// whatever the damage noise.
#pragma once
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "effects/FXManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/SceneEffects.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "testsupport/SampleObjects.h"

namespace programtest {

// The effects of these settings running in the client scene at the brazier.
inline std::vector<TFXEffect*> EffectsAtTheBrazier(TScene* scene, const TEObject* settings) {
  std::vector<TFXEffect*> found;
  TFXManager* manager = SceneEffectsOf(scene);
  for (int32_t g = 0; manager && g < manager->GroupCount(); ++g)
    for (int32_t i = 0; i < manager->GroupAt(g)->running.GetCount(); ++i) {
      TFXEffect* effect = manager->GroupAt(g)->running.At(i);
      if (effect->starter == settings && std::abs(effect->position.x - sample::kBrazierPosition[0]) < 0.01f &&
          std::abs(effect->position.z - sample::kBrazierPosition[2]) < 0.01f)
        found.push_back(effect);
    }
  return found;
}

// Its "FIRE" FX spawner triggered on the simulation thread as a level
// script's TriggerComponent does: once before a player's view shows the
// brazier (when the hook runs that early), then once it has its view.
struct BrazierTrigger {
  std::mutex lock;
  bool triggeredWithoutView = false, triggered = false;
};

inline void TriggerSampleBrazierFire(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* state = static_cast<BrazierTrigger*>(context);
  TKZEntity* brazier = world->GetEntityManager().FindEntityById(sample::kBrazierId);
  std::lock_guard<std::mutex> guard(state->lock);
  if (!brazier || !brazier->IsActive() || state->triggered) return;
  if (!brazier->view) {
    if (!state->triggeredWithoutView) brazier->TriggerComponentsByName(sample::kBrazierFireComponent);
    state->triggeredWithoutView = true;
    return;
  }
  brazier->TriggerComponentsByName(sample::kBrazierFireComponent);
  state->triggered = true;
}

struct BrazierBeating {
  std::mutex lock;
  int32_t ticks = 0, blows = 0;
  bool dead = false;
};

// The hook (SetWorldTickHook) with a BrazierBeating as its context.
inline void BeatSampleBrazier(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* state = static_cast<BrazierBeating*>(context);
  TKZEntity* found = world->GetEntityManager().FindEntityById(sample::kBrazierId);
  auto* brazier = dynamic_cast<TLocalEntity*>(found);
  std::lock_guard<std::mutex> guard(state->lock);
  if (state->dead || !brazier || !brazier->IsActive() || !brazier->view) return;
  if (++state->ticks % 5 != 0) return;
  TDamageEvent event;
  InitDamageEvent(&event);
  event.damage.SetPhysical(12.0f);  // of the brazier's 30
  TRESphere sphere;
  sphere.centre = brazier->GetWorldTransform().position;
  sphere.radius = 1.0f;
  DealAreaDamage(dynamic_cast<TWorld*>(world), &sphere, &event);
  DestroyDamageEvent(&event);
  ++state->blows;
  state->dead = state->blows == 3;
}

}  // namespace programtest
