// The stumble-back and hit-hard behaviours: the direction picked from the
// push as the character sees it, the distance drawn from the range, the
// action they hold and their ending with it; the stumble resource's stored
// fields and editor rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/StumbleBehaviors.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/Grid/KZWalkPlane.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace stumblebehaviortests {

using namespace startertest;

constexpr uint32_t kStumbleAR = 0x464767;
constexpr uint32_t kStumbleAE = 0x464768;

// A stumble action resource of one direction, as the actions layer matches
// it: the query's direction 4 (any) or its own.
class DirectedStumble : public FakeResource<kStumbleAR, kStumbleAE> {
 public:
  bool MatchesQuery(const TCActionQuery& query) const override {
    return TCActionR::MatchesQuery(query) && (query.direction == 4 || query.direction == direction);
  }
  int32_t direction = 0;
};

// Stumble actions of the directions (ids 1, 2, ...) in the kind's list and
// its default set; false when the kind's links do not resolve.
bool AddStumbles(TCharacterR& kind, const std::vector<int32_t>& directions) {
  int32_t id = 1;
  for (int32_t direction : directions) {
    TERef held;
    held.Adopt(new DirectedStumble());
    held.As<DirectedStumble>()->direction = direction;
    held.As<DirectedStumble>()->actionId = id++;
    kind.actionList.Add(held.Get());
  }
  if (kind.ResolveLinks() != 0) return false;
  for (int32_t i = 0; i < kind.actionList.GetCount(); ++i) {
    TERef item;
    item.Adopt(new TCActionSetItem());
    item.As<TCActionSetItem>()->actionId = static_cast<TCActionR*>(kind.actionList.GetItem(i))->actionId;
    kind.actionManager.defaultSet->items.Add(item.Get());
  }
  kind.actionManager.defaultSet->ResolveItems();
  return true;
}

class StumbleBehaviors : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    SeedRandom(11);
    characterHeld.Adopt(new TCharacterE());
    character = characterHeld.As<TCharacterE>();
    character->behaviorManager.character = character;
    character->worldTransform = character->layerTransform = TKZTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    stumbleKind.allowStumbleInterrupt = 1;
  }
  void TearDown() override {
    character->actionControl.Reset();
    character->behaviorManager.Clear();
    character->behaviorManager.character = character;
    character->BindResource(nullptr);
    resource.ReleaseLinks();
    characterHeld.ReleaseRef();
    EXPECT_EQ(RecordingAction::Live(), 0) << "every made action is released";
  }
  // Stumble actions of the directions, each in the kind's default set.
  void Bind(const std::vector<int32_t>& directions) {
    ASSERT_TRUE(AddStumbles(resource, directions));
    ASSERT_EQ(character->BindResource(&resource), 0);
    character->lifeTracker.Bind(&resource.lifeValues);
  }
  // The stumble behaviour the resource makes, on the character.
  TStumbleBackBE* MakeStumble() {
    TERef made;
    if (stumbleKind.Instantiate(made) < 0) return nullptr;
    auto* stumble = made.As<TStumbleBackBE>();
    character->behaviorManager.AddBehavior(stumble);
    return stumble;
  }
  // The direction of the stumble action last queued, -1 for none.
  int32_t QueuedDirection() {
    const int32_t count = character->actionControl.GetQueueCount();
    if (count == 0) return -1;
    RecordingAction* action = Queued(*character, count - 1);
    const auto* made = action ? dynamic_cast<const DirectedStumble*>(action->resource) : nullptr;
    return made ? made->direction : -1;
  }

  TCharacterR resource;
  TStumbleBackBR stumbleKind;
  TERef characterHeld;
  TCharacterE* character = nullptr;
};

// A character in a world, for the push on a moving walk plane.
class StumbleOnPlane : public LocomotionFixture {
 protected:
  void TearDown() override {
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    LocomotionFixture::TearDown();
    kind.ReleaseLinks();
  }
};

}  // namespace stumblebehaviortests

using namespace stumblebehaviortests;

