// The player's minions: the TMinionE members of its group, counted by colour
// and kind, the player's selection (a colour mask and a kind) and how it is
// cycled, which minions a sweep takes, how idle minions are put to
// following, guarding or sweeping, the ordering of followers into the slots
// of the follow formation, and picking one minion for a task or a gate.
//
// Colours: 1 brown, 2 red, 4 green, 8 blue, 0xFFFF all. Kinds: 0 all, 1
// mounted, 2 not mounted. Player states: 0 unassigned, 1 following, 2
// guarding, 3 sent, 4 sweeping, 5 on a player task.
//
// Simulation thread only; every walk goes in member order, ties keep the
// first, times are world times.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TKZEntity;
class TMinionE;
class TPlayerE;

namespace roster {

constexpr int32_t kAllColours = 0xFFFF;
constexpr int64_t kOutOfMinionsMessageInterval = 2000000;
constexpr int64_t kFreshJoinTime = 2000000;
constexpr float kSweepReachExtra = 5.0f;
constexpr float kFreshJoinExtra = 10.0f;
constexpr float kReleaseExtra = 6.0f;
constexpr float kPickRange = 8.0f;
constexpr int32_t kFormationRowWidth = 9;
constexpr int32_t kSelectionMessage = 0x2048;

// "brown", "red", "green", "blue"; "" for another value.
const char* ColourWord(int32_t colour);
// Kind 0 every minion, 1 mounted ones, 2 the others; any other kind none.
bool PassesKind(const TMinionE* minion, int32_t kind);
bool IsMounted(const TMinionE* minion);
int32_t ColourOf(const TMinionE* minion);
// The member as a minion, or null (the leader and other characters).
TMinionE* MinionAt(const TPlayerE& player, int32_t index);

// ---- Counting ------------------------------------------------------------
int32_t CountMinions(const TPlayerE& player, int32_t colourMask, int32_t kind);
int32_t CountMinionsOfColour(const TPlayerE& player, int32_t colour);
bool HasMinionsOfColour(TPlayerE& player, int32_t colour);
int32_t CountOwnMinions(const TPlayerE& player, bool includeAll);
int32_t CountMarkedMinions(const TPlayerE& player);
struct Census {
  int32_t all[4] = {};
  int32_t living[4] = {};
  int32_t livingMounted[4] = {};
  int32_t livingUnmounted[4] = {};
  int32_t uncontrolled[4] = {};
  int32_t uncontrolledMounted[4] = {};
  int32_t uncontrolledUnmounted[4] = {};
  int32_t reserves[4] = {};
};
void GetMinionCensus(TPlayerE& player, Census* out);
int32_t GetAverageMinionPower(const TPlayerE& player);

// ---- State ---------------------------------------------------------------
// The minion's player state through its setter; entering 4 joins the sweep
// manager, leaving it leaves (the sweep's start and stop).
void SetPlayerState(TPlayerE& player, TMinionE* minion, int32_t state);
// The minion is taken for a task: state 5 when active, else 0; the
// formation becomes dirty.
void SetMinionTaskState(TPlayerE& player, TMinionE* minion);

// ---- Selection -----------------------------------------------------------
// False (nothing changes) when it is the current selection or a single
// colour the player neither has nor has unlocked.
bool SelectMinions(TPlayerE& player, int32_t colour, int32_t kind);
void CycleSelection(TPlayerE& player, int32_t direction);
void RelaxSelection(TPlayerE& player);
void ClearPickedMinions(TPlayerE& player);
struct SweepInput {
  bool held = false;
  bool coasting = false;
  float strength = 0.0f;
  TEVector2 stick = {0.0f, 0.0f};
};
void TakeSweepState(TPlayerE& player, const SweepInput& input);
void EndSweep(TPlayerE& player);

// ---- Sweep membership ----------------------------------------------------
bool IsSweepEligible(const TPlayerE& player, const TMinionE* minion, bool colourTest, bool kindTest);
float GetSweepReach(const TPlayerE& player, const TMinionE* minion);
float GetSweepReleaseReach(const TPlayerE& player, const TMinionE* minion);
bool IsInSweepReach(const TPlayerE& player, const TMinionE* minion, bool colourTest, bool kindTest);
bool ShouldLeaveSweep(const TPlayerE& player, const TMinionE* minion);
// Followers within reach sweep, sweepers out of it stop; then the sweep
// manager's update.
void UpdateSweepMembership(TPlayerE& player, int64_t elapsed);
void UpdateSweepStatus(TPlayerE& player);

// ---- Idle minions and the formation --------------------------------------
// Unassigned living minions guard, follow or sweep; one that still holds a
// player task goes to state 5 and stays there (its task keeps it).
void AssignIdleMinions(TPlayerE& player);
// Followers into the follow formation's slots, by colour weight, selection
// and group; nearest of the highest key per slot.
void ArrangeFormation(TPlayerE& player);
// The sort key of a follower (colour weight, +10000 selected colour,
// +100000 in the primary group).
int32_t FormationKey(const TPlayerE& player, const TMinionE* minion);

// ---- Picking -------------------------------------------------------------
// The minion to send at the target (null: into the view): by the target's
// colour priorities and pick rule, within 8 m of the acting character.
TMinionE* PickMinionForTask(TPlayerE& player, TKZEntity* target, int32_t colourMask, int32_t kind);
TMinionE* CycleMinion(TPlayerE& player, TMinionE* current, int32_t colourMask, int32_t kind, bool forward);
// The first usable corpse in member order of a colour in the mask, else the
// first of another colour; null when none.
TMinionE* PickCorpse(TPlayerE& player, int32_t colourMask);

// The roster's part of the player's tick, after the task manager: idle
// minions, the formation anchor, sweep membership and the sweep manager,
// then the formation when dirty.
void UpdateRoster(TPlayerE& player, int64_t elapsed);

}  // namespace roster
