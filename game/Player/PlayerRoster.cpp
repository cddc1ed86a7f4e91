/*
 * Keeps a command state on each minion of the player's group and builds the selection, the sweep,
 * the follow formation and task picks around it. State changes made here go through
 * SetPlayerState, which keeps the sweep manager's list in step with the state. UpdateRoster drives
 * the tick: idle minions get a state, the anchor is updated, minions join or leave the sweep, and
 * a dirty formation is laid out last. State none is the hand-over point: a minion released by
 * UpdateSweepMembership goes there, and the next AssignIdleMinions gives it new work. A new
 * selection rebuilds the sweep at once, while slot changes wait behind formationDirty.
 */
#include "game/Player/PlayerRoster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/Characters/Core/DeathBehaviorStep.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerServices.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/World/KZWorld.h"

namespace roster {
namespace {

// Without a world the time is 0 rather than an error, so callers need no check of their own.
int64_t WorldTime(const TPlayerE& player) {
  TKZWorld* world = player.control.GetWorld();
  return world ? world->GetCurrentTime() : 0;
}

TEVector3 PositionOf(const TCharacterE* character) {
  return const_cast<TCharacterE*>(character)->GetWorldTransform().position;
}

// Squared, height included, to spare the root; callers compare it with a squared reach.
float DistanceSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool IsDeadMinion(const TMinionE* minion) { return const_cast<TMinionE*>(minion)->IsDead(); }

// Not lured, not corrupted (script holds are the task holds' business).
bool UnderControl(const TMinionE* minion) { return const_cast<TMinionE*>(minion)->IsUnderPlayerControl(); }

// Free, not the steered character, running its follow or its defence.
bool IsAvailable(TMinionE* minion) { return minion->IsFollowingFree(); }

bool HasSendBehavior(TMinionE* minion) { return minion->HasBehavior(TMinionE::kSendBehaviorClassId); }

bool ColourUnlocked(TPlayerE& player, int32_t colour) {
  return player.GetTower().tower.IsMinionTypeUnlocked(colour);
}

// Sends the selection as two 32-bit values, colour first and then kind. SelectMinions does not
// call this, so a caller that wants the message sent must do it, as RelaxSelection does.
void PostSelection(TPlayerE& player) {
  const int32_t payload[2] = {player.selectedColour, player.selectedKind};
  player.SendImageCommand(kSelectionMessage, payload, static_cast<int32_t>(sizeof payload));
}

// The length includes the terminating zero, hence size() + 1.
void ShowPlayerMessage(TPlayerE& player, const std::string& text) {
  player.SendImageCommand(0x2037, text.c_str(), static_cast<int32_t>(text.size() + 1));
}

}  // namespace

const char* ColourWord(int32_t colour) {
  switch (colour) {
    case TMinionE::kBrown:
      return "brown";
    case TMinionE::kRed:
      return "red";
    case TMinionE::kGreen:
      return "green";
    case TMinionE::kBlue:
      return "blue";
    default:
      return "";
  }
}

// A null minion counts as not mounted, so PassesKind would accept null for kinds 0 and 2; its
// callers here test for null first.
bool IsMounted(const TMinionE* minion) { return minion && minion->riddenCharacter.Get() != nullptr; }

int32_t ColourOf(const TMinionE* minion) { return minion ? minion->GetMinionKind() : 0; }

bool PassesKind(const TMinionE* minion, int32_t kind) {
  switch (kind) {
    case 0:
      return true;
    case 1:
      return IsMounted(minion);
    case 2:
      return !IsMounted(minion);
    default:
      return false;
  }
}

// The class test is what makes the static_cast valid. The walks below rely on null meaning "skip
// this member", since indices run over the whole group, leader included.
TMinionE* MinionAt(const TPlayerE& player, int32_t index) {
  TCharacterE* member = player.GetMember(index);
  if (!member || member == player.GetLeader() || !member->IsKindOf(TMinionE::kClassId)) return nullptr;
  return static_cast<TMinionE*>(member);
}

// ---- Counting --------------------------------------------------------------

int32_t CountMinions(const TPlayerE& player, int32_t colourMask, int32_t kind) {
  // The colour test is a bit test, so a mask such as 5 counts brown (1) and green (4) together.
  // Dead minions are left out, unlike in CountMinionsOfColour.
  int32_t count = 0;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    if (minion && !IsDeadMinion(minion) && (ColourOf(minion) & colourMask) && PassesKind(minion, kind)) ++count;
  }
  return count;
}

