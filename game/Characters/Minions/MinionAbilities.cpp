// What a minion is able to do beyond a character: the speed boost on a
// mount and its charge strength, the better-item test, the brown stance
// resists, long jumps, mounting, detached clones, its player's alert record
// and the blue minion's death effects on its killer.
#include <algorithm>
#include <limits>

#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionInternal.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// Carries out the minion's speed boost and the minion's own additions to several character
// methods. Sweep and send requests each keep a count, and both feed one source count: the first
// source starts the boost, the last one leaving only sets an end time, and the per-update call
// stops it once that time has passed. The other methods mostly run the character's version first
// and then add or refuse something by colour, player task or settings. Task and item questions go
// through installable calls, so each is tested for being set before use.
constexpr uint32_t kBlueMinionResurrectBehaviorClassId = 0x4640da;  // TBlueMinionResurrectB



// Null unless the resource is a mounted minion's, so a boost on foot switches no damage
// components. The pointer leads into the resource and is not owned.
const TMMRBoostSpecialDamageDealer* BoostDamageDealerOf(const TCharacterR* resource) {
  return resource && resource->IsKindOf(TMountedMinionR::kClassId)
             ? &static_cast<const TMountedMinionR*>(resource)->extra.boostSpecials.damageDealer
             : nullptr;
}

// No item or no installed call counts as power 0, which never beats a level or worn item of 0 or
// more.
int32_t PowerLevelOf(TKZEntity* item) {
  const auto powerLevel = GetItemActionOperations().powerLevel;
  return item && powerLevel ? powerLevel(item) : 0;
}

bool IsChampionItem(TKZEntity* item) {
  const auto isChampion = GetItemActionOperations().isChampion;
  return item && isChampion && isChampion(item);
}

// Seconds of the boost's decay as microseconds, at least the minimum; NaN
// and huge values neither overflow nor count as less than the minimum.
int64_t BoostDecayOf(float seconds) {
  // Written as a negated "greater than" so that NaN also lands on the minimum: 0.1 s gives 100000
  // and is raised to 250000, while 0.5 s passes as 500000.
  if (!(seconds * 1e6f > static_cast<float>(TMinionE::kBoostMinimumDecay))) return TMinionE::kBoostMinimumDecay;
  return MicrosecondsFromSeconds(seconds);
}

}  // namespace

// ---- Speed boost -------------------------------------------------------------------

void TMinionE::SetSweepBoost(bool on) {
  // Dropping repeats keeps the sweep's share at one, however often the same request comes in.
  if (static_cast<bool>(sweepBoostRequested) == on) return;
  sweepBoostRequested = on ? 1 : 0;
  if (on) {
    // The source count moves only when this kind's own count leaves 0. With a sweep and two sends
    // active it is 2, not 3; the decay begins only after the sweep and both sends are released.
    if (sweepBoostCount++ == 0 && boostSourceCount++ == 0) StartSpeedBoost();
  } else if (sweepBoostCount > 0 && --sweepBoostCount == 0 && boostSourceCount > 0 && --boostSourceCount == 0) {
    BeginBoostDecay();
  }
}

void TMinionE::AddSendBoost() {
  if (sendBoostCount++ == 0 && boostSourceCount++ == 0) StartSpeedBoost();
}

void TMinionE::ReleaseSendBoost() {
  // The tests for more than 0 come before each decrement, so a surplus release changes nothing and
  // cannot drive a count negative.
  if (sendBoostCount > 0 && --sendBoostCount == 0 && boostSourceCount > 0 && --boostSourceCount == 0)
    BeginBoostDecay();
}

void TMinionE::StartSpeedBoost() {
  // A request during the decay finds the boost still on: the start effects are not played twice
  // and the cycle keeps its start time. The raised source count alone keeps the old end time from
  // stopping it.
  if (boosted) return;
  boostStartTime = localTime;
  if (const TMinionR* own = MinionResourceOf(GetCharacterResource())) {
    multimedia.Fire(&own->speedBoost.startMultimedia);
    multimedia.Start(&own->speedBoost.continuationMultimedia, this, 0);
  }
  if (!boostSpecialActive) {
    const TMMRBoostSpecialDamageDealer* dealer = BoostDamageDealerOf(GetCharacterResource());
    if (dealer && dealer->enabled) EnableComponentsByName(dealer->componentName.CStr());
    boostSpecialActive = 1;
  }
  boosted = 1;
}

