// The player's view and image: the drawings' limits and warnings, their
// ageing, the count queries, the minion census and the drawings leaving the
// entity for the image.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerImage.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/PlayerView.h"
#include "kz/Sound/KZSoundRecords.h"
#include "sound/SoundResources.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/QuietSoundEngine.h"

namespace {

TPlayerDebugDrawings::Sphere Sphere(float lifetime) { return {{1.0f, 2.0f, 3.0f}, 0.5f, 0xff00ff00u, lifetime}; }
TPlayerDebugDrawings::Line Line(float lifetime) { return {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 0xffu, lifetime}; }

int32_t Warnings(testsupport::DebugCapture& capture, const std::string& text) {
  int32_t count = 0;
  for (const std::string& message : capture.Messages()) count += message == "4:" + text ? 1 : 0;
  return count;
}

TEST(PlayerView, ABatchPassingALimitAddsWhatFitsAndWarnsOnce) {
  testsupport::DebugCapture capture;
  TPlayerI image;
  TPlayerV view;
  view.drawings.spheres.assign(1500, Sphere(-1.0f));
  view.drawings.lines.assign(4000, Line(-1.0f));
  view.ApplyToImage(1, &image);
  EXPECT_TRUE(view.drawings.IsEmpty()) << "the batch went to the image";
  view.drawings.spheres.assign(600, Sphere(-1.0f));
  view.drawings.lines.assign(1000, Line(-1.0f));  // exactly up to 5000
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.drawings.spheres.size(), 2000u);
  EXPECT_EQ(image.drawings.lines.size(), 5000u);
  EXPECT_EQ(Warnings(capture, "Too many debug spheres to render!"), 1);
  EXPECT_EQ(Warnings(capture, "Too many debug lines to render!"), 0) << "5000 lines fit";
  view.drawings.lines.assign(1, Line(-1.0f));
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.drawings.lines.size(), 5000u);
  EXPECT_EQ(Warnings(capture, "Too many debug lines to render!"), 1);
}

TEST(PlayerView, APermanentDrawingStaysAndAHalfSecondOneGoesInTheFrameItsTimeRanOut) {
  TPlayerI image;
  image.drawings.spheres = {Sphere(-1.0f), Sphere(0.5f)};
  image.drawings.lines = {Line(0.5f)};
  TKZImageFrameRecord frame;
  frame.elapsed = 250000;
  image.UpdateFrame(frame);
  EXPECT_EQ(image.drawings.spheres.size(), 2u);
  EXPECT_EQ(image.drawings.lines.size(), 1u);
  image.UpdateFrame(frame);
  ASSERT_EQ(image.drawings.spheres.size(), 1u);
  EXPECT_EQ(image.drawings.spheres[0].lifetime, -1.0f);
  EXPECT_TRUE(image.drawings.lines.empty());
  for (int32_t i = 0; i < 100; ++i) image.UpdateFrame(frame);
  EXPECT_EQ(image.drawings.spheres.size(), 1u) << "permanent";
}

// Lifetimes count down in microseconds: one that is no number goes in the
// first frame, one beyond the range stays, a negative one goes.
TEST(PlayerView, LifetimesOutOfRangeEndOrLastTheLongest) {
  TPlayerI image;
  image.drawings.spheres = {Sphere(std::nanf("")), Sphere(1e30f), Sphere(-3.0f)};
  TKZImageFrameRecord frame;
  frame.elapsed = 33000;
  image.UpdateFrame(frame);
  ASSERT_EQ(image.drawings.spheres.size(), 1u);
  EXPECT_GT(image.drawings.spheres[0].lifetime, 9.2e12f) << "the longest count, in seconds";
}

TEST(PlayerView, CountQueriesAnswerTheirKindTheSumOrNothing) {
  TPlayerI image;
  const int32_t record[4] = {4, 3, 2, 1};
  for (int32_t i = 0; i < 4; ++i) image.recordCounts[i] = record[i];
  EXPECT_EQ(image.GetMinionCount(1), 4);
  EXPECT_EQ(image.GetMinionCount(8), 1);
  EXPECT_EQ(image.GetMinionCount(3), 0);
  EXPECT_EQ(image.GetMinionCount(0xFFFF), 10);
  image.busyCounts[1][2] = 2;
  image.busyTotal = 2;
  EXPECT_EQ(image.GetBusyMinionCountByIndex(2, 2), 2);
  EXPECT_EQ(image.GetBusyMinionCountByIndex(0xFFFF, 0), 2);
  EXPECT_EQ(image.GetBusyMinionCountByIndex(3, 0), 0);
  EXPECT_EQ(image.GetBusyMinionCountByIndex(2, 3), 0);
}

