// The sample map's characters in the running program: loaded with the map,
// each is bound to its model, chooses its pose and plays it on its base
// track from its first tick, and its bones move from tick to tick; their
// behaviours, materials and the client's render profile. (Mounting and
// hurting them: SampleCombatTests.)
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "effects/MultimediaFeedback.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Behaviors/Core/AnimBehavior.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/App/Client/Client.h"
#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Commands/ClientCommands.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/RERenderProfile.h"
#include "render/Models/REMixer.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/NetTestCharacters.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/SampleArchers.h"
#include "testsupport/SampleAttach.h"
#include "testsupport/SampleBigCreature.h"
#include "testsupport/SampleHealer.h"
#include "testsupport/SampleLeaper.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleReactions.h"
#include "testsupport/SampleSandworm.h"
#include "testsupport/SampleScriptMoves.h"
#include "testsupport/SampleFormation.h"
#include "testsupport/SampleGates.h"
#include "testsupport/SampleGroup.h"
#include "testsupport/SampleInteractions.h"
#include "testsupport/SamplePlayer.h"
#include "testsupport/SamplePursuit.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleCharacterTest : public programtest::SampleGameTest {};

// What one character showed at the start of a tick (its state after the
// tick before).
struct CharacterSeen {
  bool model = false, pose = false, track = false;
  int64_t clock = 0;  // the character's own time
  uint32_t kind = 0;  // its resource's class
  std::vector<TEMatrix4x4> bones;
  // Its behaviour manager: behaviours made from resources, the kind's
  // resource count, the mode, the running class and what the sync check
  // reads.
  int32_t fromResources = 0, resources = 0;
  std::string mode;
  int32_t running = -1, sync = -2;
};

// Every tick's view of the placed characters (simulation thread; read after
// the frames that ran the ticks).
struct CharactersSeen {
  std::mutex lock;
  int32_t firstTick = -1;
  std::vector<std::map<int32_t, CharacterSeen>> ticks;  // from the first tick on
};

void SeeCharacters(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<CharactersSeen*>(context);
  std::map<int32_t, CharacterSeen> tick;
  for (int32_t id = sample::kFirstCharacterId; id < sample::kFirstCharacterId + sample::kPlacedCharacterCount;
       ++id) {
    // The avatar: the one the player's spawn made in place of the placed one.
    auto* character = id == sample::kAvatarId ? programtest::SampleAvatar(world)
                                              : dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(id));
    if (!character) continue;
    CharacterSeen& one = tick[id];
    one.model = character->mixer.model != nullptr;
    one.pose = character->currentPose != nullptr;
    const TRETrackAM* base = character->mixer.GetTrack(0);
    one.track = base && base->GetAnimation();
    one.clock = character->localTime;
    if (const TCharacterR* resource = character->GetCharacterResource()) one.kind = resource->GetClassId();
    const TCBehaviorManager& manager = character->behaviorManager;
    for (int32_t i = 0; i < manager.behaviors.GetCount(); ++i)
      if (static_cast<const TCBehavior*>(manager.behaviors.GetItem(i))->resource) ++one.fromResources;
    if (const TCharacterR* resource = character->GetCharacterResource())
      one.resources = resource->behaviorResources.resources.GetCount();
    if (manager.mode) one.mode = manager.mode->name.CStr();
    one.running = character->GetBehaviorClassId();
    one.sync = character->GetSyncStateValue();
    const TEMatrixList4x4& matrices = character->mixer.poseMatrices;
    one.bones.assign(matrices.GetMatrices(), matrices.GetMatrices() + matrices.GetCount());
  }
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->firstTick < 0 && tick.empty()) return;
  if (seen->firstTick < 0) seen->firstTick = world->GetTickCount();
  seen->ticks.push_back(std::move(tick));
}

bool SameBones(const std::vector<TEMatrix4x4>& a, const std::vector<TEMatrix4x4>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TEMatrix4x4)) == 0;
}

