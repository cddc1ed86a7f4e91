// The multimedia effect items: starts reach the owner's image through the
// command ring's stand-in, the image places effects in its scene's effects
// manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXManager.h"
#include "effects/FXModule.h"
#include "effects/FXSoundResource.h"
#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "sound/Multimedia.h"

namespace {

// The game's local entity class, as far as the items ask.
class TTestLocalEntity : public TKZLocalEntity {
  TE_CLASS_INFO(TTestLocalEntity, TKZLocalEntity, 0x463033)
};

TMultimediaI* g_fxImage = nullptr;
std::vector<int32_t> g_fxPosted;

int32_t DeliverToFXImage(TKZEntity*, int32_t command, const void* data, int32_t size) {
  g_fxPosted.push_back(command);
  if (!g_fxImage) return 0;
  if (command == TMultimediaE::kImageTargets) {
    TMultimediaTargetRecord targets;
    if (UnpackTargetRecord(data, size, &targets)) g_fxImage->StoreTargets(std::move(targets));
    return 0;
  }
  if (size < static_cast<int32_t>(sizeof(TMultimediaStartPayload))) return 0;
  TMultimediaStartPayload payload;
  std::memcpy(&payload, data, sizeof(payload));
  if (command == TMultimediaE::kImageStart) g_fxImage->AddRecord(payload);
  if (command == TMultimediaE::kImageStop) g_fxImage->StopRecord(payload);
  return 0;
}

struct MultimediaFXItems : ::testing::Test {
  void SetUp() override {
    RegisterEffectsClasses();
    manager.Adopt(new TFXManager);
    Effects()->Initialize(1);
    scene.SetEffectsManager(manager.Get());
    hooks.postEntityCommand = &DeliverToFXImage;
    SetWorldClockHooks(&hooks);
    g_fxImage = &image;
    g_fxPosted.clear();
    image.SetOwner(&picture, &scene, 7);
    picture.transform.position = {10.0f, 0.0f, 20.0f};
    picture.transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    owner.view.Adopt(new TEObject);
    media.owner = &owner;
    media.active = 1;
    TMultimediaE::BeginTickBudget();
    // One particle record of a second's life.
    fxRef.Adopt(new TFXResource);
    TERef made;
    Fx().particles.CreateItem(made);
    Fx().particles.Add(made.Get());
    Fx().ResolveLinks();
    ASSERT_EQ(resources.RegisterResource(&Fx(), "Dust", 90), 0);
  }
  void TearDown() override {
    for (TMultimediaFXItem* item : items) item->ReleaseLinks();
    resources.UnregisterResource(&Fx());
    g_fxImage = nullptr;
    SetWorldClockHooks(nullptr);
    owner.view.ReleaseRef();
    Effects()->Clear();
    Fx().ReleaseLinks();
  }
  TFXResource& Fx() { return *fxRef.As<TFXResource>(); }
  TFXManager* Effects() { return manager.As<TFXManager>(); }
  template <class Item>
  Item* Add(TMultimediaR& into, int32_t resourceId = 90) {
    auto* item = new Item;
    TERef ref;
    ref.Adopt(item);
    item->effect.effect.SetResourceId(resourceId);
    into.Add(item);
    item->SetOwner(&resources, &into);
    if (&into == &list) items.push_back(item);
    return item;
  }
  // Effects started in the image's group so far.
  int32_t Started() const { return idleAtStart - manager.As<TFXManager>()->IdleEffectCount(); }
  void Begin() { idleAtStart = Effects()->IdleEffectCount(); }

  TKZWorldClockHooks hooks;
  TEResourceManager resources;
  TERef fxRef;
  TERef manager;
  TKZScene scene;
  TKZLocalImage picture;
  TMultimediaI image;
  TTestLocalEntity owner;
  TMultimediaE media;
  TMultimediaR list;
  std::vector<TMultimediaFXItem*> items;
  int32_t idleAtStart = 0;
};

// A bone the owner's model lacks: image argument -1, the effect at the
// owner's transform (moved by the link's offset).
TEST_F(MultimediaFXItems, AnUnknownBoneStartsAtTheOwnersTransform) {
  auto* item = Add<TMultimediaFXItem>(list);
  item->bone.SetBoneName("NoSuchBone");
  item->effect.offset = {0.0f, 1.0f, 0.0f};
  media.Start(&list, &owner, 0);
  Begin();
  media.Fire(&list);
  ASSERT_EQ(image.records.size(), 1u);
  EXPECT_EQ(image.records[0].imageArgument, -1);
  image.Update(1000);
  ASSERT_EQ(Started(), 1);
  TFXEffect* effect = Effects()->FindEffect(7, image.records[0].handle);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->position.x, 10.0f);
  EXPECT_EQ(effect->position.y, 1.0f);
  EXPECT_EQ(effect->position.z, 20.0f);
}