TEST(PlayerView, TheCensusCountsLivingBusyAndMountedMinionsByKind) {
  struct Case {
    TPlayerMinionCensusEntry minion;
    int32_t all, living, mountedLiving, busy, unmountedBusy;
  };
  // Each row is added to the counts of the rows before it (kind 2, red).
  const Case cases[] = {
      {{2, true, false, false}, 1, 1, 0, 0, 0},
      {{2, true, true, false}, 2, 2, 0, 1, 1},
      {{2, true, true, true}, 3, 3, 1, 2, 1},
      {{2, false, false, true}, 4, 3, 1, 2, 1},  // dead: counted among all only
      {{3, true, true, true}, 4, 3, 1, 2, 1},    // no kind
  };
  TPlayerV view;
  for (const Case& c : cases) {
    CountPlayerMinion(&view, c.minion);
    EXPECT_EQ(view.allMinionCount, c.all);
    EXPECT_EQ(view.livingCounts[1][0], c.living);
    EXPECT_EQ(view.livingTotal, c.living);
    EXPECT_EQ(view.livingCounts[1][1], c.mountedLiving);
    EXPECT_EQ(view.livingCounts[1][2], c.living - c.mountedLiving);
    EXPECT_EQ(view.busyCounts[1][0], c.busy);
    EXPECT_EQ(view.busyCounts[1][2], c.unmountedBusy);
    EXPECT_EQ(view.busyTotal, c.busy);
  }
}

TEST(PlayerView, ThePlayersViewTakesItsDrawingsAndItsImageIsAPlayerImage) {
  TPlayerE player;
  TERef made;
  player.CreateView(made);
  auto* view = made.As<TPlayerV>();
  ASSERT_NE(view, nullptr);
  player.clientControl.As<TKZClientControlObject>()->clientId = 1;
  player.debugDrawings.spheres.assign(3, Sphere(2.0f));
  view->CopyFromEntity(0, &player);
  EXPECT_TRUE(player.debugDrawings.IsEmpty()) << "moved out of the entity";
  EXPECT_EQ(view->drawings.spheres.size(), 3u);
  EXPECT_EQ(view->playerId, 1);
  EXPECT_EQ(view->controlledId, -1);
  TERef image;
  view->CreateAndInitImage(image);
  ASSERT_NE(image.As<TPlayerI>(), nullptr);
  view->ApplyToImage(0, image.As<TKZImage>());
  EXPECT_EQ(image.As<TPlayerI>()->drawings.spheres.size(), 3u);
  EXPECT_EQ(image.As<TPlayerI>()->playerId, 1);
}

// The status entries the player's entities reported leave the entity with
// the view's copy; the image stamps each on the image of its entity, found
// in its own manager, and skips entries of no entity or no image.
TEST(PlayerView, StatusEntriesReachTheImagesOfTheirEntities) {
  TPlayerE player;
  StatusBarRecord shown;
  shown.entityId = 5;
  shown.value = 3;
  StatusBarRecord unknown;
  unknown.entityId = 9;
  player.taskIcons.InsertStatus(shown, 2);
  player.taskIcons.InsertStatus(StatusBarRecord(), 1);
  player.taskIcons.InsertStatus(unknown, 1);
  TPlayerV view;
  view.CopyFromEntity(0, &player);
  EXPECT_TRUE(player.taskIcons.entries.empty()) << "moved out of the entity";
  TKZImageManager manager;
  TERef stampedRef, playerRef;
  TECreateObject<TLocalImage>(stampedRef);
  auto* stamped = stampedRef.As<TLocalImage>();
  stamped->entityId = 5;
  stamped->AttachToManager(&manager);
  manager.AddImage(stamped);
  TECreateObject<TPlayerI>(playerRef);
  auto* image = playerRef.As<TPlayerI>();
  image->entityId = 6;
  image->AttachToManager(&manager);
  manager.AddImage(image);
  view.ApplyToImage(1, image);
  ASSERT_EQ(image->statusEntries.size(), 3u);
  EXPECT_EQ(stamped->showStatus, 0);
  TKZImageFrameRecord frame;
  image->UpdateFrame(frame);
  EXPECT_EQ(stamped->showStatus, 1);
  EXPECT_EQ(stamped->status.value, 3);
  manager.RemoveImage(image);
  manager.RemoveImage(stamped);
}