TEST_F(ThreadedSampleCharacterTest, EveryPlacedCharacterIsPosedAndItsBonesMoveForThreeHundredTicks) {
  CharactersSeen seen;
  PlayWithTickHook(&SeeCharacters, &seen, seen.lock, [&] { return seen.ticks.size() > 300; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 300u);
  // The tick that first saw them ran after their activation; the bones move
  // whenever a character's own clock moved on (its first update takes no
  // time).
  int32_t moved = 0;
  for (size_t t = 0; t < 300; ++t) {
    const auto& tick = seen.ticks[t];
    ASSERT_EQ(tick.size(), static_cast<size_t>(sample::kPlacedCharacterCount)) << "tick " << t;
    for (const auto& [id, one] : tick) {
      EXPECT_TRUE(one.model) << id << " at tick " << t;
      EXPECT_TRUE(one.pose) << id << " at tick " << t;
      EXPECT_TRUE(one.track) << id << " at tick " << t;
      EXPECT_FALSE(one.bones.empty()) << id << " at tick " << t;
      if (t > 0 && one.clock > seen.ticks[t - 1].at(id).clock) {
        ++moved;
        EXPECT_FALSE(SameBones(one.bones, seen.ticks[t - 1].at(id).bones)) << id << " at tick " << t;
      }
    }
  }
  EXPECT_GT(moved, 290 * sample::kPlacedCharacterCount) << "their clocks moved on at nearly every tick";
  // Each manager made one behaviour per resource, idles in "DEFAULT" and
  // runs a behaviour from its second tick on, which the sync check sees.
  for (size_t t = 1; t < 300; ++t)
    for (const auto& [id, one] : seen.ticks[t]) {
      EXPECT_EQ(one.resources, 2) << id;
      EXPECT_EQ(one.fromResources, one.resources) << id << " at tick " << t;
      EXPECT_EQ(one.mode, sample::kDefaultModeName) << id << " at tick " << t;
      EXPECT_NE(one.running, -1) << id << " at tick " << t;
      EXPECT_EQ(one.sync, one.running) << id << " at tick " << t;
    }
  // Each is of its own kind: the avatar, three minions, two enemies, a mount.
  const uint32_t kinds[sample::kPlacedCharacterCount] = {
      TAvatarR::kClassId,    TMinionR::kClassId,    TMinionR::kClassId,           TMinionR::kClassId,
      TCharacterR::kClassId, TCharacterR::kClassId, TMountableCharacterR::kClassId};
  for (int32_t i = 0; i < sample::kPlacedCharacterCount; ++i)
    EXPECT_EQ(seen.ticks[0].at(sample::kFirstCharacterId + i).kind, kinds[i]) << sample::kFirstCharacterId + i;
  ExpectEveryModuleDown();
}

// The program run on the sample map with "--behavior-trace": every step
// traces each character's manager (the placed ones and the player group's
// minions) with one behaviour per resource in "DEFAULT", running a behaviour
// from its second step on, which the sync check sees; the stray minion runs
// the return to the tower and is traced no more once it has gone in.
TEST_F(ThreadedSampleCharacterTest, AMapRunTracesEveryManagerForThreeHundredSteps) {
  std::istringstream file(RunTraced(640));
  ASSERT_FALSE(HasFailure());
  struct Line {
    int32_t id, resources, behaviors, running, sync;
    std::string mode;
  };
  std::map<int32_t, std::vector<Line>> steps;
  std::map<int32_t, std::string> playerGroup;  // tick: the player group's line after the tick
  std::string text;
  while (std::getline(file, text)) {
    // The players' image commands are not the managers' state.
    if (text.empty() || text[0] == '#' || text.rfind("player ", 0) == 0) continue;
    std::istringstream fields(text);
    if (text.rfind("group ", 0) == 0) {
      std::string word;
      int32_t tick = -1, id = -1;
      ASSERT_TRUE(fields >> word >> tick >> id) << text;
      std::string rest;
      std::getline(fields, rest);
      if (id == sample::kPlayerGroupId) playerGroup[tick] = rest;
      continue;
    }
    int32_t tick = -1;
    Line line{};
    ASSERT_TRUE(fields >> tick >> line.id >> line.resources >> line.behaviors >> line.mode >> line.running >>
                line.sync)
        << text;
    steps[tick].push_back(line);
  }
  ASSERT_GT(steps.size(), 300u);
  int32_t expected = steps.begin()->first;
  // The stray minion is traced until it has gone into the tower, its
  // leader throughout.
  bool strayGone = false, strayReturned = false;
  constexpr int32_t kReturnToTowerClass = 0x4640CD;
  // A character that dies is traced running its dead behaviour until that
  // behaviour takes it out of the world; it does not come back.
  constexpr int32_t kDeadClass = 0x46407D;
  std::set<int32_t> dying, removed;
  // The level script's voice timer spawns one enemy a few seconds in; it is
  // traced from then on.
  std::set<int32_t> initial, spawned;
  for (const Line& one : steps.begin()->second) initial.insert(one.id);
  for (const auto& [tick, lines] : steps) {
    ASSERT_EQ(tick, expected++) << "every step in order";
    const auto stray = std::count_if(lines.begin(), lines.end(),
                                     [](const Line& one) { return one.id == sample::kStrayMinionId; });
    for (const Line& one : lines)
      strayReturned = strayReturned || (one.id == sample::kStrayMinionId && one.running == kReturnToTowerClass);
    EXPECT_FALSE(strayGone && stray > 0) << "the stray does not come back, at " << tick;
    strayGone = strayGone || stray == 0;
    std::set<int32_t> present;
    for (const Line& one : lines) {
      present.insert(one.id);
      if (!initial.count(one.id)) spawned.insert(one.id);
      if (one.running == kDeadClass) dying.insert(one.id);
      EXPECT_EQ(removed.count(one.id), 0u) << one.id << " came back at " << tick;
    }
    for (const int32_t id : dying)
      if (!present.count(id)) removed.insert(id);
    ASSERT_LE(spawned.size(), 1u) << "only the voice timer's enemy is spawned, at " << tick;
    ASSERT_EQ(lines.size() + removed.size(), spawned.size() +
              static_cast<size_t>(sample::kPlacedCharacterCount + sample::kGroupMinionCount +
                                  sample::kBehaviorCharacterCount + sample::kConditionCharacterCount +
                                  sample::kEnemyCreatureCount + sample::kStrayCharacterCount +
                                  sample::kFlightCharacterCount + sample::kPursuitCharacterCount +
                                  sample::kSandwormCharacterCount +
                                  sample::kArcherCharacterCount + sample::kFormationSoldierCount +
                                  sample::kRaiderCount + sample::kHealerCharacterCount + sample::kAttachCharacterCount - 1 + stray +
                                  sample::kLeaperCharacterCount + sample::kBigCreatureCharacterCount +
                                  sample::kWellCharacterCount +
                                  sample::kReactionCharacterCount + 4 * sample::kScriptWalkerCount))
        << tick;
    // The placed characters but the avatar (the one the player's spawn made
    // stands among the characters made in play), then the group's minions.
    for (int32_t i = 1; i < sample::kPlacedCharacterCount + sample::kGroupMinionCount; ++i) {
      const Line& one = lines[static_cast<size_t>(i - 1)];
      EXPECT_EQ(one.id, i < sample::kPlacedCharacterCount ? sample::kFirstCharacterId + i
                                                          : sample::kFirstGroupMinionId + i - sample::kPlacedCharacterCount)
          << tick;
      if (tick == steps.begin()->first) continue;
      // A group minion also carries its send, whose behaviour its send
      // makes, its guard mode's guard and flag bearer, its follow, its
      // defence, its sweep, its search, unless blue its drowning, and its
      // lost mode's search for the leader.
      const bool groupMinion = i >= sample::kPlacedCharacterCount;
      const bool drowns = groupMinion && sample::kGroupMinionTypes[i - sample::kPlacedCharacterCount] != 8;
      EXPECT_EQ(one.resources, groupMinion ? (drowns ? 11 : 10) : 2) << one.id << " at " << tick;
      EXPECT_EQ(one.behaviors, groupMinion ? (drowns ? 10 : 9) : 2) << one.id << " at " << tick;
      EXPECT_EQ(one.mode, sample::kDefaultModeName) << one.id << " at " << tick;
      EXPECT_NE(one.running, -1) << one.id << " at " << tick;
      EXPECT_EQ(one.sync, one.running) << one.id << " at " << tick;
    }
  }
  // The player group, led by the avatar: its members in joining order, the
  // order the map's entities start in (by the low byte of their ids: the
  // seven minions, then the avatar); each minion of its colour at level 1
  // (100 percent), following (command state 1) from the activation on; the
  // avatar no minion (no colour, level percent or command state). Every
  // member ran a behaviour at every step above.
  // The avatar is the one the player's spawn made: not the placed one.
  ASSERT_FALSE(playerGroup.empty());
  const int32_t avatarId = std::atoi(playerGroup.begin()->second.c_str());
  EXPECT_NE(avatarId, sample::kAvatarId);
  EXPECT_TRUE(initial.count(avatarId)) << "the spawned avatar is traced from the first step";
  std::string members = " " + std::to_string(avatarId);
  for (int32_t i = 0; i < sample::kGroupMinionCount; ++i)
    members += " " + std::to_string(sample::kFirstGroupMinionId + i) + ":" +
               std::to_string(sample::kGroupMinionTypes[i]) + ":" + std::to_string(sample::kGroupMinionLevelPercent) +
               ":1";
  members += " " + std::to_string(avatarId) + ":-1:-1:-1";
  EXPECT_TRUE(strayGone && strayReturned) << "the stray ran the return to the tower and went in";
  EXPECT_EQ(removed, (std::set<int32_t>{sample::kAttackedEnemyId, sample::kCreeperId, sample::kSandwormPreyId,
                                        sample::kBigCreatureVictimIds[0], sample::kBruteVictimIds[1],
                                        sample::kFirstScriptTargetId}))
      << "the attacker's blows kill its enemy, the creeper's blast kills it, the sandworm devours its prey, the big "
         "creature devours the villager it holds, the brute consumes the one it bites, the level script damages the "
         "first script target to death; their bodies are removed";
  ASSERT_EQ(playerGroup.size(), steps.size()) << "a group line each step";
  for (const auto& [tick, line] : playerGroup) EXPECT_EQ(line, members) << "at " << tick;
  ExpectEveryModuleDown();
}

// The characters with behaviours of their own, as a map run of 600 steps
// traces them: the stroller walks away from home and back, each stroll one
// walk, never beyond twice its walk distance with the spread (in metres)
// from home, then its idles where it arrived, each played for its
// animation's length, after which the stroll ends and the next one walks
// on; the guard's animation behaviour plays its action for 2.0 +-
// 0.5 s a time, then again; the
// attacker starts one strike at the enemy before it each time it starts,
// until its blows have killed the enemy, each knocking it back (it falls,
// then stands up) while its knock-back points allow: the enemy's dead behaviour plays
// its death action, keeps the body for the corpse time, the action's length
// and the body's wait, then takes it out of the world.
TEST_F(ThreadedSampleCharacterTest, TheStrollerGuardAndAttackerRunTheirBehavioursForSixHundredSteps) {
  std::istringstream file(RunTraced(1000));
  ASSERT_FALSE(HasFailure());
  struct Step {
    int32_t tick, running, action;
    float x, z;  // metres
  };
  std::map<int32_t, std::vector<Step>> traced;  // entity: its steps in order
  std::string text;
  while (std::getline(file, text)) {
    if (text.empty() || text[0] == '#' || text.rfind("group ", 0) == 0 || text.rfind("player ", 0) == 0) continue;
    std::istringstream fields(text);
    int32_t tick = -1, id = -1, resources = 0, behaviors = 0, running = -1, sync = 0, action = -1;
    long x = 0, z = 0;
    std::string mode;
    ASSERT_TRUE(fields >> tick >> id >> resources >> behaviors >> mode >> running >> sync >> x >> z >> action) << text;
    if (id >= sample::kStrollerId && id <= sample::kAttackedEnemyId)
      traced[id].push_back({tick, running, action, static_cast<float>(x) * 0.01f, static_cast<float>(z) * 0.01f});
  }
  ASSERT_EQ(traced.size(), static_cast<size_t>(sample::kBehaviorCharacterCount));
  for (const auto& [id, steps] : traced) {
    if (id != sample::kAttackedEnemyId) {
      ASSERT_GT(steps.size(), 600u) << id;
    }
  }
  // Runs of one behaviour class: [first step, past the last) of each.
  const auto runsOf = [](const std::vector<Step>& steps, uint32_t classId) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].running != static_cast<int32_t>(classId)) continue;
      if (runs.empty() || runs.back().second != i) runs.push_back({i, i});
      runs.back().second = i + 1;
    }
    return runs;
  };
  // The stroller: walks (one walk a stroll) away from home and back, and
  // idles after each walk.
  {
    const std::vector<Step>& steps = traced[sample::kStrollerId];
    const float homeX = steps.front().x, homeZ = steps.front().z;
    const auto strolls = runsOf(steps, TMoveBehavior::kClassId);
    EXPECT_GE(strolls.size(), 3u);
    float farthest = 0.0f;
    const float limit = 2.0f * (sample::kStrollSteps + sample::kStrollStepsSpread);
    for (const Step& step : steps) {
      const float away = std::hypot(step.x - homeX, step.z - homeZ);
      farthest = std::max(farthest, away);
      EXPECT_LE(away, limit) << "at " << step.tick;
    }
    EXPECT_GT(farthest, 2.0f) << "it left home";
    for (const auto& [first, last] : strolls) {
      if (last == steps.size()) break;  // cut by the run's end
      int32_t walks = 0;
      for (size_t i = first; i < last; ++i)
        walks += steps[i].action == sample::kWalkActionId && (i == first || steps[i - 1].action != sample::kWalkActionId);
      EXPECT_EQ(walks, 1) << "the stroll from " << steps[first].tick;
      // The idles follow the walk without a break, standing still, and the
      // stroll ends as the last one does.
      size_t idleFirst = last, idleLast = first;
      for (size_t i = first; i < last; ++i)
        if (steps[i].action == sample::kIdleActionId) {
          idleFirst = std::min(idleFirst, i);
          idleLast = i + 1;
        }
      ASSERT_LT(idleFirst, last) << "the stroll from " << steps[first].tick << " idled";
      EXPECT_EQ(steps[idleFirst - 1].action, sample::kWalkActionId) << "at " << steps[idleFirst].tick;
      for (size_t i = idleFirst; i < idleLast; ++i) {
        EXPECT_EQ(steps[i].action, sample::kIdleActionId) << "at " << steps[i].tick;
        EXPECT_EQ(steps[i].x, steps[idleFirst].x) << "at " << steps[i].tick;
        EXPECT_EQ(steps[i].z, steps[idleFirst].z) << "at " << steps[i].tick;
      }
      const double idleSeconds = (idleLast - idleFirst) * 0.033333;
      const double idlesLength = sample::kStrollIdles * sample::kStrollIdleLength * 1e-6;
      EXPECT_GE(idleSeconds, idlesLength - 0.07) << "the stroll from " << steps[first].tick;
      EXPECT_LE(idleSeconds, idlesLength + sample::kStrollIdles * 0.07) << "the stroll from " << steps[first].tick;
      EXPECT_LE(last - idleLast, 3u) << "the stroll from " << steps[first].tick << " ended with its idles";
      EXPECT_NE(std::hypot(steps[last - 1].x - steps[first].x, steps[last - 1].z - steps[first].z), 0.0f)
          << "the stroll from " << steps[first].tick << " went somewhere";
    }
  }
  // The guard: each whole play lasts its drawn time, within a step each
  // side.
  {
    const std::vector<Step>& steps = traced[sample::kGuardId];
    const auto plays = runsOf(steps, TAnimBehavior::kClassId);
    ASSERT_GE(plays.size(), 5u);
    for (size_t p = 0; p + 1 < plays.size(); ++p) {
      const double seconds = (plays[p].second - plays[p].first) * 0.033333;
      EXPECT_GE(seconds, sample::kGuardAnimSeconds - sample::kGuardAnimSpread - 0.07) << "play " << p;
      EXPECT_LE(seconds, sample::kGuardAnimSeconds + sample::kGuardAnimSpread + 0.07) << "play " << p;
    }
  }
  // The enemy: dies of the attacker's blows, plays its death, and its body
  // leaves the world after the corpse time, the action's length and the
  // body's wait.
  const std::vector<Step>& enemy = traced[sample::kAttackedEnemyId];
  const auto dead = runsOf(enemy, TDeadB::kClassId);
  ASSERT_EQ(dead.size(), 1u) << "it died once";
  ASSERT_EQ(dead[0].second, enemy.size()) << "dead until it leaves";
  const int32_t died = enemy[dead[0].first].tick, left = enemy.back().tick;
  EXPECT_LT(left, traced[sample::kAttackerId].back().tick) << "its body left the world";
  {
    size_t first = dead[0].first;
    while (first < enemy.size() && enemy[first].action != sample::kEnemyDeathActionId) ++first;
    ASSERT_LT(first, enemy.size()) << "it played its death";
    EXPECT_LE(enemy[first].tick - died, 2) << "at once";
    size_t end = first;
    while (end < enemy.size() && enemy[end].action == sample::kEnemyDeathActionId) ++end;
    EXPECT_NEAR((end - first) * 0.033333, sample::kStrollIdleLength * 1e-6, 0.07) << "the gesture's second";
    for (size_t i = first; i < enemy.size(); ++i) {
      EXPECT_EQ(enemy[i].x, enemy[first].x) << "the body lies where it fell, at " << enemy[i].tick;
      EXPECT_EQ(enemy[i].z, enemy[first].z) << "the body lies where it fell, at " << enemy[i].tick;
    }
    const double lying = (left + 1 - died) * 0.033333;
    const double expected = sample::kEnemyCorpseSeconds + sample::kStrollIdleLength * 1e-6 + TDeadB::kBodyWait * 1e-6;
    EXPECT_GE(lying, expected - 0.07);
    EXPECT_LE(lying, expected + 0.2);
  }
  // Its first knock-back: the blow's fall (a second's animation and the
  // knock-back time of 1-3 s), then the stand-up's second, and the
  // knock-back ends as it stands.
  {
    const auto knocks = runsOf(enemy, TKnockBackB::kClassId);
    ASSERT_FALSE(knocks.empty()) << "the blows knock it back";
    const auto [first, last] = knocks[0];
    EXPECT_EQ(enemy[first].action, sample::kEnemyFallActionId) << "it falls at once";
    size_t standing = first;
    while (standing < last && enemy[standing].action == sample::kEnemyFallActionId) ++standing;
    const double falling = (standing - first) * 0.033333;
    EXPECT_GE(falling, 1.0 - 0.07);
    EXPECT_LE(falling, 1.0 + 3.0 + 0.1);
    size_t stood = standing;
    while (stood < last && enemy[stood].action == sample::kEnemyStandUpActionId) ++stood;
    EXPECT_NEAR((stood - standing) * 0.033333, 1.0, 0.07) << "it stands up";
    EXPECT_LE(last - stood, 2u) << "the knock-back ends as it stands";
    EXPECT_LE(std::hypot(enemy[stood].x - enemy[first].x, enemy[stood].z - enemy[first].z),
              sample::kEnemyKnockBackFall * 1.5f)
        << "a short fall";
  }
  // The attacker: one strike each start, at its enemy, until it has died.
  {
    const std::vector<Step>& steps = traced[sample::kAttackerId];
    const auto attacks = runsOf(steps, TAttackB::kClassId);
    ASSERT_GE(attacks.size(), static_cast<size_t>(std::ceil(100.0f / sample::kAttackerStrikeDamage)));
    EXPECT_LE(steps[attacks.back().first].tick, died) << "no attack begun on the dead";
    for (const auto& [first, last] : attacks) {
      int32_t strikes = 0;
      for (size_t i = first; i < last; ++i)
        strikes += steps[i].action == sample::kAttackerStrikeActionId &&
                   (i == first || steps[i - 1].action != sample::kAttackerStrikeActionId);
      EXPECT_EQ(strikes, 1) << "the attack from " << steps[first].tick;
      // At once, or a step later when the blow's knock-back still held the
      // enemy as the attack began.
      EXPECT_TRUE(steps[first].action == sample::kAttackerStrikeActionId ||
                  (first + 1 < last && steps[first + 1].action == sample::kAttackerStrikeActionId))
          << "struck at once, the attack from " << steps[first].tick;
    }
  }
  ExpectEveryModuleDown();
}

