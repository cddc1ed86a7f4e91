// Announcements to the nearest avatar: no sets, the reaction radius and the
// retry, the nearer of two listeners, the talk and its end, the forced
// line, the priorities, the stored form, and the converse stub.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Reactions/AnnounceBehavior.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/View/Speech.h"
#include "kz/World/KZAnnouncement.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace announcetest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;

// The pair that makes FakeResource in SetUp, the one action the speaker's kind lists.
constexpr uint32_t kTalkAR = 0x46442f, kTalkAE = 0x464430;

// The service lambdas capture nothing, so their answers live in these two globals. SetUp resets
// both; the pointers are raw and keep no avatar alive.
std::vector<TCharacterE*> g_avatars;
bool g_speaking = false;

// A speaker on node (20, 20) whose kind can talk, and a registered set of two lines that the
// speaker does not carry until a test calls GiveSets. The behaviour is made from own and reset on
// the speaker, but not started.
class Announce : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterAnnouncementClasses();
    g_avatars.clear();
    g_speaking = false;
    InstallServices();
    TERef talk;
    talk.Adopt(new FakeResource<kTalkAR, kTalkAE>());
    // Added before the links are resolved and the speaker is placed, so both steps see a kind that
    // already lists its talk.
    kind.actionList.Add(talk.Get());
    ASSERT_EQ(kind.ResolveLinks(), 0);
    speaker = PlaceKind(&kind, 20, 20);
    speaker->flags |= TKZEntity::kFlagActive;
    group.Adopt(new TGroupE);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(group.As<TGroupE>()), 0);
    set.Adopt(new TKZAnnouncementSetE);
    set.As<TKZAnnouncementSetE>()->SetAlias("BARKS");
    for (const char* alias : {"HELLO", "BYE"}) {
      TERef line;
      line.Adopt(new TKZAnnouncementE);
      line.As<TKZAnnouncementE>()->SetAlias(alias);
      set.As<TKZAnnouncementSetE>()->announcements.Add(line.Get());
    }
    TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    ASSERT_EQ(root.AddEntity(set.As<TKZAnnouncementSetE>()), 0);
    // Registered once both lines are in the set; TearDown makes the matching call.
    RegisterSetAnnouncements(&root, set.As<TKZAnnouncementSetE>());
    own.CreateBehavior(made);
    // The behaviour reads own through this pointer, so a test can change own.reactionRadius after
    // the reset and the next CanStart follows it.
    Behavior()->resource = &own;
    Behavior()->Reset(speaker);
  }
  void TearDown() override {
    // The behaviour goes first, while the speaker and the resource it points to still exist.
    made = nullptr;
    speaker->announcementSets.SetCount(0);
    // Some tests leave a talk queued, so the queues are emptied before the characters are
    // released.
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    UnregisterSetAnnouncements(&world.GetEntityManager().GetRoot(), set.As<TKZAnnouncementSetE>());
    SetBehaviorWorldServices(TBehaviorWorldServices{});
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  TAnnounceB* Behavior() { return made.As<TAnnounceB>(); }
  // The world's players and speech as the test sets them.
  static void InstallServices() {
    TBehaviorWorldServices services;
    services.playerCount = [](TKZWorld*) { return static_cast<int32_t>(g_avatars.size()); };
    services.playerAvatar = [](TKZWorld*, int32_t i) { return g_avatars[static_cast<size_t>(i)]; };
    services.speechActive = [](TKZWorld*) { return g_speaking; };
    SetBehaviorWorldServices(services);
  }
  // Kept out of SetUp because NoSetsNoAnnouncement needs a speaker without sets.
  void GiveSets() {
    TERef link;
    link.Adopt(new TKZAnnouncementSetLinkE);
    link.As<TKZAnnouncementSetLinkE>()->SetTarget(set.As<TKZAnnouncementSetE>());
    speaker->announcementSets.Add(link.Get());
  }
  // An avatar of a group on node (x, z).
  TCharacterE* Avatar(int32_t x, int32_t z) {
    TCharacterE* a = PlaceKind(&kind, x, z);
    a->flags |= TKZEntity::kFlagActive;
    group.As<TGroupE>()->AddMember(a);
    // The position in the vector is the player index that playerAvatar is asked for.
    g_avatars.push_back(a);
    return a;
  }

  TCharacterR kind;
  TAnnounceBR own;
  TCharacterE* speaker = nullptr;
  TERef group, set, made;
};

TEST(AnnounceResource, ReactionRadiusStoredForm) {
  using testsupport::ArchiveChunk;
  TAnnounceBR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(read.reactionRadius, 2.0f) << "50 absent";
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(50, 3.5f).Bytes()));
  EXPECT_EQ(read.reactionRadius, 3.5f);
  // The round trip shows that a radius other than the default is written as well as read.
  TAnnounceBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.reactionRadius, 3.5f);
}

TEST_F(Announce, NoSetsNoAnnouncement) {
  SetBehaviorWorldServices(TBehaviorWorldServices{});
  EXPECT_FALSE(IsCharacterSpeaking(speaker)) << "without the world's services";
  StopSpeechOf(speaker);
  EXPECT_EQ(NearestPlayerAvatar(speaker->GetEntityWorld(), {0.0f, 0.0f, 0.0f}, nullptr), nullptr);
  InstallServices();
  // Half a metre away and with no speech running, so only the missing sets can refuse the start.
  // That refusal records no listener, unlike the one for distance in the next test.
  Avatar(21, 20);
  EXPECT_FALSE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->listener.Get(), nullptr);
}

