// The running action and the action resource bases: the running test,
// multimedia lists, perception, numbering of action lists, stored fields,
// custom and pose actions, and the creators' failure path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/Perception.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/NoRoomHeap.h"

namespace {

// Each test gets one character whose multimedia logs its calls by name, so that tests can compare
// the exact order of starts, stops and refreshes. The actions and animations a test makes are kept
// in the held list, so the raw pointers the helpers return stay valid to the end of the test.
// Members are destroyed in reverse order, which releases those objects before the character they
// may be bound to.
class ActionEntity : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterActionClasses();
    // Adopt takes over the reference the new object is born with and adds none; the creator test
    // relies on this when it expects a count of 1.
    character.Adopt(new TCharacterE());
    Character()->multimedia.recordCalls = true;
  }
  // Runs before the fixture's members are destroyed, so the control is reset while the character
  // and the held actions still exist.
  void TearDown() override { Character()->actionControl.Reset(); }
  TCharacterE* Character() { return static_cast<TCharacterE*>(character.Get()); }
  // The slot is added first and CreateAction fills it in place. Later calls may move the slots as
  // the vector grows, but not the objects, so pointers returned earlier stay usable.
  TCActionE* Make(TCActionR* resource) {
    held.emplace_back();
    resource->CreateAction(held.back());
    return held.back().As<TCActionE>();
  }
  // An animation two seconds long, registered with the manager.
  TREAnimationResource* AddAnimation(TEResourceManager& manager, const char* name, int32_t id) {
    held.emplace_back();
    held.back().Adopt(new TREAnimationResource());
    auto* animation = held.back().As<TREAnimationResource>();
    // Microseconds, the unit of every duration and fade checked against this animation.
    animation->duration = 2000000;
    EXPECT_EQ(manager.RegisterResource(animation, name, id), S_OK);
    return animation;
  }
  TERef character;
  std::vector<TERef> held;
};

// Halves the stored duration so that a test can tell which of the two values decides: with 1000
// stored, GetDuration gives 500.
class ScaledAE : public TCActionE {
 public:
  int64_t GetDuration() override { return duration / 2; }
};

TEST_F(ActionEntity, RunningTestAtTheDurationEdge) {
  struct Case {
    int64_t duration;
    uint8_t flags;
    int64_t elapsed;
    bool running;
  };
  // The limit is inclusive: 1000 elapsed still runs, 1001 does not. Without a stop request the
  // stored 1000 counts although GetDuration says 500; with one the edge moves to 500 and 501. A
  // duration of -1 has no end, even after 2^40 microseconds, but the finished flag stops it at
  // once with nothing elapsed.
  const Case cases[] = {
      {1000, 0, 1000, true},    {1000, 0, 1001, false},
      {-1, 0, 1LL << 40, true}, {-1, kActionFinished, 0, false},
      {1000, kActionStopRequested, 500, true},  // a stop request takes the scaled duration
      {1000, kActionStopRequested, 501, false},
  };
  for (const Case& c : cases) {
    ScaledAE action;
    action.duration = c.duration;
    action.runningFlags = c.flags;
    // A start other than zero proves that the time since the start is compared, not the clock
    // itself: the first case asks at 8000 with a duration of 1000.
    const int64_t start = 7000;
    action.Start(&start);
    const int64_t now = start + c.elapsed;
    EXPECT_EQ(action.IsRunning(&now, nullptr), c.running) << c.duration << " " << int(c.flags) << " " << c.elapsed;
  }
}

