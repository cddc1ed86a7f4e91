// The song, ambient, stream and announcement commands as a level script
// calls them: the stream records they post to the world's scene (pinned
// byte for byte), the refused names, the ambient's guard, and the speech
// managers' current announcement and its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/FXEvents.h"
#include "effects/FXModule.h"
#include "effects/FXSoundResource.h"
#include "game/Behaviors/Reactions/AnnounceBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/CutScene/CutScene.h"
#include "game/CutScene/Dialogue.h"
#include "game/Player/Player.h"
#include "game/Script/VoiceCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZWorldClock.h"
#include "sound/SoundResources.h"
#include "base/System/EDebug.h"
#include "testsupport/DebugCapture.h"
#include <limits>

namespace voice_command_tests {

using script_command_fixture::g_posted;
using script_command_fixture::Posted;
using script_command_fixture::RecordPost;

template <class T>
void Put(std::vector<uint8_t>& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

class VoiceCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&hooks);
    g_posted.clear();
    scene = Make<TLocalEntity>(nullptr);
    scene->id = 900;
    TECreateObject<TEObject>(scene->view);  // an image takes the messages
    world.SetSceneDispatcher(scene);
  }
  void TearDown() override {
    world.SetSceneDispatcher(nullptr);
    scene->view.ReleaseRef();
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    ScriptCommandTest::TearDown();
  }
  // The stream records posted to the scene, unpacked.
  std::vector<TSEStreamPlayInfo> Streams() const {
    std::vector<TSEStreamPlayInfo> out;
    for (const Posted& p : g_posted) {
      if (p.command != kScenePlayStream) continue;
      out.emplace_back();
      EXPECT_TRUE(UnpackStreamRecord(p.data.data(), static_cast<int32_t>(p.data.size()), &out.back()));
    }
    return out;
  }

  TLocalEntity* scene = nullptr;
};