// Of two avatars the nearer listens; beyond the reaction radius nothing is
// said and the next try waits a second; the world's speech holds it too.
TEST_F(Announce, TheNearerListensWithinTheRadius) {
  GiveSets();
  // Nodes are half a metre apart, so both avatars are within the default radius of 2. The farther
  // one is added first, so taking the first player would give the wrong listener.
  TCharacterE* far = Avatar(20, 23);   // 1.5 m
  TCharacterE* near = Avatar(22, 20);  // 1 m
  ASSERT_TRUE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->listener.Get(), near);
  g_speaking = true;
  EXPECT_FALSE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->delay, 1000000);
  g_speaking = false;
  // Twenty nodes are 10 m, so the other avatar, five nodes or 2.5 m away, becomes the nearest and
  // is still out of reach.
  MoveTo(near, 40, 20);
  MoveTo(far, 20, 25);  // 2.5 m
  // Zeroed so that the 1000000 checked below must come from this refusal and not from the one for
  // speech.
  Behavior()->delay = 0;
  EXPECT_FALSE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->listener.Get(), far);
  EXPECT_EQ(Behavior()->delay, 1000000) << "retry after a second";
  own.reactionRadius = 3.0f;
  // 2.5 m is now within 3. The delay still stands at 1000000, so CanStart itself does not wait for
  // it.
  EXPECT_TRUE(Behavior()->CanStart());
}

// The start talks to the listener; the talk's end ends an ordinary
// announcement; priorities 17 and, forced, 88.
TEST_F(Announce, TheTalkAndItsEnd) {
  GiveSets();
  Avatar(22, 20);
  EXPECT_EQ(Behavior()->GetIdlePriority(), 17);
  ASSERT_TRUE(Behavior()->CanStart());
  ASSERT_EQ(Behavior()->Start(speaker), 0);
  EXPECT_EQ(Behavior()->announceState, TAnnounceB::kTalking);
  ASSERT_GE(Behavior()->actionId, 0);
  EXPECT_NE(Behavior()->currentAnnouncement.Get(), nullptr);
  EXPECT_EQ(speaker->actionControl.GetQueueCount(), 1) << "the talk";
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  // The end must carry the behaviour's own action id to count as the end of its talk.
  ended.actionId = Behavior()->actionId;
  Behavior()->HandleEvent(ended);
  EXPECT_NE(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_EQ(Behavior()->actionId, -1) << "no action pending after the end";
  Behavior()->forced = 1;
  EXPECT_EQ(Behavior()->GetIdlePriority(), 88);
}

// A forced announcement with an empty name fails at once; with a name it
// speaks that line.
TEST_F(Announce, AForcedLineByName) {
  // Its forcedName is never set, so Start fails although an avatar is near.
  TForcedAnnounceB empty;
  empty.forced = 1;
  empty.Reset(speaker);
  Avatar(22, 20);
  EXPECT_EQ(empty.Start(speaker), -1);
  TForcedAnnounceB alone;
  EXPECT_EQ(alone.Start(nullptr), -1) << "no character";
  // The speaker has no sets here: the call only puts a behaviour in the manager's forced list and
  // does not look for the line yet.
  EXPECT_TRUE(ForceAnnouncement(speaker, "BYE"));
  ASSERT_EQ(speaker->behaviorManager.forced.GetCount(), 1);
  // Borrowed from the manager's list; the local name hides the fixture's made.
  auto* made = dynamic_cast<TForcedAnnounceB*>(speaker->behaviorManager.forced.GetItem(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->forced, 1);
  EXPECT_EQ(made->GetRunningPriority(), 88);
  EXPECT_STREQ(made->forcedName.CStr(), "BYE");
  EXPECT_EQ(made->character, speaker);
  EXPECT_FALSE(ForceAnnouncement(nullptr, "BYE"));
}

// A forced announcement's talk ends into its next talk; an ordinary one
// ends with its talk.
TEST_F(Announce, AForcedTalkGoesOnAfterItsEnd) {
  GiveSets();
  Avatar(22, 20);
  ASSERT_TRUE(Behavior()->CanStart());
  Behavior()->forced = 1;
  ASSERT_EQ(Behavior()->Start(speaker), 0);
  // Kept because HandleEvent replaces actionId; a different id later proves a second talk and not
  // the first still pending.
  const int32_t first = Behavior()->actionId;
  ASSERT_GE(first, 0);
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = first;
  Behavior()->HandleEvent(ended);
  EXPECT_EQ(Behavior()->flags & TCBehavior::kFlagFinished, 0u) << "forced: it talks again";
  EXPECT_GE(Behavior()->actionId, 0);
  EXPECT_NE(Behavior()->actionId, first);
}

TEST_F(Announce, ConverseNeverRuns) {
  TConverseBR converse;
  TERef made2;
  converse.CreateBehavior(made2);
  auto* c = made2.As<TConverseB>();
  ASSERT_NE(c, nullptr);
  c->resource = &converse;
  c->Reset(speaker);
  EXPECT_FALSE(c->IsApplicable());
  EXPECT_FALSE(c->CanStart());
  // It was never started, yet one update is enough to mark it finished.
  c->Update(0, 33333);
  EXPECT_NE(c->flags & TCBehavior::kFlagFinished, 0u);
}

}  // namespace announcetest
