// The character's multimedia components and slot items, the ground kind for
// footsteps, the describe text and the owning player, through characters in
// a world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REMixer.h"

namespace {

using worldtest::WorldFixture;

// A player entity as characters see it: a group under the player class id.
class FakePlayer : public TGroupE {
  TE_CLASS_INFO(FakePlayer, TGroupE, 0x46001F)
};

// Both overrides return fixed names, so the describe test can match them where a plain character
// prints <NULL> for behaviour and mode.
class NamedBehaviorCharacter : public TCharacterE {
 protected:
  const char* GetRunningBehaviorName() override { return "TIdleB"; }
  const char* GetBehaviorModeName() override { return "GUARD"; }
};

class CharacterMultimedia : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    Start();
  }
  // The map goes down while kind still exists, because the characters hold pointers into it: its
  // multimedia and its life values.
  void TearDown() override {
    map.Deactivate();
    WorldFixture::TearDown();
  }
  template <class T = TCharacterE>
  T* Add() {
    auto* character = new T;
    // The vector entry takes its own reference before Release drops the one from creation; in the
    // other order the character would be freed here. After that, held keeps it alive for the whole
    // test.
    held.emplace_back(character);
    character->Release();
    // The resource has to be bound before AddEntity, since activation starts the multimedia found
    // in the resource.
    EXPECT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    return character;
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    // Times are in microseconds, so one tick is about a thirtieth of a second.
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  // The primary locomotion track at the weight, 0.25 s into its 1 s.
  static TRETrackAM* Walk(TCharacterE* character, float weight) {
    // The track is created on the first call and reused afterwards, so a later call changes the
    // weight on the same object and pointers returned earlier stay valid. Local time goes back to
    // 250000 on each call.
    if (!character->mixer.tracks[1]) character->mixer.tracks[1].Adopt(new TRETrackAM);
    auto* track = character->mixer.tracks[1].As<TRETrackAM>();
    track->SetDuration(1000000);
    track->SetLocalTime(250000);
    track->SetWeight(weight);
    return track;
  }

  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(CharacterMultimedia, ActivationStartsAndStopLeavesTheSlotStateAsItWas) {
  TCharacterE* character = Add();
  EXPECT_TRUE(character->multimedia.IsPlaying(&kind.multimedia));
  EXPECT_TRUE(character->multimedia.IsPlaying(&kind.impactMultimedia));
  EXPECT_EQ(character->multimediaSlots.owners[0], character);
  EXPECT_EQ(character->multimediaSlots.owners[1], character);
  // The mask looks at the two lowest bits alone: the first must be set and the second clear.
  EXPECT_EQ(character->multimediaSlots.flagByte & 0x3, 0x1);

  // The states below are put in place by hand so that the stop has something to reset: a running
  // death effect, the resurrect flag and a filled third slot.
  character->multimedia.Start(&kind.normalDeathEffect, character, 0);
  character->deathEffectState = 2;
  character->resurrectEffectOn = 1;
  TMultimediaR step;
  SetMultimediaSlot(&character->multimediaSlots, 2, &step, 48);
  // No walking tick has run, so the started flag and the weight are written directly; the checks
  // below show that the stop leaves both alone while it empties the slot's item and condition.
  character->multimediaSlots.slotStarted[2] = 1;
  character->multimediaSlots.slotWeight = 0.5f;
  character->StopMultimedia();
  EXPECT_TRUE(character->multimedia.playing.empty());
  EXPECT_EQ(character->deathEffectState, 0);
  EXPECT_EQ(character->resurrectEffectOn, 0);
  EXPECT_EQ(character->multimediaSlots.slotItems[2], nullptr);
  EXPECT_EQ(character->multimediaSlots.slotConditions[2], 0);
  EXPECT_EQ(character->multimediaSlots.slotStarted[2], 1) << "kept";
  EXPECT_EQ(character->multimediaSlots.slotWeight, 0.5f) << "kept";
  // A started slot starts a new item at once after the stop.
  SetMultimediaSlot(&character->multimediaSlots, 2, &step, 48);
  EXPECT_TRUE(character->multimediaSlots.IsPlaying(&step));
}

TEST_F(CharacterMultimedia, SlotItemsFollowTheLocomotionTrack) {
  TCharacterE* character = Add();
  TCMultimediaSlots& slots = character->multimediaSlots;
  TMultimediaR footsteps, other, custom;
  // Slot 4 is refused with -1, and the refused item adds nothing to the counts below. Slots 0 and
  // 2 are the two that get filled.
  EXPECT_EQ(SetMultimediaSlot(&slots, 4, &footsteps, 1), -1);
  SetMultimediaSlot(&slots, 0, &custom, -1);
  SetMultimediaSlot(&slots, 2, &footsteps, 48);

  // No locomotion track: nothing at all.
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(slots.startCount, 0);
  // The weight stays at -1 until slots start, which tells "not started yet" from a real track
  // weight.
  EXPECT_EQ(slots.slotWeight, -1.0f);

  // Standing: nothing plays.
  Walk(character, 0.0f);
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(slots.startCount, 0);
  EXPECT_TRUE(slots.playing.empty());

  // Walking: each filled slot starts once and follows the track's phase.
  TRETrackAM* track = Walk(character, 0.5f);
  ASSERT_EQ(Tick(), 0);
  Walk(character, 0.75f);
  ASSERT_EQ(Tick(), 0);
  // Two walking ticks give two starts, one for each filled slot. The second tick moves the
  // progress on but starts nothing again.
  EXPECT_EQ(slots.startCount, 2);
  EXPECT_EQ(slots.slotWeight, 0.5f) << "the weight at the start";
  EXPECT_EQ(slots.slotStarted[0], 1);
  EXPECT_EQ(slots.slotStarted[1], 0) << "empty slot";
  const TCMultimediaE::Playing* step = slots.FindPlaying(&footsteps);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->source, character);
  // The progress is the track's local time over its duration, a quarter of the way here. Comparing
  // with the track itself ties the item to the animation phase and not to the slot clock.
  EXPECT_EQ(step->numerator, track->GetLocalTime());
  EXPECT_EQ(step->denominator, 1000000);
  EXPECT_EQ(step->condition, 48);
  // Both walking ticks report progress, the starting one included.
  EXPECT_EQ(step->progressCount, 2);
  // Four ticks have run by now, but the one without a track and the standing one add nothing to
  // this clock: 2 * 33333 = 66666.
  EXPECT_EQ(slots.clock, 2 * 33333);

  // A new slot-2 item while walking swaps at once.
  SetMultimediaSlot(&slots, 2, &other, 48);
  EXPECT_FALSE(slots.IsPlaying(&footsteps));
  EXPECT_TRUE(slots.IsPlaying(&other));

  // Stopping stops each once.
  Walk(character, 0.0f);
  ASSERT_EQ(Tick(), 0);
  // The second standing tick must not stop anything again, or the count would go past 3.
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(slots.stopCount, 3);  // the swapped item, then the two filled slots
  EXPECT_TRUE(slots.playing.empty());
  EXPECT_EQ(slots.slotStarted[2], 0);

  // While standing a new item is only recorded; walking starts it.
  SetMultimediaSlot(&slots, 2, &footsteps, 48);
  EXPECT_FALSE(slots.IsPlaying(&footsteps));
  EXPECT_EQ(slots.slotItems[2], &footsteps);
  Walk(character, 1.0f);
  ASSERT_EQ(Tick(), 0);
  EXPECT_TRUE(slots.IsPlaying(&footsteps));
  // A null item clears a started slot, stopping its item.
  SetMultimediaSlot(&slots, 2, nullptr, 0);
  EXPECT_FALSE(slots.IsPlaying(&footsteps));
  EXPECT_EQ(slots.slotItems[2], nullptr);
}

