// A character of a resource read back from the stored form the test wrote
// (a pose and a custom action, no "_DEFAULT_" set) ticks in a world: its
// pose plays on the base track, queued animated actions run their animation
// length one after the other and their events come in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveIO.h"

namespace {

using worldtest::WorldFixture;

// Plays its resource's animation at its start, as the animated kinds do.
class AnimatedAE : public TCCustomAE {
 public:
  // The base start comes first because it records the start time. PlayAnimation then sets the
  // duration that decides when the action ends. The cast requires a TCCustomAR as resource, and a
  // failed play makes the start fail with -1.
  int32_t Start(const int64_t* now) override {
    TCActionE::Start(now);
    auto* custom = static_cast<TCCustomAR*>(resource);
    return PlayAnimation(&custom->animation, 0.0f, 0.0f) < 0 ? -1 : 0;
  }
};

// Writes each event as kind, number and the character's local time, for example "2#5@233331", so
// one string comparison checks all three.
class HeadlessActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    log.push_back(std::to_string(event.kind) + "#" + std::to_string(event.sequenceNumber) + "@" +
                  std::to_string(character->localTime));
  }
  std::vector<std::string> log;
};

class HeadlessActions : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterEntityClasses();
    InstallActionClasses();
    RegisterCharacterClasses();
    SetActionClassRegistrar(nullptr);
    Start();
  }
  // The character gives up its reference before the resource releases its links and leaves the
  // library, and the library is detached while the manager, a member of the fixture, still exists.
  void TearDown() override {
    map.Deactivate();  // the character leaves before its resource goes
    characterHeld.ReleaseRef();
    if (auto* kind = kindHeld.As<TCharacterR>()) {
      kind->ReleaseLinks();
      kind->SetLibrary(nullptr);
    }
    kindHeld.ReleaseRef();
    if (auto* library = libraryHeld.As<TELibrary>()) library->DetachFromManager();
    WorldFixture::TearDown();
  }
  TEResourceManager resources;
  TERef libraryHeld, kindHeld, characterHeld;
  // Advances the world by one step of 33333 microseconds. Zero means that the tick succeeded.
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
};

