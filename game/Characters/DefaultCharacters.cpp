/*
 * Carries a character's state from its entity to its image in two steps: CopyFromEntity fills the
 * view, then ApplyToImage hands the view to the image's TakeSnapshot. The image keeps the last two
 * transforms with their times, and the interpolation methods blend between the two positions.
 * Observer opacity commands reach the image separately, through HandleCommand.
 */
#include "game/Characters/DefaultCharacters.h"

#include <cstring>

#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

void TCharacterV::CreateImage(TERef& out) { out.Adopt(new TCharacterI); }

void TCharacterV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TLocalView::CopyFromEntity(refresh, entity);
  // A null entity, or one of another class, leaves the character fields of the view as they were;
  // just the base copy has run.
  auto* character = entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
  if (!character) return;
  position = character->worldTransform.position;
  rotation = character->worldTransform.rotation;
  appearanceId = character->appearanceId;
  scale = character->GetScale();
  uint8_t flags = 0;
  const TEVector3& direction = character->moveDirection;
  // Either a non-empty track or a nonzero direction component counts as moving.
  if (character->moveTrack.Count() > 0 || direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f)
    flags |= kViewMoving;
  if (character->IsDead()) flags |= kViewDead;
  if (character->stateFlags & 0x8000u) flags |= kViewWhite;
  if (character->stateFlags & 0x40000u) flags |= kViewRed;
  // This test is the reverse of the two above: a set top bit keeps kViewDrawn off.
  if (!(character->stateFlags & 0x80000000u)) flags |= kViewDrawn;
  viewFlags = flags;
  moving = flags & kViewMoving;
  TGroupE* group = character->group.As<TGroupE>();
  groupId = group ? group->groupId : -1;
  mana = character->mana;
  health = character->lifeTracker.life;
  maxHealth = character->lifeTracker.maximumLife;
  relation = character->hostileToPlayer;
  waterReflect = character->waterReflect;
  disableShadow = character->disableShadow;
  highBiasShadow = character->highBiasShadow;
  mounted = character->parentCharacter ? 1 : 0;
  const TKZWorld* world = character->GetEntityWorld();
  snapshotTime = world ? world->GetCurrentTime() : character->localTime;
}

void TCharacterV::ApplyToImage(int32_t update, TKZImage* image) {
  TLocalView::ApplyToImage(update, image);
  if (image && image->IsKindOf(TCharacterI::kClassId)) static_cast<TCharacterI*>(image)->TakeSnapshot(*this);
}

void TCharacterI::HandleCommand(int32_t command, const void* data, int32_t length) {
  if (command == TCharacterE::kCommandObserverAlpha) {
    if (!data || length < static_cast<int32_t>(sizeof(TObserverAlphaRecord))) return;
    TObserverAlphaRecord record;
    std::memcpy(&record, data, sizeof(record));
    const float values[3] = {record.friendly, record.neutral, record.hostile};
    // The targets follow the current values and the duration drops to 0, so nothing of an earlier
    // fade remains.
    for (int i = 0; i < 3; ++i) observerAlpha[i] = observerTarget[i] = values[i];
    observerFadeDuration = 0;
    return;
  }
  if (command == TCharacterE::kCommandObserverFade) {
    if (!data || length < static_cast<int32_t>(sizeof(TObserverFadeRecord))) return;
    TObserverFadeRecord record;
    std::memcpy(&record, data, sizeof(record));
    observerTarget[0] = record.friendly;
    observerTarget[1] = record.neutral;
    observerTarget[2] = record.hostile;
    // A negative duration is stored as 0. The current opacities are not touched here.
    observerFadeDuration = record.duration < 0 ? 0 : record.duration;
    return;
  }
  TLocalImage::HandleCommand(command, data, length);
}

void TCharacterI::TakeSnapshot(const TCharacterV& view) {
  // Must run before SetTransform overwrites the transform. On the first snapshot lastSnapshotTime
  // is still -1, so there is no earlier transform to keep.
  if (lastSnapshotTime >= 0) previousTransform = transform;
  previousSnapshotTime = lastSnapshotTime;
  lastSnapshotTime = view.snapshotTime;
  SetTransform({view.position, view.rotation});
  scale = view.scale;
  moving = view.moving;
  groupId = view.groupId;
  mana = view.mana;
  health = view.health;
  maxHealth = view.maxHealth;
  appearanceId = view.appearanceId;
  // The cast is needed because GetAppearanceVariant is a non-const virtual.
  appearanceVariant = const_cast<TCharacterV&>(view).GetAppearanceVariant();
  viewFlags = view.viewFlags;
  relation = view.relation;
  mounted = view.mounted;
}

float TCharacterI::GetInterpolationFactor(int64_t time) const {
  // With snapshots at 100 and 150, time 125 gives 25 / 50 = 0.5, and time 175 gives 1.5 because
  // the result is not clamped. Equal times would divide by zero, so they answer -1.
  if (previousSnapshotTime < 0 || lastSnapshotTime <= previousSnapshotTime) return -1.0f;
  return static_cast<float>(time - previousSnapshotTime) / static_cast<float>(lastSnapshotTime - previousSnapshotTime);
}

bool TCharacterI::GetInterpolatedPosition(int64_t time, TEVector3* out) const {
  const float t = GetInterpolationFactor(time);
  // A time before the previous snapshot also gives a negative factor and fails here, while a
  // factor above 1 carries the motion on past the last position.
  if (t < 0.0f || !out) return false;
  const TEVector3& a = previousTransform.position;
  const TEVector3& b = transform.position;
  *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  return true;
}

void TDefaultCE::CreateView(TERef& out) { out.Adopt(new TDefaultCV); }

void TDefaultCV::CreateImage(TERef& out) { out.Adopt(new TDefaultCI); }

// Without a manager the id is dropped.
void AppendEventId(TKZScriptManager* manager, int32_t id) {
  if (manager) manager->PushEvent(id);
}

void RegisterDefaultCharacterClasses() {
  RegisterObjectClass<TCharacterV>();
  RegisterObjectClass<TCharacterI>();
  RegisterObjectClass<TDefaultCE>();
  RegisterObjectClass<TDefaultCI>();
  RegisterObjectClass<TDefaultCV>();
  RegisterObjectClass<TDefaultCR>();
}