TEST_F(CharacterMultimedia, FootstepTypesByTheGroundUnderTheNode) {
  TCharacterE* character = Add();
  TKZTerrainData* terrain = world.GetTerrainObject().GetData();
  ASSERT_NE(terrain, nullptr);
  // -7 is a marker that no lookup returns here; finding it again after a failed call proves that
  // the output was left untouched.
  int32_t type = -7;

  // Terrain: below the water level whatever the material says.
  auto table = std::make_unique<TKZTerrainSurfaceTable>();
  TKZTerrainSurface stone;
  stone.footstepType = 3;
  table->SetEntry(0, stone);
  world.SetTerrainSurfaceTable(std::move(table));
  character->nodeX = 10;
  character->nodeZ = 12;
  // Layer 127 makes the lookup use the terrain, where the water level is tested before the
  // material.
  character->nodeLayer = 127;
  // One unit above the ground height puts the node under water and gives 5, although the material
  // says 3. One unit below the ground lets the material decide.
  terrain->waterLevel = terrain->GetSubCellHeight(10, 12) + 1.0f;
  ASSERT_TRUE(character->GetSurfaceType(&type));
  EXPECT_EQ(type, 5);
  terrain->waterLevel = terrain->GetSubCellHeight(10, 12) - 1.0f;
  ASSERT_TRUE(character->GetSurfaceType(&type));
  EXPECT_EQ(type, 3) << "the material's kind";
  world.SetTerrainSurfaceTable(nullptr);
  type = -7;
  EXPECT_FALSE(character->GetSurfaceType(&type)) << "no material table";
  EXPECT_EQ(type, -7);

  // Walk planes: the plane's kind; a removed plane 1.
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->footstepType = 9;
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  character->nodeX = character->nodeZ = 0;
  character->nodeLayer = plane->layerId;
  ASSERT_TRUE(character->GetSurfaceType(&type));
  EXPECT_EQ(type, 9);
  // The node still carries the removed plane's layer. The lookup then succeeds with the fallback
  // 1, unlike the cases below, which return false and write nothing.
  world.GetDynamicWalkPlanes().RemovePlane(plane);
  ASSERT_TRUE(character->GetSurfaceType(&type));
  EXPECT_EQ(type, 1);

  // No node, and a block layer without a block.
  type = -7;
  character->nodeLayer = -1;
  EXPECT_FALSE(character->GetSurfaceType(&type));
  character->nodeLayer = 3;
  EXPECT_FALSE(character->GetSurfaceType(&type));
  EXPECT_EQ(type, -7);
}

