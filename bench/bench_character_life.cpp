// Character life and reactions: the stealth test among 300 characters
// (the entity octree around the character) against a plain loop over all of
// them with the same distance and relation tests; and the recomputation of
// life and defences with 10 bonus effects against summing the same values
// in a loop.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Settings/Maps/Sides.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "testsupport/ActiveMap.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

// Two pairs of benchmarks compare character methods with plain loops that should come to the same
// result. The stealth pair shares a crowd in a world and checks each character's answer both ways
// before timing. The life pair shares one character with a fixed set of effects, and both write
// their results into its life tracker. Those results are worked out afresh from the resource on
// each pass, so they do not pile up.
constexpr int kCharacterLifeCharacters = 300;
constexpr float kBlockDistance = 0.6f;

// Holds the world, the map and a crowd placed in close pairs. As the list has raw pointers with
// the creation references, the destructor takes each character out of the world before releasing
// it.
struct StealthCrowd {
  StealthCrowd() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterSideClasses();
    testsupport::AttachActiveMap(world, map, 128, 128);
    for (int i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->side = sides[i];
    }
    // Pairs: every other character stands close to the one before it, so
    // some answers are false.
    std::mt19937 random(11);
    // The margin of 2 leaves room for the partner's offset of up to 0.7: coordinates stay between
    // 1.3 and 126.7, inside the 0 to 128 span.
    std::uniform_real_distribution<float> xz(2, 126);
    std::uniform_real_distribution<float> near(-0.7f, 0.7f);
    TEVector3 previous = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < kCharacterLifeCharacters; ++i) {
      auto* character = new TCharacterE;
      // An even index draws a new spot, and the odd one after it stands within 0.7 of that spot on
      // each axis. That is up to about 0.99 apart, so some partners are beyond the blocking
      // distance of 0.6.
      const TEVector3 at = i % 2 ? TEVector3{previous.x + near(random), 0.0f, previous.z + near(random)}
                                 : TEVector3{xz(random), 0.0f, xz(random)};
      previous = at;
      // Side 2 gets indices 3, 7, 11 and so on: for 3, 3 / 2 is 1, which is odd; for 1, 1 / 2 is
      // 0. So pair 0 and 1 shares a side while pair 2 and 3 is mixed, and both kinds alternate.
      character->group = groups[(i % 2 == 1 && (i / 2) % 2 == 1) ? 1 : 0];
      world.GetEntityManager().GetRoot().AddEntity(character);
      // Set after the character has entered the world, so that the drawn spot is the one that
      // counts for the octree.
      character->worldTransform.position = at;
      character->boundingSphere = {at, 0.5f};
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      if (character->octreeNode)
        octree.MoveEntity(character);
      else
        octree.InsertEntity(character);
      characters.push_back(character);
    }
  }
  ~StealthCrowd() {
    for (TCharacterE* character : characters) {
      world.GetEntityManager().GetRoot().RemoveEntity(character);
      character->group.ReleaseRef();
      character->Release();
    }
    for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
    map.Deactivate();
  }
  TWorld world;
  TKZMap map;
  TERef sides[2];
  TERef groups[2];
  std::vector<TCharacterE*> characters;
};

StealthCrowd& Crowd() {
  static StealthCrowd crowd;
  return crowd;
}

// Measures between positions and ignores the sphere radii. Anyone not friendly blocks, neutral
// characters included, and the loop stops at the first one found, so a blocked character costs
// less than a free one. A squared distance of exactly 0.36 still counts as near.
bool PlainStealthLoop(StealthCrowd& c, TCharacterE* sneaker) {
  const TEVector3& at = sneaker->worldTransform.position;
  for (TCharacterE* other : c.characters) {
    if (other == sneaker) continue;
    if (DistanceSquared3(at, other->worldTransform.position) > kBlockDistance * kBlockDistance) continue;
    if (sneaker->GetHostility(other) != TCharacterE::kFriendly) return false;
  }
  return true;
}

