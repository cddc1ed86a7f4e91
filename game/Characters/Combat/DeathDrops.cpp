// What a dying character sheds, the catch-mount step, and the small hooks
// through which scripts, the player's spells, formations and sync attacks
// change a character.
#include <cstring>
#include <vector>

#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Skills/Effects.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr int64_t kDeathDropFadeTime = 500000;

void StoreTransform(const TKZTransform& transform, float position[3], float rotation[4]) {
  position[0] = transform.position.x;
  position[1] = transform.position.y;
  position[2] = transform.position.z;
  rotation[0] = transform.rotation.x;
  rotation[1] = transform.rotation.y;
  rotation[2] = transform.rotation.z;
  rotation[3] = transform.rotation.w;
}

}  // namespace

// Fills out with one header followed by one entry per drop, as raw bytes for the view. The vector
// stays empty when there is no appearance or it lists no drops, and DropOnDeath takes that as
// nothing to post.
void TCharacterE::BuildDeathDropBlock(std::vector<uint8_t>* out) {
  out->clear();
  auto* look = appearance.As<TCAppearance>();
  const int32_t count = look ? look->onDeathDrops.GetCount() : 0;
  if (count <= 0) return;
  // Sized once, before any copy: entry i goes to the header's size plus i times the entry's size.
  // DeathDropBlockSize must agree with that layout, or the copies below would run past the end.
  out->assign(static_cast<size_t>(DeathDropBlockSize(count)), 0);
  TDeathDropHeader header{};
  header.minSpeed = look->onDeathDropMinSpeed;
  header.maxSpeed = look->onDeathDropMaxSpeed;
  StoreTransform(worldTransform, header.position, header.rotation);
  header.duration = MicrosecondsFromSeconds(look->onDeathDropDuration);
  header.fadeTime = kDeathDropFadeTime;
  header.one = 1.0f;
  header.scale = GetScale();
  header.count = count;
  std::memcpy(out->data(), &header, sizeof header);
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  for (int32_t i = 0; i < count; ++i) {
    // An item of another class still fills its slot, with a null model and the character's own
    // transform, so the number of entries matches the header's count.
    TDeathDropEntry entry{};
    TEObject* item = look->onDeathDrops.GetItem(i);
    auto* drop = item && item->IsKindOf(TCParticleDropSettings::kClassId) ? static_cast<TCParticleDropSettings*>(item)
                                                                           : nullptr;
    entry.model = drop ? drop->model.GetResource() : nullptr;
    // The character's transform is the fallback; it stays when the drop has no matching bone or
    // the pose matrix cannot be copied.
    TKZTransform placed = worldTransform;
    const int32_t matrixIndex = drop ? mixer.FindBoneMatrixIndex(drop->bone.GetBoneName().CStr()) : -1;
    TEMatrix4x4 bone;
    if (matrixIndex >= 0 && mixer.CopyPoseMatrixScaled(matrixIndex, &bone, 1.0f) >= 0) {
      // The bone's translation scaled like the character, then the bone into
      // the world.
      const float scale = GetScale();
      // Row 3 is the translation. With a scale of 2 a bone at (0, 1.5, 0) moves to (0, 3, 0),
      // while the rotation rows are left alone.
      bone.m[3][0] *= scale;
      bone.m[3][1] *= scale;
      bone.m[3][2] *= scale;
      TEMatrix4x4 placedMatrix;
      MatrixMultiply(bone, world, &placedMatrix);
      placed.position = {placedMatrix.m[3][0], placedMatrix.m[3][1], placedMatrix.m[3][2]};
      QuaternionFromMatrix(&placed.rotation, placedMatrix);
    }
    StoreTransform(placed, entry.position, entry.rotation);
    std::memcpy(out->data() + sizeof header + static_cast<size_t>(i) * sizeof entry, &entry, sizeof entry);
  }
}

// Works in two steps whose order matters: the drops are built from the appearance worn at death
// and posted to the view, and only then is the character changed to the death appearance. Swapped
// first, the block would list the new appearance's drops.
void TCharacterE::DropOnDeath() {
  auto* look = appearance.As<TCAppearance>();
  if (!look) return;
  // Keeps the old appearance alive to the end of the method, also after the member below is given
  // another one.
  TERef keepLook(look);
  std::vector<uint8_t> block;
  BuildDeathDropBlock(&block);
  TKZWorld* scene = GetEntityWorld();
  if (TKZCore* core = !block.empty() && scene ? scene->GetCore() : nullptr)
    core->GetRings().PostViewMessage(kCoreMessageDeathDrops, block.data(), static_cast<int32_t>(block.size()));
  // The death appearance.
  TCharacterR* own = GetCharacterResource();
  if (!own || look->onDeathAppearance.IsEmpty()) return;
  const int32_t index = own->FindAppearanceByName(look->onDeathAppearance.CStr());
  const TCAppearance* named = index >= 0 ? own->appearances.list.GetAppearance(index) : nullptr;
  // An unknown name, or the appearance already worn, leaves everything as it is, and
  // ApplyAppearance is not run again.
  if (!named || named->id == appearanceId) return;
  const int32_t id = named->id;
  TCAppearance* found = own->FindAppearance(id);
  appearance = found;
  // The appearance and its id change together: a failed lookup leaves a null appearance with id
  // -1, and nothing is applied.
  if (!found) {
    appearanceId = -1;
    return;
  }
  appearanceId = id;
  ApplyAppearance();
}

// ---------------------------------------------------------------------------
// Catching a mount.

bool TCharacterE::CanStartMount() { return !IsDead() && !mountTarget; }

