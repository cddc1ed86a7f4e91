// The character's answers to its multimedia's conditions, installed as the
// program installs them: the effects that hold a state condition, the
// state answers that are not effects, the value tests, a burning
// character's triggered item started late in condition time, and a walk's
// footsteps gated by the ground underfoot.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Combat/tests/MinionSpellStub.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Characters/States/ComponentCharacterServices.h"
#include "game/Characters/States/MarkerEffects.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REMixer.h"
#include "sound/Multimedia.h"

namespace {

using worldtest::WorldFixture;

// An item that counts the starts and stops it is asked for.
class CountingItem : public TMultimediaItemR {
 public:
  int32_t Start(TMultimediaE*, TMultimediaLiveRecord*, int32_t) override {
    ++starts;
    return 0;
  }
  int32_t Stop(TMultimediaE*, TMultimediaLiveRecord*) override {
    ++stops;
    return 0;
  }
  int32_t starts = 0;
  int32_t stops = 0;
};

// The character's own multimedia step, reached as its update reaches it.
class SteppedCharacter : public TCharacterE {
 public:
  using TCharacterE::UpdateMultimedia;
};

class MultimediaConditions : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    InstallComponentCharacterServices();
    Start();
  }
  void TearDown() override {
    map.Deactivate();
    WorldFixture::TearDown();
  }
  SteppedCharacter* Add() {
    auto* character = new SteppedCharacter;
    held.emplace_back(character);
    character->Release();
    EXPECT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    return character;
  }
  template <class T>
  static void AddEffect(TCharacterE* character, const std::function<void(T*)>& fill = {}) {
    TERef made;
    TECreateObject<T>(made);
    TCEffectSetup setup;
    setup.count = -1;
    made.As<T>()->Setup(setup);
    if (fill) fill(made.As<T>());
    character->effects.AddEffect(made.As<T>());
  }
  // A status effect as a hit or a skill applies it.
  static TCBurningDE* SetBurning(TCharacterE* character) {
    TERef burning;
    burning.Adopt(new TCBurningDE);
    character->ApplyStatusEffect(burning.As<TCEffect>(), nullptr, -1.0f);
    return burning.As<TCBurningDE>();
  }
  static bool State(TCharacterE* character, int32_t id) {
    bool value = false;
    EXPECT_TRUE(TCMultimediaE::stateConditionOf(character, id, &value)) << id;
    return value;
  }
  static bool Value(TCharacterE* character, int32_t id, float v) {
    bool result = false;
    EXPECT_TRUE(TCMultimediaE::valueConditionOf(character, id, v, &result)) << id;
    return result;
  }

  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(MultimediaConditions, EffectsHoldTheirStateConditionsWhileTheyRun) {
  struct Case {
    int32_t id;
    void (*add)(TCharacterE*);
  };
  const Case cases[] = {
      {1, [](TCharacterE* c) { SetBurning(c); }},
      {18, [](TCharacterE* c) { AddEffect<TCDrunkEffect>(c); }},
      {19, [](TCharacterE* c) { AddEffect<TCSlowEffect>(c); }},
      {27, [](TCharacterE* c) { AddEffect<TCShieldEffect>(c); }},
      {72, [](TCharacterE* c) { AddEffect<TCFireWarningEffect>(c); }},
      {57, [](TCharacterE* c) {
         AddEffect<TCForceFieldEffect>(c, [](TCForceFieldEffect* field) { field->ownerTag = 3; });
       }},
  };
  for (const Case& test : cases) {
    TCharacterE* character = Add();
    EXPECT_FALSE(State(character, test.id)) << test.id;
    test.add(character);
    EXPECT_TRUE(State(character, test.id)) << test.id;
    // No other effect condition holds by it.
    EXPECT_FALSE(State(character, test.id == 1 ? 2 : 1)) << test.id;
  }
  // A force field of another kind holds only its own condition.
  TCharacterE* fielded = Add();
  AddEffect<TCForceFieldEffect>(fielded, [](TCForceFieldEffect* field) { field->ownerTag = 2; });
  EXPECT_TRUE(State(fielded, 56));
  EXPECT_FALSE(State(fielded, 57));
}

