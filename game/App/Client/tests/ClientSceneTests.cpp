// The game's client scene: dialogue and subtitles, the cut-scene fade, the
// debug-info command, the selection images and the game view messages.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/Text/EDictionary.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Client/ClientScene.h"
#include "render/Device/REDevice.h"
#include "render/Device/REHelpers.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/FollowCamera.h"
#include "game/App/Display/VideoPlayer.h"
#include "kz/Sound/KZSoundEngine.h"
#include "testsupport/QuietSoundEngine.h"

namespace {

// Records the streams the scene plays and the sounds it stops.
class SpeechSound : public TQuietSoundEngine {
 public:
  SpeechSound() { lastId = 40; }
  void PlayStream(uint32_t, const TSEStreamPlayInfo& record) override { streams.push_back(record.name); }
  std::vector<std::string> streams;
};

// The local player slot: what the client submits.
class CommandSink : public IKZLocalPlayers {
 public:
  // Constructing the sink makes it the registered local player slot, and destroying it clears the
  // registration, so no pointer to a dead sink stays behind. The fixture declares it before the
  // client, so the client is destroyed first.
  CommandSink() { SetLocalPlayers(this); }
  ~CommandSink() override { SetLocalPlayers(nullptr); }
  // The sink hands itself out as the player and gives index 0; SubmitClientCommand ignores the
  // player argument, so one sink is enough for the one bound client.
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  // Turns a command into a short text so that tests can compare whole sequences with one vector.
  // The class id is checked before each cast; a command of another kind leaves no entry and still
  // reports success.
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (command->IsKindOf(TDebugInfoCommand::kClassId)) {
      const auto* info = static_cast<TDebugInfoCommand*>(command);
      sent.push_back("debug " + std::to_string(info->values[0]) + " " + std::to_string(info->values[1]));
    } else if (command->IsKindOf(TEndSpeechCommand::kClassId)) {
      sent.push_back("end speech " + std::to_string(static_cast<TEndSpeechCommand*>(command)->speech));
    }
    return 0;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  std::vector<std::string> sent;
};

// Records the videos the scene opens and closes.
class RecordingVideo : public TVideoPlayer {
 public:
  bool Open(const TVideoOpenRecord& record) override {
    // A null name is recorded as an empty string, since a std::string must not be built from a
    // null pointer.
    opened.push_back(record.fileName ? record.fileName : "");
    return true;
  }
  // Closes are counted and not tied to an opened name, so a test can tell whether starting a
  // second video closes the first.
  void Close() override { ++closes; }
  bool IsFrameDue() override { return false; }
  void DecodeFrame(bool*, bool*) override {}
  void Draw(int32_t, int32_t, int32_t, int32_t, float) override {}
  void GetInfo(TVideoInfo*) override {}
  std::vector<std::string> opened;
  int32_t closes = 0;
};

// One dictionary entry for SetUp: the key, its text, and whether a speech stream belongs to it.
// The flag decides whether a speech message for the key has any effect.
struct Line {
  const char* key;
  const char16_t* text;
  bool speech;
};

class ClientSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dictionary manager is shared by the whole process, so what is added here must be
    // unloaded by name in TearDown, or the next test would add the same dictionary on top of it.
    TEDictionaryManager* manager = TEDictionaryManager::GetInstance();
    auto* dictionary = new TEDictionary;
    dictionary->SetOwner(manager);
    dictionary->SetName("ClientSceneTest");
    const Line lines[] = {
        {"speech@test@four", u"one two three four", true},
        {"speech@test@twelve", u"a b c d e f g h i j k l", true},
        {"speech@test@ten", u"a b c d e f g h i j", true},
        {"speech@test@silent", u"no stream here", false},
    };
    for (const Line& line : lines) {
      auto* item = new TEDictionaryItem;
      LowerAsciiInto(item->key, line.key);
      item->native.SetWideText(line.text);
      item->hasSpeech = line.speech;
      dictionary->AddItem(item);
      // The creator's reference is given up once the dictionary holds the item; the item must not
      // be touched through this pointer afterwards. The dictionary itself is released the same way
      // after the manager has it.
      item->Release();
    }
    manager->AddDictionary(dictionary);
    dictionary->Release();
    scene.client = &client;
    scene.soundListener = 1;
    client.BindLocalPlayer(0);
    // The client is bound to its player before it is activated. Commands reach the sink only from
    // an active client, as the debug-info test shows.
    client.Activate();
  }
  void TearDown() override {
    // The scene's plain pointer to the client is cleared before the client is unbound, so nothing
    // the unbinding sets off can come back through the scene.
    scene.client = nullptr;
    client.UnbindLocalPlayer();
    TEDictionaryManager::GetInstance()->UnloadDictionary("ClientSceneTest");
  }
  // Sends a line the way the game does, as a packed block through HandleMessage, so the record's
  // packing and its checks are exercised as well as the speech code.
  void Speak(int32_t id, const char* key, uint8_t positional = 1) {
    TSpeechRecord record;
    record.speechId = id;
    record.positional = positional;
    // One byte less than the field is copied, which keeps a long key from running over the
    // terminator's place; strncpy fills the rest of a shorter key with zeros.
    std::strncpy(record.textKey, key, sizeof(record.textKey) - 1);
    uint8_t block[kSpeechRecordBytes];
    PackSpeechRecord(record, block);
    scene.HandleMessage(kSceneStartSpeech, block, kSpeechRecordBytes);
  }
  // Runs one scene frame. Times are in microseconds, so 1000000 is a second, and the clock moves
  // on before the update: the scene sees the time at the end of the frame.
  void Frame(int64_t elapsed) {
    now += elapsed;
    scene.Update(TKZSceneFrameTime{now, elapsed});
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // scene and the client go while the sound engine and the command sink still exist.
  SpeechSound sound;
  CommandSink sink;
  TClient client;
  TScene scene;
  int64_t now = 0;
};

