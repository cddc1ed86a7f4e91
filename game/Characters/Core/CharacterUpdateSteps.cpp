// The later steps of the character's per-tick step: the standing-node check,
// items placed on their bones, the hostility kept for the view, the death and
// resurrection effects' progress, the death behaviour every dead body ends in,
// the bounding sphere's staleness, floating on deep water and the pose
// refresh.
#include <algorithm>
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/DeathBehaviorStep.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Null until a lookup is set; until then UpdateHostilityToPlayer leaves the stored relation alone.
TCharacterE::FirstPlayerCharacterLookup g_firstPlayerCharacter = nullptr;

// Bone-table slots the equipped items sit on.
constexpr int32_t kRightHandSlot = 2;
constexpr int32_t kShieldSlot = 3;
constexpr int32_t kHeadSlot = 4;
constexpr int32_t kBowSlot = 5;

// Progress of the death effect's items per state (numerator over 100).
constexpr int64_t kDeathEffectProgress[3] = {0, 1, 50};

// The item's world transform from the bone's pose: the pose's translation
// scaled by the character's scale, both placed by the character.
void PlaceOnBone(TKZEntity* item, const TEMatrix4x4& bone, float scale, const TKZTransform& character) {
  // The cast at the end relies on this class check; any other kind of item is left where it is.
  if (!item || !item->IsKindOf(TKZLocalEntity::kClassId)) return;
  TEMatrix4x4 local = bone;
  // Row 3 holds the translation. Only that row is scaled, so the item follows the larger or
  // smaller skeleton but keeps its own size: at scale 2 a bone offset of 1.5 becomes 3.0.
  local.m[3][0] *= scale;
  local.m[3][1] *= scale;
  local.m[3][2] *= scale;
  TEMatrix4x4 placement;
  MatrixFromQuaternionTranslation(character.rotation, character.position, &placement);
  TEMatrix4x4 world;
  // Vectors are rows here, so the bone's transform applies first and the character's placement
  // second.
  MatrixMultiply(local, placement, &world);
  TKZTransform transform;
  transform.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
  QuaternionFromMatrix(&transform.rotation, world);
  // Brought back to unit length before it is stored. A length of zero, or one that is no number,
  // fails the test below and gives the identity instead of a division by zero.
  const float n = std::sqrt(transform.rotation.x * transform.rotation.x + transform.rotation.y * transform.rotation.y +
                            transform.rotation.z * transform.rotation.z + transform.rotation.w * transform.rotation.w);
  if (n > 0.0f)
    transform.rotation = {transform.rotation.x / n, transform.rotation.y / n, transform.rotation.z / n,
                          transform.rotation.w / n};
  else
    transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  static_cast<TKZLocalEntity*>(item)->SetWorldTransform(transform, true);
}

}  // namespace

// Settles a pending node check in one call. A valid node ends the check and any forced fall; a
// lost node clears the movement and leads into the fall at the bottom.
void TCharacterE::ValidateStandingNode() {
  TKZWorld* world = GetEntityWorld();
  if (nodeLayer != -1) {
    // Without a world there are no nodes to ask, which counts as lost ground.
    const TKZNodeManager* nodes = world ? &world->GetNodeManagerObject() : nullptr;
    if (nodes && nodes->IsValidNode(GetNode())) {
      stateFlags &= ~kStateNodeCheck;
      TEObject* fall = nullptr;
      // Only finds the first forced fall; it is removed after the loop, so the list does not
      // change while it is walked.
      for (int32_t i = 0; i < behaviorManager.forced.GetCount() && !fall; ++i) {
        TEObject* stacked = behaviorManager.forced.GetItem(i);
        if (stacked && stacked->IsKindOf(TFallB::kClassId)) fall = stacked;
      }
      if (fall) {
        behaviorManager.forced.Remove(fall);
        behaviorManager.RebuildCandidates();
        stateFlags &= ~kStateFalling;
      }
    } else {
      // The ground under the character went away.
      SetNode(TKZNode{-1, -1, -1});
      ResetMovementToIdle();
      QueueInterruptAction();
      ::ResetMotion(this, true);
    }
  }
  // Tested again instead of being an else branch, so a character whose layer has just become -1
  // starts to fall in this same call.
  if (nodeLayer == -1) {
    stateFlags &= ~kStateNodeCheck;
    BeginFalling(TEVector3{0.0f, 0.0f, 0.0f});
  }
}