// Repeat 0: only the start spawns. Delay 0.05 after 10 s of pause: the
// spawns of the last 0.1 s only (2), the last spawn time the latest.
TEST_F(MultimediaFXItems, SpawnsAlongThePathCatchUpOnlyTheLastTenthOfASecond) {
  struct Case {
    float delay;
    int32_t spawned;
  } cases[] = {{0.0f, 1}, {0.05f, 3}};
  for (const Case& c : cases) {
    TMultimediaR own;
    auto* item = Add<TMultimediaFXItem>(own);
    item->repeatDelay = c.delay;
    media.Start(&own, &owner, 0);
    Begin();
    media.Fire(&own);
    image.Update(1000000);      // the start's effect
    image.Update(1010000);      // takes the time and place
    image.Update(11010000);     // 10 s later
    EXPECT_EQ(Started(), c.spawned) << c.delay;
    if (c.delay > 0.0f) {
      ASSERT_FALSE(image.records.empty());
      EXPECT_EQ(image.records.back().kindTime, 11010000);
    }
    media.Stop(&own, 1);
    image.Update(11020000);
    image.Update(11030000);
    item->ReleaseLinks();
  }
}

// A position for the item's list in slot 1 with trigger filter 48 moves the
// effects of the item on trigger 48 only.
TEST_F(MultimediaFXItems, APositionRecordFilteredBy48MovesOnlyTheItemOn48) {
  auto* on48 = Add<TMultimediaFXItem>(list);
  on48->triggerId = 48;
  auto* other = Add<TMultimediaFXItem>(list);
  other->triggerId = 12;
  TMultimediaPositionRecord record;
  record.valid = 1;
  record.key = MultimediaListKey(&list);
  record.slot = 1;
  record.triggerFilter = 48;
  record.x = 5.0f, record.y = 6.0f, record.z = 7.0f;
  image.StorePosition(record);
  TEMatrix4x4 at;
  ComputeImageBoneMatrix(&picture, &at, -1);
  TFXEffect* moved = on48->PlaceEffect(&image, {}, at, -1);
  TFXEffect* kept = other->PlaceEffect(&image, {}, at, -1);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(moved->position.y, 6.0f);
  EXPECT_EQ(kept->position.x, 10.0f);
  // Trigger 48 with a condition filter: the item's condition value must match.
  record.conditionFilter = 3;
  image.StorePosition(record);
  on48->conditionValue = 2.0f;
  EXPECT_FALSE(on48->PositionApplies(image.FindPositions(record.key)->records[1]));
  on48->conditionValue = 3.0f;
  EXPECT_TRUE(on48->PositionApplies(image.FindPositions(record.key)->records[1]));
}

// The scaled item's amount: the type's own amount when it is the largest or
// the second largest (order types 1, 2, 8, 4), all types their sum.
TEST_F(MultimediaFXItems, ScaledItemsPlayByTheirTypesAmountAmongTheTwoLargest) {
  struct Case {
    int32_t type;
    float amounts[4];
    bool plays;
    float amount;
  } cases[] = {
      {2, {0.0f, 0.5f, 0.4f, 0.2f}, true, 0.5f},   {4, {0.0f, 0.5f, 0.4f, 0.2f}, false, 0.2f},
      {8, {0.0f, 0.5f, 0.4f, 0.2f}, true, 0.4f},   {1, {0.1f, 0.5f, 0.4f, 0.2f}, false, 0.1f},
      {1, {0.3f, 0.0f, 0.0f, 0.0f}, true, 0.3f},   {4095, {0.1f, 0.2f, 0.3f, 0.1f}, true, 0.7f},
      {16, {0.1f, 0.2f, 0.3f, 0.1f}, true, 0.0f},
  };
  for (const Case& c : cases) {
    TMultimediaFXItemScaled item;
    item.requiredType = c.type;
    float amount = -1.0f;
    EXPECT_EQ(item.AmountOf(c.amounts, &amount), c.plays) << c.type;
    EXPECT_FLOAT_EQ(amount, c.amount) << c.type;
  }
  // Through the image: type 2 spawns with 0.5 in its range, type 4 does not;
  // the amounts cross from the simulation side under the lock.
  for (int32_t type : {2, 4}) {
    TMultimediaR own;
    auto* item = Add<TMultimediaFXItemScaled>(own);
    item->requiredType = type;
    item->minAmount = 0.1f;
    item->maxAmount = 0.9f;
    item->minRepeatDelay = 0.02f;
    item->maxRepeatDelay = 0.1f;
    const float amounts[4] = {0.0f, 0.5f, 0.4f, 0.2f};
    item->StorePending(amounts);
    TMultimediaImageRecord record;
    record.item = item;
    record.list = &own;
    Begin();
    record.currentTime = 1000000;
    ASSERT_EQ(item->ImageStart(&image, &record), 0);
    EXPECT_EQ(item->currentAmounts[1], 0.5f);
    item->ImageUpdate(&image, &record);
    record.currentTime = 1100000;  // 0.1 s at a delay of 0.06 s
    item->ImageUpdate(&image, &record);
    EXPECT_EQ(Started(), type == 2 ? 2 : 1) << type;
    item->ReleaseLinks();
  }
}