// Compares the colour for equality, so it takes a single colour and not a mask, and dead minions
// still in the group are counted.
int32_t CountMinionsOfColour(const TPlayerE& player, int32_t colour) {
  int32_t count = 0;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i)
    if (TMinionE* minion = MinionAt(player, i); minion && ColourOf(minion) == colour) ++count;
  return count;
}

// An unlocked colour is enough even with no such minion in the group, so a player can select a
// colour before calling any up.
bool HasMinionsOfColour(TPlayerE& player, int32_t colour) {
  return CountMinionsOfColour(player, colour) != 0 || ColourUnlocked(player, colour);
}

// Counts non-leader members of whatever character class, not just minions. Without includeAll a
// dead member still counts while its corpse is usable.
int32_t CountOwnMinions(const TPlayerE& player, bool includeAll) {
  int32_t count = 0;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TCharacterE* member = player.GetMember(i);
    if (!member || member == player.GetLeader()) continue;
    if (includeAll || !member->IsDead() || member->IsUsableCorpse()) ++count;
  }
  return count;
}

int32_t CountMarkedMinions(const TPlayerE& player) {
  int32_t count = 0;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i)
    if (TMinionE* minion = MinionAt(player, i); minion && minion->playerMark) ++count;
  return count;
}

// Fills the per-colour arrays in one walk, each test narrowing the last: present, then living,
// then living but not under the player's control. A mounted, lured minion therefore adds one to
// all, living, livingMounted, uncontrolled and uncontrolledMounted. The output is reset first, so
// old counts in it do not add up.
void GetMinionCensus(TPlayerE& player, Census* out) {
  if (!out) return;
  *out = Census();
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    // kNoColourIndex has to lie outside 0 to 3, because the range test below is also what skips
    // null members before they are dereferenced.
    const int32_t index = minion ? minion->GetColourIndex() : TMinionE::kNoColourIndex;
    if (index < 0 || index > 3) continue;
    ++out->all[index];
    if (IsDeadMinion(minion)) continue;
    const bool mounted = IsMounted(minion);
    ++out->living[index];
    ++(mounted ? out->livingMounted : out->livingUnmounted)[index];
    if (UnderControl(minion)) continue;
    ++out->uncontrolled[index];
    ++(mounted ? out->uncontrolledMounted : out->uncontrolledUnmounted)[index];
  }
  TPlayerTower& tower = player.GetTower();
  // The reserves are read under the tower's read lock so that the four counts belong together; a
  // return added before EndRead would leave the lock held.
  tower.GetLock().BeginRead();
  const int32_t colours[4] = {TMinionE::kBrown, TMinionE::kRed, TMinionE::kGreen, TMinionE::kBlue};
  for (int32_t c = 0; c < 4; ++c) out->reserves[c] = tower.tower.minions.GetKindCount(colours[c]);
  tower.EndRead();
}

// The divisor is the member count less the leader, and members that are not minions add nothing to
// the sum. A leader with minions at 50 and 100 gives 150 / 2 = 75. The early return keeps the
// divisor above zero.
int32_t GetAverageMinionPower(const TPlayerE& player) {
  const int32_t members = player.GetMemberCount();
  if (members < 2) return 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < members; ++i)
    if (TMinionE* minion = MinionAt(player, i)) sum += minion->GetLevelPercent();
  return static_cast<int32_t>(sum / (members - 1));
}

// ---- State -----------------------------------------------------------------