TEST_F(MultimediaConditions, StateAnswersBeyondEffectsAndEventOnlyIds) {
  TCharacterE* character = Add();
  EXPECT_TRUE(State(character, 0));
  EXPECT_TRUE(State(character, 3));
  EXPECT_FALSE(State(character, 11)) << "alive";
  EXPECT_FALSE(State(character, 51));
  character->enchantmentCount = 1;
  EXPECT_TRUE(State(character, 51));
  EXPECT_FALSE(State(character, 60));
  character->lifeTracker.protectionCount = 1;
  EXPECT_TRUE(State(character, 60));
  for (int32_t id : {13, 40, 42, 52, 83, 93, 94}) EXPECT_FALSE(State(character, id)) << "fired by events only";
  bool value = true;
  TKZEntity plain;
  EXPECT_FALSE(TCMultimediaE::stateConditionOf(&plain, 0, &value)) << "no answer for other owners";
}

TEST_F(MultimediaConditions, ValueConditionsCompareTheItemsValue) {
  TCharacterE* character = Add();
  character->lifeTracker.maximumLife = 200.0f;
  character->lifeTracker.life = 50.0f;
  EXPECT_TRUE(Value(character, 44, 0.0f));
  EXPECT_FALSE(Value(character, 44, 0.5f));
  EXPECT_TRUE(Value(character, 87, 0.2f));
  EXPECT_FALSE(Value(character, 87, 0.25f)) << "strictly above";
  EXPECT_TRUE(Value(character, 88, 0.3f));
  EXPECT_FALSE(Value(character, 88, 0.25f)) << "strictly below";
  kind.mana = 40.0f;
  character->mana = 30.0f;
  EXPECT_TRUE(Value(character, 89, 0.5f));
  EXPECT_FALSE(Value(character, 90, 0.5f));
  EXPECT_TRUE(Value(character, 90, 0.8f));
  // The current appearance's minion level; none: false.
  EXPECT_FALSE(Value(character, 49, 1.0f));
  TERef look;
  TCharacterR::CreateAppearance(look);
  auto* appearance = look.As<TCAppearance>();
  ASSERT_NE(appearance, nullptr);
  appearance->id = 3;
  appearance->minionLevel = 4;
  kind.appearances.list.Add(appearance);
  character->appearanceId = 3;
  EXPECT_TRUE(Value(character, 49, 4.0f));
  EXPECT_FALSE(Value(character, 49, 3.0f));
  // The minion spell that holds it: any for 0, else of that kind.
  EXPECT_FALSE(Value(character, 85, 0.0f));
  character->holdingSpell.Adopt(new testsupport::MinionSpellStub(2));
  EXPECT_TRUE(Value(character, 85, 0.0f));
  EXPECT_TRUE(Value(character, 85, 2.0f));
  EXPECT_FALSE(Value(character, 85, 3.0f));
  character->holdingSpell.ReleaseRef();
  // The worn forge armour's type: 0 without armour.
  EXPECT_TRUE(Value(character, 67, 0.0f));
  EXPECT_FALSE(Value(character, 67, 1.0f));
  // The spell manager's state and the selected minion type are an avatar's
  // player's: any other character answers false.
  EXPECT_FALSE(Value(character, 84, 0.0f));
  EXPECT_FALSE(Value(character, 91, 65535.0f));
  bool result = true;
  EXPECT_FALSE(TCMultimediaE::valueConditionOf(character, 66, 1.0f, &result)) << "not a value condition";
}

// The kind's "Multimedia" item on burning with a 0.5 s delay starts 0.5 s
// of condition time after the burning begins, through the character's
// multimedia update.
TEST_F(MultimediaConditions, ABurningCharactersDelayedItemStartsHalfASecondLater) {
  TERef itemRef;
  itemRef.Adopt(new CountingItem);
  auto* item = itemRef.As<CountingItem>();
  item->triggerId = 1;
  item->timingMode = TMultimediaItemR::kTimingTriggered;
  item->startTime = 0.5f;
  kind.multimedia.Add(item);
  SteppedCharacter* character = Add();
  character->view.Adopt(new TEObject);  // shown: the multimedia runs
  const int64_t kStep = 100000;
  int64_t now = 0;
  auto step = [&] {
    now += kStep;
    character->UpdateMultimedia(now, kStep);
  };
  step();
  EXPECT_EQ(item->starts, 0);
  TCBurningDE* burning = SetBurning(character);
  ASSERT_TRUE(character->IsBurning());
  step();  // the condition is seen: the start is due 0.5 s later
  for (int32_t i = 0; i < 4; ++i) step();
  EXPECT_EQ(item->starts, 0) << "0.4 s of the delay";
  step();
  EXPECT_EQ(item->starts, 1);
  // The burning ends: the item stops.
  burning->activated = 0;
  step();
  step();
  EXPECT_EQ(item->stops, 1);
  character->view.ReleaseRef();
}

