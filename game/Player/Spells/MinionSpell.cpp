/*
 * Lets the avatar hold one of the player's minions in his hand while he charges, swap it for
 * another, and then throw it or sacrifice it. Starting picks an eligible minion, attaches it and
 * enters aim mode; cycling releases the held one, grabs the next and begins the charge again. The
 * held state lives in two slots, the minion and its forced hold behaviour, and every way out goes
 * through one release routine that empties both and puts a living minion back on the ground. Both
 * outcomes release first and act on the minion afterwards, so they keep their own reference to it.
 */
#include "game/Player/Spells/MinionSpell.h"

#include <cmath>

#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerRoster.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "kz/World/KZWorld.h"

namespace {

TMinionE* AsMinion(TEObject* object) {
  return object && object->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(object) : nullptr;
}

// The member's place in the player's list, -1 when it is not there.
int32_t MemberIndex(TPlayerE& player, const TCharacterE* member) {
  // Null gives -1, which the picker reads as having no current minion and so starts at an end of
  // the list.
  if (!member) return -1;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i)
    if (player.GetMember(i) == member) return i;
  return -1;
}

bool IsEligible(TPlayerE& player, TMinionE* minion, const TEVector3& from) {
  if (!minion->IsFollowingFree() || minion->holdingSpell.Get()) return false;
  const int32_t kind = roster::ColourOf(minion);
  // The colour is a single bit tested against a mask: a selectedColour of 5 lets kinds 1 and 4
  // through and turns away 2 and 8.
  if (!(kind & player.selectedColour) || !roster::PassesKind(minion, player.selectedKind)) return false;
  if (minion->HasBehavior(TMinionE::kSendBehaviorClassId)) return false;
  if (!player.GetTower().tower.IsMinionTypeUnlocked(kind)) return false;
  const TEVector3& at = minion->GetWorldTransform().position;
  const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
  constexpr float kRangeSquared = TMinionSpell::kGrabRange * TMinionSpell::kGrabRange;
  // Squared distances are compared, which saves the square root; height counts too, and a minion
  // exactly at the range still qualifies.
  return dx * dx + dy * dy + dz * dz <= kRangeSquared;
}

// The kind's missile damage, hit points, mana and sacrifice effects; false
// for a kind that is none of the four.
struct KindReward {
  const TDamageValues* damage = nullptr;
  float hitPoints = 0.0f;
  float mana = 0.0f;
  const TCEffectRList* effects = nullptr;
};

// For an unknown kind the output is left unwritten, so callers must test the result before they
// use it.
bool RewardOf(const TMinionSpellSettings& settings, int32_t kind, KindReward* out) {
  switch (kind) {
    case 1:
      *out = {&settings.brownMissileDamage, settings.brownHitPoints, settings.brownMana, &settings.brownSacrificeEffects};
      return true;
    case 2:
      *out = {&settings.redMissileDamage, settings.redHitPoints, settings.redMana, &settings.redSacrificeEffects};
      return true;
    case 4:
      *out = {&settings.greenMissileDamage, settings.greenHitPoints, settings.greenMana, &settings.greenSacrificeEffects};
      return true;
    case 8:
      *out = {&settings.blueMissileDamage, settings.blueHitPoints, settings.blueMana, &settings.blueSacrificeEffects};
      return true;
    default:
      return false;
  }
}

TAimCameraSettings AimCameraOf(const TFPCameraSettings& camera) {
  TAimCameraSettings out;
  out.bone = camera.bone;
  out.offset = camera.offset;
  out.transitionTime = camera.transitionTime;
  out.second = camera.field13;
  out.tilt = camera.tilt;
  return out;
}

