// Talks and possessions: the talk resource chosen by mood and queued by
// force, the speech manager's busy state and end flags, the animation's
// tail, giving way at the next update, the line's face expression; the
// possess's start, looped middle and end phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Items/TalkActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "kz/World/KZAnnouncement.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Stands in for the speech manager. Submitting keeps the request, makes a fresh handle current and
// clears the end flag; nothing here ends a speech by itself, so a test sets `ended` by hand when
// the line is to be over. Handles count up from 7, so they never equal the 3 that tests use for
// someone else's speech.
class FakeSpeech : public TSpeechService {
 public:
  int32_t GetCurrentSpeech() const override { return current; }
  bool HasEndFlag() const override { return ended; }
  int32_t SubmitRequest(const TSpeechRequest& request) override {
    submitted.push_back(request);
    current = next++;
    ended = false;
    return current;
  }
  void StopSpeech(int32_t handle) override { stopped.push_back(handle); }
  bool FindLineFace(TKZAnnouncementE*, TSpeechFace* out) override {
    // Without a link set by the test there is no face: `out` stays untouched and the answer is
    // false, as for a line that has no expression.
    if (face.link) *out = face;
    return face.link != nullptr;
  }
  int32_t current = -1;
  bool ended = false;
  int32_t next = 7;
  std::vector<TSpeechRequest> submitted;
  std::vector<int32_t> stopped;
  TSpeechFace face;
};

// Keeps the kind of each event beside the character's local time at that moment. The two lists run
// in step, so `times[0]` belongs to `kinds[0]`, and clearing one means clearing both.
class TalkActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

// One character and one line of text in the world, with requests that carry pointers to the
// fixture's own line, character and speech fake. The tests drive time with Step, so a talk that
// was queued starts only at the next step.
class Talks : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    c = Stand(20, 20);
    c->actionListener = &events;
    lineHeld.Adopt(new TKZAnnouncementE());
    line()->text.SetKey("HELLO_THERE");
    line()->volumeModifier = 0.5f;
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(line()), 0);
  }
  void TearDown() override {
    // The control is reset before the line's reference goes, because a talk still queued or
    // running was given pointers to the line and to `speech`.
    c->actionControl.Reset();
    lineHeld.ReleaseRef();
    BodyWorld::TearDown();
  }
  TKZAnnouncementE* line() { return lineHeld.As<TKZAnnouncementE>(); }
  TCTalkAR* AddTalk(int32_t mood) {
    auto* talk = AddAction<TCTalkAR>(TCTalkAR::kClassId);
    talk->moodStyle = mood;
    // The link is set before ResolveLinks below, which is what turns the name into the animation;
    // a link set afterwards would stay unresolved.
    Link(talk->animation, "[SYSTEM]SWING\\1");
    talk->actionId = kind()->actionList.GetCount() + 40;
    talk->ResolveLinks(kind(), &resources);
    return talk;
  }
  TCTalkRequest Request(uint8_t forced, int32_t mood = 0) {
    TCTalkRequest request;
    request.line = line();
    request.forced = forced;
    request.moodStyle = mood;
    request.speaker = c;
    request.speech = &speech;
    return request;
  }
  TCharacterE* c = nullptr;
  TalkActionEvents events;
  FakeSpeech speech;
  TERef lineHeld;
};

TEST(TalkResource, StoredMoodAndPossessFields) {
  TCTalkAR fresh;
  EXPECT_EQ(fresh.significance, 3);
  EXPECT_EQ(fresh.GetMoodStyle(), 0);
  const ArchiveChunk form = ArchiveChunk().Int(50, 4);
  TCTalkAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.GetMoodStyle(), 4);
  bool found = false;
  // Looks through all entries written and compares the one with id 50 byte for byte with the
  // input. `found` makes the test fail when the field is left out, which the loop alone would pass
  // over.
  for (const auto& entry : testsupport::ArchiveEntries(testsupport::WriteArchive(read)))
    if (entry.first == 50) {
      found = true;
      EXPECT_EQ(entry.second, testsupport::ArchiveEntries(form.Bytes())[0].second);
    }
  EXPECT_TRUE(found);

  TCPossessAR possess;
  EXPECT_EQ(possess.significance, 2);
  TEStringList phases;
  possess.GetPhaseNames(&phases);
  ASSERT_EQ(phases.GetCount(), 3);
  EXPECT_STREQ(phases.GetItem(2)->CStr(), "End");
  possess.endAnimation.SetSpeed(2.0f);
  TCPossessAR copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(possess)));
  EXPECT_EQ(copy.endAnimation.GetSpeed(), 2.0f);
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(possess));
  std::vector<int32_t> ids;
  for (const auto& entry : written) ids.push_back(entry.first);
  // Only the presence of the five ids is checked, not their order or values, so further fields may
  // be written as well.
  for (const int32_t id : {30, 31, 32, 33, 34}) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  const std::vector<uint8_t> bytes = form.Bytes();
  // Reads each proper prefix of the form, from 0 bytes to one byte short. The result is not
  // checked: a truncated form may be accepted or refused, but reading it has to return without
  // running past the given length.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCTalkAR cutTalk;
    testsupport::ReadArchive(cutTalk, bytes.data(), cut);
  }
}