// Only sets the end time; the boost and its strength bonus last until an update finds the time
// passed. Without a minion resource the minimum decay applies.
void TMinionE::BeginBoostDecay() {
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  const int64_t decay = BoostDecayOf(own ? own->speedBoost.decayDuration : 0.0f);
  // The room left is compared before adding, so a huge decay ends at the largest time instead of
  // wrapping to a past one.
  boostEndTime = decay > std::numeric_limits<int64_t>::max() - localTime ? std::numeric_limits<int64_t>::max()
                                                                          : localTime + decay;
}

void TMinionE::StopSpeedBoost() {
  if (!boosted) return;
  if (const TMinionR* own = MinionResourceOf(GetCharacterResource())) {
    multimedia.Stop(&own->speedBoost.continuationMultimedia, 0);
    multimedia.Fire(&own->speedBoost.endMultimedia);
  }
  if (boostSpecialActive) {
    const TMMRBoostSpecialDamageDealer* dealer = BoostDamageDealerOf(GetCharacterResource());
    if (dealer && dealer->enabled) DisableComponentsByName(dealer->componentName.CStr());
    boostSpecialActive = 0;
  }
  boostEndTime = 0;
  boosted = 0;
}

void TMinionE::UpdateSpeedBoost(int64_t now) {
  if (!boosted) return;
  // Both conditions are needed, since the end time may be left from an earlier decay while a new
  // source holds the boost.
  if (boostSourceCount < 1 && localTime > boostEndTime) {
    StopSpeedBoost();
    return;
  }
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  if (!own) return;
  multimedia.DriveByTime(&own->speedBoost.continuationMultimedia);
  // Place within the one-second cycle: 2300000 after the start gives 300000. The remainder keeps
  // its sign in C++, so -200000 is shifted to 800000.
  int64_t phase = (now - boostStartTime) % kBoostCycle;
  if (phase < 0) phase += kBoostCycle;
  multimedia.DriveByProgress(&own->speedBoost.continuationMultimedia, phase, kBoostCycle, 0);
}

int32_t TMinionE::OnBeforeDismount() {
  // Must come before the dismount, while the resource is still the mounted one that names the
  // damage components to switch off.
  StopSpeedBoost();
  // The mount is let go next: its life no longer shares the minion's.
  if (lifeTracker.IsLinked()) lifeTracker.UnlinkTracker();
  return TCharacterE::OnBeforeDismount();
}

float TMinionE::GetChargeStrength() {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return 0.0f;
  const TMinionR* minion = MinionResourceOf(own);
  const float bonus = boosted && minion ? minion->speedBoost.chargeStrengthBonus : 0.0f;
  // The bonus is added before the modifier, so it is scaled too: score 10, bonus 5 and modifier 2
  // give 30.
  return (own->chargeStrengthScore + bonus) * GetChargeStrengthModifier();
}

// ---- Items and resists -------------------------------------------------------------

bool TMinionE::IsBetterItem(TKZEntity* item) {
  if (!item) return false;
  const bool weapon = item->IsKindOf(kWeaponItemClassId);
  const bool helmet = item->IsKindOf(kHelmetItemClassId);
  const bool armour = item->IsKindOf(kArmourItemClassId);
  const int32_t power = PowerLevelOf(item);
  // Other colours measure equipment against their own level, not against what they wear: level 3
  // wants power 4 or more. Anything that is not equipment is accepted.
  if (GetMinionKind() != kBrown) return (weapon || helmet || armour) ? GetMinionLevel() < power : true;
  if (armour) return GetMinionLevel() < power;
  if (!weapon && !helmet) return true;
  const auto equipSlot = GetItemActionOperations().equipSlot;
  // Only a helmet has to ask for its slot; without an answer it gets -1 and is refused below.
  const int32_t slot = weapon ? TCItems::kSlotWeapon : (equipSlot ? equipSlot(item) : -1);
  if (slot < 0 || slot >= TCItemSlots::kSlotCount) return false;
  TKZEntity* worn = items.GetEquipped(slot);
  if (!worn) return true;
  // The worn item is tested first, so a champion item is not given up even for another champion
  // item.
  if (IsChampionItem(worn)) return false;
  if (IsChampionItem(item)) return true;
  return PowerLevelOf(worn) < power;
}