// The record a song posts, byte for byte: the sound head's defaults but
// for the loop count, reverb and fade, the path at 72, the song flag at
// 223, music category 0 at 252.
TEST_F(VoiceCommandTest, PlaySongPostsItsStreamRecordByteForByte) {
  Run("PlaySong('Battle/Intro', 2)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(900, g_posted[0].entity);
  EXPECT_EQ(kScenePlayStream, g_posted[0].command);
  std::vector<uint8_t> expected(kStreamRecordBytes, 0);
  const float infinity = std::numeric_limits<float>::infinity();
  Put(expected, 16, 1.0f);                   // volume
  Put(expected, 20, int32_t{-1});            // the data's own rate
  Put(expected, 24, int32_t{0});             // endless
  Put(expected, 28, 0.0f);                   // no reverb
  Put(expected, 32, int64_t{2000000});       // fade
  for (int i = 0; i < 3; ++i) Put(expected, 44 + 4 * i, infinity);  // no position
  Put(expected, 56, 5.0f);
  Put(expected, 60, 80.0f);
  Put(expected, 68, 0.5f);
  const char path[] = "Resources\\Songs\\Battle\\Intro";
  std::memcpy(expected.data() + 72, path, sizeof path);
  expected[223] = 1;                         // song
  Put(expected, 244, 1.0f);                  // duck level
  Put(expected, 252, int32_t{0});            // music
  expected[256] = 1;                         // ducking
  EXPECT_EQ(expected, g_posted[0].data);
}

TEST_F(VoiceCommandTest, StreamCommandsFillTheirRecordsFields) {
  const struct {
    const char* script;
    const char* path;
    int32_t loops;
    int64_t fade;
    uint8_t song;
    int32_t category;
  } cases[] = {
      {"PlaySong('Battle/Intro', 2, true)", "Resources\\Songs\\Battle\\Intro", 1, 2000000, 1, 0},
      {"PlaySong('Battle/Intro', 2, 1)", "Resources\\Songs\\Battle\\Intro", 0, 2000000, 1, 0},  // only true
      {"PlayAmbient('Wind/Low', 0.5)", "Resources\\Songs\\Wind/Low", 0, 500000, 0, 1},
      {"PlayStream('Voice/Hello', 3, false)", "Resources\\Voice/Hello", 1, 0, 0, -1},
      {"PlaySong(12, 1e300)", "Resources\\Songs\\12", 0, INT64_MAX, 1, 0},  // saturates
      {"PlaySong('x', -1e300)", "Resources\\Songs\\x", 0, INT64_MIN, 1, 0},
      {"PlaySong('x', 0/0)", "Resources\\Songs\\x", 0, 0, 1, 0},  // NaN
  };
  for (const auto& c : cases) {
    g_posted.clear();
    world.ambientPosted = 0;
    Run(c.script);
    const std::vector<TSEStreamPlayInfo> streams = Streams();
    ASSERT_EQ(1u, streams.size()) << c.script;
    EXPECT_STREQ(c.path, streams[0].name) << c.script;
    EXPECT_EQ(c.loops, streams[0].loopCount) << c.script;
    EXPECT_EQ(c.fade, streams[0].fadeTime) << c.script;
    EXPECT_EQ(c.song, streams[0].songFlag) << c.script;
    EXPECT_EQ(c.category, streams[0].channel) << c.script;
    EXPECT_EQ(0.0f, streams[0].reverbLevel) << c.script;
  }
}

// Script names are relative paths below the resources, and a path the
// record's field cannot hold whole is refused rather than posted cut.
TEST_F(VoiceCommandTest, StreamNamesThatLeaveTheFolderOrDoNotFitAreRefused) {
  const std::string fits(150 - std::strlen("Resources\\"), 'a');
  const struct {
    std::string name;
    bool plays;
  } cases[] = {{"..\\x", false},       {"C:/x", false},    {"a/../../x", false}, {"\\x", false},
               {"/x", false},          {"a..b/c", true},   {fits, true},        {fits + "a", false},
               {"a/..", false}};
  for (const auto& c : cases) {
    g_posted.clear();
    testsupport::DebugCapture capture;
    Run("PlayStream([[" + c.name + "]])");
    EXPECT_EQ(c.plays ? 1u : 0u, Streams().size()) << c.name;
    if (!c.plays) {
      EXPECT_TRUE(capture.Contains(kDebugWarning, "not played")) << c.name;
    } else if (c.name == fits) {
      ASSERT_EQ(1u, Streams().size());
      EXPECT_EQ(150u, std::strlen(Streams()[0].name));
    }
  }
}

// A playing ambient stays, a refused name plays nothing; after StopAmbient
// (4103, fade 0 without a number) the next plays. A cut-scene stream
// blocks both.
TEST_F(VoiceCommandTest, PlayAmbientDoesNotReplaceAPlayingAmbient) {
  Run("PlayAmbient('C:/One', 1)");  // refused: nothing plays, so nothing blocks the next
  Run("PlayAmbient('One', 1)");
  Run("PlayAmbient('Two', 1)");
  ASSERT_EQ(1u, Streams().size());
  EXPECT_STREQ("Resources\\Songs\\One", world.ambientStream.name);
  g_posted.clear();
  Run("StopAmbient()");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kSceneStopAmbient, g_posted[0].command);
  int64_t fade = -1;
  std::memcpy(&fade, g_posted[0].data.data(), 8);
  EXPECT_EQ(0, fade);
  Run("StopAmbient(2)");  // nothing plays
  Run("PlayAmbient('Two', 1)");
  ASSERT_EQ(1u, Streams().size());
  EXPECT_STREQ("Resources\\Songs\\Two", Streams()[0].name);
  g_posted.clear();
  world.cutsceneStreamPosted = 1;
  Run("StopAmbient(1)");
  world.ambientPosted = 0;
  Run("PlayAmbient('Three', 1)");
  EXPECT_TRUE(g_posted.empty());
}