// The avatar's facing flattened to the ground and normalised; +z when it has
// no horizontal part.
TEVector3 FlatFacing(TCharacterE* avatar) {
  const TEVector3 axis = QuaternionAxisZ(avatar->GetWorldTransform().rotation);
  const float length = std::sqrt(axis.x * axis.x + axis.z * axis.z);
  // Written as a negated comparison so that a NaN length also takes the fallback, and no division
  // by a length near zero can happen.
  if (!(length > 1e-6f)) return {0.0f, 0.0f, 1.0f};
  return {axis.x / length, 0.0f, axis.z / length};
}

}  // namespace

// ---- Picking and holding ------------------------------------------------------------

TMinionE* TMinionSpell::PickMinionToGrab(TPlayerE& player, TMinionE* current, bool forward) {
  const int32_t count = player.GetMemberCount();
  // The acting character is both the centre for the range test and a candidate to leave out, so a
  // player acting through a minion can't grab that minion.
  TCharacterE* controlled = player.control.GetActingCharacter();
  if (count <= 0 || !controlled) return nullptr;
  const TEVector3 from = controlled->GetWorldTransform().position;
  const int32_t at = MemberIndex(player, current);
  int32_t start = forward ? 0 : count - 1;
  // The search begins next to the current minion in the chosen direction. Without one it begins at
  // the first member going forward and at the last going backward.
  if (at >= 0) start = forward ? at + 1 : at - 1;
  for (int32_t step = 0; step < count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count. With 5
    // members, going backward from index 0, start is -1, and -1 % 5 + 5 gives 4, the last member.
    const int32_t index = ((forward ? start + step : start - step) % count + count) % count;
    TCharacterE* member = player.GetMember(index);
    TMinionE* minion = AsMinion(member);
    // The walk covers every index once, including the current minion's own, so it is skipped here
    // and null means that no other minion qualifies.
    if (!minion || minion == current || minion == controlled) continue;
    if (IsEligible(player, minion, from)) return minion;
  }
  return nullptr;
}

TMinionE* TMinionSpell::GetGrabbed() const { return AsMinion(grabbedMinion.Get()); }

const TMinionSpellSettings* TMinionSpell::MinionSettings() const {
  return settings && settings->IsKindOf(TMinionSpellSettings::kClassId) ? static_cast<TMinionSpellSettings*>(settings)
                                                                         : nullptr;
}

int32_t TMinionSpell::GrabMinion(TMinionE* minion) {
  TCharacterE* avatar = GetAvatar();
  if (!minion || !avatar || minion->holdingSpell.Get()) return -1;
  // The claim is made before anything else, and each failure below hands it back; a claim left
  // behind would make IsEligible reject this minion from then on.
  minion->holdingSpell = this;
  if (minion->riddenCharacter.Get()) {
    const int32_t dismounted = minion->ForceDismount();
    if (dismounted < 0) {
      minion->ReleaseHoldingSpell(this);
      return dismounted;
    }
  }
  // The key reserves the hand's attach point. From here on a failure has to remove the request as
  // well as the claim.
  const int32_t key = minion->attachChild.RequestAttach(kHandAttachPoint, 1, avatar, nullptr, nullptr, nullptr);
  if (key == -1) {
    minion->ReleaseHoldingSpell(this);
    return -1;
  }
  TERef made;
  TECreateObject<TBoneAttachedB>(made);
  auto* held = made.As<TBoneAttachedB>();
  if (held) {
    held->Reset(minion);
    held->attachKey = key;
    held->holdMode = kHoldMode;
  }
  if (!held || !held->CanBeAttached(minion)) {
    minion->attachChild.RemoveRequest(key);
    minion->ReleaseHoldingSpell(this);
    return -1;
  }
  // The minion's task and target are dropped only once the hold is certain, so a failed attach
  // doesn't cost it its orders.
  minion->ClearPlayerTask();
  minion->ClearTaskTarget();
  // Only the hold slot is filled here. The caller stores grabbedMinion after a successful return,
  // and until then GetGrabbed doesn't report this minion.
  hold = made;
  minion->behaviorManager.ForceBehavior(held);
  return 0;
}

