// The big creatures' steps among 220 characters on a floor: 20 of them big
// creatures (grasp, sleep, shockwave, consume and shake, with their skills
// and the grasp action) perceiving the eight others nearest in the list,
// against the same tick with those 20 plain characters: the creatures'
// share of the 33,333 us tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/FloorWorld.h"
#include "game/Actions/Postures/GraspActions.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Creatures/BigCreatureSkillBehaviors.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Skills/SkillResources.h"

namespace {

constexpr int32_t kBigCreatureBenchCharacters = 220;
// Must divide the number of characters evenly: 220 / 20 makes every 11th slot a creature's, from 0
// to 209.
constexpr int32_t kBigCreatureBenchCreatures = 20;
constexpr int32_t kBigCreatureBenchPerceived = 8;
constexpr int32_t kBigCreatureFloorSide = 128;

// Both kinds carry a default behaviour, so what sets a creature apart in the timings is its five
// further behaviours, its action, its skills and the liftable flag.
struct BigCreatureKinds {
  BigCreatureKinds() {
    InstallBenchBehaviorClasses(134);
    BenchDefaultMode creatureMode(&creatureKind);
    TERef plainDefault, creatureDefault, grasp, sleep, shockwave, consume, shake;
    creatureDefault.Adopt(new TDefaultBehaviorR);
    grasp.Adopt(new TGraspBR);
    sleep.Adopt(new TSleepBR);
    shockwave.Adopt(new TShockwaveBR);
    consume.Adopt(new TConsumeBR);
    shake.Adopt(new TShakeBR);
    // The mode gets all six resources before Finish closes it.
    for (TERef* one : {&creatureDefault, &grasp, &sleep, &shockwave, &consume, &shake})
      creatureMode.Add(one->As<TCBehaviorResource>());
    creatureMode.Finish();
    plainDefault.Adopt(new TDefaultBehaviorR);
    BenchDefaultMode plainMode(&plainKind);
    plainMode.Add(plainDefault.As<TCBehaviorResource>());
    plainMode.Finish();
    plainKind.liftable = 1;
    creatureKind.liftable = 0;
    TERef action;
    action.Adopt(new TCGraspAR);
    action.As<TCGraspAR>()->actionId = 1;
    creatureKind.actionList.Add(action.Get());
    TERef skill;
    // One handle serves the three skills in turn; each is put in the list before the handle adopts
    // the next.
    skill.Adopt(new TCShockwaveSR);
    creatureKind.skillList.Add(skill.Get());
    skill.Adopt(new TCConsumeSR);
    creatureKind.skillList.Add(skill.Get());
    skill.Adopt(new TCShakeSR);
    creatureKind.skillList.Add(skill.Get());
  }
  ~BigCreatureKinds() {
    creatureKind.ReleaseLinks();
    plainKind.ReleaseLinks();
  }
  TCharacterR creatureKind, plainKind;
};

bool IsBigCreatureSlot(int32_t index) {
  return index % (kBigCreatureBenchCharacters / kBigCreatureBenchCreatures) == 0;
}

// `withCreatures` false: the creatures' places hold plain characters.
struct BigCreatureWorld {
  // Returns early when a character can't be placed. The ready flag is set on the last line only,
  // so the caller can tell a complete scene from a partial one.
  explicit BigCreatureWorld(bool withCreatures) {
    for (int32_t i = 0; i < kBigCreatureBenchCharacters; ++i) {
      auto* c = new TCharacterE;
      held.emplace_back(c);
      // The reference from creation is given up here; the one in held keeps the character alive
      // through the rest of the setup.
      c->Release();
      TCharacterR* kind = withCreatures && IsBigCreatureSlot(i) ? &kinds.creatureKind : &kinds.plainKind;
      c->BindResource(kind);
      c->lifeTracker.Bind(&kind->lifeValues);
      // Set after the tracker is bound to the life values of the character's own kind.
      c->lifeTracker.life = 1.0f;
      if (!floor.Place(c, i)) return;
      c->ResetBehaviors();
      c->behaviorManager.SetDefaultMode();
    }
    // Runs once all the characters exist and are placed, as each one's neighbours may come later
    // in the list.
    PerceiveEachOther(held, kBigCreatureBenchPerceived, 7);
    floor.ready = true;
  }
  // Characters perceive one another, so their partner entries can form circles of references.
  // Emptying them by hand lets the characters go when held is destroyed.
  ~BigCreatureWorld() {
    for (TERef& ref : held) {
      ref.As<TCharacterE>()->interactionManager.partners.clear();
      ref.As<TCharacterE>()->behaviorManager.Clear();
    }
  }

  // Members are destroyed in reverse order: the characters in held first, then the floor they
  // stand on, and last the kinds they are bound to. Keep kinds declared first.
  BigCreatureKinds kinds;
  BenchFloorWorld floor{kBigCreatureFloorSide};
  std::vector<TERef> held;
};

template <class Step>
void RunBigCreatureTicks(benchmark::State& state, bool withCreatures, Step step) {
  // The scene is built outside the timed loop, anew for each run of the benchmark function.
  BigCreatureWorld scene(withCreatures);
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world");
    return;
  }
  // Time moves on by one tick before each pass, in step with the 33333 that the callers hand to
  // Update, and carries on across iterations.
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (int32_t i = 0; i < static_cast<int32_t>(scene.held.size()); ++i)
      step(scene.held[i].As<TCharacterE>(), i, now);
  }
}

// The creatures' behaviour steps alone.
void BM_BigCreatureStep(benchmark::State& state) {
  // The loop visits all 220 characters, but only the 20 creatures are stepped; the others stay
  // idle as things to perceive.
  RunBigCreatureTicks(state, true, [](TCharacterE* c, int32_t i, int64_t now) {
    if (IsBigCreatureSlot(i)) c->behaviorManager.Update(now, 33333);
  });
}
BENCHMARK(BM_BigCreatureStep)->Unit(benchmark::kMicrosecond);

// The argument decides whether the creature slots hold creatures. Both variants tick all 220
// characters, so the creatures' cost is the difference between the two results, not either result
// alone.
void BM_BigCreatureTick(benchmark::State& state) {
  RunBigCreatureTicks(state, state.range(0) != 0, [](TCharacterE* c, int32_t, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_BigCreatureTick)->Arg(1)->Name("BM_BigCreatureTickWithCreatures")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BigCreatureTick)->Arg(0)->Name("BM_BigCreatureTickWithoutCreatures")->Unit(benchmark::kMicrosecond);

}  // namespace