// The cut-scene stream waits in the cut-scene manager until a cut-scene
// plays; StopSong posts 4098 with its fade.
TEST_F(VoiceCommandTest, CutsceneStreamPlaysWhenTheCutScenePlaysAndStopSongPostsItsFade) {
  Run("StartCutsceneStream('Scene/One', 1.5, true)");
  EXPECT_TRUE(g_posted.empty());
  world.cutScenes.StartCutScene(0);
  world.cutScenes.Update(0);
  ASSERT_EQ(1u, Streams().size());
  EXPECT_STREQ("Resources\\Songs\\Scene\\One", Streams()[0].name);
  EXPECT_EQ(1, Streams()[0].loopCount);
  EXPECT_EQ(1500000, Streams()[0].fadeTime);
  EXPECT_EQ(-1, Streams()[0].channel);
  EXPECT_EQ(1, world.cutsceneStreamPosted);
  g_posted.clear();
  Run("StopCutsceneStream(1e300)");  // saturates
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kSceneStopAmbient, g_posted[0].command);
  int64_t stop = 0;
  std::memcpy(&stop, g_posted[0].data.data(), 8);
  EXPECT_EQ(INT64_MAX, stop);
  EXPECT_EQ(0, world.cutsceneStreamPosted);
  g_posted.clear();
  Run("StopSong(0.25)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kSceneStopMusic, g_posted[0].command);
  int64_t fade = 0;
  std::memcpy(&fade, g_posted[0].data.data(), 8);
  EXPECT_EQ(250000, fade);
}

// One entry of the sound event, without a position; an id that names no
// sound resource, a non-number id and an empty event list play nothing.
TEST_F(VoiceCommandTest, PlaySound2DPlaysAnEntryOfTheSoundEventFlat) {
  RegisterEffectsClasses();
  TERef hit, sound, silent;
  hit.Adopt(new TSESFXResource);
  sound.Adopt(new TSFXResource);
  silent.Adopt(new TSFXResource);
  TERef item;
  sound.As<TSFXResource>()->events.CreateItem(item);
  item.As<TFXEventSettings>()->sample.SetTargetByName("Hit");
  item.As<TFXEventSettings>()->volume = 0.5f;
  item.As<TFXEventSettings>()->priority = 7;
  sound.As<TSFXResource>()->events.Add(item.Get());
  ASSERT_EQ(S_OK, resources.RegisterResource(hit.As<TEResource>(), "Hit", -1));
  ASSERT_EQ(S_OK, resources.RegisterResource(sound.As<TEResource>(), "Thunder", 42));
  ASSERT_EQ(S_OK, resources.RegisterResource(silent.As<TEResource>(), "Quiet", 43));
  if (!(sound.As<TEResource>()->GetFlags() & TEResource::kFlagLinksResolved)) {
    ASSERT_EQ(S_OK, sound.As<TEResource>()->ResolveLinks());
  }
  Run("PlaySound2D(41) PlaySound2D(43) PlaySound2D('42') PlaySound2D()");
  EXPECT_TRUE(g_posted.empty());
  Run("PlaySound2D(42.9)");
  ASSERT_EQ(1u, g_posted.size());
  EXPECT_EQ(kScenePlaySample, g_posted[0].command);
  TSESamplePlayInfo played;
  ASSERT_TRUE(UnpackSampleRecord(g_posted[0].data.data(), static_cast<int32_t>(g_posted[0].data.size()), &played));
  EXPECT_EQ(hit.Get(), played.sample);
  EXPECT_FALSE(played.HasPosition());
  EXPECT_EQ(0.5f, played.volume);
  EXPECT_EQ(7, played.priority);
  sound.As<TEResource>()->ReleaseLinks();
  for (TERef* r : {&sound, &silent, &hit}) resources.UnregisterResource(r->As<TEResource>());
}

class AnnouncementCommandTest : public VoiceCommandTest {
 protected:
  void SetUp() override {
    VoiceCommandTest::SetUp();
    first = Make<TPlayerE>("PLAYER1");
    second = Make<TPlayerE>("PLAYER2");
    world.players.Add(first);
    world.players.Add(second);
    speaker = Make<TCharacterE>("ORC", 3.0f, 4.0f);
    speaker->lifeTracker.life = 10.0f;
    speaker->behaviorManager.character = speaker;
    line = Make<TAnnouncementE>("LINE1");
    line->text.SetKey("ORC_HELLO");
  }
  void TearDown() override {
    world.players.Clear();
    VoiceCommandTest::TearDown();
  }
  TPlayerE* first = nullptr;
  TPlayerE* second = nullptr;
  TCharacterE* speaker = nullptr;
  TAnnouncementE* line = nullptr;
};