void TCharacterE::SetPendingMountStart(TKZEntity* entity) {
  if (pendingMountStart.Get() == entity) return;
  pendingMountStart = entity;
}

// Meant to be called repeatedly. The request is dropped only when the mount is dead or no longer
// active; when the character cannot mount yet, has no catch-mount resource or gets no behaviour,
// it stays pending and the next call tries again.
void TCharacterE::UpdateCatchMount() {
  auto* mount = pendingMountStart.As<TKZEntity>();
  if (!mount) return;
  const bool dead = mount->IsKindOf(TCharacterE::kClassId) && static_cast<TCharacterE*>(mount)->IsDead();
  if (dead || !(mount->flags & TKZEntity::kFlagActive)) {
    pendingMountStart.ReleaseRef();
    return;
  }
  // Queuing leaves pendingMountStart set, so this test is what stands between a later call and a
  // second catch behaviour.
  if (behaviorManager.HasBehaviorOfClass(TCatchMountB::kClassId)) return;
  if (!CanStartMount()) return;
  TCharacterR* own = GetCharacterResource();
  auto* resource = own ? static_cast<TCatchMountBR*>(own->FindBehaviorResource(TCatchMountBR::kClassId)) : nullptr;
  if (!resource) return;
  TERef made;
  if (resource->Instantiate(made) < 0) return;
  auto* behavior = made.As<TCatchMountB>();
  behavior->Reset(this);
  // Set after Reset, so that nothing Reset does to the behaviour's fields can undo the target.
  behavior->target.entity = mount;
  behaviorManager.QueueBehavior(behavior);
}

// ---------------------------------------------------------------------------
// Scripted moves.

void TCharacterE::SetScriptedMove(const TCScriptedMoveRequest& request) {
  if (!scriptedMove) {
    scriptedMove.reset(new (std::nothrow) TCScriptedMoveRequest);
    if (!scriptedMove) return;
  } else if (TCBehavior* running = behaviorManager.GetRunning();
             running && running->IsKindOf(kScriptedMovementBehaviorClassId)) {
    // The new request starts over: the running behaviour ends at the
    // manager's next step.
    behaviorManager.CancelBehavior(running);
  }
  // A separate reference holds the target while the record is overwritten, and is then stored in
  // it.
  TERef target(request.target.Get());
  *scriptedMove = request;
  scriptedMove->target = target;
}

void TCharacterE::FreeScriptedMove() { scriptedMove.reset(); }

// ---------------------------------------------------------------------------
// Evil presence, groups, formations, spells and skills.

void TCharacterE::AddEvilPresenceSource() {
  TERef made;
  made.Adopt(new TCEvilPresenceSourceEffect);
  auto* effect = made.As<TCEvilPresenceSourceEffect>();
  TCEffectSetup setup;
  setup.count = -1;
  effect->Setup(setup);
  effects.AddEffect(effect);
}

// Goes by class, because AddEvilPresenceSource keeps no handle to the effect it made.
void TCharacterE::RemoveEvilPresenceSource() { effects.EndEffectsOfClass(TCEvilPresenceSourceEffect::kClassId); }

// Leaves the old group before entering the new one, then updates group and groupId together; a
// null target means no group and id -1. Moving to the current group does nothing.
void TCharacterE::MoveToGroup(TGroupE* target) {
  TGroupE* current = GetGroup();
  if (current == target) return;
  // The old group may hold the last reference to the character, which is still needed after
  // RemoveMember.
  TERef keep(this);
  if (current) current->RemoveMember(this);
  if (target) target->AddMember(this);
  group = target;
  groupId = target ? target->id : -1;
}

// The flag makes a character count once for its formation. It is set only after the group has
// accepted the count, so a refused character can try again later.
void TCharacterE::JoinFormationEngagement() {
  if (stateFlags & kStateFormationEngaged) return;
  TGroupE* own = GetGroup();
  if (!own || !own->CountFormationEngagement(this)) return;
  stateFlags |= kStateFormationEngaged;
}

// Only the spell now being held can release itself; a null or other spell gets -1 and changes
// nothing.
int32_t TCharacterE::ReleaseHoldingSpell(TEObject* spell) {
  if (!spell || spell != holdingSpell.Get()) return -1;
  holdingSpell.ReleaseRef();
  return 0;
}

// Locks nest: after two increments one decrement leaves the count at 1, and TCRunAndGunS::CanFire
// still refuses. The count sits in each skill, so a skill added later does not pick up a lock
// taken earlier.
void TCharacterE::IncRunAndGunSkillBlockLock() {
  for (const TERef& skill : skillManager.list)
    if (auto* runAndGun = skill.As<TCRunAndGunS>()) ++runAndGun->blockLockCount;
}

void TCharacterE::DecRunAndGunSkillBlockLock() {
  // An unbalanced decrement would take the count below 0 and leave the skill
  // usable through the next increment: it stops at 0.
  for (const TERef& skill : skillManager.list)
    if (auto* runAndGun = skill.As<TCRunAndGunS>(); runAndGun && runAndGun->blockLockCount > 0)
      --runAndGun->blockLockCount;
}

// Returns -1 without a resource, the creation's own error when that fails, -2 when it yielded no
// action, and otherwise what queuing returns.
int32_t TCharacterE::StartActionFromResource(TCActionR* resource) {
  if (!resource) return -1;
  TERef made;
  if (const int32_t created = resource->CreateAction(made); created < 0) return created;
  auto* action = made.As<TActionEntity>();
  if (!action) return -2;
  return actionControl.QueueAction(action, 2, 0);
}
