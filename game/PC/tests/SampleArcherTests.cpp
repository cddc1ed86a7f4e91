// The sample map's archers in the running program: each archer's bolt
// behaviour shoots arrows at the practice minions in view, the captain's
// multi-bolt fires its bursts; the arrows fly and hit, each trigger spends
// the skill's mana once as its arrow leaves, and no shooter shoots again
// before its refire delay has passed. The program's ticks follow the wall
// clock: times are the simulation's own, held to within one tick (70 ms at
// most).
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/Projectiles.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleArchers.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplearchertest {

constexpr int32_t kShooterCount = sample::kArcherCount + 1;
constexpr int32_t kCaptain = sample::kArcherCount;
constexpr int64_t kTick = 70000;           // the longest tick, microseconds
constexpr int64_t kWatchedTime = 9000000;  // the simulation's microseconds
// A shooter waits out its delay, then shoots at the behaviour's next try
// (0.1 s) at the latest.
// The longest tick a loaded sanitizer run showed, microseconds.
constexpr int64_t kLoadedTick = 200000;
constexpr int64_t kRetry = 100000;

int32_t ShooterId(int32_t index) {
  return index < sample::kArcherCount ? sample::kFirstArcherId + index : sample::kArcherCaptainId;
}
int64_t Micro(float seconds) { return static_cast<int64_t>(seconds * 1e6f); }

struct Arrow {
  int32_t owner;  // the shooter's entity id, -1 another's
  TEVector3 position;
};

struct Tick {
  int64_t time = 0;  // the simulation's time at the tick's start
  float mana[kShooterCount] = {};
  float minionLife[sample::kPracticeMinionCount] = {};
  std::map<int32_t, Arrow> arrows;  // by entity id
  bool complete = false;
};

struct Seen {
  std::mutex lock;
  std::vector<Tick> ticks;
  int64_t time = 0;
};

void SeeArchers(void* context, TKZWorld* world, TKZSimulationData* data) {
  auto* seen = static_cast<Seen*>(context);
  TKZEntityManager& manager = world->GetEntityManager();
  Tick tick;
  tick.complete = true;
  for (int32_t i = 0; i < kShooterCount; ++i) {
    auto* shooter = dynamic_cast<TCharacterE*>(manager.FindEntityById(ShooterId(i)));
    tick.complete = tick.complete && shooter;
    tick.mana[i] = shooter ? shooter->GetMana() : -1.0f;
  }
  for (int32_t i = 0; i < sample::kPracticeMinionCount; ++i) {
    auto* minion = dynamic_cast<TCharacterE*>(manager.FindEntityById(sample::kFirstPracticeMinionId + i));
    TLifeTrackerE* tracker = minion ? minion->GetOwnLifeTracker() : nullptr;
    tick.complete = tick.complete && tracker;
    tick.minionLife[i] = tracker ? tracker->life : 0.0f;
  }
  TEObjectList arrows;
  manager.CollectEntitiesOfClass(TProjectileE::kClassId, &arrows);
  for (int32_t i = 0; i < arrows.GetCount(); ++i) {
    auto* arrow = static_cast<TProjectileE*>(arrows.GetItem(i));
    auto* owner = arrow->owner.As<TKZEntity>();
    int32_t ownerId = -1;
    for (int32_t s = 0; s < kShooterCount; ++s)
      if (owner && owner->id == ShooterId(s)) ownerId = owner->id;
    tick.arrows[arrow->id] = {ownerId, arrow->GetWorldTransform().position};
  }
  std::lock_guard<std::mutex> guard(seen->lock);
  tick.time = seen->time;
  seen->time += data ? data->tickDuration : 0;
  seen->ticks.push_back(tick);
}

class ThreadedSampleArcherTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleArcherTest, ArchersShootTheMinionsInViewOncePerRefireDelayPayingManaAtEachTrigger) {
  Seen seen;
  PlayWithTickHook(&SeeArchers, &seen, seen.lock, [&] { return seen.time > kWatchedTime; });
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.time, kWatchedTime);
  std::vector<Tick> ticks;
  for (const Tick& t : seen.ticks)
    if (t.complete) ticks.push_back(t);
  ASSERT_GT(ticks.size(), 60u);

  for (int32_t s = 0; s < kShooterCount; ++s) {
    SCOPED_TRACE(ShooterId(s));
    const bool captain = s == kCaptain;
    EXPECT_EQ(ticks.front().mana[s], sample::kArcherMana);
    const float cost = static_cast<float>(captain ? sample::kMultiBoltMana : sample::kBoltMana);
    const int64_t refire = Micro(captain ? sample::kMultiBoltRefireSeconds : sample::kBoltRefireSeconds);
    // The ticks its mana fell in, and those a new arrow of its was first
    // seen in.
    std::vector<int64_t> falls, launches;
    std::set<int32_t> launched;
    for (size_t i = 1; i < ticks.size(); ++i) {
      const float drop = ticks[i - 1].mana[s] - ticks[i].mana[s];
      EXPECT_GE(drop, 0.0f) << "no mana comes back, at " << ticks[i].time;
      if (drop > 0.0f) {
        EXPECT_EQ(drop, cost) << "one trigger's cost at a time, at " << ticks[i].time;
        falls.push_back(ticks[i].time);
      }
      for (const auto& [id, arrow] : ticks[i].arrows)
        if (arrow.owner == ShooterId(s) && launched.insert(id).second) launches.push_back(ticks[i].time);
    }
    // One arrow a trigger, leaving with the mana.
    EXPECT_EQ(launches.size(), falls.size());
    for (const int64_t fall : falls)
      EXPECT_TRUE(std::any_of(launches.begin(), launches.end(),
                              [&](int64_t t) { return t >= fall - kTick && t <= fall + kTick; }))
          << "an arrow leaves with the mana, at " << fall;
    // The volleys: an archer's shots one by one, the captain's bursts of
    // shots the repeat delay apart.
    std::vector<std::vector<int64_t>> volleys;
    for (const int64_t fall : falls) {
      if (volleys.empty() || !captain || fall - volleys.back().back() > refire / 2)
        volleys.emplace_back();
      volleys.back().push_back(fall);
    }
    ASSERT_GE(volleys.size(), 2u) << "it shot again";
    for (size_t v = 0; v < volleys.size(); ++v) {
      const std::vector<int64_t>& shots = volleys[v];
      if (captain && v + 1 < volleys.size()) {
        EXPECT_EQ(shots.size(), static_cast<size_t>(sample::kMultiBoltShots)) << v;
      }
      if (!captain) {
        EXPECT_EQ(shots.size(), 1u) << v;
      }
      for (size_t k = 1; k < shots.size(); ++k) {
        EXPECT_GE(shots[k] - shots[k - 1], Micro(sample::kMultiBoltRepeatSeconds) - kTick) << v << " " << k;
        EXPECT_LE(shots[k] - shots[k - 1], Micro(sample::kMultiBoltRepeatSeconds) + kLoadedTick) << v << " " << k;
      }
      // The refire delay holds from one volley's first shot to the next's,
      // and the next follows once it has run out, within the delay again:
      // the behaviour's retries and its view's refresh come at the ticks
      // the machine runs (a loaded sanitizer run's ticks were 0.2 s, its
      // volleys up to 1.6 s past the delay).
      if (v == 0) continue;
      const int64_t gap = shots.front() - volleys[v - 1].front();
      EXPECT_GE(gap, refire - kTick) << v;
      EXPECT_LE(gap, 2 * refire + kRetry) << v;
    }
  }

  // The arrows fly: an arrow seen in two ticks has moved between them.
  int32_t flown = 0;
  for (size_t i = 1; i < ticks.size(); ++i)
    for (const auto& [id, arrow] : ticks[i].arrows) {
      auto before = ticks[i - 1].arrows.find(id);
      if (before == ticks[i - 1].arrows.end() || arrow.owner < 0) continue;
      const TEVector3 a = before->second.position, b = arrow.position;
      if (a.x != b.x || a.y != b.y || a.z != b.z) ++flown;
    }
  EXPECT_GT(flown, 0);
  // And hit: each archer shoots the minion nearest it, so both minions lose
  // life, an arrow's damage at a time.
  for (int32_t m = 0; m < sample::kPracticeMinionCount; ++m) {
    EXPECT_LT(ticks.back().minionLife[m], ticks.front().minionLife[m]) << m;
    for (size_t i = 1; i < ticks.size(); ++i) {
      const float lost = ticks[i - 1].minionLife[m] - ticks[i].minionLife[m];
      EXPECT_GE(lost, 0.0f);
      EXPECT_EQ(std::fmod(lost, sample::kArrowDamage), 0.0f) << ticks[i].time;
    }
  }
}

}  // namespace samplearchertest
#endif
