/*
 * Binds a cocoon to a victim and carries the victim's position and size through to the drawn
 * image. SetVictim stores the reference and the modifier, and FollowVictim turns them into a
 * transform and a scale, at once and then on every update. The view copies that scale from the
 * entity and hands it to the image. Deactivate unbinds the victim before the base leaves the
 * world.
 */
#include "game/Objects/States/WebCocoon.h"

#include "game/Objects/ObjectServices.h"
#include "kz/Entity/KZImage.h"

HRESULT TWebCocoonOR::CreateEntity(TERef& out) {
  TECreateObject<TWebCocoonOE>(out);
  return out ? S_OK : E_FAIL;
}

void TWebCocoonOR::CreatePreviewData(TERef& out) { TECreateObject<TWebCocoonORPD>(out); }

// Only drops the reference; leaving the victim's member list is done by SetVictim, which
// Deactivate calls.
TWebCocoonOE::~TWebCocoonOE() { victim.ReleaseRef(); }

void TWebCocoonOE::CreateView(TERef& out) { TECreateObject<TWebCocoonOV>(out); }

const TWebCocoonTimings* TWebCocoonOE::Timings() const {
  return resource && resource->IsKindOf(TWebCocoonOR::kClassId) ? &static_cast<TWebCocoonOR*>(resource)->timings
                                                                 : nullptr;
}

float TWebCocoonOE::GetScale() { return scaled ? cocoonScale : TStateOE::GetScale(); }

void TWebCocoonOE::SetAnimState(int32_t state) {
  if (state < kWrap || state > kRelease) return;
  animState = state;
  // The state object enters it with its activation animation.
  SetState(state, true);
}

int64_t TWebCocoonOE::GetStateDuration() const {
  const TWebCocoonTimings* timings = Timings();
  // animState is -1 until the first state is set, so the range test also keeps the array index
  // valid.
  if (!timings || animState < kWrap || animState > kRelease) return 0;
  return timings->stateDurations[animState];
}

int64_t TWebCocoonOE::GetReleaseAnimationLength() const {
  const TWebCocoonTimings* timings = Timings();
  return timings ? timings->releaseAnimationLength : 0;
}

void TWebCocoonOE::SetVictim(TKZLocalEntity* newVictim, float scaleModifier) {
  auto* current = victim.As<TKZLocalEntity>();
  // Also ends the call when there is neither an old nor a new victim, so unbinding twice does no
  // harm. A new modifier for the same victim is ignored.
  if (newVictim == current) return;
  if (current) {
    if (TKZEntityMemberList* members = current->GetMemberList()) {
      if (memberOwner == current) memberOwner = nullptr;
      members->members.Remove(this);
    }
    // Released last: `current` is a plain pointer, and this reference may be the one keeping the
    // victim alive.
    victim.ReleaseRef();
  }
  victim = newVictim;
  victimScaleModifier = newVictim ? scaleModifier : 1.0f;
  if (!newVictim) return;
  if (TKZEntityMemberList* members = newVictim->GetMemberList())
    if (members->members.IndexOf(this) < 0) AddEntityMember(members, this);
  FollowVictim(true);
}

void TWebCocoonOE::FollowVictim(bool inBehavior) {
  auto* held = victim.As<TKZLocalEntity>();
  if (!held) return;
  SetWorldTransform(held->GetWorldTransform(), true);
  float modifier = victimScaleModifier;
  if (!inBehavior) {
    const TObjectServices& services = GetObjectServices();
    // Without the service, or when it refuses, the cocoon keeps its last scale but has already
    // moved. Otherwise the service may replace the modifier: 1.5 on a victim of scale 2.0 gives
    // 3.0.
    if (!services.cocoonScale || !services.cocoonScale(held, &modifier)) return;
  }
  const float next = modifier * held->GetScale();
  // The flag is tested too, because a first scale equal to the default 1.0 must still set
  // `scaled`. Later, an unchanged product returns here and spares queueing the view every tick.
  if (scaled && next == cocoonScale) return;
  cocoonScale = next;
  scaled = 1;
  QueueViewInWorld();
}

void TWebCocoonOE::Update(int64_t time, int64_t elapsed) {
  TStateOE::Update(time, elapsed);
  FollowVictim(false);
}

void TWebCocoonOE::Deactivate() {
  SetVictim(nullptr, 1.0f);
  TStateOE::Deactivate();
}

void TWebCocoonOV::CreateImage(TERef& out) { TECreateObject<TWebCocoonOI>(out); }

void TWebCocoonOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TStateOV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TWebCocoonOE::kClassId)) return;
  auto* cocoon = static_cast<TWebCocoonOE*>(entity);
  cocoonScale = cocoon->cocoonScale;
  scaled = cocoon->scaled;
}

void TWebCocoonOV::ApplyToImage(int32_t update, TKZImage* image) {
  TStateOV::ApplyToImage(update, image);
  // Until a victim has set a scale, the image keeps the one it has. The sphere is updated after
  // the scale is stored so that it is not built from the old one.
  if (!scaled || !image || !image->IsKindOf(TWebCocoonOI::kClassId)) return;
  auto* cocoon = static_cast<TWebCocoonOI*>(image);
  cocoon->scale = cocoonScale;
  cocoon->UpdateBoundingSphere();
}

void TWebCocoonOI::EnterScene(TKZScene* scene) {
  TStateOI::EnterScene(scene);
  if (manager && !manager->IsInUpdateSet(this)) manager->InsertUpdatedImage(this);
}

void RegisterWebCocoonClasses() {
  RegisterObjectClass<TWebCocoonORPD>();
  RegisterObjectClass<TWebCocoonOR>();
  RegisterObjectClass<TWebCocoonOE>();
  RegisterObjectClass<TWebCocoonOV>();
  RegisterObjectClass<TWebCocoonOI>();
}