// The character stands at the origin facing +z (its right +x); the push
// runs from the source point to it.
TEST_F(StumbleBehaviors, TheDirectionFollowsThePushAsTheCharacterSeesIt) {
  struct Case {
    TEVector3 source;
    bool sideways;
    int32_t direction;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, -2.0f}, false, 0},  // pushed forward
      {{0.0f, 5.0f, 2.0f}, true, 2},    // backward; the height plays no part
      {{-2.0f, 0.0f, 0.5f}, true, 1},   // to the right
      {{-2.0f, 0.0f, 0.5f}, false, 2},  // sideways not used: along the smaller forward part
      {{2.0f, 0.0f, -0.5f}, true, 3},   // to the left
      {{2.0f, 0.0f, -0.5f}, false, 0},
      {{0.0f, 0.0f, 0.0f}, true, 1},    // on the point: pushed along +x
  };
  Bind({0, 1, 2, 3});
  for (const Case& c : cases) {
    stumbleKind.useSidewaysActions = c.sideways ? 1 : 0;
    TStumbleBackBE* stumble = MakeStumble();
    ASSERT_NE(stumble, nullptr);
    stumble->sourcePoint = c.source;
    EXPECT_GE(stumble->Start(character), 0) << c.source.x << " " << c.source.z;
    EXPECT_EQ(QueuedDirection(), c.direction) << c.source.x << " " << c.source.z << " " << c.sideways;
    stumble->Stop();
    character->actionControl.Reset();
  }
  // The character turned a quarter to the right faces +x: a push along +x is
  // forward.
  TEQuaternion turned;
  QuaternionRotationY(&turned, 1.5707964f);
  character->layerTransform.rotation = turned;
  TStumbleBackBE* stumble = MakeStumble();
  stumble->sourcePoint = {-3.0f, 0.0f, 0.0f};
  ASSERT_GE(stumble->Start(character), 0);
  EXPECT_EQ(QueuedDirection(), 0);
}

TEST_F(StumbleBehaviors, TheStumbleHoldsItsActionAndEndsWithIt) {
  Bind({2});
  stumbleKind.minDistance = 1.5f;
  stumbleKind.maxDistance = 2.5f;
  TStumbleBackBE* stumble = MakeStumble();
  EXPECT_EQ(stumble->GetRunningPriority(), 88);
  EXPECT_EQ(stumble->GetIdlePriority(), 88);
  EXPECT_EQ(stumble->Start(character), -1) << "no source point";
  stumble->sourcePoint = {0.0f, 0.0f, 3.0f};
  ASSERT_EQ(stumble->Start(character), 0);
  ASSERT_GE(stumble->actionId, 0);
  RecordingAction* action = Queued(*character, 0);
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->kinds, std::vector<int32_t>{kActionRequestStumble});
  const auto record = action->Last<TCStumbleDescription>();
  EXPECT_NEAR(record.push.z, -1.0f, 1e-6f) << "flat and of unit length";
  EXPECT_GE(record.distance, 1.5f);
  EXPECT_LE(record.distance, 2.5f);

  const int32_t held = stumble->actionId;
  stumble->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, held + 1, nullptr});
  EXPECT_FALSE(stumble->flags & TCBehavior::kFlagFinished) << "another action's end";
  stumble->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, held, nullptr});
  EXPECT_TRUE(stumble->flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(stumble->actionId, -1);
  stumble->Stop();
  EXPECT_TRUE(std::isinf(stumble->sourcePoint.x)) << "the source point is forgotten";

  // Stopped while it holds its action, the action is interrupted.
  stumble->sourcePoint = {0.0f, 0.0f, 3.0f};
  ASSERT_EQ(stumble->Start(character), 0);
  static int32_t interrupts = 0;
  interrupts = 0;
  TCharacterE::SetInterruptActionCreator([](TERef&) { ++interrupts; });
  stumble->Stop();
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(stumble->actionId, -1);
  stumble->Stop();
  EXPECT_EQ(interrupts, 1) << "nothing held, nothing interrupted";
  TCharacterE::SetInterruptActionCreator(nullptr);

  // A failed action ends it too.
  stumble->sourcePoint = {0.0f, 0.0f, 3.0f};
  ASSERT_EQ(stumble->Start(character), 0);
  stumble->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionFailed, stumble->actionId, nullptr});
  EXPECT_TRUE(stumble->flags & TCBehavior::kFlagFinished);
}

// The character's very first action too: whatever its id, a held action is
// interrupted when the stumble stops.
TEST_F(StumbleBehaviors, StoppingInterruptsTheFirstActionTheCharacterEverHeld) {
  Bind({2});
  TStumbleBackBE* stumble = MakeStumble();
  stumble->sourcePoint = {0.0f, 0.0f, 3.0f};
  ASSERT_EQ(stumble->Start(character), 0);
  static int32_t interrupts = 0;
  interrupts = 0;
  TCharacterE::SetInterruptActionCreator([](TERef&) { ++interrupts; });
  stumble->Stop();
  TCharacterE::SetInterruptActionCreator(nullptr);
  EXPECT_EQ(interrupts, 1);
}