// The image draws its drawings as strokes: a line as itself, a box by its
// twelve edges, a marker by three, a sphere by three rings of sixteen; a
// circle about no axis draws nothing.
TEST(PlayerView, TheImagesDrawingsAreDrawnAsStrokes) {
  TPlayerI image;
  image.drawings.lines.push_back(Line(-1.0f));
  TPlayerDebugDrawings::Box box{};
  box.colour = 7;
  image.drawings.boxes.push_back(box);
  image.drawings.markers.push_back({{1.0f, 1.0f, 1.0f}, 3});
  image.drawings.spheres.push_back(Sphere(-1.0f));
  image.drawings.circles.push_back({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 5, -1.0f});
  std::vector<uint32_t> colours;
  image.DrawExtras([](void* user, const TEVector3&, const TEVector3&,
                      uint32_t colour) { static_cast<std::vector<uint32_t>*>(user)->push_back(colour); },
                   &colours);
  EXPECT_EQ(colours.size(), 1u + 12u + 3u + 48u);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 7u), 12);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xff00ff00u), 48);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 5u), 0);
}

// Plays recorded by sample, volume and loop count.
class StageSounds : public TQuietSoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
    played.push_back(record);
    return NextPlayId();
  }
  std::vector<TSESamplePlayInfo> played;
};

// The spell stage sounds follow the charge state: a change stops the old
// state's sound and plays the new one's; stage 1 repeats every second,
// stage 2 every half second, stage 3 (delay -1) only on the change; a
// delay that is no number repeats nothing; other states play nothing.
TEST(PlayerView, TheStageSoundFollowsTheChargeStateAndRepeatsByItsDelay) {
  StageSounds engine;
  TEResourceManager manager;
  TPlayerSpellSettingsLibrary library;
  TERef samples[3];
  const char* names[3] = {"StageOne", "StageTwo", "StageThree"};
  for (int32_t i = 0; i < 3; ++i) {
    samples[i].Adopt(new TSESFXResource);
    ASSERT_EQ(manager.RegisterResource(samples[i].As<TEResource>(), names[i], -1), 0);
    library.stageSounds[i].Attach(&library, &manager, nullptr);
    library.stageSounds[i].SetTargetByName(names[i]);
  }
  library.stageSoundVolume = 0.6f;
  TPlayerI image;
  image.spellLibrary = &library;
  TKZImageFrameRecord frame;
  frame.elapsed = 250000;
  auto run = [&](int32_t state, int32_t frames) {
    image.chargeState = state;
    for (int32_t i = 0; i < frames; ++i) image.UpdateFrame(frame);
  };
  run(2, 3);
  EXPECT_TRUE(engine.played.empty()) << "no stage, no sound";
  run(3, 9);  // 2.25 s: at 0, 1 and 2 s
  ASSERT_EQ(engine.played.size(), 3u);
  EXPECT_EQ(engine.played[0].sample, samples[0].Get());
  EXPECT_FLOAT_EQ(engine.played[0].volume, 0.6f);
  EXPECT_EQ(engine.played[0].positional, 0);
  run(4, 4);  // 1 s: at 0 and 0.5 s
  ASSERT_EQ(engine.played.size(), 5u);
  EXPECT_EQ(engine.played[3].sample, samples[1].Get());
  EXPECT_EQ(engine.stopped, std::vector<int32_t>{3}) << "the change stops the latest stage-one sound";
  run(5, 12);
  ASSERT_EQ(engine.played.size(), 6u) << "stage three sounds once";
  EXPECT_EQ(engine.played[5].sample, samples[2].Get());
  run(0, 2);
  EXPECT_EQ(engine.stopped, (std::vector<int32_t>{3, 5, 6}));
  EXPECT_EQ(engine.played.size(), 6u);
  library.stageSoundDelays[0] = NAN;
  run(3, 8);
  EXPECT_EQ(engine.played.size(), 7u) << "a delay that is no number plays on the change only";
  for (int32_t i = 0; i < 3; ++i) {
    library.stageSounds[i].Detach();
    manager.UnregisterResource(samples[i].As<TEResource>());
  }
}

// The HUD's values: the tower's three counters and machine control reach the
// image; without an avatar there is no health, mana or possessed body.
TEST(PlayerView, TheHudValuesReachTheImage) {
  TPlayerE player;
  player.GetTower().tower.gold = 120;
  player.GetTower().tower.value2 = 4;
  player.GetTower().tower.value3 = 2;
  player.control.controlMode = 1;
  TPlayerV view;
  TPlayerI image;
  image.hud.health = 50.0f;
  view.CopyFromEntity(0, &player);
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.hud.gold, 120);
  EXPECT_EQ(image.hud.fairyGems, 4);
  EXPECT_EQ(image.hud.heartsOfDarkness, 2);
  EXPECT_EQ(image.hud.machineControl, 1);
  EXPECT_EQ(image.hud.health, 0.0f);
  EXPECT_EQ(image.hud.maxHealth, 0.0f);
  EXPECT_FALSE(image.hud.IsPossessing());
}