// Each word counts 250000 microseconds, and a sum below 2000000 gets another 2000000. The rule is
// not monotonic: four words stay up for 3 s, ten words for only 2.5 s.
TEST_F(ClientSceneTest, SubtitlesShowAQuarterSecondAWordAndAtLeastTwoSecondsMore) {
  struct Case {
    const char* key;
    int64_t shown;
  } cases[] = {
      {"speech@test@four", 3000000},    // 1 s, below 2: plus 2
      {"speech@test@twelve", 3000000},  // 3 s
      {"speech@test@ten", 2500000},     // 2.5 s
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    // Each line displaces the one before it, with no stop message between them. After three lines,
    // two have been reported ended and the third is still running.
    Speak(id, c.key);
    EXPECT_EQ(scene.speech.speechId, id) << c.key;
    EXPECT_EQ(client.subtitleTime, c.shown) << c.key;
    EXPECT_TRUE(client.speechLineShown);
    // The stream is asked for by the text key itself; there is no separate sound name in the
    // record.
    EXPECT_EQ(sound.streams.back(), c.key);
    ++id;
  }
  EXPECT_STREQ(scene.subtitle.CStr(), "a b c d e f g h i j");
  // The earlier lines were stopped with their sound kept, each reported ended.
  EXPECT_TRUE(sound.stopped.empty());
  EXPECT_EQ(sink.sent, (std::vector<std::string>{"end speech 1", "end speech 2"}));

  // A key without a speech stream.
  const int64_t before = client.subtitleTime;
  Speak(9, "speech@test@silent");
  EXPECT_EQ(scene.speech.speechId, 3);
  EXPECT_EQ(client.subtitleTime, before);
}

TEST_F(ClientSceneTest, StopSpeechOfAnotherLineChangesNothing) {
  Speak(7, "speech@test@four");
  // Two little-endian 32-bit values, the speech id first. The second value is the same in both
  // messages of this test, so the id alone makes the difference.
  const uint8_t other[8] = {8, 0, 0, 0, 1, 0, 0, 0};
  scene.HandleMessage(kSceneStopSpeechOf, other, sizeof(other));
  EXPECT_EQ(scene.speech.speechId, 7);
  EXPECT_TRUE(sound.stopped.empty());
  EXPECT_TRUE(sink.sent.empty());

  const uint8_t same[8] = {7, 0, 0, 0, 1, 0, 0, 0};
  // With the matching id everything happens at once: the line is cleared to -1, its sound is
  // stopped, the end is reported to the player slot and the subtitle is emptied. A line displaced
  // by a newer one keeps its sound instead.
  scene.HandleMessage(kSceneStopSpeechOf, same, sizeof(same));
  EXPECT_EQ(scene.speech.speechId, -1);
  EXPECT_EQ(sound.stopped, std::vector<int32_t>{sound.lastId});
  EXPECT_EQ(sink.sent, std::vector<std::string>{"end speech 7"});
  EXPECT_STREQ(scene.subtitle.CStr(), "");

  // The stream's finish keeps the subtitle a second, then it goes.
  Speak(11, "speech@test@four");
  scene.OnSpeechFinished(11);
  // The line is free again as soon as its stream ends, while the text lives on under its own
  // timer. A new line can therefore start during the hold.
  EXPECT_EQ(scene.speech.speechId, -1);
  EXPECT_EQ(scene.subtitleTimer, TScene::kSubtitleHold);
}

TEST_F(ClientSceneTest, CutSceneFadeMovesAtMostAFifteenthOfASecondPerFrame) {
  // The first four bytes are the float 0x3F800000 in little-endian order, which is 1.0; the last
  // four are the colour 0x00FF0000.
  const uint8_t fadeOut[8] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xFF, 0x00};  // 1.0 s, red
  scene.HandleMessage(kSceneCutSceneFadeOut, fadeOut, sizeof(fadeOut));
  ASSERT_TRUE(scene.cutSceneFade.active);
  Frame(1000000);  // a one-second frame
  // The frame lasted a second but counts as 1/15 s, so about 0.933 s remains and the level is
  // about 0.067. A long loading frame thus cannot swallow the whole fade.
  EXPECT_NEAR(scene.cutSceneFade.remaining, 1.0f - TScreenFade::kMaxSceneStep, 1e-6f);
  EXPECT_NEAR(scene.cutSceneFade.level, TScreenFade::kMaxSceneStep, 1e-6f);
  EXPECT_EQ(scene.cutSceneFade.colour, 0xFF0000u);
  // These fourteen bring the total to fifteen steps. In float arithmetic their sum falls a hair
  // short of 1, so it takes a sixteenth frame to end the fade, and that frame sets the level to
  // exactly 1.
  for (int i = 0; i < 14; ++i) Frame(1000000);
  EXPECT_TRUE(scene.cutSceneFade.active) << "fifteen frames of 1/15 s stop just short";
  Frame(1000000);
  EXPECT_FALSE(scene.cutSceneFade.active);
  EXPECT_FLOAT_EQ(scene.cutSceneFade.level, 1.0f);

  // Without values: the default second and white, back to clear.
  scene.HandleMessage(kSceneCutSceneFadeIn, nullptr, 0);
  // An empty message is a valid fade and takes the defaults, whereas a block of four bytes is
  // refused, as the malformed-message test checks.
  EXPECT_FLOAT_EQ(scene.cutSceneFade.duration, 1.0f);
  Frame(33333);
  EXPECT_EQ(scene.cutSceneFade.colour, 0xFFFFFFu);
  // A fade-in starts from full cover and falls. This 33 ms frame is shorter than the 1/15 s limit,
  // so it counts in full.
  EXPECT_LT(scene.cutSceneFade.level, 1.0f);

  // The display's fade lands in one long frame.
  TScreenFade display;
  display.Start(1.0f, 0, 1.0f);
  // Called directly, Advance takes the full second in one step. The limit per frame comes from the
  // scene's own update, so the display's fade is not slowed by it.
  display.Advance(1.0f);
  EXPECT_FALSE(display.active);
  EXPECT_FLOAT_EQ(display.level, 1.0f);
}