void SetPlayerState(TPlayerE& player, TMinionE* minion, int32_t state) {
  // Leaving is handled before the setter, while the old state can still be read, and joining after
  // it, from the state the minion then really has. Swapping these steps would let the manager's
  // list and the state drift apart. The callers here enter the sweep state from following or none,
  // so each entry adds the minion once.
  if (!minion) return;
  if (minion->commandState == TMinionE::kCommandSweep && state != TMinionE::kCommandSweep)
    player.sweepManager.RemoveMinion(minion);
  minion->SetCommandState(state);
  if (minion->commandState == TMinionE::kCommandSweep) player.sweepManager.AddMinion(minion);
}

// An inactive minion gets state none, so AssignIdleMinions looks at it again on its next pass for
// as long as it holds its task.
void SetMinionTaskState(TPlayerE& player, TMinionE* minion) {
  if (!minion) return;
  SetPlayerState(player, minion, minion->IsActive() ? TMinionE::kCommandRefollow : TMinionE::kCommandNone);
  player.formationDirty = 1;
}

// ---- Selection -------------------------------------------------------------

bool SelectMinions(TPlayerE& player, int32_t colour, int32_t kind) {
  if (colour == player.selectedColour && kind == player.selectedKind) return false;
  // All colours is exempt because the ownership test works on one colour by equality.
  if (colour != kAllColours && !HasMinionsOfColour(player, colour)) return false;
  player.selectedColour = colour;
  player.selectedKind = kind;
  // Must follow the two assignments: the rebuild tests minions against the new selection.
  UpdateSweepStatus(player);
  player.formationDirty = 1;
  return true;
}

// Steps through the colour and kind pairs that have at least one living minion, in the order
// brown, green, red, blue and, within a colour, kind 0, 1, 2. With three unmounted browns alone
// the list is (1,0), (1,2), and stepping either way alternates between them. Direction 0 goes
// back, 1 goes forward, both wrapping round; with a listed selection, other values change nothing.
void CycleSelection(TPlayerE& player, int32_t direction) {
  struct Pair {
    int32_t colour;
    int32_t kind;
  };
  std::vector<Pair> list;
  for (int32_t colour : {TMinionE::kBrown, TMinionE::kGreen, TMinionE::kRed, TMinionE::kBlue})
    for (int32_t kind = 0; kind <= 2; ++kind)
      if (CountMinions(player, colour, kind) > 0) list.push_back({colour, kind});
  if (list.empty()) return;
  const int32_t count = static_cast<int32_t>(list.size());
  int32_t at = -1;
  for (int32_t i = 0; i < count && at < 0; ++i)
    if (list[i].colour == player.selectedColour && list[i].kind == player.selectedKind) at = i;
  // Used when the current selection is not in the list, for instance all colours or a colour whose
  // minions have died; the direction then has no effect.
  int32_t chosen = count - 1;
  if (at >= 0) {
    if (direction == 0)
      chosen = at == 0 ? count - 1 : at - 1;
    else if (direction == 1)
      chosen = at == count - 1 ? 0 : at + 1;
    else
      return;
  }
  SelectMinions(player, list[chosen].colour, list[chosen].kind);
}

// Keeps the colour and widens the kind to 0. The message goes out even if the kind was 0 already
// and SelectMinions refused the change.
void RelaxSelection(TPlayerE& player) {
  SelectMinions(player, player.selectedColour, 0);
  PostSelection(player);
}

void ClearPickedMinions(TPlayerE& player) {
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    if (!minion) continue;
    // Read before the flag is cleared, because in acceptance mode 1 being picked is what entitles
    // a minion to sweep; those sweeping on that ground drop to none.
    const bool wasPicked = minion->picked != 0;
    minion->picked = 0;
    if (player.sweepActive && player.sweepAcceptanceMode == 1 && wasPicked &&
        minion->commandState == TMinionE::kCommandSweep)
      SetPlayerState(player, minion, TMinionE::kCommandNone);
  }
}