// A link to a resource that is not an effect resource is cleared; the item
// never starts an effect.
TEST_F(MultimediaFXItems, ALinkToAnotherKindOfResourceIsClearedAndNeverStarts) {
  TERef other;
  other.Adopt(new TSFXResource);
  ASSERT_EQ(resources.RegisterResource(other.As<TEResource>(), "NotAnEffect", 91), 0);
  auto* item = Add<TMultimediaFXItem>(list, 91);
  EXPECT_EQ(item->effect.effect.GetTarget(), nullptr);
  EXPECT_EQ(item->effect.effect.GetResourceId(), -1);
  EXPECT_STREQ(item->GetItemName(), "Untitled");
  media.Start(&list, &owner, 0);
  Begin();
  media.Fire(&list);
  image.Update(1000);
  image.Update(2000);
  EXPECT_EQ(Started(), 0);
  ASSERT_EQ(image.records.size(), 1u);
  EXPECT_EQ(image.records[0].handle, -1);
  resources.UnregisterResource(other.As<TEResource>());
}

// Owners that are not local entities refuse every start (and are logged
// once); over the tick's budget only forced starts go.
TEST_F(MultimediaFXItems, StartsAreRefusedForOtherOwnersAndOverTheBudget) {
  auto* item = Add<TMultimediaFXItem>(list);
  TMultimediaLiveRecord record;
  record.item = item;
  record.list = &list;
  TKZEntity plain;
  plain.view.Adopt(new TEObject);
  TMultimediaE elsewhere;
  elsewhere.owner = &plain;
  EXPECT_EQ(item->Start(&elsewhere, &record, 1), -1);
  EXPECT_EQ(item->refusalLogged, 1);
  EXPECT_EQ(item->Start(&elsewhere, &record, 1), -1);
  plain.view.ReleaseRef();
  TMultimediaE::imageMessagesThisTick = TMultimediaE::kImageMessageBudget + 1;
  EXPECT_EQ(item->Start(&media, &record, 0), -1);
  EXPECT_EQ(item->Start(&media, &record, 1), 0);
  TMultimediaE::BeginTickBudget();
}

// Attached (play mode 1): the effect follows the bone and pauses while the
// image's display flag is clear; an endless effect stops gently at the end.
TEST_F(MultimediaFXItems, AnAttachedEffectFollowsPausesWithTheDisplayFlagAndStops) {
  static_cast<TFXParticleSettings*>(Fx().particles.GetItem(0))->time = -1.0f;
  auto* item = Add<TMultimediaFXItem>(list);
  item->playMode = TMultimediaFXItem::kAttached;
  item->attachToBone = 1;
  item->localMotion = {0.5f, 0.25f, 0.125f};
  media.Start(&list, &owner, 0);
  media.Fire(&list);
  image.Update(1000);
  ASSERT_EQ(image.records.size(), 1u);
  const int32_t id = image.records[0].handle;
  TFXEffect* effect = Effects()->FindEffect(7, id);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->attached, 1);
  EXPECT_EQ(effect->verticalVelocity, 0.25f);
  EXPECT_EQ(effect->matrix.m[3][2], 20.0f);
  TFXRenderContext frame;
  frame.frameTime = 33000;
  Effects()->Render(frame);  // running
  picture.transform.position = {11.0f, 0.0f, 20.0f};
  image.Update(2000);
  EXPECT_EQ(effect->matrix.m[3][0], 11.0f);
  picture.displayFlag = 0;
  image.Update(3000);
  EXPECT_EQ(effect->suspended, 1);
  picture.displayFlag = 1;
  image.Update(4000);
  EXPECT_EQ(effect->suspended, 0);
  media.Stop(&list, 1);
  image.Update(5000);
  EXPECT_EQ(effect->stopping, 1);
}

// --- Trail items -------------------------------------------------------------------

// The blade swings along x: an offset microseconds ago stood offset / 100000
// metres back from the image's place now.
int32_t SwingingBoneAt(TKZImage* image, int32_t, int64_t offset, TEMatrix4x4* out) {
  static_cast<TKZLocalImage*>(image)->GetMatrix(out);
  out->m[3][0] -= static_cast<float>(offset) / 100000.0f;
  return 0;
}