// The placed characters' bodies in the running program: every part is a
// component whose mesh and material resolve in the characters' pack, the
// parts in "Default Vertex Lighting" with the generated skin texture, the
// marker above the head in a "Fill" colour.
struct BodiesSeen {
  std::mutex lock;
  bool seen = false;
  int32_t components = 0, meshes = 0, skin = 0, textured = 0, fill = 0;
};

void SeeBodies(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<BodiesSeen*>(context);
  TCharacterE* character = programtest::SampleAvatar(world);
  TREModelResource* model = character ? character->mixer.model : nullptr;
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->seen || !model) return;
  seen->seen = true;
  for (int32_t i = 0; i < model->components.GetCount(); ++i) {
    TREModelComponent* component = model->components.GetComponent(i);
    if (!component) continue;
    ++seen->components;
    if (TREMeshResource* mesh = component->ResolveMeshLink()) seen->meshes += mesh->vertices.GetCount() == 24;
    TEResource* material = component->materialLink.GetResource();
    if (auto* skin = dynamic_cast<TREDefaultVLMR*>(material)) {
      ++seen->skin;
      TEResource* texture = skin->diffuse.GetResource();
      seen->textured += texture && texture->IsKindOf(TRETextureResource::kClassId);
    }
    seen->fill += dynamic_cast<TREFillMR*>(material) != nullptr;
  }
}