// Turns the input into sweep settings. The membership rebuild runs on a change of the active flag
// alone, while radius, strength, coasting and stick are refreshed on each call. Holding without
// permissions[0] counts as not held.
void TakeSweepState(TPlayerE& player, const SweepInput& input) {
  const uint8_t active = input.held && player.permissions[0] ? 1 : 0;
  if (active != player.sweepActive) {
    // Comes before the flag and the rebuild, since UpdateSweepStatus already adds minions to the
    // manager and measures from its centre and radius.
    if (active) player.sweepManager.BeginSweep();
    player.sweepActive = active;
    UpdateSweepStatus(player);
  }
  TPlayerSweepManager& sweep = player.sweepManager;
  const TControlRS* settings = player.control.controlSettings;
  sweep.freeRadius = settings ? settings->sweepRange : 30.0f;
  sweep.SetStrength(input.strength);
  sweep.coasting = input.coasting ? 1 : 0;
  sweep.input = input.stick;
}

void EndSweep(TPlayerE& player) {
  if (player.sweepActive) {
    // Cleared before the rebuild, so that UpdateSweepStatus returns the sweepers to following and
    // takes none back.
    player.sweepActive = 0;
    UpdateSweepStatus(player);
  }
  player.sweepManager.SetStrength(0.0f);
  player.sweepManager.coasting = 0;
}

// ---- Sweep membership --------------------------------------------------------

bool IsSweepEligible(const TPlayerE& player, const TMinionE* minion, bool colourTest, bool kindTest) {
  if (!player.permissions[0] || !minion) return false;
  // Mode 0 applies the selection tests below, mode 1 asks for the picked flag instead, and other
  // modes accept any minion. The colourTest and kindTest arguments therefore matter in mode 0
  // alone.
  if (player.sweepAcceptanceMode != 0) return player.sweepAcceptanceMode != 1 || minion->picked;
  if (colourTest && !(ColourOf(minion) & player.selectedColour)) return false;
  return !kindTest || PassesKind(minion, player.selectedKind);
}

// The reach is the manager's radius plus 5, and 10 more for a minion whose sweepStamp is under
// 2000000 old. With a radius of 10 that is 15, or 25 while the stamp is fresh. The kNever test
// keeps the marker value out of the subtraction.
float GetSweepReach(const TPlayerE& player, const TMinionE* minion) {
  float reach = player.sweepManager.radius + kSweepReachExtra;
  const int64_t now = WorldTime(player);
  if (minion && minion->sweepStamp != TMinionE::kNever && now - minion->sweepStamp < kFreshJoinTime)
    reach += kFreshJoinExtra;
  return reach;
}

// Lies 6 beyond the joining reach so that a minion on the edge does not join and leave on
// alternate ticks: with a radius of 10 it joins at up to 15 and leaves beyond 21.
float GetSweepReleaseReach(const TPlayerE& player, const TMinionE* minion) {
  return GetSweepReach(player, minion) + kReleaseExtra;
}

bool IsInSweepReach(const TPlayerE& player, const TMinionE* minion, bool colourTest, bool kindTest) {
  if (!IsSweepEligible(player, minion, colourTest, kindTest)) return false;
  const float reach = GetSweepReach(player, minion);
  return DistanceSquared(PositionOf(minion), player.sweepManager.centre) <= reach * reach;
}

// The counterpart of IsInSweepReach with both tests on, using the wider release reach. A change to
// the eligibility rules of one has to be made in the other, or minions would join and be thrown
// out again.
bool ShouldLeaveSweep(const TPlayerE& player, const TMinionE* minion) {
  if (!player.permissions[0] || !minion) return true;
  if (player.sweepAcceptanceMode == 1 && !minion->picked) return true;
  if (player.sweepAcceptanceMode == 0 &&
      (!(ColourOf(minion) & player.selectedColour) || !PassesKind(minion, player.selectedKind)))
    return true;
  const float reach = GetSweepReleaseReach(player, minion);
  return DistanceSquared(PositionOf(minion), player.sweepManager.centre) > reach * reach;
}

