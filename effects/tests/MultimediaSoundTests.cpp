// The multimedia sound items through the effects' sound player: starts and
// stops reach the owner's image, which plays, loops, moves and repeats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "effects/FXEvents.h"
#include "effects/FXModule.h"
#include "effects/FXSoundPlay.h"
#include "effects/FXSoundResource.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "sound/Multimedia.h"
#include "sound/SoundResources.h"
#include "testsupport/QuietSoundEngine.h"

namespace {

// A sound engine that plays nothing and keeps what it was asked to do. Play ids come from the base
// class, and the first one is 1.
class MultimediaSoundQueue : public TQuietSoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
    samples.push_back(record);
    return NextPlayId();
  }
  // Only the handle is kept, so tests can count moves but not check where a sound went.
  void SetSoundPosition(int32_t handle, const TEVector3&) override { moved.push_back(handle); }
  std::vector<TSESamplePlayInfo> samples;
  std::vector<int32_t> moved;
};

TMultimediaI* g_soundImage = nullptr;
std::vector<int32_t> g_soundPosted;

// The command ring's stand-in: starts and stops reach the image at once.
int32_t DeliverToSoundImage(TKZEntity*, int32_t command, const void* data, int32_t size) {
  // Recorded before the size check, so every command counts here, including those that the image
  // never gets.
  g_soundPosted.push_back(command);
  if (!g_soundImage || size < static_cast<int32_t>(sizeof(TMultimediaStartPayload))) return 0;
  TMultimediaStartPayload payload;
  std::memcpy(&payload, data, sizeof(payload));
  if (command == TMultimediaE::kImageStart) g_soundImage->AddRecord(payload);
  if (command == TMultimediaE::kImageStop) g_soundImage->StopRecord(payload);
  return 0;
}

// Sound settings with one entry per name, each over a sample of its own;
// each settings resource under an id from 60.
struct MultimediaSoundItems : ::testing::Test {
  void SetUp() override {
    RegisterEffectsClasses();
    InstallMultimediaSoundPlayer();
    hooks.postEntityCommand = &DeliverToSoundImage;
    SetWorldClockHooks(&hooks);
    g_soundImage = &image;
    g_soundPosted.clear();
    owner.view.Adopt(new TEObject);  // any object stands in for the view
    media.owner = &owner;
    media.active = 1;
    TMultimediaE::BeginTickBudget();
  }
  void TearDown() override {
    // Taken apart from the user down to the used: first the links to the settings, then the
    // settings' events and registration, and last the samples that the events refer to.
    for (TKZSFXLink* link : attached) link->settings.Detach();
    for (TERef& settings : sounds) {
      settings.As<TKZSFXSettings>()->events.DetachContext();
      manager.UnregisterResource(settings.As<TEResource>());
    }
    for (TERef& sample : samples) manager.UnregisterResource(sample.As<TEResource>());
    g_soundImage = nullptr;
    SetWorldClockHooks(nullptr);
    owner.view.ReleaseRef();
  }
  // Points the link at new settings that play one sample; its id.
  int32_t Attach(TKZSFXLink* link) {
    const int32_t id = RegisterSound();
    link->settings.SetResourceId(id);
    EXPECT_EQ(link->settings.AttachById(link, &manager), 0);
    attached.push_back(link);
    return id;
  }
  // New settings that play one sample, registered under a new id.
  int32_t RegisterSound() {
    // The number of sounds made so far gives the ids 60, 61, 62 and so on without gaps.
    const int32_t id = 60 + static_cast<int32_t>(sounds.size());
    const std::string name = "Step" + std::to_string(id);
    TERef sample;
    sample.Adopt(new TSESFXResource);
    // The sample has to be registered before ResolveLinks runs below, because the event entry
    // knows it only by name.
    EXPECT_EQ(manager.RegisterResource(sample.As<TEResource>(), name.c_str(), -1), 0);
    samples.push_back(sample);
    TERef made;
    made.Adopt(new TKZSFXSettings);
    auto* settings = made.As<TKZSFXSettings>();
    TERef entry;
    settings->events.CreateItem(entry);
    entry.As<TFXEventSettings>()->sample.SetTargetByName(name.c_str());
    settings->events.Add(entry.Get());
    settings->events.ResolveLinks(&manager, nullptr);
    EXPECT_EQ(manager.RegisterResource(settings, ("Sound" + name).c_str(), id), 0);
    sounds.push_back(made);
    return id;
  }
  // A list of one triggered item of the kind.
  template <class Item>
  Item* OneItemList(TMultimediaR& list) {
    auto* item = new Item;
    TERef ref;
    ref.Adopt(item);
    list.Add(item);
    return item;
  }
  // Samples are added in the order in which sounds are registered, so index i belongs to the i-th
  // sound of the test.
  const void* PlayedSampleOf(int32_t i) const { return samples[static_cast<size_t>(i)].Get(); }