struct MultimediaTrailItems : MultimediaFXItems {
  void SetUp() override {
    MultimediaFXItems::SetUp();
    TERef made;
    Fx().trails.CreateItem(made);
    Fx().trails.Add(made.Get());
    TMultimediaTrailItem::imageBoneMatrixAt = &SwingingBoneAt;
  }
  void TearDown() override {
    TMultimediaTrailItem::imageBoneMatrixAt = saved;
    for (TMultimediaTrailItem* item : trails) item->ReleaseLinks();
    MultimediaFXItems::TearDown();
  }
  TMultimediaTrailItem* AddTrail() {
    auto* item = new TMultimediaTrailItem;
    TERef ref;
    ref.Adopt(item);
    item->effect.effect.SetResourceId(90);
    item->fadeOut = 0.5f;
    item->topOffset = {0.0f, 1.0f, 0.0f};
    list.Add(item);
    item->SetOwner(&resources, &list);
    trails.push_back(item);
    return item;
  }
  int32_t (*saved)(TKZImage*, int32_t, int64_t, TEMatrix4x4*) = TMultimediaTrailItem::imageBoneMatrixAt;
  std::vector<TMultimediaTrailItem*> trails;
};

// A start 0.1 s late: the skipped blades are there at once, from the blade
// 0.1 s ago (1 m back) to the one now.
TEST_F(MultimediaTrailItems, ALateStartShowsTheSkippedBladesAtOnce) {
  auto* item = AddTrail();
  for (int64_t late : {int64_t{0}, int64_t{100000}}) {
    TMultimediaLiveRecord record;
    record.item = item;
    record.list = &list;
    record.lateOffset = late;
    ASSERT_EQ(item->Start(&media, &record, 0), 0);
    ASSERT_EQ(image.records.size(), 1u);
    image.Update(1000000);
    ASSERT_EQ(image.records.size(), 1u);
    TFXEffect* effect = Effects()->FindEffect(7, image.records[0].handle);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->trail, nullptr);
    const TFXSwordTrailSegmentList& samples = effect->trail->samples;
    if (late == 0) {
      EXPECT_EQ(samples.GetCount(), 1);
    } else {
      // The late blade, 5 fill-ins (a metre's move) and the current one.
      ASSERT_EQ(samples.GetCount(), 7);
      EXPECT_FLOAT_EQ(samples.At(0)->farPoint.x, 9.0f);
      EXPECT_FLOAT_EQ(samples.At(0)->farPoint.y, 1.0f);
      EXPECT_FLOAT_EQ(samples.At(6)->farPoint.x, 10.0f);
      for (int32_t i = 1; i < 7; ++i) EXPECT_GT(samples.At(i)->farPoint.x, samples.At(i - 1)->farPoint.x) << i;
      EXPECT_FLOAT_EQ(samples.At(0)->lifetime, 0.4f);
    }
    item->Stop(&media, &record);
    image.Update(1100000);
    image.Update(1200000);
    EXPECT_TRUE(image.records.empty());
  }
  EXPECT_EQ(TMultimediaTrailStatePool::InUse(), 0);
}

// 512 trails at once; the 513th cannot start. A state the image still holds
// outlives the simulation's stop and the world's close.
TEST_F(MultimediaTrailItems, TheFiveHundredThirteenthTrailCannotStartAndStatesWaitForBothSides) {
  auto* item = AddTrail();
  std::vector<TMultimediaLiveRecord> records(TMultimediaTrailStatePool::kCapacity + 1);
  g_fxImage = nullptr;  // the image takes nothing here
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].item = item;
    records[i].list = &list;
    TMultimediaE::BeginTickBudget();
    EXPECT_EQ(item->Start(&media, &records[i], 0), i < 512 ? 0 : -1) << i;
  }
  for (size_t i = 0; i < 512; ++i) item->Stop(&media, &records[i]);
  EXPECT_EQ(TMultimediaTrailStatePool::InUse(), 0);
  g_fxImage = &image;
  TMultimediaLiveRecord record;
  record.item = item;
  record.list = &list;
  ASSERT_EQ(item->Start(&media, &record, 0), 0);
  image.Update(1000);
  const int32_t index = image.records[0].imageArgument;
  item->Stop(&media, &record);
  TMultimediaTrailStatePool::CloseWorld();
  EXPECT_EQ(TMultimediaTrailStatePool::At(index)->count.load(), 1) << "the image side still holds it";
  const int32_t other = TMultimediaTrailStatePool::Take();
  EXPECT_NE(other, index);
  TMultimediaTrailStatePool::Release(other);
  image.Update(2000);
  image.Update(3000);
  EXPECT_EQ(TMultimediaTrailStatePool::At(index)->count.load(), 0);
}

// An image start that fails (a link to no effect) finishes the image's
// record, which is never stopped: it lets go of its side of the state at
// once, and the simulation's stop frees it.
TEST_F(MultimediaTrailItems, AFailedImageStartLetsGoOfItsState) {
  auto* item = AddTrail();
  item->effect.effect.SetResourceId(91);  // no such effect
  item->SetOwner(&resources, &list);
  TMultimediaLiveRecord record;
  record.item = item;
  record.list = &list;
  ASSERT_EQ(item->Start(&media, &record, 0), 0);
  image.Update(1000000);
  image.Update(1100000);
  EXPECT_TRUE(image.records.empty());
  item->Stop(&media, &record);
  image.Update(1200000);
  EXPECT_EQ(TMultimediaTrailStatePool::InUse(), 0);
}