// The first loop runs backwards because RemoveMinion shortens the list it walks. Joining is open
// to followers alone, and a minion that leaves goes to none, so the next AssignIdleMinions decides
// whether it follows, guards or works on its task.
void UpdateSweepMembership(TPlayerE& player, int64_t elapsed) {
  // A minion whose sweep state ended outside the roster (a task's first
  // hold takes it) leaves the sweep here.
  for (int32_t i = player.sweepManager.GetSweptCount() - 1; i >= 0; --i)
    if (TMinionE* swept = player.sweepManager.GetSwept(i); swept && swept->commandState != TMinionE::kCommandSweep)
      player.sweepManager.RemoveMinion(swept);
  if (player.sweepActive) {
    for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
      TMinionE* minion = MinionAt(player, i);
      if (!minion) continue;
      if (minion->commandState == TMinionE::kCommandFollow && IsInSweepReach(player, minion, true, true))
        SetPlayerState(player, minion, TMinionE::kCommandSweep);
      else if (minion->commandState == TMinionE::kCommandSweep && ShouldLeaveSweep(player, minion))
        SetPlayerState(player, minion, TMinionE::kCommandNone);
    }
  }
  // Runs with or without an active sweep, so the manager still gets its time after a release.
  player.sweepManager.Update(elapsed);
}

// Rebuilds the sweep from nothing: sweepers first become followers, then followers in reach are
// taken again under the present selection and flag. Callers must set those beforehand. Minions in
// state none, guarding or on a task are not touched.
void UpdateSweepStatus(TPlayerE& player) {
  for (int32_t i = 0; i < player.GetMemberCount(); ++i)
    if (TMinionE* minion = MinionAt(player, i); minion && minion->commandState == TMinionE::kCommandSweep)
      SetPlayerState(player, minion, TMinionE::kCommandFollow);
  bool taken = false;
  int32_t minions = 0;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    if (!minion) continue;
    ++minions;
    if (!player.sweepActive || minion->commandState != TMinionE::kCommandFollow) continue;
    if (!IsInSweepReach(player, minion, true, true)) continue;
    // An inactive follower in reach goes to none instead of sweeping, yet still counts as taken
    // and so holds back the message below.
    SetPlayerState(player, minion, minion->IsActive() ? TMinionE::kCommandSweep : TMinionE::kCommandNone);
    taken = true;
  }
  // The player is told only when a particular colour and kind are selected, nothing was taken, and
  // some minion outside that selection is in reach, so that an empty sweep far from the group
  // stays silent.
  if (player.sweepActive && !taken && minions > 0 && player.selectedColour != kAllColours &&
      player.selectedKind != 0) {
    bool inReach = false;
    for (int32_t i = 0; i < player.GetMemberCount() && !inReach; ++i) {
      TMinionE* minion = MinionAt(player, i);
      if (!minion || (ColourOf(minion) == player.selectedColour && PassesKind(minion, player.selectedKind)))
        continue;
      inReach = IsInSweepReach(player, minion, false, false);
    }
    const int64_t now = WorldTime(player);
    // A stamp of 0 means no message has been shown yet; after that at least 2000000 must pass
    // between two.
    if (inReach && (player.lastOutOfMinionsMessage == 0 ||
                    now - player.lastOutOfMinionsMessage >= kOutOfMinionsMessageInterval)) {
      player.lastOutOfMinionsMessage = now;
      ShowPlayerMessage(player,
                        std::string("Out of ") + ColourWord(player.selectedColour) + " minions to sweep with!");
    }
  }
  player.formationDirty = 1;
}

// ---- Idle minions and the formation -------------------------------------------

void AssignIdleMinions(TPlayerE& player) {
  const TControlRS* settings = player.control.controlSettings;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    // State none is the sole entry here, so a minion already following, guarding or sweeping keeps
    // its state.
    if (!minion || IsDeadMinion(minion) || minion->commandState != TMinionE::kCommandNone) continue;
    if (minion->task.Get()) {
      // Its task keeps it: it works on the task rather than following.
      SetMinionTaskState(player, minion);
      continue;
    }
    int32_t state = TMinionE::kCommandFollow;
    // A finite guardHome.x marks a minion that has a place to guard, and this outranks an active
    // sweep.
    if (std::isfinite(minion->guardHome.x)) {
      state = 2;
    } else if (player.sweepActive) {
      if (IsInSweepReach(player, minion, true, true)) {
        state = TMinionE::kCommandSweep;
      } else if (settings && settings->relaxEnhancedSelection && minion->relaxTime > 0 &&
                 IsInSweepReach(player, minion, false, true)) {
        // Rebuilds the sweep in the middle of this walk. The minion in hand is unaffected, as it
        // is still in state none, and gets its state after the branch.
        RelaxSelection(player);
        state = TMinionE::kCommandSweep;
      }
    }
    SetPlayerState(player, minion, state);
  }
}