// The attacker's strike shakes the player's view: on the fixed 33 ms
// step, half-way into a strike its shake item sends the strike's shake to
// the first player, whose camera is within the item's range, and the
// player's image starts it on its camera ("Camera shake reached the
// player's image", with the strike's amplitudes and iterations; the
// sandworm's tremor reaches it with its own). The strike's shake goes out
// only with a strike: none before the attacker's first.
struct StrikesSeen {
  std::mutex lock;
  int32_t strikes = 0;  // strikes the attacker began
  bool striking = false;
};

void SeeStrikes(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<StrikesSeen*>(context);
  auto* attacker = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kAttackerId));
  const TActionEntity* action = attacker ? attacker->actionControl.GetCurrentAction() : nullptr;
  const bool striking = action && action->resource && action->resource->actionId == sample::kAttackerStrikeActionId;
  std::lock_guard<std::mutex> guard(seen->lock);
  if (striking && !seen->striking) ++seen->strikes;
  seen->striking = striking;
}

TEST_F(ThreadedSampleCharacterTest, TheAttackersStrikeShakesThePlayersViewThroughItsImage) {
  testsupport::DebugCapture capture;
  StrikesSeen seen;
  int32_t strikesBeforeTheShake = -1;
  PlayWithTickHook(
      &SeeStrikes, &seen, seen.lock,
      [&] {
        if (!capture.Contains(kDebugProgress,
                              "Camera shake reached the player's image: amplitude 0.050 to 0.100, 3 iterations"))
          return false;
        if (strikesBeforeTheShake < 0) strikesBeforeTheShake = seen.strikes;
        return true;
      },
      33333);
  EXPECT_GE(strikesBeforeTheShake, 1) << "the shake came with a strike";
}