TEST_F(ActionEntity, MultimediaListsFollowTheActionsLife) {
  TCCustomAR resource;
  TCActionE* action = Make(&resource);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetClassId(), TCCustomAE::kClassId);
  EXPECT_EQ(action->resource, &resource);
  EXPECT_EQ(action->duration, -1);
  // Queueing also binds the action, and binding fills both list pointers from the resource because
  // neither was set before.
  Character()->actionControl.QueueAction(action, 1, 0x09);
  EXPECT_TRUE(action->runningFlags & kActionBound);
  EXPECT_EQ(action->primaryMultimedia, &resource.multimedia);
  EXPECT_EQ(action->secondaryMultimedia, &resource.multimedia);
  TCMultimediaE& multimedia = Character()->multimedia;
  int64_t now = 100, elapsed = 10;
  Character()->actionControl.Update(&now, &elapsed);
  // One start for each role, primary and secondary, even though both point at the same list.
  EXPECT_EQ(multimedia.calls, (std::vector<std::string>{"Start", "Start"}));
  multimedia.calls.clear();
  // The custom action was created with -1, which never runs out, so a finite duration is set by
  // hand to give the progress a denominator and the action an end.
  action->duration = 1000;
  now = 400;
  Character()->actionControl.Update(&now, &elapsed);
  // The same list as primary and secondary is refreshed once.
  EXPECT_EQ(multimedia.calls, (std::vector<std::string>{"Triggers", "Timed"}));
  ASSERT_EQ(multimedia.playing.size(), 1u);
  // The action started at 100 and it is now 400, so progress is 300 of 1000. It comes from the
  // clock, as the elapsed argument is still 10.
  EXPECT_EQ(multimedia.playing[0].numerator, 300);
  EXPECT_EQ(multimedia.playing[0].denominator, 1000);
  multimedia.calls.clear();
  now = 2000;
  Character()->actionControl.Update(&now, &elapsed);  // past the duration: stopped and ended
  // The lists are refreshed once more before the end is noticed at 1900 of 1000. Stopping and
  // ending then each stop both roles, which makes four stops for one shared list.
  EXPECT_EQ(multimedia.calls,
            (std::vector<std::string>{"Triggers", "Timed", "Stop", "Stop", "Stop", "Stop"}));
  EXPECT_FALSE(action->runningFlags & kActionBound);
}

TEST_F(ActionEntity, BindingKeepsListsSetBeforeAndSettingAListAfterPlaysIt) {
  TCCustomAR resource;
  TMultimediaR own, other;
  TCActionE* action = Make(&resource);
  action->SetPrimaryMultimedia(&own, 0);  // before binding: only stored
  action->secondaryMultimedia = &own;
  EXPECT_TRUE(Character()->multimedia.calls.empty());
  // Binding fills in only the lists that are still unset, so the resource's own list does not
  // replace these two, and nothing is started yet.
  action->BindToCharacter(Character());
  EXPECT_EQ(action->primaryMultimedia, &own);
  EXPECT_EQ(action->secondaryMultimedia, &own);
  action->SetPrimaryMultimedia(&own, 0);  // the current list: nothing
  EXPECT_TRUE(Character()->multimedia.calls.empty());
  // On a bound action a different list takes effect at once: the old one is stopped before the new
  // one starts.
  action->SetPrimaryMultimedia(&other, 0);
  EXPECT_EQ(Character()->multimedia.calls, (std::vector<std::string>{"Stop", "Start"}));
  EXPECT_TRUE(Character()->multimedia.IsPlaying(&other));
  // This action was bound directly and never queued, so no control will end it. It has to end
  // here, while the two local lists still exist.
  action->End();
}

TEST_F(ActionEntity, PerceptionBySignificanceWithinTwentyMetres) {
  TKZWorld world;
  TPerceptionManager perceptions;
  perceptions.SetWorld(&world);
  ASSERT_EQ(world.GetEntityManager().Open(&world), S_OK);
  // The character finds its world through its entity manager; posting a perception depends on this
  // path, so it is checked before going on.
  Character()->manager = &world.GetEntityManager();
  Character()->worldTransform.position = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(Character()->GetEntityWorld(), &world);
  // Stands on the z axis with the character at the origin, so its distance is exactly the number
  // given. The counters tell a perception that arrived from one that was taken back.
  class Listener : public TPerceptor {
   public:
    explicit Listener(float away) : away(away) {}
    void Perceive(TPerception*) override { ++perceived; }
    void PerceptionWithdrawn(TPerception*) override { ++withdrawn; }
    void GetListenerPosition(TEVector3* out) override { *out = {0.0f, 0.0f, away}; }
    float away;
    int perceived = 0, withdrawn = 0;
  };
  TERef listenerHeld, farHeld;
  listenerHeld.Adopt(new Listener(19.0f));
  farHeld.Adopt(new Listener(21.0f));  // beyond the 20 m an action is heard
  auto* listener = static_cast<Listener*>(listenerHeld.Get());
  auto* far = static_cast<Listener*>(farHeld.Get());
  perceptions.AddPerceptor(listener);
  perceptions.AddPerceptor(far);

  TCCustomAR quiet;
  TCActionE* silent = Make(&quiet);
  silent->BindToCharacter(Character());
  // A resource left at its initial significance makes no perception, so posting leaves the pointer
  // empty and a later withdrawal has no effect on listeners.
  silent->PostPerception();
  EXPECT_FALSE(silent->perception);
  silent->WithdrawPerception();  // nothing to withdraw
  EXPECT_EQ(listener->withdrawn, 0);

  TCCustomAR loud;
  loud.significance = 2;
  TCActionE* action = Make(&loud);
  Character()->actionControl.QueueAction(action, 1, 0x09);
  action->PostPerception();
  ASSERT_TRUE(action->perception);
  EXPECT_EQ(listener->perceived, 1);
  EXPECT_EQ(far->perceived, 0);
  EXPECT_EQ(perceptions.perceptions.GetCount(), 1);
  // Ending the action withdraws its perception without a separate call: the listener that had
  // perceived it is told, and the manager's count falls from 1 to 0.
  Character()->actionControl.EndAllActions();
  EXPECT_FALSE(action->perception);
  EXPECT_EQ(listener->withdrawn, 1);
  EXPECT_EQ(perceptions.perceptions.GetCount(), 0);
  // Cleared while both listeners are alive, as they are declared after the perception manager and
  // so destroyed before it.
  perceptions.Clear();
  // The world is local to this test but the character belongs to the fixture and outlives it, so
  // the pointer into the world must be dropped first.
  Character()->manager = nullptr;
  world.GetEntityManager().Close();
}