// Both ways answer alike for every character, and both answers occur.
bool SameStealthAnswers(StealthCrowd& c) {
  int blocked = 0;
  for (TCharacterE* sneaker : c.characters) {
    const bool plain = PlainStealthLoop(c, sneaker);
    if (sneaker->CanEnterStealth() != plain) return false;
    if (!plain) ++blocked;
  }
  // Both answers have to occur; a test that always said yes or always no could otherwise agree by
  // chance.
  return blocked > 0 && blocked < kCharacterLifeCharacters;
}

void BM_CanEnterStealth(benchmark::State& state) {
  StealthCrowd& c = Crowd();
  if (!SameStealthAnswers(c)) {
    state.SkipWithError("the stealth test and the loop disagree");
    return;
  }
  // Moves on by one character per pass, so the time is an average over blocked and free ones.
  size_t q = 0;
  for (auto _ : state) benchmark::DoNotOptimize(c.characters[q++ % c.characters.size()]->CanEnterStealth());
}
BENCHMARK(BM_CanEnterStealth);

// Reference: distance and relation to every character.
void BM_CanEnterStealthPlainLoop(benchmark::State& state) {
  StealthCrowd& c = Crowd();
  size_t q = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PlainStealthLoop(c, c.characters[q++ % c.characters.size()]));
}
BENCHMARK(BM_CanEnterStealthPlainLoop);

// A character with 10 running bonus effects.
struct Bonused {
  // Puts the effects straight into the list without adding or setting them up, so the fields
  // written here are the values that get summed. The resource is declared before the character and
  // therefore outlives it.
  Bonused() {
    RegisterCharacterClasses();
    kind.lifeValues.maximumLife = 100.0f;
    kind.lifeValues.regenerationRate = 1.0f;
    character.BindResource(&kind);
    character.lifeTracker.Bind(&kind.lifeValues);
    for (int i = 0; i < 10; ++i) {
      TERef made;
      made.Adopt(new TCAbstractBonusEffect);
      auto* bonus = made.As<TCAbstractBonusEffect>();
      bonus->hitpointsBonus = 0.05f;
      bonus->regenRateMod = 0.1f;
      // Spreads the resistances over the damage channels, starting again at the first if there are
      // fewer than ten.
      bonus->resistMod.values[i % kDamageChannelCount] = 0.05f;
      character.effects.effects.push_back(made);
    }
  }
  ~Bonused() {
    // The effects go first, then the link to the resource, while both members still exist.
    character.effects.effects.clear();
    character.UnbindResource();
  }
  TCharacterR kind;
  TCharacterE character;
};

Bonused& SharedBonused() {
  static Bonused bonused;
  return bonused;
}

void BM_UpdateLifeAndDefenses(benchmark::State& state) {
  TCharacterE& character = SharedBonused().character;
  for (auto _ : state) {
    character.UpdateLifeAndDefenses();
    benchmark::DoNotOptimize(character.lifeTracker.maximumLife);
  }
}
BENCHMARK(BM_UpdateLifeAndDefenses);

// Reference: the same values summed over the effects in a plain loop.
void BM_UpdateLifeAndDefensesPlainSum(benchmark::State& state) {
  Bonused& b = SharedBonused();
  for (auto _ : state) {
    // Lets the address escape, so the inputs are read again on each pass instead of being computed
    // once.
    benchmark::DoNotOptimize(&b);
    float multiplier = 1.0f;
    float regeneration = b.kind.lifeValues.regenerationRate;
    TDamageResists resists = b.kind.lifeValues.resists;
    for (const TERef& held : b.character.effects.effects) {
      // The cast holds because the fixture puts no other effect class into this list.
      const auto* bonus = static_cast<const TCAbstractBonusEffect*>(held.Get());
      multiplier += bonus->hitpointsBonus;
      regeneration += bonus->regenRateMod;
      resists.Add(bonus->resistMod);
    }
    // Ten effects of 0.05 raise the multiplier from 1 to 1.5, so a maximum of 100 becomes 150;
    // regeneration goes from 1 to 2 in the same way.
    b.character.lifeTracker.maximumLife = multiplier * b.kind.lifeValues.maximumLife;
    b.character.lifeTracker.regenerationRate = regeneration;
    b.character.lifeTracker.resists.Assign(resists);
    benchmark::DoNotOptimize(b.character.lifeTracker.maximumLife);
  }
}
BENCHMARK(BM_UpdateLifeAndDefensesPlainSum);

}  // namespace