  TKZWorldClockHooks hooks;
  TEResourceManager manager;
  TMultimediaR list;  // outlives the links TearDown detaches
  std::vector<TERef> samples, sounds;
  std::vector<TKZSFXLink*> attached;
  MultimediaSoundQueue queue;
  TMultimediaI image;
  TKZEntity owner;
  TMultimediaE media;
};

}  // namespace

TEST_F(MultimediaSoundItems, OneShotsPlayOncePerStartAndDisabledItemsSendNothing) {
  auto* item = OneItemList<TMultimediaSFXSetItem>(list);
  Attach(&item->sound);
  // Start alone posts nothing for this triggered item; the single command checked below comes from
  // Fire.
  media.Start(&list, &owner, 0);
  media.Fire(&list);
  EXPECT_EQ(g_soundPosted, std::vector<int32_t>{TMultimediaE::kImageStart});
  ASSERT_EQ(image.records.size(), 1u);
  image.Update(1000);
  // Almost a second later the record is still running, but with no repeat delay it must not play
  // again.
  image.Update(900000);
  ASSERT_EQ(queue.samples.size(), 1u) << "repeat 0: once per start";
  EXPECT_EQ(image.records[0].state, TMultimediaImageRecord::kRunning);
  media.Fire(&list);
  image.Update(1000000);
  EXPECT_EQ(queue.samples.size(), 2u);
  media.Stop(&list, 0);
  // After the stop the record takes these updates to leave the image.
  image.Update(1100000);
  image.Update(1200000);
  EXPECT_TRUE(image.records.empty());
  EXPECT_TRUE(queue.stopped.empty()) << "one-shots are left to end";

  // Neither the start nor the stop of a disabled item may reach the image, so the list stays empty
  // through the whole cycle.
  item->enabled = 0;
  g_soundPosted.clear();
  media.Start(&list, &owner, 0);
  media.Fire(&list);
  media.Stop(&list, 0);
  EXPECT_TRUE(g_soundPosted.empty());
}

TEST_F(MultimediaSoundItems, ALoopPlaysOnceMovesPastTwentyCentimetresAndStops) {
  auto* item = OneItemList<TMultimediaSFXSetItem>(list);
  item->loopSample = 1;
  Attach(&item->sound);
  media.Start(&list, &owner, 0);
  media.Fire(&list);
  image.Update(1000);
  ASSERT_EQ(queue.samples.size(), 1u);
  EXPECT_EQ(queue.samples[0].loopCount, 0) << "looping";
  // A second start on the same record plays no second sound.
  ASSERT_EQ(image.records.size(), 1u);
  EXPECT_EQ(item->ImageStart(&image, &image.records[0]), 0);
  EXPECT_EQ(queue.samples.size(), 1u);
  // The distance is the root of 0.01 + 0.0225, about 0.18, which is under the limit of 0.2, so no
  // move is sent.
  image.imagePosition = {0.1f, 0.0f, 0.15f};  // 0.18 m
  image.Update(2000);
  EXPECT_TRUE(queue.moved.empty());
  image.imagePosition = {0.3f, 0.0f, 0.0f};
  image.Update(3000);
  EXPECT_EQ(queue.moved.size(), 1u);
  // Measured from the start this would be 0.45 and would move the sound. It counts from the last
  // position sent, 0.3, and so stays below the limit.
  image.imagePosition = {0.45f, 0.0f, 0.0f};  // 0.15 m from the last move
  image.Update(4000);
  EXPECT_EQ(queue.moved.size(), 1u);
  media.Stop(&list, 0);
  TKZScene scene;  // a loop is stopped through the image's scene
  image.scene = &scene;
  image.Update(5000);
  // 1 is the play id of the only sound that was queued.
  EXPECT_EQ(queue.stopped, std::vector<int32_t>{1});
  // The scene is local to this test and ends before the fixture's image does, so the pointer must
  // not stay behind.
  image.scene = nullptr;
}

TEST_F(MultimediaSoundItems, RepeatsFollowTheDrawnDelayPastSeventyTwoMinutes) {
  auto* item = OneItemList<TMultimediaSFXSetItem>(list);
  item->repeatDelay = 0.5f;
  Attach(&item->sound);
  media.Start(&list, &owner, 0);
  media.Fire(&list);
  // 72 minutes are 4,320,000,000 microseconds, just above the 4,294,967,296 that 32 bits can
  // count. A time cut to 32 bits would upset the repeat.
  const int64_t late = int64_t{72} * 60 * 1000000;
  const uint32_t simulationDraws = TMultimediaE::presentationRandomState;
  image.Update(late);
  EXPECT_EQ(TMultimediaE::presentationRandomState, simulationDraws) << "the image draws from its own generator";
  // With a delay of 0.5 s, 0.4 s after the first play is too early and 0.6 s is late enough.
  image.Update(late + 400000);
  EXPECT_EQ(queue.samples.size(), 1u);
  image.Update(late + 600000);
  EXPECT_EQ(queue.samples.size(), 2u);
}

