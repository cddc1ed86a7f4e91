/*
 * Adds enabling, a timed fade-out with removal, perceptions and component queries to the engine's
 * local entity. Notify maps message codes to SetEnabled and the display bit functions; SetEnabled
 * runs the OnEnabled or OnDisabled hook, as does Activate. StartFadeOut stores absolute world
 * times, and Update compares the removal time with the time it is given. Component queries walk
 * the component chain and stop at the first one that decides the answer. Activate posts the
 * entity's own perception; Deactivate withdraws it and the custom one before the base class
 * deactivates.
 */
#include "game/Entity/LocalEntity.h"

#include <cmath>

#include "game/Entity/LifeTracker.h"
#include "game/Entity/LocalImage.h"
#include "game/Entity/Perception.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"

// ---------------------------------------------------------------------------
// Game components.

int32_t TLocalEntityComponentE::QueryInteraction(TEObject*, InteractionMatch*) { return -1; }

int32_t TLocalEntityComponentE::GetStatusBarInfo(StatusBarRecord*, TEObject*) { return 0; }

bool TLocalEntityComponentR::AcceptsComponentList(TEObject*) { return true; }

TLifeTrackerCE::TLifeTrackerCE() : tracker(new TLifeTrackerE()) {}

TLifeTrackerCE::~TLifeTrackerCE() {
  if (tracker) tracker->Release();
}

// ---------------------------------------------------------------------------
// Local entity.

TLocalEntityResource* TLocalEntity::GetLocalResource() const {
  // The entity accepts a resource of any class, so the bound one may be of another kind. Callers
  // must expect null then, as well as when nothing is bound.
  TKZEntityResource* bound = resource;
  return bound && bound->IsKindOf(TLocalEntityResource::kClassId)
             ? static_cast<TLocalEntityResource*>(bound)
             : nullptr;
}

void TLocalEntity::SerializeFields(TEStorageStream* stream) {
  TKZLocalEntity::SerializeFields(stream);
  // The defaults passed here, 0 and 127, equal the members' initial values. Keep the two in step.
  stream->SerializeEnumDefault(&playerVisibilityOverride, 4, 0, 26);
  stream->SerializeEnumDefault(&visibilityRange, 4, kVisibilityRangeUnset, 27);
}

void TLocalEntity::Notify(TENotifyMessage* message) {
  TKZLocalEntity::Notify(message);
  if (!message) return;
  switch (message->code) {
    case kMessageEnable:
      SetEnabled(true);
      break;
    case kMessageDisable:
      SetEnabled(false);
      break;
    case kMessageLifeCheck:
      // Notify is virtual, so a subclass sees the follow-up message first. The recursion ends here
      // because this switch has no case for kMessageNoLifeTracker.
      if (!GetOwnLifeTracker()) {
        TENotifyMessage own;
        InitNotifyMessage(&own);
        own.sender = this;
        own.code = kMessageNoLifeTracker;
        Notify(&own);
      }
      break;
    case kMessageSetDisplayBit:
      SetDisplayBit();
      break;
    case kMessageClearDisplayBit:
      ClearDisplayBit();
      break;
    default:
      break;
  }
}

void TLocalEntity::CreateView(TERef& out) { out.Adopt(new TLocalView()); }

void TLocalEntity::SetEnabled(bool enable) {
  // The hooks store the new state, not this method. An override that doesn't call the base hook
  // leaves the byte unchanged, and the next call with the same value runs the hook again.
  if ((enabled != 0) == enable) return;
  if (enable)
    OnEnabled();
  else
    OnDisabled();
}

void TLocalEntity::StartFadeOut(float delaySeconds, float durationSeconds) {
  // Times are in microseconds. At world time 5000000, a delay of 0.5 and a duration of 2 seconds
  // give a fade start of 5500000 and a removal time of 7500000.
  const int64_t now = GetEntityWorldTime();
  const int64_t delay = static_cast<int64_t>(static_cast<double>(delaySeconds) * 1000000.0);
  const int64_t duration = static_cast<int64_t>(static_cast<double>(durationSeconds) * 1000000.0);
  fadeStartTime = now + delay;
  removalTime = fadeStartTime + duration;
  // The image gets spans, not absolute times, because it adds them to its own scene time. It reads
  // them in this order and needs all 16 bytes.
  const int64_t block[2] = {delay, duration};
  // SendImageCommand posts only when the entity shows something.
  SendImageCommand(kImageFadeOut, block, static_cast<int32_t>(sizeof(block)));
  QueueEntityView();
}