// The first update after a start that placed a single blade: the metre the
// blade moved since is filled in from the animation before the new blade.
TEST_F(MultimediaTrailItems, TheFirstUpdateFillsInTheSwingAfterASingleBlade) {
  auto* item = AddTrail();
  TMultimediaLiveRecord record;
  record.item = item;
  record.list = &list;
  ASSERT_EQ(item->Start(&media, &record, 0), 0);
  image.Update(1000000);
  ASSERT_EQ(image.records.size(), 1u);
  TFXEffect* effect = Effects()->FindEffect(7, image.records[0].handle);
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(effect->trail, nullptr);
  const TFXSwordTrailSegmentList& samples = effect->trail->samples;
  ASSERT_EQ(samples.GetCount(), 1);
  picture.transform.position.x = 11.0f;
  image.Update(1100000);
  // The first blade, 5 fill-ins and the current one.
  ASSERT_EQ(samples.GetCount(), 7);
  EXPECT_FLOAT_EQ(samples.At(0)->farPoint.x, 10.0f);
  EXPECT_FLOAT_EQ(samples.At(6)->farPoint.x, 11.0f);
  for (int32_t i = 1; i < 7; ++i) EXPECT_GT(samples.At(i)->farPoint.x, samples.At(i - 1)->farPoint.x) << i;
  item->Stop(&media, &record);
  image.Update(1200000);
  image.Update(1300000);
  EXPECT_TRUE(image.records.empty());
  EXPECT_EQ(TMultimediaTrailStatePool::InUse(), 0);
}

// An image whose engine image is gone answers -1 to an update, even in the
// frame the trail started (which otherwise has nothing to do and answers 0).
TEST_F(MultimediaTrailItems, AnUpdateWithoutTheEngineImageAnswersMinusOne) {
  auto* item = AddTrail();
  TMultimediaLiveRecord record;
  record.item = item;
  record.list = &list;
  ASSERT_EQ(item->Start(&media, &record, 0), 0);
  image.Update(1000000);
  ASSERT_EQ(image.records.size(), 1u);
  TMultimediaImageRecord& running = image.records[0];
  ASSERT_NE(running.handle, -1);
  TKZImage* engine = image.image;
  image.image = nullptr;
  EXPECT_EQ(item->ImageUpdate(&image, &running), -1);
  image.image = engine;
  EXPECT_EQ(item->ImageUpdate(&image, &running), 0);
  item->Stop(&media, &record);
  image.Update(1100000);
  image.Update(1200000);
  EXPECT_TRUE(image.records.empty());
  EXPECT_EQ(TMultimediaTrailStatePool::InUse(), 0);
}

// Closing the world clears the states no side holds and leaves one still
// held as it is, for the side that holds it.
TEST(MultimediaTrailStatePool, ClosingTheWorldClearsOnlyTheStatesNobodyHolds) {
  const int32_t held = TMultimediaTrailStatePool::Take();
  const int32_t freed = TMultimediaTrailStatePool::Take();
  ASSERT_GE(held, 0);
  ASSERT_GE(freed, 0);
  for (int32_t index : {held, freed}) {
    TMultimediaTrailState* state = TMultimediaTrailStatePool::At(index);
    state->topBone = 3;
    state->bottomBone = 4;
    state->weapon = {1.0f, 2.0f, 3.0f};
    state->lateOffset = 500;
  }
  TMultimediaTrailStatePool::Release(freed);
  TMultimediaTrailStatePool::CloseWorld();
  const TMultimediaTrailState& kept = *TMultimediaTrailStatePool::At(held);
  EXPECT_EQ(kept.count.load(), 1);
  EXPECT_EQ(kept.topBone, 3);
  EXPECT_EQ(kept.bottomBone, 4);
  EXPECT_EQ(kept.weapon.z, 3.0f);
  EXPECT_EQ(kept.lateOffset, 500);
  const TMultimediaTrailState& cleared = *TMultimediaTrailStatePool::At(freed);
  EXPECT_EQ(cleared.topBone, -1);
  EXPECT_EQ(cleared.bottomBone, -1);
  EXPECT_EQ(cleared.weapon.z, 0.0f);
  EXPECT_EQ(cleared.lateOffset, 0);
  TMultimediaTrailStatePool::Release(held);
  TMultimediaTrailStatePool::CloseWorld();
  EXPECT_EQ(kept.topBone, -1);
  EXPECT_EQ(kept.lateOffset, 0);
  EXPECT_EQ(TMultimediaTrailStatePool::InUse(), 0);
}

