// The multimedia effect items: starts reach the owner's image through the
// command ring's stand-in, the image places effects in its scene's effects
// manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXManager.h"
#include "effects/FXModule.h"
#include "effects/FXSoundResource.h"
#include "effects/MultimediaFX.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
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
  if (command == TMultimediaE::kImageTargets && size == static_cast<int32_t>(sizeof(TMultimediaTargetRecord))) {
    g_fxImage->StoreTargets(*static_cast<const TMultimediaTargetRecord*>(data));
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

}  // namespace