void TMinionSpell::ReleaseGrabbed() {
  // Both slots are emptied first: whatever the release sets off (the
  // minion's death reaching the manager's stop) finds nothing to let go.
  TERef keepMinion = grabbedMinion;
  TERef keepHold = hold;
  grabbedMinion.ReleaseRef();
  hold.ReleaseRef();
  auto* held = keepHold.As<TBoneAttachedB>();
  TMinionE* minion = AsMinion(keepMinion.Get());
  if (held) {
    // Has to be read before Detach, because it decides whether the attach request is given back
    // here or left to the running behaviour.
    const bool running = held->character && held->character->behaviorManager.GetRunning() == held;
    // A running hold ends with the next behaviour update (finished); one
    // that never started gives its reserved point back now.
    held->Detach();
    if (!running && held->character && held->attachKey != -1) {
      held->character->attachChild.RemoveRequest(held->attachKey);
      held->attachKey = -1;
    }
    if (held->character) held->character->behaviorManager.RemoveForced(held);
  }
  if (!minion) return;
  // The claim is lifted even for a dead minion or one out of the world; only the placing below
  // depends on its state.
  minion->ReleaseHoldingSpell(this);
  // A minion that died or left the world stays where it is.
  if (!minion->IsDead() && minion->IsInWorld()) PutDown(minion);
}

void TMinionSpell::PutDown(TMinionE* minion) {
  TCharacterE* avatar = GetAvatar();
  TKZWorld* world = avatar ? avatar->GetEntityWorld() : nullptr;
  if (!avatar || !world) return;
  const TEVector3 facing = FlatFacing(avatar);
  TKZPlacement placement;
  // The avatar's own spot is the starting value and remains the placement when the probe fails or
  // can't move at all.
  placement.position = avatar->layerTransform.position;
  placement.rotation = avatar->GetWorldTransform().rotation;
  placement.node = avatar->GetNode();
  // The avatar's own node does not block the search: its footprint counts
  // only while it stands on its node (the active state).
  const uint32_t onNode = avatar->stateFlags & TCharacterE::kStateActive;
  avatar->stateFlags &= ~TCharacterE::kStateActive;
  TCDirectionProbe probe;
  probe.node = avatar->GetNode();
  probe.position = avatar->layerTransform.position;
  probe.directionX = facing.x;
  probe.directionZ = facing.z;
  probe.distance = kPutDownDistance;
  TCMoveProbeResult reached;
  if (ProbeDirectionMove(minion, probe, &reached) >= 0 && reached.distance > 0.0f) {
    placement.position = reached.position;
    placement.node = reached.node;
  }
  // Puts the flag back only if it was set before: onNode is either that bit or 0. Nothing may
  // return between clearing and restoring it, or the avatar would be left without its active
  // state.
  avatar->stateFlags |= onNode;
  // If the placement is refused, a free node near the minion is tried as a deferred move; when
  // there is none either, the minion is not moved.
  if (minion->PlaceAt(world, placement) >= 0) return;
  TKZNode free;
  if (FindFreeNodeNearSelf(minion, &free) >= 0) minion->MoveToNodeDeferred(free);
}

void TMinionSpell::ShowAimed(TMinionE* minion) {
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  if (!control) return;
  // Index -1 goes with a null minion or a missing player, so passing null clears the aim target.
  const int32_t index = minion && control->player ? MemberIndex(*control->player, minion) : -1;
  control->SetAimTarget(minion, index);
}

// ---- The spell ---------------------------------------------------------------------------