void TMinionE::GetExtraResists(TDamageResists* out) {
  TCharacterE::GetExtraResists(out);
  if (!out || !IsActive() || GetMinionKind() != kBrown) return;
  TEObject* holding = task.Get();
  const auto brownStance = GetMinionTaskCalls().brownStance;
  const int32_t stance = holding && brownStance ? brownStance(holding) : 0;
  // Also guards the index below: stances 1 to 3 read entries 0 to 2.
  if (stance < 1 || stance > 3) return;
  if (const TMinionRS* settings = MinionSettingsOfResource(GetCharacterResource()))
    out->Add(settings->champion.brownResistMods[stance - 1]);
}

void TMinionE::GetMultiplayerDefenses(TDefenseValues* values) {
  TCharacterE::GetMultiplayerDefenses(values);
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  if (values && own && (stateFlags & kStateControlled) && GetOwningPlayerGroup())
    values->maximumLife += own->possessedHitPoints;
}

bool TMinionE::IsFollowingFree() {
  // A minion with any task hold is not free, so it fails here even while a follow behaviour runs.
  if ((stateFlags & kStateControlled) || !IsFree()) return false;
  return IsCurrentBehavior(kFollowBehaviorClassId) || IsCurrentBehavior(kDefendBehaviorClassId);
}

float TMinionE::GetHoldingGuardRadius() {
  TEObject* holding = task.Get();
  const TMinionTaskCalls& calls = GetMinionTaskCalls();
  if (!holding || !calls.kind || calls.kind(holding) != kTaskGuard) return 0.0f;
  return calls.guardRadius ? calls.guardRadius(holding) : 0.0f;
}

// ---- Movement and mounting ----------------------------------------------------------

bool TMinionE::CanLongJump() {
  if (!TCharacterE::CanLongJump()) return false;
  TEObject* holding = task.Get();
  const auto kind = GetMinionTaskCalls().kind;
  // With no task or no installed kind call, the character's answer stands.
  return !(holding && kind && kind(holding) == kTaskGuard);
}

bool TMinionE::CanStartMount() {
  if (!TCharacterE::CanStartMount()) return false;
  return !IsCurrentBehavior(kBlueMinionResurrectBehaviorClassId);
}

HRESULT TMinionE::CloneDetached(TERef& out) {
  const HRESULT result = TCharacterE::CloneDetached(out);
  if (Failed(result)) return result;
  auto* clone = out.As<TMinionE>();
  if (!clone) return result;
  // Set before the rebuild, so that the candidates are chosen with behaviours already off.
  clone->stateFlags |= kStateBehaviorsOff;
  clone->behaviorManager.RebuildCandidates();
  clone->towerSlot = towerSlot;
  return result;
}

// ---- The player's alert and death ---------------------------------------------------

void TMinionE::RefreshOwnerAlert() {
  if (!IsActive() || IsDead()) return;
  TGroupE* player = GetOwningPlayerGroup();
  const int32_t colour = GetColourIndex();
  // Colour index 5 means no colour; only 0 to 3 have an alert record.
  if (!player || colour >= 4) return;
  player->RefreshColourAlert(colour, GetWorldTransform().position, GetEntityWorldTime());
}

void TMinionE::DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) {
  TCharacterE::DieFromDamage(killer, record, extra);
  if (!killer || !killer->IsKindOf(TCharacterE::kClassId) || GetMinionKind() != kBlue) return;
  auto* character = static_cast<TCharacterE*>(killer);
  // A killer that is itself dead by now gets no effects.
  if (character->IsDead()) return;
  if (const TMinionRS* settings = MinionSettingsOfResource(GetCharacterResource()))
    character->effects.AddEffectsFromResources(&settings->blueKillerEffects, this);
}