TEST_F(CharacterMultimedia, DescribeNamesBehaviourModePositionAndNode) {
  TCharacterE* plain = Add();
  plain->worldTransform.position = {1.0f, 2.5f, -3.0f};
  plain->nodeX = 4;
  plain->nodeZ = 5;
  plain->nodeLayer = 127;
  TEString entityText;
  // The base text is fetched through a qualified call and used as the expected prefix, so the test
  // does not depend on how the entity describes itself.
  plain->TKZEntity::Describe(entityText);
  TEString text;
  plain->Describe(text);
  const std::string expected = std::string(entityText.CStr()) +
                               " << Behavior: <NULL>  Mode: <NULL> >>"
                               "** Pos: (1.000000, 2.500000, -3.000000), Node: [4, 5, 127] ** ";
  EXPECT_EQ(std::string(text.CStr()), expected);

  auto* named = Add<NamedBehaviorCharacter>();
  named->Describe(text);
  // Only the middle part is searched for, because this character's position and node were not set
  // to known values.
  EXPECT_NE(std::string(text.CStr()).find(" << Behavior: TIdleB  Mode: GUARD >>** Pos: "), std::string::npos);
}

TEST_F(CharacterMultimedia, OnlyAPlayerGroupOwnsItsCharacters) {
  TCharacterE* minion = Add();
  EXPECT_EQ(minion->GetOwningPlayer(), nullptr) << "no group";
  TERef plain;
  // A plain group differs from the fake player in its class id, so this step shows that having a
  // group is not enough to have an owner.
  plain.Adopt(new TGroupE);
  minion->group = plain;
  EXPECT_EQ(minion->GetOwningPlayer(), nullptr);
  TERef player;
  player.Adopt(new FakePlayer);
  minion->group = player;
  EXPECT_EQ(minion->GetOwningPlayer(), player.Get());
  // The character stays in the world after this body ends, so the fake group is detached here and
  // does not remain through the teardown.
  minion->group.ReleaseRef();
}