TEST_F(HeadlessActions, PosePlaysAndQueuedActionsRunTheirAnimationLength) {
  // The resource's stored form, written here and read back.
  std::vector<uint8_t> bytes;
  {
    // The written resource lives only in this block, so nothing but the bytes reaches the one read
    // back.
    TCharacterR written;
    TERef pose, wave;
    pose.Adopt(new TCPoseAR());
    pose.As<TCPoseAR>()->name = "Idle";
    // The link stores a name only. The animation is registered under that name later, before the
    // links are resolved.
    pose.As<TCPoseAR>()->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]IDLE\\1");
    wave.Adopt(new TCCustomAR());
    wave.As<TCCustomAR>()->name = "Wave";
    wave.As<TCCustomAR>()->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]WAVE\\2");
    // At double speed the 400000 microsecond animation lasts 200000, the length expected of the
    // action below.
    wave.As<TCCustomAR>()->animation.SetSpeed(2.0f);
    written.actionList.Add(pose.Get());
    written.actionList.Add(wave.Get());
    bytes = testsupport::WriteArchive(written);
  }
  kindHeld.Adopt(new TCharacterR());
  auto* kind = kindHeld.As<TCharacterR>();
  ASSERT_TRUE(testsupport::ReadArchive(*kind, bytes));
  ASSERT_EQ(kind->actionList.GetCount(), 2);

  libraryHeld.Adopt(new TELibrary);
  ASSERT_EQ(libraryHeld.As<TELibrary>()->AttachToManager(&resources), S_OK);
  // The library, the manager and all three registrations have to be in place before ResolveLinks,
  // which looks up the animations by the names stored in the links.
  kind->SetLibrary(libraryHeld.As<TELibrary>());
  TERef idle = mixertest::MakeTimedAnimation(3000000);
  TERef wave = mixertest::MakeTimedAnimation(400000);
  ASSERT_EQ(resources.RegisterResource(idle.As<TREAnimationResource>(), "[SYSTEM]IDLE\\1", 1), S_OK);
  ASSERT_EQ(resources.RegisterResource(wave.As<TREAnimationResource>(), "[SYSTEM]WAVE\\2", 2), S_OK);
  ASSERT_EQ(resources.RegisterResource(kind, "[SYSTEM]HERO\\3", 3), S_OK);
  ASSERT_EQ(kind->ResolveLinks(), 0);
  ASSERT_NE(kind->actionManager.defaultSet, nullptr) << "made at resolution";
  auto* waveAction = static_cast<TCCustomAR*>(kind->actionList.GetItem(1));
  EXPECT_EQ(waveAction->GetAnimationDuration(), 200000);

  characterHeld.Adopt(new TCharacterE());
  auto* character = static_cast<TCharacterE*>(characterHeld.Get());
  ASSERT_EQ(character->BindResource(kind), 0);
  character->lifeTracker.Bind(&kind->lifeValues);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
  HeadlessActionEvents events;
  character->actionListener = &events;
  ASSERT_EQ(Tick(), 0);

  // The pose goes to track 0, while the queued actions below play on track 3, so both can be
  // checked independently.
  character->UpdatePose(false);
  EXPECT_EQ(character->currentPose, kind->actionList.GetItem(0));
  ASSERT_NE(character->mixer.GetTrack(0), nullptr);
  EXPECT_EQ(character->mixer.GetTrack(0)->GetAnimation(), idle.Get());
  EXPECT_TRUE(character->multimedia.IsPlaying(&character->currentPose->multimedia));

  // Two animated actions: the second waits for the first to finish.
  std::vector<TERef> actions(2);
  // Keeps the numbers the queue gives out; the pending test and the expected event texts need
  // them.
  std::vector<int32_t> numbers;
  for (TERef& action : actions) {
    action.Adopt(new AnimatedAE());
    // The action is made directly and not by its resource, so the resource its Start reads has to
    // be set by hand.
    static_cast<AnimatedAE*>(action.Get())->resource = waveAction;
    numbers.push_back(character->QueueActionDefault(action.As<TActionEntity>(), 0x00));
  }
  ASSERT_EQ(Tick(), 0);
  auto* first = static_cast<AnimatedAE*>(actions[0].Get());
  EXPECT_EQ(character->actionControl.GetCurrentAction(), first);
  EXPECT_EQ(first->duration, 200000) << "the animation's length over its speed";
  ASSERT_NE(character->mixer.GetTrack(3), nullptr);
  EXPECT_EQ(character->mixer.GetTrack(3)->GetAnimation(), wave.Get());
  // Read while the first action is running; both expected end times are counted from it.
  const int64_t firstStart = first->startTime;
  // Runs until the second action is no longer pending. Two actions of seven ticks need about 14,
  // so the limit of 30 only keeps a stuck action from looping forever.
  for (int i = 0; i < 30 && character->actionControl.IsActionPending(numbers[1]); ++i) ASSERT_EQ(Tick(), 0);
  ASSERT_EQ(events.log.size(), 2u);
  // Each ends at the first tick past its length; the second starts in the
  // tick the first ends.
  const int64_t tick = 33333;
  // 200000 / 33333 is 6 in whole numbers. Six ticks make 199998, which is still within the length,
  // so the action ends at the seventh, 233331 after its start. The second ends another 233331
  // later.
  const int64_t firstEnd = firstStart + (200000 / tick + 1) * tick;
  EXPECT_EQ(events.log[0], "2#" + std::to_string(numbers[0]) + "@" + std::to_string(firstEnd));
  EXPECT_EQ(static_cast<AnimatedAE*>(actions[1].Get())->startTime, firstEnd);
  EXPECT_EQ(events.log[1], "2#" + std::to_string(numbers[1]) + "@" + std::to_string(firstEnd + (200000 / tick + 1) * tick));
  // The listener is a local of this test and the character lives on until TearDown, so the pointer
  // must not stay behind.
  character->actionListener = nullptr;
}

}  // namespace