TEST_F(MultimediaTrailItems, WeaponFractionsStayOrderedAndFadeOutIsNotNegative) {
  auto* item = AddTrail();
  struct Case {
    const char* name;
    float set;
    float bottom, top, fade;
  } cases[] = {
      {"Weapon Bottom", 0.5f, 0.5f, 1.0f, 0.5f}, {"Weapon Top", 0.3f, 0.5f, 0.5f, 0.5f},
      {"Weapon Top", 2.0f, 0.5f, 1.0f, 0.5f},    {"Weapon Bottom", -1.0f, 0.0f, 1.0f, 0.5f},
      {"Fade Out", -2.0f, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetObjectProperty(item, c.name, PropertyWordFromFloat(c.set))) << c.name;
    EXPECT_EQ(item->weaponBottom, c.bottom) << c.name << " " << c.set;
    EXPECT_EQ(item->weaponTop, c.top) << c.name << " " << c.set;
    EXPECT_EQ(item->fadeOut, c.fade) << c.name << " " << c.set;
  }
}

// --- Beam items ---------------------------------------------------------------------

std::vector<TKZEntity*> g_beamTargets;
bool ListedTargets(TKZEntity*, int32_t, std::vector<TKZEntity*>* out) {
  *out = g_beamTargets;
  return !out->empty();
}

// Answers a pick by its bounding sphere (a wall in the line's way).
class TPickWall : public TKZLocalEntity {
 public:
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override {
    const TEVector3& c = boundingSphere.centre;
    const TEVector3 w = {c.x - probe.origin.x, c.y - probe.origin.y, c.z - probe.origin.z};
    const float along = w.x * probe.direction.x + w.y * probe.direction.y + w.z * probe.direction.z;
    const float off2 = w.x * w.x + w.y * w.y + w.z * w.z - along * along;
    const float r2 = boundingSphere.radius * boundingSphere.radius;
    if (off2 > r2) return;
    const float distance = along - std::sqrt(r2 - off2);
    if (distance >= 0.0f && distance < result->distance && distance <= probe.length) {
      result->object = this;
      result->distance = distance;
    }
  }
};