TEST_F(MultimediaSoundItems, FootstepsPickTheConditionOfTheGroundEachRecordFound) {
  auto* steps = OneItemList<TMultimediaSFXFootstepItem>(list);
  // Attached in order, so sample i belongs to condition i, which the checks at the end rely on.
  for (TKZSFXLink& link : steps->conditions) Attach(&link);
  // Static because a lambda without captures can reach these two but not ordinary locals.
  static int32_t ground = TMultimediaSFXFootstepItem::kSurfaceWater;
  static bool isCharacter = true;
  TMultimediaSFXFootstepItem::surfaceTypeOf = [](TKZEntity*, int32_t* type) {
    *type = ground;
    return isCharacter;
  };
  media.Start(&list, &owner, 0);
  media.Fire(&list);
  // Changed before the image has been updated. The first record must still play water, so the
  // ground is taken when the item fires and not when the sound starts.
  ground = 8;
  media.Fire(&list);  // a second character of the kind on other ground in the same tick
  isCharacter = false;
  media.Fire(&list);  // an owner that is no character: the last found
  image.Update(1000);
  ASSERT_EQ(queue.samples.size(), 3u);
  // The image starts its records last first.
  EXPECT_EQ(queue.samples[2].sample, PlayedSampleOf(5)) << "water: SFX Condition 05";
  EXPECT_EQ(queue.samples[1].sample, PlayedSampleOf(8));
  EXPECT_EQ(queue.samples[0].sample, PlayedSampleOf(8));
  // The callback is a static member and would otherwise stay in place for later tests.
  TMultimediaSFXFootstepItem::surfaceTypeOf = nullptr;
}

TEST_F(MultimediaSoundItems, StartsAreRefusedOverTheTicksBudgetUntilTheNextTick) {
  auto* item = OneItemList<TMultimediaSFXSetItem>(list);
  Attach(&item->sound);
  media.Start(&list, &owner, 0);
  TMultimediaLiveRecord& record = media.mainRecords[0];
  // The count is tested before it is raised: at 512 a start still passes and makes it 513, and the
  // next one is refused.
  TMultimediaE::imageMessagesThisTick = 512;
  EXPECT_EQ(item->Start(&media, &record, 1), 0) << "512 sent: the 513th goes";
  EXPECT_EQ(item->Start(&media, &record, 1), -1) << "forced starts are refused too";
  // A refused start posts nothing, so only the one that passed is in the list.
  EXPECT_EQ(g_soundPosted.size(), 1u);
  TMultimediaE::BeginTickBudget();
  EXPECT_EQ(item->Start(&media, &record, 0), 0);
  EXPECT_EQ(TMultimediaE::imageMessagesThisTick, 1);
}

TEST_F(MultimediaSoundItems, ResolvingTheListAttachesEveryLinkByItsIdAndReleasingDetachesThem) {
  // The helper only appends, so calling it twice gives one list with two items.
  auto* set = OneItemList<TMultimediaSFXSetItem>(list);
  auto* steps = OneItemList<TMultimediaSFXFootstepItem>(list);
  // Only the ids are set here. Unlike Attach, nothing is linked until the list resolves its items.
  set->sound.settings.SetResourceId(RegisterSound());
  steps->sound.settings.SetResourceId(RegisterSound());
  // An index well into the conditions shows that resolving goes beyond the first few links.
  steps->conditions[18].settings.SetResourceId(RegisterSound());
  TEObject ownerResource;
  list.ResolveLinks(&ownerResource, &manager);
  EXPECT_EQ(set->sound.settings.GetTarget(), sounds[0].Get());
  EXPECT_EQ(steps->sound.settings.GetTarget(), sounds[1].Get());
  EXPECT_EQ(steps->conditions[18].settings.GetTarget(), sounds[2].Get());
  // A link that was given no id stays empty and does not stop the others from resolving.
  EXPECT_EQ(steps->conditions[0].settings.GetTarget(), nullptr);
  // These links were never put in the attached list, so TearDown would not detach them; releasing
  // the list does it here.
  list.ReleaseLinks();
  EXPECT_EQ(set->sound.settings.GetTarget(), nullptr);
  EXPECT_EQ(steps->conditions[18].settings.GetTarget(), nullptr);
}