// The attacker's strike carries a rumble beside its shake, one that reaches
// a pad near the striker; the creeper (south of the basin) fades the
// basin's air in: its environment item's link resolves to the pack's set
// and the fade starts on the creeper's image, in the client scene's
// environment.
struct FeedbackSeen {
  std::mutex lock;
  const TMultimediaRumbleItem* rumble = nullptr;
  float rumbleLeft = -1.0f, rumbleRight = -1.0f, rumbleRange = -1.0f;
  int32_t rumbleMode = -1;
  bool airLinked = false, airStarted = false;
  float airFadeIn = -1.0f, airLinger = -1.0f, airFadeOut = -1.0f;
};

void SeeFeedback(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<FeedbackSeen*>(context);
  TKZEntityManager& entities = world->GetEntityManager();
  auto* attacker = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kAttackerId));
  auto* creeper = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kCreeperId));
  std::lock_guard<std::mutex> guard(seen->lock);
  if (const TCharacterR* kind = attacker ? attacker->GetCharacterResource() : nullptr)
    for (int32_t i = 0; i < kind->actionList.GetCount(); ++i) {
      auto* strike = dynamic_cast<TCStrikeActionR*>(kind->actionList.GetItem(i));
      if (!strike || strike->actionId != sample::kAttackerStrikeActionId) continue;
      for (int32_t j = 0; j < strike->multimedia.GetCount(); ++j)
        if (auto* rumble = dynamic_cast<const TMultimediaRumbleItem*>(strike->multimedia.GetItem(j))) {
          seen->rumble = rumble;
          seen->rumbleLeft = rumble->strengthLeft, seen->rumbleRight = rumble->strengthRight;
          seen->rumbleRange = rumble->range, seen->rumbleMode = rumble->locationMode;
        }
    }
  if (!creeper) return;
  for (const TMultimediaLiveRecord& record : creeper->multimedia.mainRecords) {
    auto* air = dynamic_cast<TMultimediaEnvironmentItem*>(record.item);
    if (!air) continue;
    seen->airLinked = air->environment.GetSet() != nullptr;
    seen->airFadeIn = air->fadeIn, seen->airLinger = air->linger, seen->airFadeOut = air->fadeOut;
    if (record.flags & TMultimediaLiveRecord::kHandled) seen->airStarted = true;
  }
}