TEST_F(AnnouncementCommandTest, TheCurrentAnnouncementIsTheFirstPlayersUntilTerminated) {
  EXPECT_TRUE(Returns("return GetCurrentAnnouncement() == 'NoneFound'"));
  Run("ForceDynamicAnnouncementByAlias('ORC', 'LINE1')");
  ASSERT_TRUE(first->speech.current.valid);
  EXPECT_EQ(6, first->speech.current.priority);
  EXPECT_STREQ("ORC_HELLO", first->speech.current.line.key);
  EXPECT_EQ(3.0f, first->speech.current.line.position.x);
  EXPECT_EQ(speaker, first->speech.current.character);
  EXPECT_FALSE(second->speech.current.valid);
  EXPECT_TRUE(Returns("return GetCurrentAnnouncement() == 'LINE1'"));
  second->speech.SubmitRequest(first->speech.current);
  world.speech.SubmitRequest(first->speech.current);
  Run("TerminateActiveAnnouncement()");
  EXPECT_TRUE(Returns("return GetCurrentAnnouncement() == 'NoneFound'"));
  EXPECT_FALSE(second->speech.current.valid);
  EXPECT_FALSE(world.speech.current.valid);
  EXPECT_EQ(1, first->speech.lineEnded);
}

// Spoken at once, a line key of 40 characters cannot be named: the line
// goes without a name all the same (a forced flat line is not submitted).
TEST_F(AnnouncementCommandTest, ALineKeyTooLongToNameIsSpokenWithoutAName) {
  line->text.SetKey(std::string(40, 'k').c_str());
  Run("ForceDynamicAnnouncementByAlias('ORC', 'LINE1')");
  ASSERT_TRUE(first->speech.current.valid);
  EXPECT_STREQ("", first->speech.current.line.key);
  EXPECT_EQ(line, first->speech.current.announcement);
}

// A dead speaker says nothing and nothing is written (the line is not
// even looked up).
TEST_F(AnnouncementCommandTest, ADeadCharacterDoesNotSpeak) {
  speaker->lifeTracker.life = 0.0f;
  testsupport::DebugCapture capture;
  Run("ForceDynamicAnnouncementByAlias('ORC', 'NOLINE') ForceDynamicAnnouncement('ORC') "
      "SetInfiniteDynamicAnnouncement('ORC', true)");
  EXPECT_FALSE(first->speech.current.valid);
  EXPECT_TRUE(capture.Messages().empty());
}

// Each running speech is stopped and its speaker told (0x205E); with no
// speech running nothing is posted.
TEST_F(AnnouncementCommandTest, TerminateActiveSpeechInterruptsEveryRunningSpeech) {
  TECreateObject<TEObject>(speaker->view);
  Run("TerminateActiveSpeech()");
  EXPECT_TRUE(g_posted.empty());
  Run("ForceDynamicAnnouncementByAlias('ORC', 'LINE1')");
  TSpeechRequest worldLine;
  worldLine.priority = 1;
  world.speech.SubmitRequest(worldLine);
  Run("TerminateActiveSpeech()");
  ASSERT_EQ(2u, g_posted.size());
  EXPECT_EQ(speaker->id, g_posted[0].entity) << "the player's speech first, to its speaker";
  EXPECT_EQ(TSpeechManager::kImageSpeechInterrupted, g_posted[0].command);
  EXPECT_EQ(900, g_posted[1].entity) << "the world's speech names no speaker: to the scene";
  EXPECT_EQ(1, first->speech.stopFlag);
  EXPECT_EQ(-1, first->speech.GetCurrentSpeech());
  speaker->view.ReleaseRef();
}

TEST_F(AnnouncementCommandTest, SwitchesSetTheirFlagsOnlyForTrue) {
  auto* set = Make<TAnnouncementSetE>("SET1");
  set->linesPlayed = 4;
  Run("SetAnnouncementEnabled('LINE1', 1) SetAnnouncementAutomatic('LINE1', false) "
      "SetAnnouncementSetEnabled('SET1', 'yes') ResetLinesCountAnnouncementSet('SET1')");
  EXPECT_EQ(0, line->enabled);
  EXPECT_EQ(0, line->automatic);
  EXPECT_EQ(0, set->enabled);
  EXPECT_EQ(0, set->linesPlayed);
  Run("SetAnnouncementEnabled('LINE1', true) AssignAnnouncementSet('ORC') AssignAnnouncementSet('ORC', 'SET1') "
      "AssignAnnouncementSet('ORC', 'SET1')");
  EXPECT_EQ(1, line->enabled);
  EXPECT_EQ(2, speaker->announcementSets.GetCount()) << "no second argument assigns nothing; the same set twice";
}