TEST_F(ClientSceneTest, DebugInfoGoesOutOnlyWhenTheModeChanges) {
  // Two frames at the initial mode send nothing: the scene compares the mode with the last one it
  // saw and does not announce its starting value.
  Frame(10000);
  Frame(10000);
  EXPECT_TRUE(sink.sent.empty());
  scene.debugInfoMode = 3;
  Frame(10000);
  Frame(10000);
  // The second of the two frames adds no entry, because the first has already stored mode 3. The
  // mode travels as the command's second value.
  EXPECT_EQ(sink.sent, std::vector<std::string>{"debug 1 3"});
  // An inactive client sends nothing, but the mode is remembered.
  client.Deactivate();
  scene.debugInfoMode = 4;
  // This frame stores mode 4 although nothing can be sent. After the client is activated again the
  // mode looks unchanged, so the count stays at one: a change made while inactive is not sent
  // later.
  Frame(10000);
  client.Activate();
  Frame(10000);
  EXPECT_EQ(sink.sent.size(), 1u);
}

TEST_F(ClientSceneTest, CutScenesHideTheHudAndRestoreItsFlag) {
  // Both the HUD flag and its after-the-cut-scene counterpart are set at the start, so the end of
  // the cut-scene has a shown HUD to come back to.
  scene.flags |= TScene::kFlagHud | TScene::kFlagHudAfterCutScene;
  client.hudShown = true;
  Speak(5, "speech@test@four");
  uint8_t block[kCutSceneRecordBytes] = {};
  block[28] = 1;  // letterbox
  scene.HandleMessage(kSceneBeginCutScene, block, sizeof(block));
  EXPECT_TRUE(scene.IsCutSceneRunning());
  EXPECT_EQ(scene.speech.speechId, -1) << "a running line stops";
  EXPECT_EQ(scene.flags & TScene::kFlagHud, 0u);
  // The target is a share of the viewport height: 0.075 of a 600-pixel viewport would be a bar of
  // 45 pixels.
  EXPECT_FLOAT_EQ(scene.letterbox.topTarget, 0.075f);
  EXPECT_FALSE(client.hudShown);
  EXPECT_EQ(client.cameraManager->GetActiveCamera(), client.cameraManager->GetCutSceneCamera());
  // The scene's start and the cut-scene camera's activation each ask.
  EXPECT_EQ(client.keptControlSwitches, 2);

  scene.skipping = 1;  // skipping ignores the starts, not the end
  scene.HandleMessage(kSceneBeginCutScene, block, sizeof(block));
  scene.HandleMessage(kSceneKeptControl, nullptr, 0);
  // The count is still the 2 from the first start, so neither the repeated start nor the
  // kept-control message got through while skipping.
  EXPECT_EQ(client.keptControlSwitches, 2);
  // The end must work during skipping, or the scene would be left with the HUD hidden, the bars up
  // and the cut-scene camera active.
  scene.HandleMessage(kSceneEndCutScene, nullptr, 0);
  EXPECT_FALSE(scene.IsCutSceneRunning());
  EXPECT_NE(scene.flags & TScene::kFlagHud, 0u);
  EXPECT_TRUE(client.hudShown);
  EXPECT_EQ(client.cameraManager->GetActiveCamera(), client.cameraManager->GetFollowCamera());
  EXPECT_FLOAT_EQ(scene.letterbox.topTarget, 0.0f);
}

TEST_F(ClientSceneTest, MalformedGameMessagesChangeNothing) {
  // One byte longer than a record, so that the oversized case points at a block that really has
  // that size.
  uint8_t speech[kSpeechRecordBytes + 1];
  TSpeechRecord record;
  record.speechId = 3;
  std::strcpy(record.textKey, "speech@test@four");
  PackSpeechRecord(record, speech);
  uint8_t unterminated[kSpeechRecordBytes];
  std::memcpy(unterminated, speech, sizeof(unterminated));
  // The key field begins at byte 24 of the packed record. Filling all of it leaves no terminating
  // zero, so reading it as a C string would run past the block.
  std::memset(unterminated + 24, 'x', TSpeechRecord::kKeySize);
  const char escape[] = "..\\..\\Saves\\profile.dat";
  const char absolute[] = "C:\\video.bik";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    // Each case is a message exactly as HandleMessage receives it. The size is signed, so a
    // negative one such as -8 has to be refused before it is compared or used as a byte count.
    int32_t type;
    const void* data;
    int32_t size;
  } cases[] = {
      {kSceneStartSpeech, speech, kSpeechRecordBytes + 1},
      {kSceneStartSpeech, speech, kSpeechRecordBytes - 1},
      {kSceneStartSpeech, unterminated, kSpeechRecordBytes},
      {kSceneStartSpeech, nullptr, kSpeechRecordBytes},
      {kSceneCutSceneFadeOut, speech, 4},
      {kSceneCutSceneFadeOut, &nan, 4},
      {kSceneBeginCutScene, speech, kCutSceneRecordBytes - 1},
      {kSceneCutSceneCamera, speech, kCutSceneCameraBytes + 4},
      {kScenePlayVideo, escape, sizeof(escape)},
      {kScenePlayVideo, absolute, sizeof(absolute)},
      {kScenePlayVideo, "abc", 3},  // no terminating zero within the block
      {kSceneLetterbox, &nan, 4},
      {kSceneShowBanner, speech, 4},
      {kSceneStopSpeechOf, speech, -8},
  };
  // The cases run one after another on the same scene, and the state is compared with that of an
  // untouched scene after the last.
  for (const Case& c : cases) scene.HandleMessage(c.type, c.data, c.size);
  EXPECT_EQ(scene.speech.speechId, -1);
  EXPECT_FALSE(scene.cutSceneFade.active);
  EXPECT_FALSE(scene.IsCutSceneRunning());
  EXPECT_EQ(scene.choice, 0);
  EXPECT_FLOAT_EQ(scene.letterbox.topTarget, 0.0f);
  EXPECT_TRUE(sound.streams.empty());
}