// Runs after the mixer has evaluated the pose in the same tick, so the items follow this tick's
// bones. An item whose bone has no matrix keeps its last transform.
void TCharacterE::PlaceItemsOnBones() {
  const float scale = GetScale();
  const TKZTransform& placement = GetWorldTransform();
  struct Placement {
    int32_t equipSlot;
    int32_t bone;
  };
  static constexpr Placement kWorn[] = {
      {TCItems::kSlotWeapon, kRightHandSlot}, {TCItems::kSlotHelmet, kHeadSlot}, {TCItems::kSlotShield, kShieldSlot}};
  for (const Placement& worn : kWorn) {
    TKZEntity* item = items.GetEquipped(worn.equipSlot);
    if (!item) continue;
    if (const TEMatrix4x4* bone = mixer.GetBoneMatrix(worn.bone)) PlaceOnBone(item, *bone, scale, placement);
  }
  TKZEntity* carried = items.GetEquipped(TCItems::kSlotCarried);
  if (!carried) return;
  TEMatrix4x4 offset;
  const auto& operations = GetCarriedItemOperations();
  const bool flag = carried->IsKindOf(kFlagItemClassId);
  // An item of the flag class may supply its own carrying offset, which is applied in the bone's
  // space before the bone itself. Without the operation, or when it answers false, the item sits
  // directly on the bone chosen at the end.
  if (flag && operations.getCarryingOffset && operations.getCarryingOffset(carried, &offset)) {
    if (const TEMatrix4x4* bone = mixer.GetBoneMatrix(kBowSlot)) {
      TEMatrix4x4 combined;
      MatrixMultiply(offset, *bone, &combined);
      PlaceOnBone(carried, combined, scale, placement);
    }
    // Leaves even when the bone was missing, so an item with its own offset is not placed a second
    // time without it.
    return;
  }
  if (const TEMatrix4x4* bone = mixer.GetBoneMatrix(flag ? kBowSlot : kRightHandSlot))
    PlaceOnBone(carried, *bone, scale, placement);
}

void TCharacterE::SetFirstPlayerCharacterLookup(FirstPlayerCharacterLookup lookup) { g_firstPlayerCharacter = lookup; }
VT_HOOK("TCharacterE::SetFirstPlayerCharacterLookup", g_firstPlayerCharacter != nullptr)

void TCharacterE::UpdateHostilityToPlayer() {
  TKZWorld* world = GetEntityWorld();
  TCharacterE* player = world && g_firstPlayerCharacter ? g_firstPlayerCharacter(world) : nullptr;
  if (!player) return;
  const uint8_t relation = GetHostility(player);
  // The view is queued only when the relation changes, not on every tick.
  if (relation == hostileToPlayer) return;
  hostileToPlayer = relation;
  QueueEntityView();
}

// The effect's multimedia starts only when the state leaves 0. Calling this after
// AdvanceDeathEffect takes the state from 2 back to 1 without a restart, and the progress driven
// each tick drops from 50 to 1 of 100.
void TCharacterE::StartDeathEffect() {
  const TCharacterR* own = GetCharacterResource();
  if (deathEffectState == 0 && own) multimedia.Start(&own->normalDeathEffect, this, 0);
  deathEffectState = 1;
}

void TCharacterE::AdvanceDeathEffect() {
  const TCharacterR* own = GetCharacterResource();
  if (deathEffectState == 0 && own) multimedia.Start(&own->normalDeathEffect, this, 0);
  deathEffectState = 2;
}

void TCharacterE::StopDeathEffect() {
  if (deathEffectState == 0) return;
  if (const TCharacterR* own = GetCharacterResource()) multimedia.Stop(&own->normalDeathEffect, 0);
  deathEffectState = 0;
}

void TCharacterE::UpdateDeathEffectProgress() {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  // Also keeps the index inside the three-entry progress table. State 0 drives nothing, since the
  // effect is not running then.
  if (deathEffectState == 1 || deathEffectState == 2)
    multimedia.DriveByProgress(&own->normalDeathEffect, kDeathEffectProgress[deathEffectState], 100, 0);
}