TEST_F(ActionEntity, ActionListsAreNumberedAfterTheNullsGo) {
  TCActionListR list;
  const int32_t ids[] = {-1, 0, 2, -1};
  std::vector<TCActionR*> resources;
  for (int32_t id : ids) {
    TERef made;
    made.Adopt(new TCCustomAR());
    made.As<TCActionR>()->actionId = id;
    resources.push_back(made.As<TCActionR>());
    // The local reference ends with each round, so from here it is the list that keeps the
    // resource alive for the raw pointers collected above.
    list.Add(made.Get());
    list.Add(nullptr);
  }
  TEObject owner;
  // Removes the four nulls, sets the owner and numbers the entries that hold -1, keeping ids
  // already given. With 0 and 2 taken, the first unnumbered entry gets the gap at 1 and the second
  // gets 3.
  ResolveActionList(&list, &owner, nullptr);
  ASSERT_EQ(list.GetCount(), 4);
  const int32_t expected[] = {1, 0, 2, 3};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(resources[i]->actionId, expected[i]);
    EXPECT_EQ(resources[i]->owner, &owner);
  }
  EXPECT_EQ(NextFreeActionId(&list), 4);
  resources[1]->actionId = 3;  // two resources of id 3: the last one wins
  EXPECT_EQ(FindActionById(&list, 3), resources[3]);
  // The entry that had id 0 was just renumbered to 3, so no entry answers to 0 and the search
  // gives null.
  EXPECT_EQ(FindActionById(&list, 0), nullptr);
}

TEST_F(ActionEntity, QueryMatchesByKindOrExactly) {
  TCPoseAR pose;
  TCActionQuery query;
  InitActionQuery(&query);
  EXPECT_TRUE(pose.MatchesQuery(query)) << "kind 0, every condition";
  query.classId = TCCustomAR::kClassId;
  query.conditions = 0x5;
  // The query names the custom class, and a pose passes as a kind of it. Setting exact demands the
  // very same class, so the pose then fails and only a real custom resource matches.
  EXPECT_TRUE(pose.MatchesQuery(query));
  query.exact = 1;
  EXPECT_FALSE(pose.MatchesQuery(query));
  TCCustomAR custom;
  EXPECT_TRUE(custom.MatchesQuery(query));
}

TEST_F(ActionEntity, PoseWeaponsAndConditions) {
  TCPoseAR pose;
  TCActionQuery query;
  query.classId = TCPoseAR::kClassId;
  query.conditions = 0x5;
  std::vector<int32_t> fits;
  for (int32_t kind = 0; kind < 64; ++kind) {
    query.weaponKind = kind;
    if (pose.MatchesQuery(query)) fits.push_back(kind);
  }
  // The untouched default mask is tested here. Kinds 32 to 63 repeat the first half: 35 is judged
  // as 3 and 63 as 31.
  EXPECT_EQ(fits, (std::vector<int32_t>{0, 1, 3, 7, 9, 31, 32, 33, 35, 39, 41, 63}));  // kinds taken modulo 32
  pose.weapons = 0x40000000u;
  std::vector<int32_t> doubles;
  for (int32_t kind = 0; kind < 32; ++kind) {
    query.weaponKind = kind;
    if (pose.MatchesQuery(query)) doubles.push_back(kind);
  }
  // Bit 30 alone admits kind 30 and also 2, 4 and 8, so a mask cannot be read as one bit for one
  // kind.
  EXPECT_EQ(doubles, (std::vector<int32_t>{2, 4, 8, 30}));
  // Weapon kind 0 fits this mask, which leaves the conditions alone to decide the cases below.
  pose.weapons = 0x80000001u;
  query.weaponKind = 0;
  struct Case {
    uint32_t conditions, query;
    bool matches;
  };
  // Sharing a bit is not enough. 0x6 and 0xA have 0x2 in common, but the resource lacks 0x8; 0x3
  // against 0xF lacks 0xC. 0xF covers both bits of 0x9 and matches.
  const Case cases[] = {{0x6, 0x6, true}, {0x6, 0xA, false}, {0x6, 0x5, false}, {0x3, 0x6, false},
                        {0x3, 0xF, false}, {0xF, 0x9, true}};
  for (const Case& c : cases) {
    pose.conditions = c.conditions;
    query.conditions = c.query;
    EXPECT_EQ(pose.MatchesQuery(query), c.matches) << std::hex << c.conditions << " " << c.query;
  }
}