TEST_F(ClientSceneTest, TaskIconsFadeInBetweenTheIconDistances) {
  // No camera: distances from the origin; inner 10, outer 20.
  struct Case {
    float distance;
    // The opacity grows with the square of the distance between the two limits. At 15 it is (225 -
    // 100) / (400 - 100) = 0.4167, times 255 = 106 after truncation; below 10 it is 0 and beyond
    // 20 it is 255.
    uint32_t alphaByte;
  } cases[] = {{5.0f, 0}, {15.0f, static_cast<uint32_t>((225.0f - 100.0f) / 300.0f * 255.0f)}, {25.0f, 255}};
  for (const Case& c : cases) {
    TTaskIconRecord icon;
    icon.position = {0.0f, 0.0f, c.distance};
    icon.strength = 1.0f;
    icon.kind = 1;
    scene.QueueTaskIcon(icon);
    // Queueing appends, so the sprite just made is the last one. The reference is fetched anew in
    // each pass and not kept across the next call.
    const TTaskIconSprite& sprite = scene.taskIcons.back();
    EXPECT_EQ(sprite.colours[0] >> 24, c.alphaByte) << c.distance;
    // The top byte of a corner colour is the opacity and the lower 24 bits are the colour, picked
    // from the settings by the icon's kind.
    EXPECT_EQ(sprite.colours[2] & 0xFFFFFF, scene.iconSettings.taskColours[1]) << c.distance;
    EXPECT_FLOAT_EQ(sprite.size, c.distance * scene.iconSettings.sizeSlope + scene.iconSettings.sizeOffset);
  }
  TTaskIconRecord other;
  other.kind = 5;
  other.strength = 1.0f;
  other.position = {0.0f, 0.0f, 30.0f};
  // At distance 30 the icon is fully opaque, so what remains of an unknown kind is opacity 255
  // over colour 0. The sprite is built without being queued.
  EXPECT_EQ(scene.MakeTaskIconSprite(other).colours[1], 0xFF000000u) << "another kind has no colour";
}

TEST_F(ClientSceneTest, VideosPlayFromTheVideoFolderOnly) {
  RecordingVideo video;
  // The player is a local object, so the client's pointer to it is cleared before the test
  // returns; otherwise TearDown would run with a dangling pointer.
  client.videoPlayer = &video;
  scene.videoFolder = "C:\\Game\\";
  // The first two names are a plain file and one in a subfolder. The rest would leave the video
  // folder: a parent step at the front, one hidden inside the path, a drive letter, and a leading
  // separator of either kind.
  const char* names[] = {"Intro.bik", "Cuts\\Boss.bik", "..\\Saves\\x.bik", "Cuts\\..\\..\\x.bik",
                         "C:\\x.bik", "\\x.bik", "/x.bik"};
  for (const char* name : names)
    scene.HandleMessage(kScenePlayVideo, name, static_cast<int32_t>(std::strlen(name) + 1));
  // The name is joined to the folder and "VIDEO\", which relies on the folder ending with a
  // backslash. The five refused names never reach the player.
  EXPECT_EQ(video.opened, (std::vector<std::string>{"C:\\Game\\VIDEO\\Intro.bik", "C:\\Game\\VIDEO\\Cuts\\Boss.bik"}));
  scene.HandleMessage(kSceneStopVideo, nullptr, 0);
  // One close in total: it comes from the stop message, and starting the second video over the
  // first did not call Close.
  EXPECT_EQ(video.closes, 1);
  client.videoPlayer = nullptr;
}

// --- Selection images --------------------------------------------------------------------

#define VT_IMAGE(Name, Id)                      \
  class Name : public TKZImage {                \
    TE_CLASS_INFO(Name, TKZImage, Id)           \
  };
// These image types exist only in this test, so a selection cannot know them as C++ types and has
// to go by the class id given here. Changing an id breaks the match.
VT_IMAGE(PlayerImage, 0x46002a)
VT_IMAGE(MinimapImage, 0x46bbf1)
VT_IMAGE(MarkerImage, 0x46bc11)
VT_IMAGE(CharacterImage, 0x464017)
#undef VT_IMAGE

TEST(SelectionImages, EachSelectionTakesItsOwnImagesOnly) {
  PlayerImage player;
  MinimapImage minimap;
  MarkerImage marker;
  CharacterImage character;
  TKZImage plain;
  TKZImage* images[] = {&player, &minimap, &marker, &character, &plain};
  TPlayerSelectionI players;
  TMinimapSelectionI minimaps;
  TMinimapMarkerSelectionI markers;
  TCharacterSelectionI characters;
  TKZImageSelection* selections[] = {&players, &minimaps, &markers, &characters};
  // Each selection meets each image. The plain base image has index 4, which no selection index
  // equals, so all four must refuse it.
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(selections[s]->AcceptsImage(images[i]), s == i) << s << " " << i;
  EXPECT_FALSE(players.AcceptsImage(nullptr));
}

TEST(SelectionImages, TheSceneListsThePlayerMinimapAndMarkerSelections) {
  TScene scene;
  TKZImageSelectionList& list = scene.GetImageManager().GetSelections();
  EXPECT_GE(list.IndexOf(&scene.GetPlayerSelection()), 0);
  EXPECT_GE(list.IndexOf(&scene.GetMinimapSelection()), 0);
  EXPECT_GE(list.IndexOf(&scene.GetMarkerSelection()), 0);
  // The character selection belongs to the scene but is not in the image manager's list, so the
  // manager does not file images into it through that list.
  EXPECT_LT(list.IndexOf(&scene.GetCharacterSelection()), 0);

  // The image manager files a player image into the player selection.
  ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  PlayerImage player;
  player.entityId = 12;
  scene.GetImageManager().AddImage(&player);
  EXPECT_EQ(scene.GetPlayerSelection().GetCount(), 1);
  EXPECT_EQ(scene.GetPlayerCount(), 1);
  EXPECT_EQ(scene.GetMinimapSelection().GetCount(), 0);
  // The image is a local object that is destroyed before the scene, so it has to leave the manager
  // first.
  scene.GetImageManager().RemoveImage(&player);
  EXPECT_EQ(scene.GetPlayerSelection().GetCount(), 0);
}

}  // namespace