void TCharacterE::UpdateResurrectEffectProgress() {
  if (!resurrectEffectOn) return;
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  multimedia.DriveByTime(const_cast<TMultimediaR*>(&own->beingResurrectedEffect));
  multimedia.DriveByProgress(&own->beingResurrectedEffect, 1, 100, 0);
}

// Reuses the setup already held and overwrites all four fields, so the latest call decides.
// Answers -1 when the held object is not a TDeadBSetupInfo.
int32_t TCharacterE::PrepareDeathSetup(int32_t deathKind, bool gibbed, bool extraFlag, TKZEntity* killer) {
  if (!deadSetup) deadSetup.Adopt(new TDeadBSetupInfo);
  auto* setup = deadSetup.As<TDeadBSetupInfo>();
  if (!setup) return -1;
  setup->deathKind = deathKind;
  setup->gibbed = gibbed ? 1 : 0;
  setup->extraFlag = extraFlag ? 1 : 0;
  setup->killer = killer;
  return 0;
}

// Called every tick, so each test here must hold back a body that is already provided for: one
// that is fading, has a death or dismount behaviour, or is still mounted or knocked back.
void TCharacterE::EnsureDeathBehavior() {
  if (!(stateFlags & kStateDead) || (stateFlags & kStateDeathFade)) return;
  if (HasBehavior(kDeadBehaviorClassId) || HasBehavior(kPreDismountBehaviorClassId) || HasBehavior(kDismountBehaviorClassId))
    return;
  if (!IsNotMountedOrKnockedBack()) return;
  // A setup prepared earlier keeps its death kind and killer; only a body without one gets a
  // normal death with no killer.
  if (!deadSetup && PrepareDeathSetup(kDeathNormal, (stateFlags & kStateGibbed) != 0, false, nullptr) < 0) return;
  TERef behavior;
  MakeDeathBehavior(deadSetup, behavior);
  if (!behavior) return;
  TCBehaviorQueueRequest request;
  request.priority = -1;
  request.timeToLive = -1;
  behaviorManager.QueueBehaviorWithPriority(behavior.As<TCBehavior>(), request);
}

// True makes step 34 call OnTransformChanged. With dynamic colliders it is true every time, before
// the shield and scale are looked at.
bool TCharacterE::IsBoundsStale() {
  const TCharacterR* own = GetCharacterResource();
  if (own && own->colliderSettings.dynamicColliders.GetCount() > 0) return true;
  TRESphere shield;
  const bool hasSphere = GetShieldSphere(&shield);
  if (hasSphere != (shieldBoundingSphereHit != 0)) return true;
  // Compared exactly, without a tolerance, so even the smallest change counts.
  if (hasSphere && (shield.centre.x != shieldBoundingSphere.centre.x || shield.centre.y != shieldBoundingSphere.centre.y ||
                    shield.centre.z != shieldBoundingSphere.centre.z || shield.radius != shieldBoundingSphere.radius))
    return true;
  return GetScale() != boundingScale;
}

// ---------------------------------------------------------------------------
// Floating on deep water (step 19).

bool TCharacterE::IsFloating() { return floatState && floatState->states[0] != 0; }

void InitFloatState(TCFloatState* state, TCharacterE* character) {
  if (!state) return;
  state->states[0] = state->states[1] = 0;
  // Infinity stands for no known surface when there is no character to ask.
  state->floatHeight = state->secondHeight = character ? character->GetFloatHeight() : __builtin_huge_valf();
}

void ResetFloatSurface(TCharacterE* character, TCFloatState* state) {
  if (state) state->floatHeight = character ? character->GetFloatHeight() : __builtin_huge_valf();
}

// Answers true once the buffer is empty. Draining 5 from 3 leaves 0, not -2.
bool SuctionBuffer::Drain(float amount) {
  current -= amount;
  if (current < 0.0f) current = 0.0f;
  return current <= 0.0f;
}

