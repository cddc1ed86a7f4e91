// The spell target scan: the pyramid set up in front of a viewer, the
// octree's entities inside it and their ranking, among 300 characters on a
// 128 m square, against a plain loop that tests every character's sphere
// against the same planes and sorts alike; and the spell manager's tick
// while it primes (mana drain, target acquisition by a scan, priming); and
// the tick of a halo spell whose Destruction shockwave, at its full radius,
// sweeps about 200 of the characters, against the same spell's tick while
// it charges.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/HaloSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Player/Spells/SpellTargetScan.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "testsupport/ActiveMap.h"

namespace {

constexpr int kSpellScanCharacters = 300;

struct SpellField {
  SpellField() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterPlayerSpellClasses();
    library.Adopt(new TPlayerSpellSettingsLibrary);
    Library().targetMaxRange = 12.0f;
    testsupport::AttachActiveMap(world, map, 128, 128);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> xz(0, 128);
    std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f);
    for (int i = 0; i < kSpellScanCharacters; ++i) {
      auto* character = new TCharacterE;
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      world.GetEntityManager().GetRoot().AddEntity(character);
      character->worldTransform.position = at;
      const float half = 0.5f * turn(random);
      character->worldTransform.rotation = {0.0f, std::sin(half), 0.0f, std::cos(half)};
      character->boundingSphere = {at, 0.5f};
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      if (character->octreeNode)
        octree.MoveEntity(character);
      else
        octree.InsertEntity(character);
      character->lifeTracker.maximumLife = character->lifeTracker.life = 10.0f;
      characters.push_back(character);
    }
  }
  ~SpellField() {
    for (TCharacterE* character : characters) {
      world.GetEntityManager().GetRoot().RemoveEntity(character);
      character->Release();
    }
    map.Deactivate();
  }
  TPlayerSpellSettingsLibrary& Library() { return *library.As<TPlayerSpellSettingsLibrary>(); }
  TWorld world;
  TKZMap map;
  TERef library;
  std::vector<TCharacterE*> characters;
};

SpellField& SpellFieldShared() {
  static SpellField field;
  return field;
}