#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Makes the base's SetWorld callable from the test, which lets it add and remove the running world
// without starting a whole core.
class PathCore : public TKZCore {
 public:
  using TKZCore::SetWorld;
};

// Counts lines instead of drawing them. The count adds up over calls, so it is set back to 0
// between two drawings that are compared.
class CountingLines : public TREDebugRenderer {
 public:
  HRESULT DrawLine(const TEVector3&, const TEVector3&, uint32_t, uint8_t) override {
    ++lines;
    return 0;
  }
  int32_t lines = 0;
};

// The path debug flag draws the running world's nodes in the camera's view,
// reading the node manager under its lock through the core.
TEST(ScenePathDebug, DrawsTheRunningWorldsNodesWhileTheFlagIsSet) {
  PathCore core;
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto& world = *worldRef.As<TKZWorld>();
  TKZNodeManager& nodes = world.GetNodeManagerObject();
  // The node size is set before Init, and the block field cells after it.
  nodes.SetNodeSize(128, 128);
  nodes.Init(16, 16);
  TKZEntity owner;
  uint8_t cells[128] = {};
  // The array holds 64 cells of two bytes each. The second byte of each cell gets 0x03 and the
  // first stays 0.
  for (int32_t i = 0; i < 64; ++i) cells[2 * i + 1] = 0x03;
  ASSERT_EQ(0, nodes.GetBlockFields()->SetBlockFieldCells(TKZFieldKey{2, 2, 1}, &owner, cells));

  TScene scene;
  scene.SetCore(&core);
  // The camera stands at height 30 and looks straight down, with z as the up direction. The fourth
  // vector is the cross product of the view and up directions, (-1, 0, 0).
  TREFrustumCameraValues camera{{10.0f, 30.0f, 10.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f},
                                1.0f, 1.0f, 0.5f, 1000.0f};
  ViewFrustumFromCamera(camera, &scene.cameraFrustum);
  CountingLines lines;
  scene.pathDebugMode = 1;
  // The three refusals each lack one condition while the flag or the world is varied: no world, a
  // world that is not active, and a cleared flag. The line count of 0 further down covers them
  // all.
  EXPECT_EQ(-1, scene.DrawPathDebug(&lines)) << "no world";
  core.SetWorld(worldRef.Get());
  EXPECT_EQ(-1, scene.DrawPathDebug(&lines)) << "the world is not running";
  world.SetFlags(TKZWorld::kFlagActive);
  scene.pathDebugMode = 0;
  EXPECT_EQ(-1, scene.DrawPathDebug(&lines)) << "flag clear";
  EXPECT_EQ(0, lines.lines);
  scene.pathDebugMode = 1;
  ASSERT_EQ(0, scene.DrawPathDebug(&lines));
  EXPECT_GT(lines.lines, 64) << "every node of the block field, a line per link";
  // A share that was not returned would keep a writer waiting for the node lock for good.
  EXPECT_EQ(0, world.GetNodeLock().GetReaderCount()) << "the reader's share is given back";

  // The engine scene's walk-grid displays draw the same view: the detailed
  // one when both are on.
  CountingLines coarse, detailed, grid;
  // Drawing straight from the node manager gives the reference counts for levels 1 and 2, which
  // the scene's own drawing must then match.
  nodes.RenderDebug(&coarse, scene.cameraFrustum, 1);
  nodes.RenderDebug(&detailed, scene.cameraFrustum, 2);
  scene.pathDebugMode = 0;
  EXPECT_EQ(-1, scene.DrawWalkGrid(&grid)) << "both displays off";
  scene.walkGridDisplay = 1;
  ASSERT_EQ(0, scene.DrawWalkGrid(&grid));
  EXPECT_EQ(coarse.lines, grid.lines);
  EXPECT_GT(grid.lines, 0);
  grid.lines = 0;
  scene.walkGridDetailDisplay = 1;
  ASSERT_EQ(0, scene.DrawWalkGrid(&grid));
  // With both displays on, the result equals the detailed count alone, so the coarse grid is not
  // drawn as well.
  EXPECT_EQ(detailed.lines, grid.lines);
  EXPECT_EQ(0, world.GetNodeLock().GetReaderCount());
  core.SetWorld(nullptr);
  // Both displays are still on here, so the refusal can only come from the missing world.
  EXPECT_EQ(-1, scene.DrawWalkGrid(&grid)) << "no world";
  scene.SetCore(nullptr);
}

}  // namespace

namespace {

// A cut-scene camera record, little-endian from its field table: position
// (1, 2, 3), rotation (0, 0.70710677, 0, 0.70710677), blend 0.5, field of
// view 45 degrees, focus distance 10, front length 4, depth-of-field value
// 0.5, absolute 1, no text, grid type 3.
const uint8_t kCameraRecord[kCutSceneCameraBytes] = {
    0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // position
    0x00, 0x00, 0x00, 0x00, 0xf3, 0x04, 0x35, 0x3f, 0x00, 0x00, 0x00, 0x00,  // rotation x, y, z
    0xf3, 0x04, 0x35, 0x3f,                                                  // rotation w
    0x00, 0x00, 0x00, 0x3f,                                                  // blend
    0x00, 0x00, 0x34, 0x42,                                                  // field of view
    0x00, 0x00, 0x20, 0x41,                                                  // focus distance
    0x00, 0x00, 0x80, 0x40,                                                  // front length
    0x00, 0x00, 0x00, 0x3f,                                                  // depth-of-field value
    0x01, 0x00, 0x00, 0x00,                                                  // absolute, padding
    0x00, 0x00, 0x00, 0x00,                                                  // text length
    0x03, 0x00, 0x00, 0x00,                                                  // grid type
};

}  // namespace