TEST_F(ActionEntity, AnimationDurationOverSpeed) {
  TEResourceManager manager;
  TREAnimationResource* animation = AddAnimation(manager, "[SYSTEM]RUN\\5", 5);
  TCCustomAR custom;
  EXPECT_EQ(custom.GetAnimationDuration(), 0);
  // The link stores only a name until ResolveLinks looks it up in the manager, so the animation
  // must be registered before that call.
  custom.animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]RUN\\5");
  custom.ResolveLinks(nullptr, &manager);
  custom.animation.SetSpeed(2.0f);
  // 2000000 microseconds at speed 2.0 take 1000000. Before the link was resolved the answer was 0,
  // not an error.
  EXPECT_EQ(custom.GetAnimationDuration(), 1000000);

  // The editor's preview plays it on the preview character's action track,
  // once while it plays at that speed.
  custom.EditorPreview(Character());
  const TRETrackAM* first = Character()->mixer.GetTrack(TCActionE::kActionTrack);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetAnimation(), animation);
  EXPECT_FLOAT_EQ(first->GetSpeed(), 2.0f);
  custom.EditorPreview(Character());
  // The same track object shows that a second preview at an unchanged speed does not restart the
  // animation.
  EXPECT_EQ(Character()->mixer.GetTrack(TCActionE::kActionTrack), first);
  TCActionR::PreviewAnimation(animation, Character());  // speed 1.0: started again
  EXPECT_FLOAT_EQ(Character()->mixer.GetTrack(TCActionE::kActionTrack)->GetSpeed(), 1.0f);
  TEObject notACharacter;
  // A preview target that is not a character must be tolerated; the call only has to return.
  TCActionR::PreviewAnimationLink(&custom.animation, &notACharacter);
  custom.ReleaseLinks();
}

// A held action track gives up its hold and fades out from its weight time
// over the time given (1 microsecond for none); one still playing, or no
// animation at all, is left as it is.
TEST_F(ActionEntity, ResumingTheActionTrackReleasesAHeldAnimation) {
  TEResourceManager manager;
  TREAnimationResource* animation = AddAnimation(manager, "[SYSTEM]HOLD\\6", 6);
  TCCustomAR resource;
  TCActionE* action = Make(&resource);
  action->BindToCharacter(Character());
  EXPECT_EQ(action->ResumeActionTrack(100000, 0), 0);  // nothing on the track
  TCActionR::PreviewAnimation(animation, Character());
  TRETrackAM* track = Character()->mixer.GetTrack(TCActionE::kActionTrack);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(action->GetPlayingActionTrack(), track);

  const std::vector<TREWeightKey> playing = track->GetWeightKeys();
  // Taken without the paused bit, because the next line clears that bit; any other difference
  // would come from the resume.
  const uint32_t flags = track->GetFlags() & ~kTrackPaused;
  // The first argument holds the bits to set and the second the bits to clear.
  track->SetFlags(0, kTrackPaused);
  EXPECT_EQ(action->ResumeActionTrack(100000, 0), 0);
  EXPECT_EQ(track->GetFlags(), flags) << "not held: unchanged";
  ASSERT_EQ(track->GetWeightKeys().size(), playing.size()) << "not held: unchanged";

  struct Case {
    int64_t fade;
    int64_t fadeTaken;
  };
  // A fade of zero or less is raised to 1 microsecond, so the closing key still lies after the
  // current weight time.
  for (const Case& c : {Case{100000, 100000}, Case{0, 1}, Case{-5, 1}}) {
    // Each resume clears the hold, so the track must be held again for every case. Looping is set
    // too, to show that it is cleared along with the pause.
    track->SetFlags(kTrackPaused | kTrackLooping, 0);
    EXPECT_EQ(action->ResumeActionTrack(c.fade, 7), 0);
    EXPECT_EQ(track->GetFlags() & (kTrackPaused | kTrackLooping), 0u) << c.fade;
    ASSERT_FALSE(track->GetWeightKeys().empty());
    // The fade ends in a final key of weight zero, placed at the track's current weight time plus
    // the fade: 100000 later in the first case, 1 later in the others.
    EXPECT_EQ(track->GetWeightKeys().back().time, track->GetWeightTime() + c.fadeTaken) << c.fade;
    EXPECT_EQ(track->GetWeightKeys().back().weight, 0.0f) << c.fade;
  }
  action->End();
}