int32_t TMinionSpell::Start() {
  if (TPlayerSpell::Start() < 0) return -1;
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  TPlayerE* player = control ? control->player : nullptr;
  // With no current minion and a backward search, the first one grabbed is the last eligible
  // member of the player's list.
  TMinionE* minion = player ? PickMinionToGrab(*player, nullptr, false) : nullptr;
  // Past this check control can't be null, since a minion is only picked through its player; that
  // is why it is used below without a test. A failed start returns before aiming is set, so Stop
  // won't leave an aim mode that was never entered.
  if (!minion || GrabMinion(minion) < 0) return -1;
  grabbedMinion = minion;
  BeginCharge();
  aiming = 1;
  if (globalSettings && globalSettings->IsKindOf(TMinionSpellGlobalSettings::kClassId)) {
    const auto* global = static_cast<TMinionSpellGlobalSettings*>(globalSettings);
    control->EnterAimMode(AimCameraOf(global->cameraSettings), global->aimTurnSpeed);
  } else {
    // Global settings of another class, or none, still enter aim mode, with a default camera and a
    // turn speed of 0.
    control->EnterAimMode(TAimCameraSettings{}, 0.0f);
  }
  ShowAimed(minion);
  return 0;
}

void TMinionSpell::Stop() {
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  if (aiming) {
    // Cleared first, so that a repeated or nested Stop doesn't leave aim mode twice.
    aiming = 0;
    if (control) {
      control->LeaveAimMode();
      control->SetAimTarget(nullptr, -1);
    }
  }
  // Whatever ended the spell, no minion stays on the hand (a map's end
  // among them).
  if (grabbedMinion.Get() || hold.Get()) ReleaseGrabbed();
  TPlayerStagedSpell::Stop();
}

bool TMinionSpell::Update(int64_t now, int64_t tick) {
  // The range test relies on the charge stages being numbered in a row up to the flatline. It runs
  // before the base update, so a charge whose minion has died or left the world ends before the
  // stages advance.
  if (stage >= kStageCharge && stage <= kStageFlatline) {
    TMinionE* minion = GetGrabbed();
    if (!minion || minion->IsDead() || !minion->IsInWorld()) EndCharge();
  }
  return TPlayerStagedSpell::Update(now, tick);
}

void TMinionSpell::Interrupt() {
  if (stage == kStageDominationCast || stage == kStageDestructionCast) ReleaseGrabbed();
  TPlayerStagedSpell::Interrupt();
}

void TMinionSpell::GetTargets(std::vector<TKZEntity*>* out) const {
  if (!out) return;
  out->clear();
  if (TMinionE* minion = GetGrabbed()) out->push_back(minion);
}

void TMinionSpell::EndCharge() {
  // The base ends the charge first, then the minion is let go; the release tolerates empty slots,
  // so it does no harm when nothing is held.
  TPlayerStagedSpell::EndCharge();
  ReleaseGrabbed();
}

bool TMinionSpell::CycleMinion(int32_t direction) {
  // Every path returns true, including those where no other minion is found and the current one
  // stays in the hand.
  if (stage < kStageCharge || stage > kStageFlatline) return true;
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  TPlayerE* player = control ? control->player : nullptr;
  TMinionE* current = GetGrabbed();
  TMinionE* next = player ? PickMinionToGrab(*player, current, direction != 0) : nullptr;
  if (!next || next == current) return true;
  // The chosen minion isn't held by any slot yet, and releasing the old one can set off other
  // events, so a reference keeps it until it is stored.
  TERef keep(next);
  ReleaseGrabbed();
  if (GrabMinion(next) < 0) {
    // The new one could not be held: the spell ends without a minion.
    ShowAimed(nullptr);
    // Calls the base directly because ReleaseGrabbed has already run; this class's own EndCharge
    // would run it again.
    TPlayerStagedSpell::EndCharge();
    return true;
  }
  grabbedMinion = next;
  ShowAimed(next);
  // The charge begins again: a charge freeze is taken anew, not twice.
  if (globalSettings && globalSettings->freezeCharge) ReleaseFreeze();
  BeginCharge();
  return true;
}