// ForceAnnounce queues the forced behaviour with its pick flag; a
// missing first argument does nothing.
TEST_F(AnnouncementCommandTest, ForceAnnounceQueuesAForcedAnnouncement) {
  Run("ForceAnnounce() ForceAnnounceByAlias('ORC', 'LINE1')");
  ASSERT_EQ(1, speaker->behaviorManager.GetQueueCount());
  Run("ForceAnnounce('ORC')");
  ASSERT_EQ(2, speaker->behaviorManager.GetQueueCount());
  bool picked = false, named = false;
  for (int32_t i = 0; i < 2; ++i) {
    auto* forced =
        dynamic_cast<TForcedAnnounceB*>(speaker->behaviorManager.GetQueueEntry(i).behavior.As<TCBehavior>());
    ASSERT_NE(nullptr, forced);
    EXPECT_EQ(88, forced->runningPriority);
    picked = picked || forced->randomPick;
    named = named || (!forced->randomPick && forced->forcedName == "LINE1");
  }
  EXPECT_TRUE(picked);
  EXPECT_TRUE(named);
}

// The random forms speak through the player whose controlled character
// listens: the first player's for ForceDynamicAnnouncement, the nearest
// one's for SetInfiniteDynamicAnnouncement. A controlled character need not
// be an avatar (a possessed creature leads its player). The line is counted
// against its set by the pick and again after the submit, taken or not.
TEST_F(AnnouncementCommandTest, TheRandomFormsSpeakToThePlayerOfTheControlledListener) {
  auto* set = Make<TAnnouncementSetE>("SET1");
  set->announcements.Add(line);
  line->set = set;
  set->flags |= TKZEntity::kFlagOwned;
  ASSERT_EQ(0, world.GetEntityManager().Open(&world));  // the speaker's world times its lines
  speaker->manager = &world.GetEntityManager();
  Run("AssignAnnouncementSet('ORC', 'SET1')");
  auto* far = Make<TCharacterE>(nullptr, -20.0f, 0.0f);
  auto* near = Make<TCharacterE>(nullptr, 3.0f, 6.0f);
  first->AddMember(far);
  first->SetLeader(far);
  second->AddMember(near);
  second->SetLeader(near);
  first->flags |= TKZEntity::kFlagActive;
  near->flags |= TKZEntity::kFlagActive;
  Run("ForceDynamicAnnouncement('ORC')");
  ASSERT_TRUE(first->speech.current.valid);
  EXPECT_STREQ("ORC_HELLO", first->speech.current.line.key);
  EXPECT_FALSE(first->speech.current.repeat);
  EXPECT_EQ(2, set->linesPlayed);
  Run("SetInfiniteDynamicAnnouncement('ORC', true)");
  ASSERT_TRUE(second->speech.current.valid) << "the nearer player's manager";
  EXPECT_TRUE(second->speech.current.repeat);
  EXPECT_EQ(speaker, second->speech.current.character);
  Run("ForceDynamicAnnouncement('ORC')");  // not taken: counted all the same
  EXPECT_EQ(1, first->speech.nextHandle);
  EXPECT_EQ(6, set->linesPlayed);
  Run("SetInfiniteDynamicAnnouncement('ORC', false)");
  EXPECT_FALSE(second->speech.current.repeat);
  EXPECT_TRUE(second->speech.current.valid);
  near->flags &= ~TKZEntity::kFlagActive;
  Run("SetInfiniteDynamicAnnouncement('ORC', true)");
  EXPECT_FALSE(second->speech.current.repeat) << "a listener out of the world hears nothing";
  speaker->manager = nullptr;
  for (TPlayerE* player : {first, second}) {
    TCharacterE* leader = player->GetMainCharacter();
    player->SetLeader(nullptr);
    player->RemoveMember(leader);
  }
}

}  // namespace voice_command_tests