TEST_F(ActionEntity, CustomStopFadesTheActionTrackOnlyUnderAStopRequest) {
  TCCustomAR resource;
  TCActionE* action = Make(&resource);
  action->BindToCharacter(Character());
  const int64_t now = 0;
  action->runningFlags |= kActionStopRequested;
  action->Stop(&now);  // no animation on the action track: nothing more
  EXPECT_EQ(action->GetPlayingActionTrack(), nullptr);

  TEResourceManager manager;
  TREAnimationResource* animation = AddAnimation(manager, "[SYSTEM]WAVE\\7", 7);
  TCActionR::PreviewAnimation(animation, Character());
  TRETrackAM* track = action->GetPlayingActionTrack();
  ASSERT_NE(track, nullptr);
  // An extra reference, so the track can still be compared and its keys read after Stop, whatever
  // the mixer does with it.
  const TERef trackHeld(track);
  const std::vector<TREWeightKey> playing = track->GetWeightKeys();
  // The complement is computed as an int, so it is narrowed back to the width of the flags.
  action->runningFlags &= static_cast<uint8_t>(~kActionStopRequested);
  action->Stop(&now);
  EXPECT_EQ(action->GetPlayingActionTrack(), track) << "no stop request: the track plays on";
  EXPECT_EQ(track->GetWeightKeys().size(), playing.size());
  action->runningFlags |= kActionStopRequested;
  action->Stop(&now);
  ASSERT_FALSE(track->GetWeightKeys().empty());
  EXPECT_EQ(track->GetWeightKeys().back().time, track->GetWeightTime() + TCCustomAE::kStopFade);
  EXPECT_EQ(track->GetWeightKeys().back().weight, 0.0f);
  action->End();
}

TEST_F(ActionEntity, NodeCallsFollowTheNodeLeftFlag) {
  // Records the node calls an action makes on its character instead of carrying them out, so the
  // test can check their order.
  class NodeSpy : public TCharacterE {
   public:
    void MoveToNode(const TKZNode&) override { calls.push_back("move"); }
    void LeaveNode() override { calls.push_back("leave"); }
    void MoveToNodeDeferred(const TKZNode&) override { calls.push_back("move-deferred"); }
    void SnapToNode(bool) override { calls.push_back("snap"); }
    void ApplyPendingSnap() override { calls.push_back("pending-snap"); }
    std::vector<std::string> calls;
  };
  TERef spyHeld;
  spyHeld.Adopt(new NodeSpy());
  auto* spy = static_cast<NodeSpy*>(spyHeld.Get());
  TCActionE action;
  TKZNode node;
  node.x = 1;
  node.z = 2;
  node.layer = 0;
  // A null or off-grid node counts as leaving; this one has layer 0 and so counts as occupied,
  // which leaves the flag at 0.
  EXPECT_EQ(action.OccupyNode(false, &node), 0);  // no character: only the flag
  EXPECT_EQ(action.nodeLeft, 0);
  action.BindToCharacter(spy);
  action.OccupyNode(false, &node);
  action.SettleOnNode();
  action.OccupyNode(true, &node);
  TKZNode off;  // layer -1
  action.OccupyNode(false, &off);
  EXPECT_EQ(action.nodeLeft, 1);
  action.SettleOnNode();  // nothing once the node is left
  // The node is already left, so no second leave is sent. The last pending-snap in the list comes
  // from this call, as the settle before it did nothing.
  action.OccupyNode(true, nullptr);
  EXPECT_EQ(spy->calls, (std::vector<std::string>{"move", "snap", "pending-snap", "move-deferred", "leave",
                                                  "pending-snap"}));
  action.End();
}