void TLocalEntity::Update(int64_t time, int64_t elapsed) {
  (void)elapsed;
  TLocalEntityResource* res = GetLocalResource();
  if (res && res->alwaysShowIcon) {
    mayUnschedule = 0;
    ScheduleNow();
  }
  // Until the removal time has passed the entity schedules itself again; without that, no later
  // update would be sure to come and remove it. At exactly the removal time it still waits for one
  // more update.
  if (removalTime > 0) {
    if (time > removalTime) {
      if (manager) manager->GetRoot().RemoveEntity(this);
    } else {
      ScheduleNow();
    }
  }
}

void TLocalEntity::MarkInitialised() {
  flags |= kFlagInitialised;
  // A resource-bound tracker re-reads its life values (the resource's own
  // life values arrive with the entity resources).
}

void TLocalEntity::Activate(TKZWorld* world) {
  TKZLocalEntity::Activate(world);
  // The hook is called directly because SetEnabled would return early when the state is unchanged.
  // It runs on each activation, so overrides must cope with being repeated.
  if (enabled)
    OnEnabled();
  else
    OnDisabled();
  PostEntityPerception();
}

void TLocalEntity::Deactivate() {
  // Withdrawals come before the base call because the perception set is found through the entity's
  // world.
  WithdrawEntityPerception();
  if (auto* custom = static_cast<TPerception*>(customPerception.Get())) {
    // The perception refers back to this entity through its source while the entity holds the
    // perception. Both branches drop that source, so the two don't keep each other alive.
    if (TPerceptionSet* set = GetPerceptionSet())
      set->Withdraw(custom);
    else
      custom->ReleaseSource();
    customPerception.ReleaseRef();
  }
  TKZLocalEntity::Deactivate();
}

TPerceptionSet* TLocalEntity::GetPerceptionSet() { return TPerceptionSet::ForWorld(GetEntityWorld()); }

void TLocalEntity::PostEntityPerception() {
  if (entityPerception) return;
  // Starts at 0 so that an override which writes nothing counts as insignificant, and nothing is
  // posted.
  int32_t significance = 0;
  GetSignificance(&significance);
  if (significance <= 0) return;
  TPerceptionSet* set = GetPerceptionSet();
  if (!set) return;
  TERef perception;
  perception.Adopt(new TEntityPerception());
  set->Post(static_cast<TPerception*>(perception.Get()), this, 20.0f);
  // The set holds its own reference in its active list; this second one lets the entity withdraw
  // the perception later and blocks a repeated post.
  entityPerception = perception;
}

void TLocalEntity::WithdrawEntityPerception() {
  auto* perception = static_cast<TPerception*>(entityPerception.Get());
  if (!perception) return;
  if (TPerceptionSet* set = GetPerceptionSet())
    set->Withdraw(perception);
  else
    perception->ReleaseSource();
  entityPerception.ReleaseRef();
}

void TLocalEntity::SetCustomPerception(int32_t kind, float durationSeconds, float radius, const TEVector3& offset) {
  TPerceptionSet* set = GetPerceptionSet();
  // Any negative duration becomes -1, which the expiry test takes as no time limit; 2.5 seconds
  // becomes 2500000.
  const int64_t duration =
      durationSeconds < 0.0f ? -1 : static_cast<int64_t>(static_cast<double>(durationSeconds) * 1000000.0);
  if (auto* held = static_cast<TCustomPerception*>(customPerception.Get())) {
    if (kind == 0) {
      if (set)
        set->Withdraw(held);
      else
        held->ReleaseSource();
    } else {
      // Re-initialised in place; it leaves the set by expiry only.
      held->source = this;
      held->kind = kind;
      held->postTime = set ? set->Now() : 0;
      held->duration = duration;
      held->radius = radius;
      held->offset = offset;
    }
    customPerception.ReleaseRef();
  }
  if (kind == 0 || !set) return;
  TERef perception;
  perception.Adopt(new TCustomPerception());
  auto* custom = static_cast<TCustomPerception*>(perception.Get());
  // These fields must be filled before Post, which refreshes the position from the offset and
  // tells the listeners before it returns.
  custom->kind = kind;
  custom->duration = duration;
  custom->offset = offset;
  set->Post(custom, this, radius);
  customPerception = perception;
}

int32_t TLocalEntity::GetSizeClass() {
  const int32_t base = TKZLocalEntity::GetSizeClass();
  return visibilityRange != kVisibilityRangeUnset ? visibilityRange : base;
}

void TLocalEntity::SetVisibilityRange(int32_t value) {
  // An unchanged range returns early, so no view is queued for it.
  if (value == visibilityRange) return;
  visibilityRange = value;
  QueueEntityView();
}