// Every character's sphere against the scan's planes, scored and sorted as
// the scan does.
int32_t PlainLoop(SpellField& f, TSpellTargetScan& frame, std::vector<std::pair<float, TCharacterE*>>* out) {
  out->clear();
  const TPlayerSpellSettingsLibrary& l = f.Library();
  for (TCharacterE* other : f.characters) {
    if (!ViewFrustumTestSphere(frame.GetVolume(), other->boundingSphere.centre, other->boundingSphere.radius))
      continue;
    const TEVector3& p = other->worldTransform.position;
    const float dx = p.x - frame.apex.x, dy = p.y - frame.apex.y, dz = p.z - frame.apex.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float align = d > 0.0f ? (dx * frame.forward.x + dy * frame.forward.y + dz * frame.forward.z) / d : 0.0f;
    out->push_back({std::max(0.0f, l.targetMaxRange - d) * l.targetPriorityDistanceWeight +
                        l.targetPriorityAngleWeight * align,
                    other});
  }
  std::stable_sort(out->begin(), out->end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return static_cast<int32_t>(out->size());
}

bool SameAnswers(SpellField& f) {
  int32_t total = 0;
  std::vector<std::pair<float, TCharacterE*>> looped;
  for (int i = 0; i < 32; ++i) {
    TSpellTargetScan scan;
    if (scan.Setup(f.characters[i], &f.Library()) < 0 || scan.Scan() < 0 || scan.Prioritise() < 0) return false;
    if (scan.Count() != PlainLoop(f, scan, &looped)) return false;
    total += scan.Count();
  }
  return total > 0;
}

void BM_SpellTargetScan(benchmark::State& state) {
  SpellField& f = SpellFieldShared();
  if (!SameAnswers(f)) {
    state.SkipWithError("the scan and the loop disagree");
    return;
  }
  size_t q = 0;
  for (auto _ : state) {
    TSpellTargetScan scan;
    scan.Setup(f.characters[q++ % f.characters.size()], &f.Library());
    scan.Scan();
    scan.Prioritise();
    benchmark::DoNotOptimize(scan.Count());
  }
}
BENCHMARK(BM_SpellTargetScan);

// Reference: the same pyramid set up, then every character tested.
void BM_SpellTargetPlainLoop(benchmark::State& state) {
  SpellField& f = SpellFieldShared();
  std::vector<std::pair<float, TCharacterE*>> looped;
  size_t q = 0;
  for (auto _ : state) {
    TSpellTargetScan scan;
    scan.Setup(f.characters[q++ % f.characters.size()], &f.Library());
    benchmark::DoNotOptimize(PlainLoop(f, scan, &looped));
  }
}
BENCHMARK(BM_SpellTargetPlainLoop);

// One tick of a player's spell manager priming magic with a held button:
// the drain, a scan for a target (the target spell is not there yet, so it
// never starts) and the priming's upkeep.
void BM_SpellManagerPrimingTick(benchmark::State& state) {
  SpellField& f = SpellFieldShared();
  TPlayerE player;
  TCharacterE* avatar = f.characters[0];
  avatar->group = &player;
  player.AddMember(avatar);
  player.control.SetAvatar(avatar);
  player.GetTower().tower.spellUpgradeLevels[0] = 1;
  TPlayerSpellManager& manager = player.control.spellManager;
  manager.Bind(&player.control, &f.Library());
  f.Library().noTargetManaCost = 0.0f;
  manager.PressButton();
  manager.Update(0, 300000);
  if (manager.GetChargeState() != TPlayerSpellManager::kChargePriming) state.SkipWithError("not priming");
  for (auto _ : state) {
    manager.Update(0, 33000);
    benchmark::DoNotOptimize(manager.holdTimer);
  }
  manager.Reset();
  manager.Bind(nullptr, nullptr);
  player.control.SetAvatar(nullptr);
  avatar->group.ReleaseRef();
  ClearEntityMembers(&player.members);
  player.leader.ReleaseRef();
}
BENCHMARK(BM_SpellManagerPrimingTick);

// A character the shockwave reaches by its bounding sphere (the field's
// characters carry no collision parts).
class HaloBenchCharacter : public TCharacterE {
 public:
  bool IntersectsSphere(const TRESphere& sphere, int32_t*) override { return SpheresOverlap(boundingSphere, sphere); }
};

constexpr int kHaloCharacters = 200;

// A halo spell of a player whose avatar stands among 200 characters
// spread over 40 m around it: with `shockwave`, in its Destruction stage
// with the wave fired at its full 30 m; without, charging.
struct HaloTick {
  explicit HaloTick(bool shockwave) : library(SpellFieldShared().library) {
    InstallWorldServices();
    testsupport::AttachActiveMap(world, map, 128, 128);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> xz(44.0f, 84.0f);
    for (int i = 0; i < kHaloCharacters; ++i) {
      auto* character = new HaloBenchCharacter;
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      world.GetEntityManager().GetRoot().AddEntity(character);
      character->worldTransform.position = at;
      character->boundingSphere = {at, 0.5f};
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      if (character->octreeNode)
        octree.MoveEntity(character);
      else
        octree.InsertEntity(character);
      character->lifeTracker.maximumLife = character->lifeTracker.life = 10.0f;
      characters.push_back(character);
    }
    settings.Adopt(new THaloSpellSettings);
    Settings().shockwaveRadius = 30.0f;
    Settings().shockwaveDuration = 0.0f;  // full at once
    Settings().stageOneDuration = 1e6f;
    Settings().stageTwoDuration = 1e6f;
    avatarHeld.Adopt(new TCharacterE);
    TCharacterE* avatar = avatarHeld.As<TCharacterE>();
    world.GetEntityManager().GetRoot().AddEntity(avatar);
    avatar->worldTransform.position = {64.0f, 0.0f, 64.0f};
    avatar->lifeTracker.maximumLife = avatar->lifeTracker.life = 10.0f;
    avatar->group = &player;
    player.AddMember(avatar);
    player.control.SetAvatar(avatar);
    manager().Bind(&player.control, library.Get());
    manager().StartSpell(&Library().haloGlobal, &Settings(), nullptr);
    if (shockwave && Spell()) Spell()->CastDestruction();  // no animation: the wave fires at once
  }
  ~HaloTick() {
    manager().Reset();
    manager().Bind(nullptr, nullptr);
    player.control.SetAvatar(nullptr);
    TCharacterE* avatar = avatarHeld.As<TCharacterE>();
    avatar->group.ReleaseRef();
    ClearEntityMembers(&player.members);
    player.leader.ReleaseRef();
    world.GetEntityManager().GetRoot().RemoveEntity(avatar);
    for (TCharacterE* character : characters) {
      world.GetEntityManager().GetRoot().RemoveEntity(character);
      character->Release();
    }
    map.Deactivate();
  }
  TPlayerSpellSettingsLibrary& Library() { return *library.As<TPlayerSpellSettingsLibrary>(); }
  THaloSpellSettings& Settings() { return *settings.As<THaloSpellSettings>(); }
  TPlayerSpellManager& manager() { return player.control.spellManager; }
  THaloSpell* Spell() {
    TPlayerSpell* running = manager().GetSpell();
    return running && running->IsKindOf(THaloSpell::kClassId) ? static_cast<THaloSpell*>(running) : nullptr;
  }
  // One tick; the wave is fired again first, so it sweeps the whole field.
  size_t Tick(bool shockwave) {
    TERef held(Spell());
    auto* spell = held.As<THaloSpell>();
    if (!spell) return 0;
    if (shockwave) {
      spell->hitList.clear();
      spell->stageLength = spell->elapsed + 1000000;  // the stage never ends
    }
    manager().Update(0, 33333);
    return spell->hitList.size();
  }
  TERef library;
  TWorld world;
  TKZMap map;
  std::vector<TCharacterE*> characters;
  TERef settings;
  TERef avatarHeld;
  TPlayerE player;
};

void RunHaloTick(benchmark::State& state, bool shockwave) {
  HaloTick halo(shockwave);
  const size_t swept = halo.Tick(shockwave);
  if (!halo.Spell() || (shockwave && swept < 150) || (!shockwave && swept != 0)) {
    state.SkipWithError("the halo does not stand where it should");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(halo.Tick(shockwave));
  state.counters["swept"] = static_cast<double>(swept);
}

void BM_HaloShockwaveTick(benchmark::State& state) { RunHaloTick(state, true); }
BENCHMARK(BM_HaloShockwaveTick);

// Reference: the same spell's tick while it charges.
void BM_HaloChargingTick(benchmark::State& state) { RunHaloTick(state, false); }
BENCHMARK(BM_HaloChargingTick);

}  // namespace