// Answers true only on the tick floating starts or ends, which is when the caller chooses the pose
// again. The caller must have checked that floatState exists.
bool TCharacterE::UpdateFloatState(int64_t elapsed) {
  TCFloatState& state = *floatState;
  // The ground under a water node, while no node move is pending.
  float ground = __builtin_huge_valf();
  TKZWorld* world = GetEntityWorld();
  // Ground stays infinite off the nodes, outside water cells, during a pending node move or when
  // the height query fails. Infinity is never below the float height, so each of these also ends
  // floating.
  if (world && nodeLayer != -1 && snapState == 0) {
    const TKZNodeManager& nodes = world->GetNodeManagerObject();
    const TKZMoveSystem* moves = nodes.GetMoveSystem();
    float height = 0.0f;
    if (moves && (moves->ReadCell(GetNode()) & (kCellDeepWater | kCellShallowWater)) &&
        nodes.GetSurfaceHeightAt(nodeLayer, worldTransform.position.x, worldTransform.position.z, &height) >= 0)
      ground = height;
  }
  // 1 metre per second of the low 32 bits of the elapsed microseconds.
  const float reach = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.000001f;
  // Moves by at most reach and stops exactly on the target. With 16000 microseconds reach is
  // 0.016, so going from 2.0 to 1.0 gives 1.984, while going from 1.01 to 1.0 gives 1.0.
  const auto approach = [reach](float from, float to) {
    return to > from ? std::min(to, from + reach) : std::max(to, from - reach);
  };
  // The character floats where the ground lies deeper than its float height; a ground equal to it
  // is stood on.
  const bool floating = ground < state.floatHeight;
  const bool changed = floating != (state.states[0] != 0);
  if (changed) {
    state.states[0] = floating ? 1 : 0;
    if (floating) {
      // Starts from the present height, so the character glides to the surface instead of jumping
      // there.
      state.secondHeight = layerTransform.position.y;
    } else {
      // Marks that the character still has to settle onto the ground; with a node move pending,
      // the height is left alone here.
      state.states[1] = snapState == 0 ? 1 : 0;
      floatGroundHeight = __builtin_huge_valf();
    }
  }
  const TEVector3& at = layerTransform.position;
  if (floating) {
    state.secondHeight = approach(state.secondHeight, state.floatHeight);
    SetLayerPosition(TEVector3{at.x, state.secondHeight, at.z});
    floatGroundHeight = ground;
  } else if (state.states[1]) {
    // While the ground is unknown the height holds still and the settling mark stays, so settling
    // goes on once a finite ground is read.
    if (std::isfinite(ground) && ground != state.secondHeight) {
      state.secondHeight = approach(state.secondHeight, ground);
      SetLayerPosition(TEVector3{at.x, state.secondHeight, at.z});
    }
    // Exact equality is reached because approach returns the target itself on its last step.
    if (ground == state.secondHeight) state.states[1] = 0;
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Pose refresh (steps 20 and the stance change).

namespace {

// A base track without an animation counts as not playing, so callers need no second check.
const TRETrackAM* PlayingBaseTrack(TCharacterMixer& mixer) {
  const TRETrackAM* base = mixer.GetTrack(0);
  return base && base->GetAnimation() ? base : nullptr;
}

}  // namespace

void TCharacterE::RefreshPoseIfDue() {
  // A negative time means no refresh is due by the clock.
  if (poseRefreshTime >= 0 && GetEntityWorldTime() > poseRefreshTime) UpdatePose(false);
}

void TCharacterE::RefreshPoseAfterStart() {
  if (!PlayingBaseTrack(mixer)) {
    UpdatePose(false);
    return;
  }
  // A negative time holds a suspended refresh moment, and flipping the sign arms it again:
  // -5000000 becomes 5000000. If the world clock is already past that, the pose is chosen now;
  // otherwise RefreshPoseIfDue does it on a later tick.
  if (poseRefreshTime < 0) poseRefreshTime = -poseRefreshTime;
  if (GetEntityWorldTime() > poseRefreshTime) UpdatePose(false);
}

void TCharacterE::ReapplyPoseMultimedia() {
  if (!currentPose) return;
  multimedia.DriveByTime(&currentPose->multimedia);
  // Triggers need the animation's position and length, so they are skipped while no base animation
  // plays; the multimedia is driven by time either way.
  if (const TRETrackAM* base = PlayingBaseTrack(mixer))
    multimedia.UpdateAnimationTriggers(&currentPose->multimedia, base->GetLocalTime(), base->GetDuration(), 0);
}
