// The greens' map in the running program, headless at a fixed step: the
// player picks its greens from the pad's minion menu, locks the large enemy
// and holds the send. The greens run their pack attack on it: they circle
// it, leap onto its attach points and ride it, held by its attach tracker.
// The mount beside the player's brown offers the brown its mount
// interaction.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Minions/GreenMinionAttackBehavior.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleGreens.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplegreenstest {

// A green at the start of a tick.
struct GreenTick {
  int32_t state = -1;     // its pack attack's state, -1 not running
  bool attached = false;  // its attached flag
  bool held = false;      // the enemy's attach tracker holds it
  float dx = 0.0f, dz = 0.0f;  // where it stands from the enemy, on the ground
};

struct Tick {
  GreenTick greens[sample::kGreenCount];
  bool brownBeside = false;  // within a few metres of the mount, riding nothing
  bool mountOffers = false;  // the mount lists its mount interaction for the brown
  bool brownMorphs = false;  // riding it, the brown would turn into the mounted brown
};

struct Seen {
  std::mutex lock;
  std::vector<Tick> ticks;
};

constexpr float kBeside = 8.0f;

void See(void* context, TKZWorld* world, TKZSimulationData*) {
  TKZEntityManager& entities = world->GetEntityManager();
  auto* enemy = dynamic_cast<TCharacterE*>(entities.FindEntityById(sample::kLargeEnemyId));
  auto* brown = dynamic_cast<TMinionE*>(entities.FindEntityById(sample::kGreensBrownId));
  auto* mount = dynamic_cast<TMountableCharacterE*>(entities.FindEntityById(sample::kGreensMountId));
  if (!enemy || !mount) return;
  Tick one;
  const TEVector3 centre = enemy->GetWorldTransform().position;
  for (int32_t i = 0; i < sample::kGreenCount; ++i) {
    auto* green = dynamic_cast<TMinionE*>(entities.FindEntityById(sample::kFirstGreenId + i));
    if (!green) continue;
    GreenTick& g = one.greens[i];
    if (auto* attack = dynamic_cast<TGreenMinionAttackB*>(green->behaviorManager.GetRunning()))
      g.state = attack->attackState;
    g.attached = (green->stateFlags & TCharacterE::kStateAttached) != 0;
    g.held = enemy->attachParent.IsAttached(green);
    g.dx = green->GetWorldTransform().position.x - centre.x;
    g.dz = green->GetWorldTransform().position.z - centre.z;
  }
  if (brown && !brown->riddenCharacter) {
    const TEVector3 a = brown->GetWorldTransform().position, b = mount->GetWorldTransform().position;
    one.brownBeside = std::hypot(a.x - b.x, a.z - b.z) < kBeside;
    TEIntList offered;
    mount->ListInteractionsFor(brown, &offered);
    for (int32_t k = 0; k < offered.GetCount(); ++k)
      if (offered.GetAt(k) == TMountableCharacterE::kInteractionMount) one.mountOffers = true;
    const TCharacterR* morph = mount->GetMorphTarget(brown);
    one.brownMorphs = morph && morph->IsKindOf(TMountedMinionR::kClassId);
  }
  auto* seen = static_cast<Seen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

// The ticks where a green's state, flags or hold change, as
// "TICK: green I state S attached A held H at (X, Z)".
std::string Changes(const std::vector<Tick>& ticks) {
  std::ostringstream out;
  for (size_t t = 0; t < ticks.size(); ++t)
    for (int32_t i = 0; i < sample::kGreenCount; ++i) {
      const GreenTick& now = ticks[t].greens[i];
      if (t > 0) {
        const GreenTick& before = ticks[t - 1].greens[i];
        if (now.state == before.state && now.attached == before.attached && now.held == before.held) continue;
      }
      out << t << ": green " << i << " state " << now.state << " attached " << now.attached << " held " << now.held
          << " at (" << now.dx << ", " << now.dz << ")\n";
    }
  return out.str();
}

bool Encircling(int32_t state) {
  return state == TGreenMinionAttackB::kEncircleStep || state == TGreenMinionAttackB::kEncircleIdle;
}

class SampleGreensRunTest : public programtest::SampleGameTest {};

// The pad's minion menu (right shoulder held) takes the greens with A; the
// left trigger locks the enemy ahead and the right trigger sends for 2 s.
// The enemy's two attach points take two riders: the other greens circle it
// while no point is free. 2,100 ticks at 33 ms.
TEST_F(SampleGreensRunTest, SentGreensEncircleLeapOnAndRideTheLockedEnemy) {
  Seen seen;
  WritePadSettings();
  WriteSample();
  std::ofstream(folder_.Host("pad.txt")) << "0 pad connect 1\n"
                                            "1300 pad rb 1\n"
                                            "1305 pad a 1\n"
                                            "1310 pad a 0\n"
                                            "1315 pad rb 0\n"
                                            "1330 pad lt 255\n"
                                            "1340 pad rt 255\n"
                                            "1400 pad rt 0\n";
  SetWorldTickHook(&See, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map C:\\Maps\\Greens\\Greens.vmp --headless --fixed-frame-step 33 --input-script pad.txt "
                    "--behavior-trace behaviors.txt --close-after-frames 2200",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks.size(), 1500u) << "the greens' map plays";
  SCOPED_TRACE("the greens:\n" + Changes(seen.ticks));

  // The trace: the sent greens run their pack attack in the attack mode.
  std::ifstream file(folder_.Host("behaviors.txt"));
  std::set<int32_t> attacking;
  for (std::string text; std::getline(file, text);) {
    std::istringstream fields(text);
    int32_t tick = -1, id = -1, resources = 0, behaviors = 0;
    uint32_t running = 0;
    std::string mode;
    if (!(fields >> tick >> id >> resources >> behaviors >> mode >> running)) continue;
    if (id >= sample::kFirstGreenId && id < sample::kFirstGreenId + sample::kGreenCount && mode == "ATTACK" &&
        running == TGreenMinionAttackB::kClassId)
      attacking.insert(id);
  }
  // How many the send picks depends on where they stand as it starts.
  EXPECT_GE(attacking.size(), 3u) << "the sent greens attack the enemy";

  // Each green's course: its first tick circling, leaping and riding, and
  // the longest unbroken ride; the angle it circled round the enemy before
  // its leap.
  int32_t rode = 0, circled = 0;
  // Ground strikes are off: no green strikes from the ground.
  for (size_t t = 0; t < seen.ticks.size(); ++t)
    for (const GreenTick& g : seen.ticks[t].greens)
      EXPECT_FALSE(g.state >= TGreenMinionAttackB::kGroundStrikeTransition &&
                   g.state <= TGreenMinionAttackB::kStrikeRecovery)
          << "at " << t;
  // The two points hold two riders at once, never more.
  size_t mostHeld = 0;
  for (const Tick& tick : seen.ticks)
    mostHeld = std::max<size_t>(mostHeld, std::count_if(std::begin(tick.greens), std::end(tick.greens),
                                                        [](const GreenTick& g) { return g.held; }));
  EXPECT_EQ(mostHeld, static_cast<size_t>(sample::kLargeEnemyAttachPoints));
  for (int32_t i = 0; i < sample::kGreenCount; ++i) {
    SCOPED_TRACE("green " + std::to_string(i));
    int64_t firstCircle = -1, leapt = -1, riding = -1;
    size_t ride = 0, longest = 0;
    // The angle it travelled round the enemy while circling: its hops
    // change direction at random, so the way back counts too.
    float lastX = 0.0f, lastZ = 0.0f, travelled = 0.0f;
    for (size_t t = 0; t < seen.ticks.size(); ++t) {
      const GreenTick& g = seen.ticks[t].greens[i];
      if (Encircling(g.state) && leapt < 0) {
        if (firstCircle < 0) {
          firstCircle = static_cast<int64_t>(t);
        } else {
          travelled += std::fabs(std::atan2(lastX * g.dz - lastZ * g.dx, lastX * g.dx + lastZ * g.dz));
        }
        lastX = g.dx;
        lastZ = g.dz;
        // About the enemy, a few metres out.
        const float away = std::hypot(g.dx, g.dz);
        EXPECT_GT(away, 2.0f) << "at " << t;
        EXPECT_LT(away, 12.0f) << "at " << t;
      }
      if (g.state == TGreenMinionAttackB::kAttachJump && leapt < 0) {
        leapt = static_cast<int64_t>(t);
        EXPECT_FALSE(g.attached) << "in flight at " << t;
      }
      const bool onIt = g.state == TGreenMinionAttackB::kAttached && g.attached && g.held;
      if (onIt && riding < 0) riding = static_cast<int64_t>(t);
      ride = onIt ? ride + 1 : 0;
      longest = std::max(longest, ride);
      // Riding, it stands on the enemy's head point.
      if (onIt) {
        EXPECT_LT(std::hypot(g.dx, g.dz), 0.5f) << "at " << t;
      }
      // Held by the tracker only while it rides or leaps on.
      if (g.held) {
        EXPECT_TRUE(g.state == TGreenMinionAttackB::kAttached || g.state == TGreenMinionAttackB::kAttachJump)
            << "at " << t;
      }
    }
    // Circling (until it leaps on, or to the end) a second at least, it
    // goes round the enemy.
    const int64_t circling = (leapt >= 0 ? leapt : static_cast<int64_t>(seen.ticks.size())) - firstCircle;
    if (firstCircle >= 0 && circling >= 30) {
      ++circled;
      EXPECT_GT(travelled, 0.5f) << "it goes round the enemy";
    }
    if (riding < 0) continue;
    EXPECT_GT(riding, leapt) << "it leaps before it rides";
    EXPECT_GE(leapt, 0);
    // A late leap may leave less than a second of the run.
    if (longest >= 30u) ++rode;
  }
  EXPECT_GE(rode, 2) << "two greens ride on the two points a second at least";
  EXPECT_GE(circled, 1) << "a green without a point circles the enemy";

  // The brown beside the mount is offered the mount on every tick.
  int32_t beside = 0;
  for (size_t t = 0; t < seen.ticks.size(); ++t) {
    if (!seen.ticks[t].brownBeside) continue;
    ++beside;
    EXPECT_TRUE(seen.ticks[t].mountOffers) << "at " << t;
    EXPECT_TRUE(seen.ticks[t].brownMorphs) << "at " << t;
  }
  EXPECT_GT(beside, 1000);
  ExpectEveryModuleDown();
}

}  // namespace samplegreenstest
#endif