TEST_F(ClientSceneTest, TheCutSceneCameraRecordGoesToTheClientsCutSceneCamera) {
  scene.HandleMessage(kSceneCutSceneCamera, kCameraRecord, sizeof(kCameraRecord));
  const TCutSceneCameraKey& key = client.cameraManager->GetCutSceneCamera()->key;
  EXPECT_EQ(key.position.y, 2.0f);
  EXPECT_FLOAT_EQ(key.rotation.y, 0.70710677f);
  EXPECT_EQ(key.blend, 0.5f);
  EXPECT_EQ(key.fieldOfView, 45.0f);
  // The key keeps the angle in degrees as it arrived, while the camera returns radians: 45 degrees
  // is about 0.785.
  EXPECT_FLOAT_EQ(client.cameraManager->GetCutSceneCamera()->GetFieldOfView(), 45.0f * 0.017453292f);
  EXPECT_EQ(key.absolute, 1);
  EXPECT_EQ(key.gridType, 3);
  // Near = focus - front, far = front squared + focus.
  EXPECT_EQ(scene.depthOfFieldValues[0], 6.0f);
  // With focus 10 and front length 4, near is 10 - 4 = 6 and far is 4 x 4 + 10 = 26.
  EXPECT_EQ(scene.depthOfFieldValues[1], 26.0f);
  EXPECT_EQ(scene.depthOfFieldValues[2], 0.5f);
  EXPECT_EQ(scene.depthOfFieldValues[3], 0.5f);
  EXPECT_EQ(scene.depthOfFieldMode, 3);
  // The writer lays the same values out the same way.
  TCutSceneCameraKey values;
  values.position = {1.0f, 2.0f, 3.0f};
  values.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  values.blend = 0.5f;
  values.fieldOfView = 45.0f;
  values.focusDistance = 10.0f;
  values.frontLength = 4.0f;
  values.depthOfField = 0.5f;
  values.absolute = 1;
  values.gridType = 3;
  uint8_t packed[kCutSceneCameraBytes];
  PackCutSceneCameraRecord(values, packed);
  // The comparison covers the whole record, including the padding behind the absolute byte, so the
  // writer has to fill that padding with zeros.
  EXPECT_EQ(std::memcmp(packed, kCameraRecord, sizeof(packed)), 0);

  // Malformed records change nothing.
  auto with = [](int32_t offset, uint32_t bits) {
    // Starts from the valid record and replaces four bytes, so each bad record differs in one
    // place. The offsets follow the field table above: blend at 28, front length at 40, absolute
    // at 48, text length at 52.
    std::vector<uint8_t> bytes(kCameraRecord, kCameraRecord + kCutSceneCameraBytes);
    std::memcpy(bytes.data() + offset, &bits, 4);
    return bytes;
  };
  const std::vector<uint8_t> bad[] = {
      with(4, 0x7fc00000u),  // a NaN position
      with(40, 0x7f800000u),  // an infinite front length
      [&] {
        auto b = with(16, 0u);
        // Bytes 12 to 27 are the four rotation values. With all of them zero the quaternion has
        // length 0 and cannot be normalised.
        std::memset(b.data() + 12, 0, 16);
        return b;
      }(),                    // a rotation without length
      with(28, 0x3fc00000u),  // blend 1.5
      with(52, 1u),           // a text
      std::vector<uint8_t>(kCameraRecord, kCameraRecord + kCutSceneCameraBytes - 1),
      std::vector<uint8_t>(kCutSceneCameraBytes + 1, 0),
  };
  for (const std::vector<uint8_t>& bytes : bad) {
    scene.HandleMessage(kSceneCutSceneCamera, bytes.data(), static_cast<int32_t>(bytes.size()));
    // Both values come from the good record. The NaN position would show in the first and the
    // infinite front length in the second.
    EXPECT_EQ(client.cameraManager->GetCutSceneCamera()->key.position.y, 2.0f);
    EXPECT_EQ(scene.depthOfFieldValues[0], 6.0f);
  }

  // In the scene's own cut-scene camera mode the scene camera takes the
  // placement: as it is when absolute, else blended from the kept camera.
  TERef cameraRef;
  TECreateObject<TRECamera>(cameraRef);
  scene.camera = cameraRef;
  scene.cutSceneCameraMode = 1;
  // The kept camera looks along +z and shares x = 1 and z = 3 with the record, so only the height
  // differs between the two positions.
  scene.keptCamera.position = {1.0f, 0.0f, 3.0f};
  scene.keptCamera.target = {1.0f, 0.0f, 10.0f};
  scene.HandleMessage(kSceneCutSceneCamera, kCameraRecord, sizeof(kCameraRecord));
  EXPECT_EQ(cameraRef.As<TRECamera>()->GetPosition().y, 2.0f);
  // The record's quaternion is a quarter turn about y, which takes the forward direction +z to +x.
  EXPECT_NEAR(cameraRef.As<TRECamera>()->GetDirection().x, 1.0f, 1e-5f) << "turned a quarter about y";
  std::vector<uint8_t> blended = with(48, 0u);
  scene.HandleMessage(kSceneCutSceneCamera, blended.data(), kCutSceneCameraBytes);
  // With absolute cleared the blend of 0.5 applies: from height 0 towards 2 gives 1.
  EXPECT_FLOAT_EQ(cameraRef.As<TRECamera>()->GetPosition().y, 1.0f) << "halfway from the kept camera";
  // The scene belongs to the fixture and outlives this function, so its reference to the camera is
  // dropped here.
  scene.camera.ReleaseRef();
}