TEST_F(StumbleBehaviors, AMissingDirectionRefusesWithTheDebugLine) {
  Bind({0});
  resource.SetName("OGRE");
  TStumbleBackBE* stumble = MakeStumble();
  stumble->sourcePoint = {0.0f, 0.0f, 3.0f};  // backward: no such action
  testsupport::DebugCapture capture;
  EXPECT_LT(stumble->Start(character), 0);
  EXPECT_TRUE(capture.Contains(4, "OGRE failed to stumble! Missing action for the required direction"));
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
  TERef held;
  held.Adopt(new THitHardBE);
  held.As<THitHardBE>()->sourcePoint = {2.0f, 0.0f, 0.0f};  // to the left: none either
  EXPECT_EQ(held.As<THitHardBE>()->Start(character), -1);
}

// Pushed hard, the character is forced to stumble; once the stumble ends
// it leaves the forced list, so the mode's behaviours pick again and the
// stumble, its source point forgotten, is no candidate to fail over and over.
TEST_F(StumbleBehaviors, AForcedStumbleLeavesTheForcedListAsItEnds) {
  Bind({2});
  TStumbleBackBE* stumble = MakeStumble();
  TCBehaviorMode mode;
  TCBehaviorManager& manager = character->behaviorManager;
  manager.mode = &mode;
  ASSERT_EQ(character->StumbleBack({0.0f, 0.0f, 3.0f}, 1.0f), 0);
  ASSERT_EQ(manager.forced.GetCount(), 1);
  int64_t now = 0;
  for (int32_t i = 0; i < 3 && manager.GetRunning() != stumble; ++i) manager.Update(now += 33333, 33333);
  ASSERT_EQ(manager.GetRunning(), stumble);
  stumble->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, stumble->actionId, nullptr});
  manager.Update(now += 33333, 33333);
  EXPECT_NE(manager.GetRunning(), stumble);
  EXPECT_EQ(manager.forced.GetCount(), 0);
  EXPECT_TRUE(manager.selection.entries.empty()) << "the mode's candidates again: none";
  manager.mode = nullptr;
}

TEST_F(StumbleBehaviors, AFollowingStumbleEndsOneAtOnceOnlyWhenItsResourceAllows) {
  Bind({0, 2});
  TStumbleBackBE* first = MakeStumble();
  TStumbleBackBE* next = MakeStumble();
  TERef hitHeld;
  hitHeld.Adopt(new THitHardBE);
  for (uint8_t allowed : {0, 1}) {
    stumbleKind.allowStumbleInterrupt = allowed;
    first->sourcePoint = {0.0f, 0.0f, 3.0f};
    ASSERT_EQ(first->Start(character), 0);
    first->RequestStop(hitHeld.As<TCBehavior>());
    EXPECT_FALSE(first->flags & TCBehavior::kFlagFinished) << "a hit-hard follows";
    first->RequestStop(next);
    EXPECT_EQ((first->flags & TCBehavior::kFlagFinished) != 0, allowed == 1);
    EXPECT_TRUE(first->flags & TCBehavior::kFlagStopRequested);
    first->Stop();
  }
  // A hit-hard stumble does not finish early for a following stumble.
  auto* hit = hitHeld.As<THitHardBE>();
  hit->sourcePoint = {0.0f, 0.0f, 3.0f};
  ASSERT_EQ(hit->Start(character), 0);
  hit->RequestStop(next);
  EXPECT_FALSE(hit->flags & TCBehavior::kFlagFinished);
  EXPECT_TRUE(hit->flags & TCBehavior::kFlagStopRequested);
  hit->Stop();
}

// The hard hit stumbles sideways always, over the character resource's own
// range, and ends with its action or with the character's death.
TEST_F(StumbleBehaviors, AHardHitStumblesOverTheKindsRangeAndEnds) {
  Bind({0, 1, 2, 3});
  resource.effectDefenses.values[TCEffectDefenses::IndexOf("HitHardMinDistance")] = 4.0f;
  resource.effectDefenses.values[TCEffectDefenses::IndexOf("HitHardMaxDistance")] = 4.5f;
  TERef held;
  held.Adopt(new THitHardBE);
  auto* hit = held.As<THitHardBE>();
  EXPECT_EQ(hit->Start(character), -1) << "no source point";
  for (const TEVector3& partly : {TEVector3{-2.0f, __builtin_huge_valf(), 0.5f}, TEVector3{__builtin_huge_valf(), 0.0f, 0.5f}})
  {
    hit->sourcePoint = partly;
    EXPECT_EQ(hit->Start(character), -1) << "an infinite coordinate";
  }
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
  hit->sourcePoint = {-2.0f, 0.0f, 0.5f};
  ASSERT_EQ(hit->Start(character), 0);
  EXPECT_EQ(QueuedDirection(), 1) << "sideways";
  const auto record = Queued(*character, 0)->Last<TCStumbleDescription>();
  EXPECT_GE(record.distance, 4.0f);
  EXPECT_LE(record.distance, 4.5f);
  hit->Update(0, 0);
  EXPECT_FALSE(hit->flags & TCBehavior::kFlagFinished);
  hit->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, hit->actionId, nullptr});
  EXPECT_TRUE(hit->flags & TCBehavior::kFlagFinished) << "ends with its stumble";
  hit->Stop();

  hit->sourcePoint = {-2.0f, 0.0f, 0.5f};
  ASSERT_EQ(hit->Start(character), 0);
  character->dead = 1;
  hit->Update(0, 0);
  EXPECT_TRUE(hit->flags & TCBehavior::kFlagFinished) << "the dead stumble no more";
  hit->Stop();
}