TLifeTrackerE* TLocalEntity::GetLifeTracker() {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TLifeTrackerCE::kClassId)) continue;
    // The first life tracker component decides: if it is disabled the answer is null, even when
    // another one follows in the chain.
    if (!c->IsEnabled()) return nullptr;
    TLifeTrackerE* tracker = static_cast<TLifeTrackerCE*>(c)->tracker;
    if (tracker) tracker->owner = this;  // the component's tracker belongs to its entity
    return tracker;
  }
  return nullptr;
}

TLifeTrackerE* TLocalEntity::GetOwnLifeTracker() { return GetLifeTracker(); }

bool TLocalEntity::IsDead() {
  TLifeTrackerE* tracker = GetLifeTracker();
  // A missing or disabled tracker counts as dead. The negated comparison also makes a NaN life
  // value dead.
  return !tracker || !(tracker->life > 0.0f);
}

bool TLocalEntity::HasLifeLeft() { return !IsDead(); }

int32_t TLocalEntity::QueryComponentInteraction(TEObject* query, InteractionMatch* out) {
  // The multiplayer lock-out groups arrive with the game's sides.
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TLocalEntityComponentE::kClassId)) continue;
    const int32_t answer = static_cast<TLocalEntityComponentE*>(c)->QueryInteraction(query, out);
    // Here 0 is a valid answer and -1 means none, unlike GetStatusBarInfo, where 0 means that the
    // component leaves the decision to the next.
    if (answer >= 0) return answer;
  }
  return -1;
}

int32_t TLocalEntity::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TLocalEntityComponentE::kClassId)) continue;
    const int32_t answer = static_cast<TLocalEntityComponentE*>(c)->GetStatusBarInfo(record, player);
    if (answer != 0) return answer;
  }
  return 0;
}

int32_t TLocalEntity::GetPlayerVisibilityMode() {
  TLocalEntityResource* res = GetLocalResource();
  if (!res) return 2;
  // An override of 0 defers to the resource. Any value other than 2 or 3 leads to the derivation,
  // so an override of 1 derives the mode even if the resource says 3. The derivation compares
  // class names as strings, so renaming one of those classes changes the result without a compile
  // error.
  int32_t mode = playerVisibilityOverride;
  if (mode == 0) mode = res->playerVisibility;
  if (mode == 2 || mode == 3) return mode;
  // Derive: ordinary blocks take part fully, everything else partly.
  if (!res->IsKindOfName("TBlockR") || res->IsKindOfName("TMinionGateBR") ||
      res->IsKindOfName("TVorthaneGateBR") || res->IsKindOfName("TArmouryBR"))
    return 2;
  return 3;
}

int32_t TLocalEntity::GetSignificance(int32_t* out) {
  TLocalEntityResource* res = GetLocalResource();
  if (out) *out = res ? res->significance : 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Geometry helpers.

float SignedAngleToPoint(const AngleReference& reference, const TEVector3& point) {
  const float dx = point.x - reference.origin.x;
  const float dy = point.y - reference.origin.y;
  const float dz = point.z - reference.origin.z;
  const float lengthA = std::sqrt(reference.directionX * reference.directionX +
                                  reference.directionZ * reference.directionZ);
  const float lengthB = std::sqrt(dx * dx + dz * dz);
  // A point straight above or below the origin has no ground direction; 0 is returned instead of
  // dividing by zero.
  if (lengthA == 0.0f || lengthB == 0.0f) return 0.0f;
  float cosine = (reference.directionX * dx + reference.directionZ * dz) / (lengthA * lengthB);
  // Rounding can push the cosine slightly past 1, for which acos would return NaN.
  cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
  const float angle = std::acos(cosine);
  // With the default reference, point (1, 0, 1) gives about 0.785 and (-1, 0, 1) about -0.785. A
  // side of exactly 0 stays positive, so a point straight behind gives plus pi.
  const float side = dx * reference.sideNormal.x + dy * reference.sideNormal.y + dz * reference.sideNormal.z;
  return side < 0.0f ? -angle : angle;
}

bool AppendSinglePoint(SinglePointList* list, const TEVector3& point) {
  if (!list || list->count >= 1) return false;
  list->point = point;
  list->count = 1;
  return true;
}

// ---------------------------------------------------------------------------
// Registration.

void RegisterLocalEntityClasses() {
  RegisterObjectClass<TLocalEntityResource>();
  RegisterObjectClass<TLocalEntity>();
  RegisterLocalImageClasses();
  RegisterObjectClass<TEntityPerception>();
  RegisterObjectClass<TActionPerception>();
  RegisterObjectClass<TStatePerception>();
  RegisterObjectClass<TSpellPerception>();
  RegisterObjectClass<TCustomPerception>();
}

void RegisterComponentClasses() {
  RegisterObjectClass<TLocalEntityComponentE>();
  RegisterObjectClass<TLocalEntityComponentR>();
  RegisterObjectClass<TLifeTrackerCE>();
}