// The scene's fade of the basin's air, once its image has started it.
const TKZEnvironmentFade* BasinAirFade(TRenderDisplay& display) {
  auto* scene = display.GetClient(0) ? dynamic_cast<TKZScene*>(display.GetClient(0)->GetScene()) : nullptr;
  if (!scene) return nullptr;
  const TKZEnvironmentFadeList& fades = scene->GetEnvironmentManager().fades;
  for (int32_t i = 0; i < fades.GetCount(); ++i)
    if (std::strstr(fades.GetFade(i)->name.CStr(), "BASIN_AIR")) return fades.GetFade(i);
  return nullptr;
}

TEST_F(ThreadedSampleCharacterTest, TheStrikeRumblesNearbyPadsAndTheCreeperFadesInTheBasinsAir) {
  FeedbackSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeFeedback, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.rumble && seen.airStarted && BasinAirFade(display);
      }));
      // The fade of the ambient light only, rising over its second.
      if (const TKZEnvironmentFade* fade = BasinAirFade(display)) {
        EXPECT_EQ(fade->mask, 1 << kEnvGroupAmbient);
        EXPECT_EQ(fade->fadeIn, 1000000);
        ASSERT_NE(fade->set, nullptr);
        EXPECT_NE(fade->set->lightAmbient, TKZEnvironmentSet().lightAmbient) << "the basin's own air";
      }
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_NE(seen.rumble, nullptr) << "a rumble among the strike's items";
  // Modes 0 (none), 1 (the own entity's only) and 2 (everywhere) are not
  // felt by distance from the striker.
  EXPECT_TRUE(seen.rumbleMode >= TMultimediaRumbleItem::kModeInRange &&
              seen.rumbleMode <= TMultimediaRumbleItem::kModeHalving);
  EXPECT_GT(seen.rumbleRange, 0.0f);
  for (const float strength : {seen.rumbleLeft, seen.rumbleRight}) {
    EXPECT_GT(strength, 0.0f);
    EXPECT_LE(strength, 1.0f);
  }
  EXPECT_TRUE(seen.airLinked) << "the item's environment is the pack's set";
  EXPECT_TRUE(seen.airStarted) << "the fade's start went to the creeper's image";
  for (const float seconds : {seen.airFadeIn, seen.airLinger, seen.airFadeOut}) {
    EXPECT_GE(seconds, 0.5f);
    EXPECT_LE(seconds, 2.0f);
  }
}