// The weights are spaced so that group outranks selected colour and that outranks colour order:
// without the group bonus the highest key is 8000 + 10000 = 18000, well below 100000. With brown
// and kind 0 selected, a mounted brown gets 118000 and an unmounted red 1000. With all colours
// selected the 10000 is given to none, since the comparison is for equality.
int32_t FormationKey(const TPlayerE& player, const TMinionE* minion) {
  int32_t key = 0;
  switch (ColourOf(minion)) {
    case TMinionE::kBrown:
      key = 8000;
      break;
    case TMinionE::kGreen:
      key = 4000;
      break;
    case TMinionE::kBlue:
      key = 2000;
      break;
    case TMinionE::kRed:
      key = 1000;
      break;
    default:
      break;
  }
  if (ColourOf(minion) == player.selectedColour) key += 10000;
  const bool primaryMounted = player.selectedKind != 2;
  if (IsMounted(minion) == primaryMounted) key += 100000;
  return key;
}

// Builds a wedge sized for the present followers, then hands out slots in rising order. Sweeping,
// dead and uncontrolled minions are left out and keep the slot number they had.
void ArrangeFormation(TPlayerE& player) {
  struct Entry {
    TMinionE* minion;
    int32_t key;
  };
  std::vector<Entry> entries;
  int32_t primary = 0;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    if (!minion || !UnderControl(minion) || minion->commandState == TMinionE::kCommandSweep || IsDeadMinion(minion))
      continue;
    const int32_t key = FormationKey(player, minion);
    // Separates the groups by key; 100000 is the group bonus in FormationKey, so the two numbers
    // must change together.
    if (key >= 100000) ++primary;
    entries.push_back({minion, key});
  }
  const int32_t secondary = static_cast<int32_t>(entries.size()) - primary;
  const TControlRS* settings = player.control.controlSettings;
  const float mounted = settings ? settings->followFormation.mountedSpacingRadius : 1.0f;
  const float unmounted = settings ? settings->followFormation.nonMountedSpacingRadius : 0.5f;
  WedgeLayoutInfo info;
  info.rowMaximum = kFormationRowWidth;
  // The primary group is the mounted one unless kind 2 is selected, when the spacings swap along
  // with FormationKey's idea of primary.
  float primarySpacing = mounted, secondarySpacing = unmounted;
  if (player.selectedKind == 2) std::swap(primarySpacing, secondarySpacing);
  else if (player.selectedKind != 0 && player.selectedKind != 1) secondarySpacing = 0.0f;
  // With an empty primary group the secondary one moves up to the front, so the wedge does not
  // begin with an empty block.
  if (primary > 0) {
    info.firstCount = primary;
    info.firstSpacing = primarySpacing;
    info.secondCount = secondary;
    info.secondSpacing = secondarySpacing;
  } else {
    info.firstCount = secondary;
    info.firstSpacing = secondarySpacing;
  }
  player.followFormation.BuildWedge(info);
  // Highest key first; equal keys keep member order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
  const TFormationFrame frame{player.anchorPosition.x, player.anchorPosition.z, player.anchorDirection.x,
                              player.anchorDirection.y};
  // Ends because each round removes one entry. For keys 118000, 118000, 1000 slots 0 and 1 go to
  // the first two minions, whichever stands nearer to each, and slot 2 to the last.
  for (int32_t slot = 0; !entries.empty(); ++slot) {
    TFormationPlacement place;
    const bool placed = player.followFormation.GetSlotPlacement(frame, slot, &place) >= 0;
    size_t best = 0;
    float bestDistance = 0.0f;
    // Only the leading run of equal keys competes for the slot, so a nearer minion of lower key
    // cannot jump ahead.
    for (size_t i = 0; i < entries.size() && entries[i].key == entries[0].key; ++i) {
      // With no position for the slot, best stays 0 and the first entry takes it.
      if (!placed) break;
      const TEVector3 p = PositionOf(entries[i].minion);
      const float d = DistanceSquared(p, {place.x, player.anchorPosition.y, place.z});
      // On equal distance the later one in sorted order.
      if (i == 0 || d <= bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    // The slot is stored in one byte; numbers above 255 are held at 255 instead of wrapping to 0.
    entries[best].minion->formationSlot = static_cast<uint8_t>(std::min(slot, 255));
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(best));
  }
  player.formationDirty = 0;
}