// With moods 1, 2, 2 in the list, a request for mood 2 picks the earlier of the two matches. Force
// changes only how it is queued: forced gives priority 2 and supersedes, unforced gives priority 1
// and no flags. A mood without a talk answers -1 and leaves the queue empty.
TEST_F(Talks, StartTalkTakesTheFirstTalkOfTheMoodAndQueuesByForce) {
  AddTalk(1);
  TCTalkAR* firstOfTwo = AddTalk(2);
  AddTalk(2);
  ASSERT_GE(c->StartTalk(Request(1, 2)), 0);
  TActionEntity* forced = c->actionControl.GetQueuedAction(0);
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(forced->resource, firstOfTwo);
  EXPECT_EQ(forced->priority, 2);
  EXPECT_EQ(forced->queueFlags, kQueueSupersedes);
  // Empties the queue, so that index 0 below is the new request and not the forced one.
  c->actionControl.Reset();
  ASSERT_GE(c->StartTalk(Request(0, 2)), 0);
  EXPECT_EQ(c->actionControl.GetQueuedAction(0)->priority, 1);
  EXPECT_EQ(c->actionControl.GetQueuedAction(0)->queueFlags, 0);
  c->actionControl.Reset();
  EXPECT_EQ(c->StartTalk(Request(0, 3)), -1) << "no talk of that mood";
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
}

// The refusal comes when the talk starts, not when it is asked for: StartTalk still queues it, and
// the first step ends it with kEnded and nothing submitted.
TEST_F(Talks, ABusyManagerRefusesAnUnforcedLineUnlessAnEndFlagIsSet) {
  AddTalk(0);
  speech.current = 3;  // someone else speaks
  ASSERT_GE(c->StartTalk(Request(0)), 0);
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);
  EXPECT_TRUE(speech.submitted.empty());

  // Three ways past a busy manager, each with the priority its speech is sent with: forced 5,
  // forced and urgent 3, and unforced 1, which gets through only because the end flag is set.
  struct {
    uint8_t forced, urgent;
    bool endFlag;
    int32_t priority;
  } const cases[] = {{1, 0, false, 5}, {1, 1, false, 3}, {0, 0, true, 1}};
  for (const auto& t : cases) {
    c->actionControl.Reset();
    speech.submitted.clear();
    // Set again for each case, since the submission before it made its own handle current and
    // cleared the end flag. The handles given out are 7, 8 and 9 in turn.
    speech.current = 3;
    speech.ended = t.endFlag;
    TCTalkRequest request = Request(t.forced);
    request.urgentType = t.urgent;
    ASSERT_GE(c->StartTalk(request), 0);
    Step(1);
    ASSERT_EQ(speech.submitted.size(), 1u) << int(t.forced) << int(t.urgent);
    const TSpeechRequest& sent = speech.submitted[0];
    EXPECT_EQ(sent.priority, t.priority);
    EXPECT_EQ(sent.character, c);
    EXPECT_EQ(sent.announcement, line());
    EXPECT_STREQ(sent.line.key, "HELLO_THERE");
    EXPECT_EQ(sent.line.volume, 0.5f);
    EXPECT_EQ(sent.line.position.x, c->GetWorldTransform().position.x);
    EXPECT_EQ(c->speechHandle, speech.current);
  }
}