// A walk's footsteps in the footstep slot play while the ground's surface
// type equals their condition value: on stone only the stone step starts,
// once a cycle of the locomotion track; in water the water step.
TEST_F(MultimediaConditions, FootstepsInTheWalkSlotPlayForTheGroundUnderfoot) {
  TKZTerrainData* terrain = world.GetTerrainObject().GetData();
  ASSERT_NE(terrain, nullptr);
  auto table = std::make_unique<TKZTerrainSurfaceTable>();
  TKZTerrainSurface stone;
  stone.footstepType = 2;
  table->SetEntry(0, stone);
  world.SetTerrainSurfaceTable(std::move(table));

  TMultimediaR footsteps;
  CountingItem* steps[2] = {};
  const float surfaces[2] = {2.0f, 5.0f};
  for (int32_t i = 0; i < 2; ++i) {
    auto* item = new CountingItem;
    item->conditionValue = surfaces[i];
    item->startTime = 0.1f;
    item->stopTime = 0.9f;
    footsteps.Add(item);
    item->Release();
    steps[i] = item;
  }
  SteppedCharacter* character = Add();
  character->view.Adopt(new TEObject);
  character->nodeX = 10;
  character->nodeZ = 12;
  character->nodeLayer = 127;
  terrain->waterLevel = terrain->GetSubCellHeight(10, 12) - 1.0f;
  SetMultimediaSlot(&character->multimediaSlots, 2, &footsteps, 48);
  if (!character->mixer.tracks[1]) character->mixer.tracks[1].Adopt(new TRETrackAM);
  auto* track = character->mixer.tracks[1].As<TRETrackAM>();
  track->SetDuration(1000000);
  track->SetWeight(1.0f);
  // Two cycles of the walk on stone, then one in water.
  for (int32_t cycle = 0; cycle < 3; ++cycle) {
    if (cycle == 2) terrain->waterLevel = terrain->GetSubCellHeight(10, 12) + 1.0f;
    for (int64_t at : {50000, 250000, 950000}) {
      track->SetLocalTime(at);
      character->UpdateMultimediaSlots(33333);
    }
  }
  EXPECT_EQ(steps[0]->starts, 2) << "one stone step a cycle";
  EXPECT_EQ(steps[1]->starts, 1) << "the water step in water";
  character->view.ReleaseRef();
}

// Items find their bones through the owner character's skeleton.
TEST_F(MultimediaConditions, BoneNamesAreLookedUpInTheOwnersSkeleton) {
  SteppedCharacter* character = Add();
  TCMultimediaE& media = character->multimedia;
  EXPECT_EQ(media.GetBoneIndex("HEAD"), -2) << "no skeleton";
  EXPECT_EQ(media.GetBoneIndex(nullptr), -1);
  TCMultimediaE ownerless;
  EXPECT_EQ(ownerless.GetBoneIndex("HEAD"), -1);
}

// The scripted multimedia window holds the condition of its kind until the
// character's multimedia update has counted its time down.
TEST_F(MultimediaConditions, TheScriptedWindowHoldsItsKindsConditionForItsTime) {
  SteppedCharacter* character = Add();
  character->scriptMultimediaKind = 1;
  character->scriptMultimediaTime = 2500000;
  EXPECT_FALSE(State(character, 64));
  EXPECT_TRUE(State(character, 65));
  EXPECT_FALSE(State(character, 66));
  int64_t now = 0;
  for (int32_t step = 0; step < 24; ++step) character->UpdateMultimedia(now += 100000, 100000);
  EXPECT_TRUE(State(character, 65)) << "0.1 s left";
  character->UpdateMultimedia(now += 100000, 100000);
  EXPECT_EQ(character->scriptMultimediaTime, 0);
  EXPECT_FALSE(State(character, 65));
  character->UpdateMultimedia(now += 100000, 100000);
  EXPECT_EQ(character->scriptMultimediaTime, 0) << "held at 0";
}