// ---- Picking ---------------------------------------------------------------

TMinionE* PickMinionForTask(TPlayerE& player, TKZEntity* target, int32_t colourMask, int32_t kind) {
  TCharacterE* acting = player.control.GetActingCharacter();
  if (!acting) return nullptr;
  const TEVector3 from = PositionOf(acting);
  int32_t priorities[4] = {0, 0, 0, 0};
  int32_t mountPreference = 0;
  int32_t rule = -1;
  if (target) {
    // The pick rule comes from the first minion in member order whose answer for this target
    // carries a priority set. An order outside 0 to 2 ends the search and leaves rule at -1, which
    // means the nearest minion.
    for (int32_t i = 0; i < player.GetMemberCount() && rule < 0; ++i) {
      TMinionE* asking = MinionAt(player, i);
      TCharacterE::TaskDetail detail;
      if (!asking || asking->QueryTargetInteraction(target, &detail) < 0 || !detail.prioritySet) continue;
      const TTargetPrioritySet* set = detail.prioritySet;
      for (int32_t c = 0; c < 4; ++c) priorities[c] = set->colourPriorities[c];
      mountPreference = set->mountedMinionOrder;
      rule = set->minionOrder >= 0 && set->minionOrder <= 2 ? set->minionOrder : -1;
      if (rule < 0) break;
    }
  }
  auto eligible = [&](TMinionE* minion) {
    return IsAvailable(minion) && (ColourOf(minion) & colourMask) && PassesKind(minion, kind) &&
           !HasSendBehavior(minion);
  };
  constexpr float kRangeSquared = kPickRange * kPickRange;
  // The comparison is strict, so on equal distance the earlier member wins, and a minion at
  // exactly 8 is out of range.
  if (rule < 0) {
    TMinionE* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
      TMinionE* minion = MinionAt(player, i);
      if (!minion || !eligible(minion)) continue;
      const float d = DistanceSquared(PositionOf(minion), from);
      if (d < kRangeSquared && (!best || d < bestDistance)) {
        best = minion;
        bestDistance = d;
      }
    }
    return best;
  }
  // Rule 2 measures the range from the leader when there is one; the other rules measure it from
  // the acting character.
  TCharacterE* measureFrom = rule == 2 && player.GetLeader() ? player.GetLeader() : acting;
  const TEVector3 measureAt = PositionOf(measureFrom);
  const TEQuaternion& q = acting->GetWorldTransform().rotation;
  // The horizontal part of the rotated forward (+Z) axis. Adding it to the position gives a point
  // about one unit ahead, and rule 2 prefers the minion nearest to that point, height ignored.
  const float facingX = 2.0f * (q.x * q.z + q.w * q.y);
  const float facingZ = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  const TEVector3 ahead = {from.x + facingX, from.y, from.z + facingZ};
  TMinionE* chosen = nullptr;
  int32_t bestPriority = -1;
  float bestMeasure = 0.0f;
  bool measureSet = false;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    if (!minion || !eligible(minion)) continue;
    const int32_t index = minion->GetColourIndex();
    // A negative priority shuts that colour out for this target.
    if (index < 0 || index > 3 || priorities[index] < 0) continue;
    // Doubling leaves room for the mount preference between two colours: priority 2 becomes 4, or
    // 5 for a mounted minion under preference 1, still below the 6 of priority 3. Under preference
    // 2 a mounted minion of priority 0 falls to -1 and is dropped.
    int32_t priority = priorities[index] * 2;
    if (mountPreference == 1 && IsMounted(minion)) priority += 1;
    if (mountPreference == 2 && IsMounted(minion)) priority -= 1;
    if (priority < 0 || priority < bestPriority) continue;
    if (priority > bestPriority) measureSet = false;
    bestPriority = priority;
    if (DistanceSquared(PositionOf(minion), measureAt) >= kRangeSquared) continue;
    float measure = 0.0f;
    bool beats = false;
    if (rule == 2) {
      const TEVector3 p = PositionOf(minion);
      const float dx = p.x - ahead.x, dz = p.z - ahead.z;
      measure = dx * dx + dz * dz;
      beats = !measureSet || measure < bestMeasure;
    } else {
      measure = static_cast<float>(minion->GetLevelPercent());
      // Rule 0 takes the highest level percent and rule 1 the lowest; ties keep the earlier
      // member.
      beats = !measureSet || (rule == 0 ? measure > bestMeasure : measure < bestMeasure);
    }
    if (beats) {
      chosen = minion;
      bestMeasure = measure;
      measureSet = true;
    }
  }
  return chosen;
}