TEST_F(ActionEntity, AnimationOperationsWithoutAnAnimationChangeNothing) {
  TCCustomAR resource;
  TCActionE* action = Make(&resource);
  action->BindToCharacter(Character());
  // Arbitrary marks: had a failed play call written a duration or offset before finding no
  // animation, these values would be gone.
  action->duration = 1234;
  action->timeOffset = 55;
  EXPECT_EQ(action->PlayAnimation(&resource.animation, 0.0f, 0.0f), -1);
  EXPECT_EQ(action->PlayAnimationWithMotion(&resource.animation, 0.0f, 1.0f, true), -1);
  EXPECT_EQ(action->PlayBlendedAnimationAnyPhase(&resource.animation), -1);
  EXPECT_EQ(action->PlayAnimation(nullptr, 0.0f, 0.0f), -1);
  EXPECT_EQ(action->duration, 1234);
  EXPECT_EQ(action->timeOffset, 55);
  EXPECT_EQ(Character()->mixer.GetTrack(TCActionE::kActionTrack), nullptr);
  EXPECT_EQ(action->GetCharacterTime(), Character()->localTime);
  // This character was given no entity manager, so there is no world to reach.
  EXPECT_EQ(action->GetWorld(), nullptr);
  action->End();
}

TEST_F(ActionEntity, CreatorWithoutRoomKeepsTheSlotAndLogs) {
  // The thread's heap slot is allocated only if absent and freed at the end only in that case, so
  // the thread is left as it was found.
  const bool hadSlot = IsThreadHeapSlotAllocated();
  if (!hadSlot) AllocThreadHeapSlot();
  TERef slot;
  slot.Adopt(new TEObject());
  TEObject* before = slot.Get();
  testsupport::DebugCapture capture;
  testsupport::NoRoomHeap full;
  {
    // The full heap is in force only inside these braces, so the checks that follow run under the
    // previous heap again.
    TEHeapScopeGuard scope(&full);
    CreateObjectByClassId(TCPoseAR::kClassId, slot);
  }
  // The failed creation neither emptied the slot nor changed the count of the object in it.
  EXPECT_EQ(slot.Get(), before);
  EXPECT_EQ(before->GetRefCount(), 1);
  EXPECT_TRUE(capture.Contains(1, "Out of memory"));
  // With room the slot's only object is replaced and the new one is alone.
  EXPECT_EQ(CreateObjectByClassId(TCPoseAR::kClassId, slot), S_OK);
  EXPECT_EQ(slot->GetClassId(), TCPoseAR::kClassId);
  EXPECT_EQ(slot->GetRefCount(), 1);
  if (!hadSlot) FreeThreadHeapSlot();
}

// Stored forms written from the field tables: chunk ids and defaults.
TEST_F(ActionEntity, PoseStoredFieldsReadBack) {
  TCPoseAR written;
  written.name = "Idle";
  written.actionId = 4;
  written.significance = 3;
  written.conditions = 0x6;
  written.weapons = 0x40000002u;
  written.animation.SetSpeed(1.5f);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(written);
  TCPoseAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_STREQ(read.name.CStr(), "Idle");
  EXPECT_EQ(read.actionId, 4);
  EXPECT_EQ(read.significance, 3);
  EXPECT_EQ(read.conditions, 0x6u);
  EXPECT_EQ(read.weapons, 0x40000002u);
  EXPECT_FLOAT_EQ(read.animation.GetSpeed(), 1.5f);
  // Every seventh length from 0 up, always short of the full size, goes into a fresh object so
  // that no partial read affects the next. The result is ignored because a cut may be accepted or
  // refused.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TCPoseAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);  // never crashes
  }
}

TEST_F(ActionEntity, PropertiesOfTheBases) {
  TCPoseAR pose;
  // One word carries both sorts of property: a plain number is passed by value, while for an
  // embedded object the getter returns the address of the member itself, not of a copy.
  uintptr_t word = 0;
  EXPECT_TRUE(SetObjectProperty(&pose, "Significance", 2));
  EXPECT_EQ(pose.significance, 2);
  EXPECT_TRUE(GetObjectProperty(&pose, "Multimedia", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&pose.multimedia));
  EXPECT_TRUE(SetObjectProperty(&pose, "Weapons", 0x3));
  EXPECT_EQ(pose.weapons, 0x3u);
  EXPECT_TRUE(GetObjectProperty(&pose, "Animation", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&pose.animation));
}

}  // namespace