TEST_F(ThreadedSampleCharacterTest, ThePlacedCharactersBodiesAreTexturedMeshesInTheirMaterials) {
  BodiesSeen seen;
  PlayWithTickHook(&SeeBodies, &seen, seen.lock, [&] { return seen.seen; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.components, 8);
  EXPECT_EQ(seen.meshes, 8) << "a box of 24 corners a part";
  EXPECT_EQ(seen.skin, 7);
  EXPECT_EQ(seen.textured, 7);
  EXPECT_EQ(seen.fill, 1);
  ExpectEveryModuleDown();
}

// The view radius client 0 sends, as a tick of the simulation carries it.
struct RadiusSeen {
  std::mutex lock;
  float radius = -1.0f;
};

void SeeViewRadius(void* context, TKZWorld*, TKZSimulationData* data) {
  auto* seen = static_cast<RadiusSeen*>(context);
  for (int32_t i = 0; data && i < data->clientData.GetCount(); ++i) {
    auto* client = dynamic_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
    for (int32_t j = 0; client && client->clientId == 0 && j < client->commands.GetCount(); ++j)
      if (auto* command = dynamic_cast<TChangeViewRadiusCommand*>(client->commands.GetItem(j))) {
        std::lock_guard<std::mutex> guard(seen->lock);
        seen->radius = command->radius;
      }
  }
}

// The client's "DEFAULT" render profile, selected when the map plays (after
// the map's "EDITOR"), gives the camera its far distance, and the view
// radius it sends reaches the simulation once the client's player is bound.
TEST_F(ThreadedSampleCharacterTest, TheClientPlaysInTheMapsDefaultRenderProfile) {
  RadiusSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeViewRadius, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.radius >= 0.0f;
      }));
      auto* client = dynamic_cast<TClient*>(display.GetClient(0));
      auto* profiles = client ? dynamic_cast<TRERenderProfileList*>(client->GetRenderProfiles()) : nullptr;
      EXPECT_TRUE(profiles && client->cameraManager);
      if (profiles && client->cameraManager) {
        EXPECT_EQ(profiles->FindProfile("EDITOR"), 0);
        EXPECT_EQ(client->GetCurrentRenderProfile(), 1);
        EXPECT_EQ(client->viewDistanceIndex, 1);
        const TMainCamera* lens = client->cameraManager->GetOutputCamera();
        EXPECT_EQ(lens->GetFar(), profiles->GetProfile(1)->renderDistance);
        // The far corners' distance: beyond the far plane, within twice it.
        std::lock_guard<std::mutex> guard(seen.lock);
        EXPECT_GT(seen.radius, lens->GetFar());
        EXPECT_LT(seen.radius, 2.0f * lens->GetFar());
      }
    }
    CloseAndShutDown(display);
  }
  SetWorldTickHook(nullptr, nullptr);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