// Walks the group once from the current minion, wrapping round, and returns the next one that is
// available, matches colour and kind, is unlocked and lies in range. Null means there is no other,
// and so does a missing acting character, as the range cannot then be measured.
TMinionE* CycleMinion(TPlayerE& player, TMinionE* current, int32_t colourMask, int32_t kind, bool forward) {
  const int32_t count = player.GetMemberCount();
  if (count == 0) return nullptr;
  TCharacterE* acting = player.control.GetActingCharacter();
  int32_t start = -1;
  for (int32_t i = 0; i < count && start < 0; ++i)
    if (current && player.GetMember(i) == current) start = i;
  // Without a current member the start is set so that the first step lands on index 0 going
  // forward, or on the last index going backward.
  if (start < 0) start = forward ? count - 1 : 0;
  for (int32_t step = 1; step <= count; ++step) {
    // Adding count keeps the backward index from going negative: with 5 members, start 0 and step
    // 1 give (0 - 1 + 5) % 5 = 4.
    const int32_t index = forward ? (start + step) % count : (start - step % count + count) % count;
    TMinionE* minion = MinionAt(player, index);
    if (!minion || minion == current || !IsAvailable(minion) || !(ColourOf(minion) & colourMask) ||
        !PassesKind(minion, kind) || HasSendBehavior(minion) || !ColourUnlocked(player, ColourOf(minion)))
      continue;
    if (!acting || DistanceSquared(PositionOf(minion), PositionOf(acting)) >= kPickRange * kPickRange) continue;
    return minion;
  }
  return nullptr;
}

TMinionE* PickCorpse(TPlayerE& player, int32_t colourMask) {
  TMinionE* other = nullptr;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = MinionAt(player, i);
    if (!minion || !minion->IsUsableCorpse()) continue;
    // A usable corpse counts only while its death behaviour is the one running.
    TCBehavior* running = minion->behaviorManager.GetRunning();
    if (!running || !running->IsKindOf(kDeadBehaviorClassId)) continue;
    if (ColourOf(minion) & colourMask) return minion;
    if (!other) other = minion;
  }
  return other;
}

// The order matters: idle minions get their state before sweep membership is tested, and the
// formation comes last because it reads the states and the anchor the earlier steps leave behind.
void UpdateRoster(TPlayerE& player, int64_t elapsed) {
  AssignIdleMinions(player);
  // Scales elapsed by a millionth, so 2000000 becomes 2.0; the cast to 32 bits leaves values up to
  // 4294967295 unchanged.
  player_services::UpdateFormationAnchor(player, static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.000001f);
  UpdateSweepMembership(player, elapsed);
  // The layout is skipped while the flag is clear, so code that changes what FormationKey reads
  // has to set formationDirty, as SelectMinions does.
  if (player.formationDirty) ArrangeFormation(player);
}

}  // namespace roster