// The talk passes from kSpeaking to kTail when the speech ends, and succeeds only after the rest
// of its animation has played. The second half clears the line's `stopAnimationOnEnd` case by
// setting it to 1: then there is no tail, and the talk ends in the step that sees the end flag.
TEST_F(Talks, TheTalkWaitsForTheSpeechThenForTheAnimationsTail) {
  AddTalk(0);
  line()->stopAnimationOnEnd = 0;
  const int64_t lastPlayed = line()->lastPlayed;
  ASSERT_GE(c->StartTalk(Request(0)), 0);
  Step(1);
  const int64_t started = c->localTime;
  auto* talk = static_cast<TCTalkAE*>(c->actionControl.GetCurrentAction());
  ASSERT_NE(talk, nullptr);
  EXPECT_EQ(talk->state, TCTalkAE::kSpeaking);
  Step(200000);
  Step(200000);
  EXPECT_TRUE(events.kinds.empty()) << "speaking while the speech runs";
  speech.ended = true;  // the line is over at 0.4 s
  Step(100000);
  EXPECT_EQ(talk->state, TCTalkAE::kTail);
  const TRETrackAM* track = talk->GetPlayingActionTrack();
  ASSERT_NE(track, nullptr);
  // Read after the step that entered the tail, so the track's local time is the one the talk
  // measured from.
  const int64_t tail = track->GetDuration() - track->GetLocalTime();
  EXPECT_EQ(talk->tailTime, tail) << "what is left of the animation";
  EXPECT_GT(tail, 0);
  const int64_t tailFrom = c->localTime;
  // At most 60 steps of 50,000 us, which is 3 s, so a talk that never ends fails the size check
  // below instead of hanging the test.
  for (int i = 0; i < 60 && events.kinds.empty(); ++i) Step(50000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  // The end is noticed at the first step beyond the tail. A tail of 500,000 us is not over at
  // exactly 500,000 and ends at the step to 550,000, which is why the lower bound is strict and
  // the upper one allows one step more.
  EXPECT_GT(events.times[0] - tailFrom, tail) << "the tail runs out";
  EXPECT_LE(events.times[0] - tailFrom, tail + 50000);
  EXPECT_GT(events.times[0] - started, 400000);
  ASSERT_EQ(c->spokenLines.size(), 1u);
  EXPECT_EQ(c->spokenLines[0], line()->id);
  EXPECT_NE(line()->lastPlayed, lastPlayed) << "the line's use is recorded";

  // A line that stops its animation at the end ends with the speech.
  line()->stopAnimationOnEnd = 1;
  events.kinds.clear();
  events.times.clear();
  ASSERT_GE(c->StartTalk(Request(0)), 0);
  Step(1);
  Step(100000);
  EXPECT_TRUE(events.kinds.empty());
  speech.ended = true;
  Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(c->spokenLines.size(), 2u);
}

// Being asked to give way takes two updates: in the first the talk stays current and no event is
// sent, in the second it ends and the queued action takes its place.
TEST_F(Talks, AskedToGiveWayTheTalkEndsAtItsNextUpdate) {
  AddTalk(0);
  ASSERT_GE(c->StartTalk(Request(0)), 0);
  Step(1);
  TActionEntity* talk = c->actionControl.GetCurrentAction();
  ASSERT_NE(talk, nullptr);
  TERef next;
  MakeAction<TCCustomAE>(next);
  // Priority 2 lies above the 1 of an unforced talk, so the waiting action really does ask the
  // talk to give way.
  ASSERT_GE(c->actionControl.QueueAction(next.As<TActionEntity>(), 2, 0), 0);
  Step(33333);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), talk) << "not cut at once";
  EXPECT_TRUE(events.kinds.empty());
  Step(33333);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), next.Get()) << "ended at its next update";
}

TEST_F(Talks, TheLinesFaceExpressionGoesToTheFaceMixer) {
  AddTalk(0);
  TEObject link;
  // The fades are given in seconds and reach the mixer in microseconds: 0.5 becomes 500,000 and
  // 0.25 becomes 250,000.
  speech.face = {&link, 0.5f, 0.25f};
  ASSERT_GE(c->StartTalk(Request(0)), 0);
  Step(1);
  const TFaceFXMixer& faces = c->mixer.faceMixer;
  EXPECT_EQ(faces.fadeOutTime, 300000);
  EXPECT_EQ(faces.playing.Get(), &link);
  EXPECT_EQ(faces.playFadeIn, 500000);
  EXPECT_EQ(faces.playFadeOut, 250000);
  EXPECT_EQ(faces.playLength, 0);
  c->actionControl.Reset();
  // `link` lives on this function's stack, so the mixer has to let go of it before the test body
  // ends and the object is destroyed.
  c->mixer.faceMixer.playing = nullptr;
}

// A line's fades from its speech data outside the range saturate.
TEST_F(Talks, TheLinesHostileFaceFadesSaturate) {
  AddTalk(0);
  TEObject link;
  // 1e30 s would be 1e36 us, far above the roughly 9.2e18 an int64_t can hold, so it ends at
  // INT64_MAX. A fade that is no number becomes 0.
  speech.face = {&link, 1e30f, std::numeric_limits<float>::quiet_NaN()};
  ASSERT_GE(c->StartTalk(Request(0)), 0);
  Step(1);
  const TFaceFXMixer& faces = c->mixer.faceMixer;
  EXPECT_EQ(faces.playing.Get(), &link);
  EXPECT_EQ(faces.playFadeIn, INT64_MAX);
  EXPECT_EQ(faces.playFadeOut, 0);
  c->actionControl.Reset();
  c->mixer.faceMixer.playing = nullptr;
}