void TMinionSpell::OnDominationFired() {
  fired = 1;
  TMinionE* minion = GetGrabbed();
  // ReleaseGrabbed empties the slot that held the minion, while the effects and the send below
  // still need it.
  TERef keep(minion);
  TCharacterE* avatar = GetAvatar();
  const TMinionSpellSettings* level = MinionSettings();
  // Each throw fills the record afresh: no damage of an earlier minion's kind.
  missile = TMinionMissileRecord();
  if (level) {
    // A minion of no known kind still flies: its damage stays at the fresh record's value, while
    // radius and speed come from the level.
    KindReward reward;
    if (minion && RewardOf(*level, roster::ColourOf(minion), &reward) && reward.damage)
      missile.damage.Assign(*reward.damage);
    missile.blastRadius = level->missileDamageRadius;
    missile.speedFactor = level->sendSpeedMultiplier;
  }
  TCMinionMissileEffect::Setup setup;
  // Points into the spell's own record and not at a local, so the address outlives this call.
  setup.damage = &missile.damage;
  setup.blastRadius = missile.blastRadius;
  setup.speedFactor = missile.speedFactor;
  // The minion has to be off the hand and back on the ground before it is given the missile effect
  // and sent.
  ReleaseGrabbed();
  if (!minion) return;
  TERef made;
  TECreateObject<TCMinionMissileEffect>(made);
  if (auto* effect = made.As<TCMinionMissileEffect>()) {
    effect->SetUpMissile(setup);
    minion->effects.AddEffect(effect);
  }
  if (level) minion->effects.AddEffectsFromResources(&level->dominationEffects, avatar);
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  if (!control || !avatar) return;
  // Sent towards the aim: the camera's view while the view reports it, else
  // the avatar's facing; at the aimed entity when there is one.
  TMinionSendData data;
  data.origin = avatar->GetWorldTransform().position;
  TEVector3 direction = FlatFacing(avatar);
  if (control->camera.valid) {
    const TEVector3& forward = control->camera.forward;
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // The view is flattened in the same way as the facing: a forward of (3, -2, 4) has a
    // horizontal length of 5 and gives (0.6, 0, 0.8). A view straight up or down keeps the
    // avatar's facing.
    if (length > 1e-6f) direction = {forward.x / length, 0.0f, forward.z / length};
  }
  data.direction = direction;
  if (TKZEntity* aimed = manager->GetTarget()) {
    data.target.entity = aimed;
    // Only a local entity adds a node and position to the target; any other is passed on as the
    // entity alone.
    if (aimed->IsKindOf(TKZLocalEntity::kClassId)) {
      auto* local = static_cast<TKZLocalEntity*>(aimed);
      data.target.node = local->GetNode();
      data.target.position = local->GetWorldTransform().position;
    }
  }
  // A negative result means the send was not taken up. The order is then set by hand below, which
  // needs the player for the state change.
  if (minion->Send(data) >= 0 || !control->player) return;
  // Without a send behaviour the throw is the order alone.
  minion->ClearPlayerTask();
  roster::SetPlayerState(*control->player, minion, TMinionE::kCommandSent);
  minion->beingSent = 1;
}

void TMinionSpell::OnDestructionFired() {
  fired = 1;
  TMinionE* minion = GetGrabbed();
  TERef keep(minion);
  TCharacterE* avatar = GetAvatar();
  const TMinionSpellSettings* level = MinionSettings();
  KindReward reward;
  // The reward needs minion, avatar, level settings and a known kind all together. Without level
  // settings or a known kind nothing is granted, yet the minion is still killed below.
  if (minion && avatar && level && RewardOf(*level, roster::ColourOf(minion), &reward)) {
    avatar->Heal(minion, reward.hitPoints);
    avatar->AddMana(reward.mana);
    avatar->effects.AddEffectsFromResources(reward.effects, minion);
  }
  // The slots are emptied before the kill, so the death finds no held minion to release again.
  ReleaseGrabbed();
  if (!minion || !avatar) return;
  // The release has just put the minion down, normally in front of the avatar; it is set to the
  // avatar's node before it dies.
  minion->SetNode(avatar->GetNode());
  TCharacterE::KillCharacter(avatar, minion);
}