// The client's interface sounds: -1 is no sound; in split-screen play the
// listener set collects what to stop, else it stops at once.
TEST_F(ClientSceneTest, TheClientStopsItsSoundsAtOnceOrThroughTheListenerSet) {
  client.StopSound(-1);
  // The client has no scene yet, so there is no listener set to collect the stop and it goes
  // straight to the sound engine.
  client.StopSound(44);
  EXPECT_EQ(sound.stopped, std::vector<int32_t>{44});
  TSEListenerSet set;
  scene.listenerSet = &set;
  client.SetScene(&scene);
  client.StopSound(45);
  // The set is a local object, so both links to it are undone before the test ends.
  client.SetScene(nullptr);
  scene.listenerSet = nullptr;
  EXPECT_EQ(set.stops, std::vector<int32_t>{45});
  // Sound 45 appears in the set alone. The engine has still seen just 44, which shows that a
  // collected stop is not also carried out at once.
  EXPECT_EQ(sound.stopped, std::vector<int32_t>{44});
  // A null sound gives -1, the same value StopSound ignores, so a caller can store the result and
  // stop it later without checking.
  EXPECT_EQ(client.PlayInterfaceSound(nullptr), -1);
  EXPECT_EQ(client.PlayInterfaceSoundLooped(nullptr), -1);
}

#include "game/Characters/View/CharacterImage.h"

// A character image in the client scene sees as far as the scene's draw
// distance of its class; outside the four classes, and outside a client
// scene, the image base's own distance.
TEST(ClientSceneDrawDistances, CharacterImagesTakeTheirClassesDistance) {
  TCharacterI loose;
  // The qualified call skips the override in the character image and gives the base's distance to
  // compare with.
  const float own = loose.TLocalImage::GetViewDistance();
  EXPECT_EQ(loose.GetViewDistance(), own) << "no scene";

  TScene scene;
  ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  scene.GetImageManager().Activate(&scene);
  TCharacterI image;
  image.entityId = 31;
  // As the view hand-off brings a new image in.
  image.AttachToManager(&scene.GetImageManager());
  scene.GetImageManager().AddImage(&image);
  // Changed after the image has entered, so the expected 55 shows that the distance is read from
  // the scene when asked for and not copied on entry.
  scene.distances[2] = 55.0f;
  const struct {
    int32_t distanceClass;
    // Classes 0 to 3 index the scene's table. The values 4 and -1 lie just outside it on either
    // side and must fall back instead of reading past the array.
    float distance;
  } cases[] = {{0, 40.0f}, {1, 60.0f}, {2, 55.0f}, {3, 100.0f}, {4, own}, {-1, own}};
  for (const auto& test : cases) {
    image.drawDistanceClass = test.distanceClass;
    EXPECT_EQ(image.GetViewDistance(), test.distance) << test.distanceClass;
  }
  // Taken down in the reverse order of the set-up: the image leaves the manager, is detached, and
  // then the manager is deactivated.
  scene.GetImageManager().RemoveImage(&image);
  image.DetachFromManager(&scene.GetImageManager());
  scene.GetImageManager().Deactivate();
}

// The display's detail level reaches the scene with its settings; character
// images entering the scene at low or medium detail draw nearer, and entering
// again does not shrink the distance twice.
TEST(ClientSceneDrawDistances, CharacterImagesEnteringAtLowDetailDrawNearer) {
  const struct {
    int32_t level;
    // The full distance is 80. Level 0 gives 56, which is 0.7 of it, and level 1 gives 68, which
    // is 0.85; from level 2 up nothing is taken off.
    float distance;
  } cases[] = {{0, 56.0f}, {1, 68.0f}, {2, 80.0f}, {3, 80.0f}, {4, 80.0f}};
  for (const auto& test : cases) {
    TScene scene;
    ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
    scene.GetImageManager().Activate(&scene);
    // The detail level has to be set before the image enters, because entering is when the
    // distance is reduced.
    scene.ApplyMapSceneSettings(nullptr, test.level, TSceneDetailValues{});
    TCharacterI image;
    image.entityId = 32;
    image.AttachToManager(&scene.GetImageManager());
    // The second entry guards against scaling the reduced value again, which at level 0 would give
    // 56 x 0.7 = 39.2.
    for (int32_t entry = 0; entry < 2; ++entry) {
      scene.GetImageManager().AddImage(&image);
      EXPECT_NEAR(image.viewDistance, test.distance, 1e-4f) << test.level << " entry " << entry;
      scene.GetImageManager().RemoveImage(&image);
    }
    image.DetachFromManager(&scene.GetImageManager());
    scene.GetImageManager().Deactivate();
  }
}

// An image's command 8293 in the client scene reaches the scene's effects
// player with the effect, its index and the world point; without a player
// the scene plays nothing.
TEST(ClientSceneEffects, AnImagesPlayCommandReachesTheEffectsPlayer) {
  struct Played {
    TScene* scene;
    int32_t effect, index, volume, channel;
    float at[3];
  };
  // Static because the player below is a lambda without captures and cannot reach ordinary locals.
  // It is cleared first, since it keeps its contents if the test is repeated in one run.
  static std::vector<Played> played;
  played.clear();
  TScene scene;
  ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  scene.GetImageManager().Activate(&scene);
  TLocalImage image;
  image.entityId = 33;
  image.AttachToManager(&scene.GetImageManager());
  scene.GetImageManager().AddImage(&image);
  SetSceneEffectsPlayer([](TScene* on, int32_t effect, int32_t index, const TMultimediaPlayRecord& record,
                           int32_t volume, int32_t channel) {
    Played one{on, effect, index, volume, channel, {}};
    // The world point occupies the first three words of the record, stored as floats, so the bytes
    // are copied unchanged.
    std::memcpy(one.at, record.words, sizeof(one.at));
    played.push_back(one);
  });
  TMultimediaPlayDescription description;
  description.soundReference = 41;
  description.word = 2;
  TMultimediaPlayRecord record;
  const float at[3] = {1.5f, -2.0f, 8.25f};
  std::memcpy(record.words, at, sizeof(at));
  record.description = &description;
  image.HandleCommand(TLocalImage::kCommandPlayEffect, &record, static_cast<int32_t>(sizeof(record)));
  // The player is a global setting. Clearing it prepares the second command, which must play
  // nothing, and leaves no player set for later tests.
  SetSceneEffectsPlayer(nullptr);
  image.HandleCommand(TLocalImage::kCommandPlayEffect, &record, static_cast<int32_t>(sizeof(record)));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].scene, &scene);
  EXPECT_EQ(played[0].effect, 41);
  EXPECT_EQ(played[0].index, 2);
  // The test sets neither a volume nor a channel, so 127 and -1 are what the play command supplies
  // by itself.
  EXPECT_EQ(played[0].volume, 127);
  EXPECT_EQ(played[0].channel, -1);
  EXPECT_EQ(std::memcmp(played[0].at, at, sizeof(at)), 0);
  scene.GetImageManager().RemoveImage(&image);
  image.DetachFromManager(&scene.GetImageManager());
  scene.GetImageManager().Deactivate();
}

