// The sample map's first player in the running program: the cast key taps
// a whip and, held, primes magic; the spell manager runs at the end of the
// control's tick on the system pack's spell library.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Player/Spells/TargetSpell.h"
#include "game/World/World.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct SpellTick {
  int32_t chargeState = -1;
  int32_t spellType = -1;  // -1 none
  float mana = 0.0f;
  int64_t holdTimer = -1;
  bool library = false;
  float missCost = 0.0f;
  float hitCost = 0.0f;  // the whip's first level
  bool fired = false;    // the running whip has lashed
  int64_t whipElapsed = -1;
  int64_t castLength = 0;  // the whip's cast animation's play length
  int32_t targets = -1;    // the running target spell's targets
  float enemyLife = 0.0f;
};

struct SpellSeen {
  std::mutex lock;
  std::vector<SpellTick> ticks;
  bool prepared = false;
};

void SeeSpells(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  TCharacterE* avatar = player ? player->control.GetAvatar() : nullptr;
  if (!avatar) return;
  auto* seen = static_cast<SpellSeen*>(context);
  // A map started on its own leaves the tower's mana and spell levels at
  // 0: the first tick gives the avatar its mana and the target spell its
  // first level, through the tower as the campaign would.
  if (!seen->prepared) {
    seen->prepared = true;
    player->GetTower().SetMaxMana(100.0f);
    player->GetTower().SetSpellUpgradeLevel(1, 0);
    avatar->mana = 100.0f;
  }
  const TPlayerSpellManager& manager = player->control.spellManager;
  SpellTick one;
  one.chargeState = manager.GetChargeState();
  one.spellType = manager.GetSpell() ? manager.GetSpell()->GetSpellType() : -1;
  if (auto* whip = dynamic_cast<TWhipSpell*>(manager.GetSpell())) {
    one.fired = whip->fired != 0;
    one.whipElapsed = whip->elapsed;
  }
  if (auto* target = dynamic_cast<TTargetSpell*>(manager.GetSpell())) {
    one.targets = static_cast<int32_t>(target->targets.size());
  }
  one.mana = avatar->GetMana();
  one.holdTimer = manager.holdTimer;
  one.library = manager.GetLibrary() != nullptr;
  if (TPlayerSpellSettingsLibrary* library = manager.library) {
    one.missCost = library->whipGlobal.missManaCost;
    one.hitCost = library->GetWhipLevel(1) ? library->GetWhipLevel(1)->manaCost : 0.0f;
    one.castLength = library->whipGlobal.destructionAnimation.GetPlayDuration();
  }
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class ThreadedSampleSpellTest : public programtest::SampleGameTest {};

// Headless at a fixed step: the cast key (left Alt) tapped for three frames,
// later held for a second. The tap casts a whip at the enemy creature ahead
// (charge state 9) for the first level's mana cost; the whip's cast
// animation (the sample's gesture) plays, the lash falls at its key frame
// and the whip ends with it; the held key casts the target spell on the
// creature ahead, which spends its mana each tick until the release.
TEST_F(ThreadedSampleSpellTest, TheCastKeyTapsAWhipAndAHoldPrimesAndDrainsMana) {
  SpellSeen seen;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "900 key LeftAlt 1\n903 key LeftAlt 0\n960 key LeftAlt 1\n"
                                             "990 key LeftAlt 0\n";
  SetWorldTickHook(&SeeSpells, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 1020",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  EXPECT_TRUE(seen.ticks.front().library) << "bound to the system pack's spell library";
  size_t whip = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size() && whip == seen.ticks.size(); ++i)
    if (seen.ticks[i].spellType == 1) whip = i;
  ASSERT_LT(whip, seen.ticks.size()) << "the tap's whip";
  ASSERT_GT(whip, 0u);
  const SpellTick& cast = seen.ticks[whip];
  ASSERT_TRUE(cast.chargeState == kChargeStateWhipHit || cast.chargeState == kChargeStateWhipMiss);
  EXPECT_EQ(cast.chargeState, kChargeStateWhipHit) << "the enemy creature ahead";
  EXPECT_FLOAT_EQ(seen.ticks[whip - 1].mana - cast.mana,
                  cast.chargeState == kChargeStateWhipHit ? cast.hitCost : cast.missCost)
      << "the level's cost for a hit, the miss cost else";
  // The cast animation (the characters' gesture, 1 s) plays on; the lash
  // falls on the first tick past its middle, the whip ends after it.
  ASSERT_GT(cast.castLength, 0) << "the sample's whip names its cast animation";
  const int64_t key = cast.castLength / 2;
  size_t lash = seen.ticks.size(), ended = seen.ticks.size();
  for (size_t i = whip; i < seen.ticks.size() && ended == seen.ticks.size(); ++i) {
    if (seen.ticks[i].spellType != 1) ended = i;
    else if (seen.ticks[i].fired && lash == seen.ticks.size()) lash = i;
  }
  ASSERT_LT(lash, ended) << "the lash";
  EXPECT_GT(seen.ticks[lash].whipElapsed, key);
  EXPECT_LE(seen.ticks[lash - 1].whipElapsed, key) << "the first tick past the key frame";
  ASSERT_LT(ended, seen.ticks.size()) << "the whip ends";
  EXPECT_GT(seen.ticks[ended - 1].whipElapsed + 40000, cast.castLength) << "after its cast animation";
  EXPECT_FLOAT_EQ(seen.ticks[ended].mana, cast.mana) << "nothing more spent";
  // The hold: the tapped state first; past the hold threshold the target
  // spell (type 3) takes the enemy creature ahead and spends its level's
  // "Mana Per Second" (the default 25: the sample sets none) each tick; the
  // release ends it.
  size_t held = seen.ticks.size();
  for (size_t i = ended; i < seen.ticks.size() && held == seen.ticks.size(); ++i)
    if (seen.ticks[i].holdTimer > 0) held = i;
  ASSERT_LT(held, seen.ticks.size()) << "the held key";
  EXPECT_EQ(seen.ticks[held].chargeState, TPlayerSpellManager::kChargeTapped);
  size_t first = seen.ticks.size(), last = 0;
  for (size_t i = held; i < seen.ticks.size(); ++i)
    if (seen.ticks[i].spellType == 3) {
      first = std::min(first, i);
      last = i;
    }
  ASSERT_LT(first, last) << "the target spell runs for more than a tick";
  EXPECT_GT(seen.ticks[first].holdTimer, 0) << "while the key is held";
  EXPECT_EQ(seen.ticks[first].targets, 1) << "the enemy creature ahead";
  const float drained = seen.ticks[first].mana - seen.ticks[last].mana;
  EXPECT_NEAR(drained, 25.0f * 0.033f * static_cast<float>(last - first), 0.01f)
      << "ticks " << last - first;
  EXPECT_EQ(seen.ticks.back().spellType, -1) << "the release ends it";
  EXPECT_EQ(seen.ticks.back().holdTimer, -1);
  ExpectEveryModuleDown();
}

}  // namespace
#endif