struct MultimediaBeamItems : MultimediaFXItems {
  void SetUp() override {
    MultimediaFXItems::SetUp();
    saved = TMultimediaFXItem::targetsOf;
    TMultimediaFXItem::targetsOf = &ListedTargets;
    g_beamTargets.clear();
    owner.worldTransform = {{10.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    for (int32_t i = 0; i < 3; ++i) {
      targets[i].id = 100 + i;
      targets[i].worldTransform = {{static_cast<float>(i), 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    }
  }
  void TearDown() override {
    for (TMultimediaBeamItem* beam : beams) beam->ReleaseLinks();
    TMultimediaFXItem::targetsOf = saved;
    g_beamTargets.clear();
    MultimediaFXItems::TearDown();
  }
  TMultimediaBeamItem* AddBeam(int32_t mode) {
    auto* item = new TMultimediaBeamItem;
    TERef ref;
    ref.Adopt(item);
    item->effect.effect.SetResourceId(90);
    item->targetMode = mode;
    item->timingMode = TMultimediaItemR::kTimingTimed;
    item->stopTime = 100.0f;
    list.Add(item);
    item->SetOwner(&resources, &list);
    beams.push_back(item);
    return item;
  }
  // One simulation tick of the timed list (the first starts it), then one
  // frame of the image.
  void Tick() {
    TMultimediaE::BeginTickBudget();
    media.AddTime(33000);
    media.DriveByTime(&list);
    now += 33000;
    image.Update(now);
  }
  // The beam effects of the image record, by target index.
  std::vector<TFXEffect*> Beams() {
    std::vector<TFXEffect*> out;
    if (image.records.empty()) return out;
    if (auto* entries = TMultimediaBeamItem::EntriesOf(image.records[0]))
      for (const TMultimediaBeamItem::BeamEntry& entry : *entries)
        out.push_back(Effects()->FindEffect(7, entry.effect));
    return out;
  }

  bool (*saved)(TKZEntity*, int32_t, std::vector<TKZEntity*>*) = nullptr;
  TTestLocalEntity targets[3];
  std::vector<TMultimediaBeamItem*> beams;
  int64_t now = 1000000;
};

// Which modes start: the owner and a world point always, the entity modes
// with a target only, 6 and 7 never, the unknown ones as they are.
TEST_F(MultimediaBeamItems, TargetModesDecideWhetherTheBeamStarts) {
  struct Case {
    int32_t mode;
    bool withTarget;
    int32_t result;
  } cases[] = {{0, false, 0},  {1, false, 0},  {2, false, -1}, {2, true, 0},  {3, true, 0}, {4, false, -1},
               {5, true, 0},   {6, true, -1},  {7, true, -1},  {9, true, -1}, {11, false, 0}};
  for (const Case& c : cases) {
    TMultimediaBeamItem item;
    item.targetMode = c.mode;
    g_beamTargets.clear();
    if (c.withTarget) g_beamTargets.push_back(&targets[0]);
    TMultimediaLiveRecord record;
    record.item = &item;
    record.list = &list;
    g_fxPosted.clear();
    g_fxImage = nullptr;
    TMultimediaE::BeginTickBudget();
    EXPECT_EQ(item.Start(&media, &record, 0), c.result) << "mode " << c.mode;
    EXPECT_EQ(g_fxPosted.size(), c.result == 0 ? 1u : 0u) << "mode " << c.mode;
    if (c.result == 0) {
      ASSERT_NE(TMultimediaBeamItem::TargetsOf(record), nullptr);
      EXPECT_EQ(TMultimediaBeamItem::TargetsOf(record)->size(), c.mode == 11 ? 0u : 1u) << "mode " << c.mode;
      EXPECT_EQ(item.Stop(&media, &record), 0);
      EXPECT_EQ(TMultimediaBeamItem::TargetsOf(record), nullptr);
    }
  }
  g_fxImage = &image;
}

// The spell's targets go from {A, B} to {B, C}: the update sends B and C,
// the image removes A's effect, keeps B's and starts C's.
TEST_F(MultimediaBeamItems, ChangedTargetsKeepTheBeamsOfThoseThatStay) {
  AddBeam(TMultimediaBeamItem::kTargetSpell);
  g_beamTargets = {&targets[0], &targets[1]};
  media.Start(&list, &owner, 0);
  Begin();
  Tick();  // starts
  Tick();  // the first targets
  std::vector<TFXEffect*> first = Beams();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_NE(first[0], nullptr);
  ASSERT_NE(first[1], nullptr);
  EXPECT_EQ(first[0]->position.x, 0.0f);
  EXPECT_EQ(first[1]->position.x, 1.0f);
  const int32_t idOfA = first[0]->id, idOfB = first[1]->id;
  g_beamTargets = {&targets[1], &targets[2]};
  Tick();
  const TMultimediaTargetRecord* sent = image.FindTargets(beams[0]);
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->entries.size(), 2u);
  EXPECT_EQ(sent->entries[0].point[0], 1.0f) << "B first";
  EXPECT_EQ(sent->entries[1].point[0], 2.0f) << "then C";
  std::vector<TFXEffect*> second = Beams();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(Effects()->FindEffect(7, idOfA), nullptr) << "A's effect is removed";
  ASSERT_NE(second[0], nullptr);
  EXPECT_EQ(second[0]->id, idOfB) << "B's effect is kept";
  ASSERT_NE(second[1], nullptr);
  EXPECT_EQ(second[1]->position.x, 2.0f) << "C's is started";
  EXPECT_EQ(Started(), 2) << "two beams run: A's went, C's came";
  media.Stop(&list, 1);
  image.Update(now + 1000);
  EXPECT_EQ(Effects()->FindEffect(7, second[1]->id), nullptr) << "the stop removes every beam";
}

// Target offset random 2 around (1, 0, 0): every new target lands at
// distance 2 from the offset; kept targets keep theirs.
TEST_F(MultimediaBeamItems, ARandomOffsetLandsOnItsSphereAroundTheTargetOffset) {
  TMultimediaBeamItem item;
  item.targetMode = TMultimediaBeamItem::kTargetSpell;
  item.targetOffset = {1.0f, 0.0f, 0.0f};
  item.targetOffsetRandom = 2.0f;
  g_beamTargets = {&targets[0], &targets[1], &targets[2]};
  std::vector<TMultimediaBeamItem::Target> list;
  ASSERT_TRUE(item.CollectTargets(&owner, &list));
  ASSERT_EQ(list.size(), 3u);
  for (const TMultimediaBeamItem::Target& target : list) {
    const TEVector3 d = {target.offset.x - 1.0f, target.offset.y, target.offset.z};
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 2.0f, 1e-5f);
  }
  EXPECT_FALSE(list[0].offset.x == list[1].offset.x && list[0].offset.y == list[1].offset.y) << "drawn per target";
  const TEVector3 kept = list[2].offset;
  ASSERT_TRUE(item.CollectTargets(&owner, &list));
  EXPECT_EQ(list[2].offset.x, kept.x);
  EXPECT_EQ(list[2].offset.z, kept.z);
  // A negative radius set in the editor becomes 0.
  ASSERT_TRUE(SetObjectProperty(&item, "Target Offset Random", PropertyWordFromFloat(-3.0f)));
  EXPECT_EQ(item.targetOffsetRandom, 0.0f);
}

// Mode 9 aims at the owner's world point plus the target offset, once:
// a point that the offset brings to the origin stays there, and no random
// point is drawn around it.
TEVector3 g_beamPoint;
bool BeamPoint(TKZEntity*, TEVector3* out) {
  *out = g_beamPoint;
  return true;
}
TEST_F(MultimediaBeamItems, AWorldPointTakesTheTargetOffsetOnce) {
  bool (*savedPoint)(TKZEntity*, TEVector3*) = TMultimediaBeamItem::targetPointOf;
  TMultimediaBeamItem::targetPointOf = &BeamPoint;
  TMultimediaBeamItem item;
  item.targetMode = TMultimediaBeamItem::kTargetPoint;
  item.targetOffset = {0.0f, 1.0f, 0.0f};
  item.targetOffsetRandom = 2.0f;
  const struct {
    TEVector3 point, end;
  } cases[] = {{{4.0f, 2.0f, 40.0f}, {4.0f, 3.0f, 40.0f}}, {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
  for (const auto& c : cases) {
    g_beamPoint = c.point;
    std::vector<TMultimediaBeamItem::Target> list;
    ASSERT_TRUE(item.CollectTargets(&owner, &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].entity.Get(), nullptr);
    EXPECT_EQ(list[0].offset.x, c.end.x) << c.point.y;
    EXPECT_EQ(list[0].offset.y, c.end.y) << c.point.y;
    EXPECT_EQ(list[0].offset.z, c.end.z) << c.point.y;
    EXPECT_EQ(item.PointOf(list[0], {}).y, c.end.y) << "a world point is its own end";
  }
  TMultimediaBeamItem::targetPointOf = savedPoint;
}

// With the collision line check a wall between the source and the target
// ends the beam at the wall; without it the beam passes.
TEST_F(MultimediaBeamItems, AWallOnTheLineEndsTheBeamThere) {
  TKZWorld world;
  ASSERT_TRUE(world.GetEntityManager().GetEntityOctree().SetupGrid(64, 4, {0.0f, -64.0f, 0.0f}, {128.0f, 64.0f, 128.0f}));
  ASSERT_EQ(world.GetEntityManager().Open(&world), 0);
  owner.manager = &world.GetEntityManager();
  TPickWall wall;
  wall.id = 50;
  wall.boundingSphere = {{10.0f, 1.0f, 30.0f}, 1.0f};
  world.GetEntityManager().GetEntityOctree().InsertEntity(&wall);
  auto* item = AddBeam(TMultimediaBeamItem::kTargetCurrent);
  item->effect.offset = {0.0f, 1.0f, 0.0f};
  targets[0].worldTransform.position = {10.0f, 1.0f, 40.0f};
  g_beamTargets = {&targets[0]};
  for (uint8_t check : {uint8_t{0}, uint8_t{1}}) {
    item->collisionLineCheck = check;
    media.Start(&list, &owner, 0);
    Tick();
    Tick();
    const TMultimediaTargetRecord* sent = image.FindTargets(item);
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->entries.size(), 1u);
    EXPECT_NEAR(sent->entries[0].point[2], check ? 29.0f : 40.0f, 1e-4f) << int{check};
    media.Stop(&list, 1);
    image.Update(now += 1000);
  }
  world.GetEntityManager().GetEntityOctree().RemoveEntity(&wall);
  owner.manager = nullptr;
  world.GetEntityManager().Close();
}

// An effect item with a target action sends its target's point (the target
// bone's and the entity's placement applied to the offset) in the image's
// target block; a type without targets sends nothing.
TEST_F(MultimediaBeamItems, AnEffectItemSendsItsTargetsPoint) {
  struct Case {
    int32_t type;
    bool sends;
    float x, y, z;
  } cases[] = {{2, true, 1.0f, 2.0f, 50.0f}, {1, true, 0.0f, 2.0f, 0.0f}, {6, false, 0.0f, 0.0f, 0.0f}};
  // Every case's list (and item) lives to the end: the image keys what it
  // was sent by the item, so a later item made where an earlier one was
  // would find the earlier targets.
  TMultimediaR owns[std::size(cases)];
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    TMultimediaR& own = owns[n];
    auto* item = Add<TMultimediaFXItem>(own);
    item->timingMode = TMultimediaItemR::kTimingTimed;
    item->stopTime = 100.0f;
    item->targetAction = 1;
    item->targetType = c.type;
    item->targetOffset = {0.0f, 2.0f, 0.0f};
    g_beamTargets = {&targets[1]};
    media.Start(&own, &owner, 0);
    for (int32_t i = 0; i < 2; ++i) {
      TMultimediaE::BeginTickBudget();
      media.AddTime(33000);
      media.DriveByTime(&own);
    }
    const TMultimediaTargetRecord* sent = image.FindTargets(item);
    ASSERT_EQ(sent != nullptr, c.sends) << c.type;
    if (sent) {
      ASSERT_EQ(sent->entries.size(), 1u);
      EXPECT_EQ(sent->entries[0].index, 1);
      EXPECT_EQ(sent->entries[0].point[0], c.x) << c.type;
      EXPECT_EQ(sent->entries[0].point[1], c.y) << c.type;
      EXPECT_EQ(sent->entries[0].point[2], c.z) << c.type;
    }
    media.Stop(&own, 1);
    item->ReleaseLinks();
  }
}

}  // namespace