TEST(StumbleBackResource, StoredFieldsDefaultsAndEditorRules) {
  using testsupport::ArchiveChunk;
  TStumbleBackBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.minDistance, 1.0f);
  EXPECT_EQ(bare.maxDistance, 3.0f);
  EXPECT_EQ(bare.useSidewaysActions, 0);
  EXPECT_EQ(bare.GetCandidateKind(), 0) << "runs only when queued";
  TStumbleBackBR read;
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(30, 0.5f).Float(31, 0.25f).Byte(32, 1).Bytes()));
  EXPECT_EQ(read.minDistance, 0.5f);
  EXPECT_EQ(read.maxDistance, 0.25f) << "the archive restores values unchanged";
  EXPECT_EQ(read.useSidewaysActions, 1);
  TStumbleBackBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.minDistance, 0.5f);
  EXPECT_EQ(back.maxDistance, 0.25f);
  EXPECT_EQ(back.useSidewaysActions, 1);

  TStumbleBackBR edited;
  ASSERT_TRUE(SetObjectProperty(&edited, "Min Distance", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(edited.minDistance, 0.0f);
  ASSERT_TRUE(SetObjectProperty(&edited, "Min Distance", PropertyWordFromFloat(2.0f)));
  ASSERT_TRUE(SetObjectProperty(&edited, "Max Distance", PropertyWordFromFloat(1.0f)));
  EXPECT_EQ(edited.maxDistance, 2.0f) << "at least the minimum";
  ASSERT_TRUE(SetObjectProperty(&edited, "Use Sideways Actions", PropertyWordFromInt(1)));
  EXPECT_EQ(edited.useSidewaysActions, 1);
  edited.maxDistance = 0.5f;
  ASSERT_TRUE(SetObjectProperty(&edited, "Use Sideways Actions", PropertyWordFromInt(0)));
  EXPECT_EQ(edited.maxDistance, 0.5f) << "only its own property clamps";
  TEPropertyInfoList list;
  EnumerateObjectProperties(&edited, &list);
  const int32_t first = list.IndexOf("Min Distance");
  ASSERT_GE(first, 0);
  EXPECT_EQ(list.IndexOf("Max Distance"), first + 1);
  EXPECT_EQ(list.IndexOf("Use Sideways Actions"), first + 2);
}

// On a moving walk plane the push is taken in the plane's frame: a plane
// turned a quarter about the vertical turns a push to the character's right
// into one along its facing.
TEST_F(StumbleOnPlane, APushOnAWalkPlaneIsTakenInThePlanesFrame) {
  ASSERT_TRUE(AddStumbles(kind, {0, 1, 2, 3}));
  TCharacterE* c = Place(10, 10);
  c->layerTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  const TEVector3 at = c->GetWorldTransform().position;
  const TEVector3 left = {at.x - 2.0f, at.y, at.z};  // pushes along +x
  const auto directionOf = [&](TCharacterE* character) {
    TERef made;
    made.Adopt(new THitHardBE);
    auto* hit = made.As<THitHardBE>();
    hit->sourcePoint = left;
    EXPECT_EQ(hit->Start(character), 0);
    const int32_t count = character->actionControl.GetQueueCount();
    RecordingAction* action = count > 0 ? Queued(*character, count - 1) : nullptr;
    const auto* r = action ? dynamic_cast<const DirectedStumble*>(action->resource) : nullptr;
    hit->Stop();
    character->actionControl.Reset();
    return r ? r->direction : -1;
  };
  EXPECT_EQ(directionOf(c), 1) << "on the terrain: to its right";
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  TEQuaternion quarter;
  QuaternionRotationY(&quarter, 1.5707964f);
  plane->SetPlacement({0.0f, 0.0f, 0.0f}, quarter);
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  c->nodeLayer = plane->layerId;
  const int32_t onPlane = directionOf(c);
  EXPECT_TRUE(onPlane == 0 || onPlane == 2) << onPlane << ": along its facing in the plane's frame";
  c->nodeLayer = kTerrain;
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}