// Gives each phase its own animation, so that the clip on the action track tells which phase is
// playing. The start animation is optional, because a possess without one goes on to its middle
// phase at once.
class Possessions : public Talks {
 protected:
  TCPossessAR* AddPossess(bool startAnimation) {
    auto* possess = AddAction<TCPossessAR>(TCPossessAR::kClassId);
    if (startAnimation) Link(possess->animation, "[SYSTEM]SWING\\1");
    Link(possess->middleAnimation, "[SYSTEM]RISE\\4");
    Link(possess->endAnimation, "[SYSTEM]LAND\\2");
    possess->ResolveLinks(kind(), &resources);
    return possess;
  }
  // The cast is unchecked: it holds because these tests queue nothing but possess actions. Without
  // a current action the result is null, which Playing relies on.
  TCPossessAE* Current() { return static_cast<TCPossessAE*>(c->actionControl.GetCurrentAction()); }
  TREAnimationResource* Playing() {
    const TRETrackAM* track = Current() ? Current()->GetPlayingActionTrack() : nullptr;
    return track ? track->GetAnimation() : nullptr;
  }
};

TEST_F(Possessions, NeverEndedItLoopsItsMiddlePhase) {
  TCPossessAR* possess = AddPossess(false);
  ASSERT_GE(c->StartPossessAction(), 0);
  Step(1);
  ASSERT_NE(Current(), nullptr);
  // The one-microsecond step only starts the action; the change from phase 0 to 1 is made by an
  // update after it.
  Step(33333);
  EXPECT_EQ(Current()->phase, 1) << "without a start animation the middle begins at once";
  EXPECT_TRUE(c->multimedia.IsPlaying(&possess->middleMedia));
  EXPECT_FALSE(c->multimedia.IsPlaying(&possess->startMedia));
  // Five seconds in all, with no event and the same animation at the end, so the middle phase
  // starts over instead of running out.
  for (int i = 0; i < 50; ++i) Step(100000);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->phase, 1);
  EXPECT_EQ(Playing(), rise.As<TREAnimationResource>());
  EXPECT_TRUE(events.kinds.empty());
}

// A fade-out from a pack that is no number, far too long or below 0 neither
// overflows the start's shortened length nor holds the start for ever.
TEST_F(Possessions, AHostileFadeOutStillLetsTheMiddleBegin) {
  TCPossessAR* possess = AddPossess(false);
  for (const float fade : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
    possess->animation.SetFadeOut(fade);
    ASSERT_GE(c->StartPossessAction(), 0) << fade;
    Step(1);
    Step(33333);
    ASSERT_NE(Current(), nullptr) << fade;
    EXPECT_EQ(Current()->phase, 1) << fade;
    // Each fade needs a fresh start, since a possess left in its middle phase would pass the check
    // without the new value having been used.
    c->actionControl.Reset();
  }
}

TEST_F(Possessions, TheMiddleBeginsBeforeTheStartAnimationEndsAndAnEndedStartGoesToTheEnd) {
  AddPossess(true);
  ASSERT_GE(c->StartPossessAction(), 0);
  Step(1);
  // The middle is due at 1,000,000 - 200,000 - 66,667 = 733,333 us. After this step the action
  // stands at about 700,000 and is still in phase 0; the next 50,000 takes it past that point.
  Step(700000);
  EXPECT_EQ(Current()->phase, 0);
  Step(50000);  // past 1 s less the 0.2 s fade-out and 66,667 us
  EXPECT_EQ(Current()->phase, 1);
  c->actionControl.Reset();

  ASSERT_GE(c->StartPossessAction(), 0);
  Step(1);
  Step(100000);
  ASSERT_EQ(Current()->phase, 0);
  TActionEntity* running = Current();
  // The flag is set by hand in place of a behaviour that ends. It is raised in phase 0, so the
  // next update has to skip the middle and go straight to phase 2.
  running->runningFlags |= kActionStopRequested;  // the possession behaviour ends
  Step(33333);
  const int64_t endBegan = c->localTime;
  ASSERT_EQ(Current(), running);
  EXPECT_EQ(Current()->phase, 2) << "straight to the end phase";
  EXPECT_EQ(Playing(), land.As<TREAnimationResource>());
  for (int i = 0; i < 40 && events.kinds.empty(); ++i) Step(50000);
  ASSERT_EQ(events.kinds.size(), 1u);
  // The end is seen only at a 50,000 us step, so the measured length may be off by one step and a
  // microsecond.
  EXPECT_NEAR(static_cast<double>(events.times[0] - endBegan), 600000.0, 50001.0) << "the end animation's length";
}

}  // namespace