// The scene's water reflection switch reaches the terrain scene's water:
// from the map's detail values, off in split screen and back after.
TEST(ClientSceneWater, TheReflectionSwitchReachesTheWater) {
  TScene scene;
  // The terrain scene and its water are fetched after Initialize has succeeded; the reference is
  // then used to watch the live switch.
  ASSERT_EQ(0, scene.Initialize(nullptr));
  TKZWaterScene& water = scene.GetTerrainScene()->GetWater();
  TSceneDetailValues values;
  values.waterReflection = false;
  scene.ApplyMapSceneSettings(nullptr, 0, values);
  EXPECT_EQ(0, water.reflection);
  values.waterReflection = true;
  scene.ApplyMapSceneSettings(nullptr, 0, values);
  EXPECT_EQ(1, water.reflection);
  scene.EnterSplitScreen();
  EXPECT_EQ(0, water.reflection);
  // Leaving brings back the map's own choice, which was on. The detail values are not applied
  // again, so the scene must have remembered it through the split.
  scene.LeaveSplitScreen();
  EXPECT_EQ(1, water.reflection);
}

namespace {

// The rectangles a frame fills.
class FillRecorder : public TREDevice {
 public:
  // Stores rectangle and colour under the same index, so fills[i] was painted in colours[i], and
  // reports success.
  HRESULT FillRectangle(const TRERect& rect, uint32_t colour) override {
    fills.push_back(rect);
    colours.push_back(colour);
    return 0;
  }
  std::vector<TRERect> fills;
  std::vector<uint32_t> colours;
};

}  // namespace

// The bars message grows both bars to full height in the next frame at the
// default rate; targets are clamped; a lower target shrinks at once.
TEST_F(ClientSceneTest, LetterboxBarsFollowTheirTargets) {
  const float amount = 10.0f;  // x 0.15 = 1.5: clamped to 1
  scene.HandleMessage(kSceneLetterbox, &amount, 4);
  EXPECT_FLOAT_EQ(scene.letterbox.topTarget, 1.0f);
  // The message changes the target only; a growing bar waits for the next frame.
  EXPECT_FLOAT_EQ(scene.letterbox.top, 0.0f);
  Frame(33000);
  // A 33 ms frame covers the whole height, so the default rate is at least about 30 heights a
  // second and the bars seem to jump into place.
  EXPECT_FLOAT_EQ(scene.letterbox.top, 1.0f);
  EXPECT_FLOAT_EQ(scene.letterbox.bottom, 1.0f);
  // Shrinking needs no frame, because SetTargets pulls a bar down to a lower target itself. The -3
  // is clamped to 0.
  scene.letterbox.SetTargets(0.1f, -3.0f);
  EXPECT_FLOAT_EQ(scene.letterbox.top, 0.1f) << "shrinks in the same frame";
  EXPECT_FLOAT_EQ(scene.letterbox.bottom, 0.0f);
  EXPECT_FLOAT_EQ(scene.letterbox.bottomTarget, 0.0f);

  // A slow rate: 0.5 viewport heights a second.
  scene.letterbox.rate = 0.5f;
  scene.letterbox.SetTargets(0.3f, 0.2f);
  // In 0.2 s each bar grows by 0.5 x 0.2 = 0.1: the top from 0.1 to 0.2, the bottom from 0 to 0.1.
  // Both are still short of their targets.
  Frame(200000);
  EXPECT_NEAR(scene.letterbox.top, 0.2f, 1e-6f);
  EXPECT_NEAR(scene.letterbox.bottom, 0.1f, 1e-6f);
}

TEST(LetterboxBars, DrawFillsTheBarsOfTheViewportAndNothingAtZero) {
  FillRecorder device;
  // Read as left 0, right 800, top 0, bottom 600, then the depth range.
  device.viewport = {0, 800, 0, 600, 0.0f, 1.0f};
  TLetterboxBars bars;
  bars.Draw(&device);
  EXPECT_TRUE(device.fills.empty());
  bars.SetTargets(0.1f, 0.25f);
  // New targets alone draw nothing taller, so the bars are advanced by a second, which is ample at
  // the default rate.
  bars.Advance(1000000);
  bars.Draw(&device);
  ASSERT_EQ(device.fills.size(), 2u);
  // The heights are shares of the 600 rows: 0.1 gives a top bar ending at 60, and 0.25 gives 150
  // rows, so the bottom bar starts at 600 - 150 = 450.
  EXPECT_EQ(device.fills[0].bottom, 60);
  EXPECT_EQ(device.fills[0].right, 800);
  EXPECT_EQ(device.fills[1].top, 450);
  EXPECT_EQ(device.fills[1].bottom, 600);
  EXPECT_EQ(device.colours[1], 0xFF000000u);
  EXPECT_TRUE(bars.IsCinematic());
}