// The cheat flags cross to the image, which tells whether they changed.
TEST(PlayerView, TheCheatFlagsReachTheImageMarkedWhenTheyChanged) {
  TPlayerE player;
  player.cheatManager.flags[1] = 0x4;
  TPlayerV view;
  TPlayerI image;
  view.CopyFromEntity(0, &player);
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.cheats.flags[1], 0x4u);
  EXPECT_EQ(image.cheats.changed, 1);
  EXPECT_EQ(image.cheats.owner, &image);
  view.CopyFromEntity(0, &player);
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.cheats.changed, 0);
}

// A positional sound leaves the entity with the view's copy and the image
// clears it after the frame, played or not.
TEST(PlayerView, APendingPositionalSoundLeavesTheEntityAndIsClearedInTheFrame) {
  TPlayerE player;
  TERef set(new TEObject);
  set.Get()->Release();
  player.RequestPositionalSound(set.Get(), 2, {1.0f, 2.0f, 3.0f});
  TPlayerV view;
  TPlayerI image;
  view.CopyFromEntity(0, &player);
  EXPECT_EQ(player.pendingSound.set.Get(), nullptr);
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.pendingSound.set.Get(), set.Get());
  EXPECT_EQ(image.pendingSound.playerId, 2);
  image.UpdateFrame(TKZImageFrameRecord());
  EXPECT_EQ(image.pendingSound.set.Get(), nullptr);
  EXPECT_EQ(image.pendingSound.playerId, -1);
  EXPECT_TRUE(std::isinf(image.pendingSound.position.x));
}

// A kind reporting again within its quiet time is raised once its delay
// has passed since the first report, and falls back when the reports stop;
// each publish period the next raised kind is published in turn.
TEST(MinionAlerts, AKindKeptReportingIsRaisedAndTheRaisedArePublishedInTurn) {
  TPlayerE player;
  TEObject settings;
  // Quiet 1 s, delay 2 s, publish every 3 s.
  player.minionAlerts.SetUp(1.0f, 2.0f, 3.0f, &settings);
  TMinionAlerts& alerts = player.minionAlerts;
  const int64_t s = 1000000;
  player.RefreshColourAlert(1, {1.0f, 0.0f, 0.0f}, 0);  // red
  alerts.Update(0);
  EXPECT_EQ(alerts.output.kind, -1) << "not raised before the delay";
  player.RefreshColourAlert(1, {2.0f, 0.0f, 0.0f}, s / 2 * 3);
  alerts.Update(2 * s);
  EXPECT_EQ(alerts.records[1].raised, 1);
  EXPECT_EQ(alerts.output.kind, 2);
  EXPECT_EQ(alerts.output.entry, &settings);
  EXPECT_FLOAT_EQ(alerts.output.position.x, 2.0f);
  player.RefreshColourAlert(3, {5.0f, 0.0f, 0.0f}, 2 * s);  // blue
  for (int64_t t = 2 * s + s / 2; t <= 4 * s; t += s / 2) {
    player.RefreshColourAlert(1, {2.0f, 0.0f, 0.0f}, t);
    player.RefreshColourAlert(3, {5.0f, 0.0f, 0.0f}, t);
    alerts.Update(t);
    EXPECT_EQ(alerts.output.kind, -1) << "cleared each tick until the next publish time, " << t;
  }
  player.RefreshColourAlert(1, {2.0f, 0.0f, 0.0f}, 5 * s);
  player.RefreshColourAlert(3, {5.0f, 0.0f, 0.0f}, 5 * s);
  alerts.Update(5 * s);
  EXPECT_EQ(alerts.output.kind, 8) << "the next raised kind after red";
  alerts.Update(6 * s + s / 2);
  EXPECT_EQ(alerts.records[1].state, 1) << "quiet for over a second: armed again";
  EXPECT_EQ(alerts.records[1].raised, 0);
  alerts.Update(8 * s);
  EXPECT_EQ(alerts.output.kind, -1) << "nothing raised, nothing published";
  player.RefreshColourAlert(7, {}, 8 * s);  // no such kind
  EXPECT_EQ(alerts.records[3].state, 1);
}

}  // namespace
