/*
 * Keeps at most one running effect in step with a control. The shared state is effectId_: -1 means
 * none runs, otherwise it is the id StartEffect gave. SyncEffect alone starts an effect; the
 * position and strength updates call it first, then look the effect up by id instead of keeping a
 * pointer. Update repeats this, so a change in visibility is picked up there. Hiding, detaching
 * and the release of the effect's resource remove it directly.
 */
#include "ui/Widgets/FX.h"

#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "effects/FXManager.h"
#include "ui/WidgetManager.h"

namespace {
constexpr uint32_t kPropertyTypeDepthOrder = 0x710029;
constexpr float kEffectUnitsPerPixel = 0.05f;
}  // namespace

TintFX::TintFX() { fx.AddRef(); }

TintFX::~TintFX() { fx.Detach(); }

void TintFX::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeInt(fxOffsetX, 81);
  stream->SerializeInt(fxOffsetY, 82);
  stream->SerializeEmbedded(&fx, this, 83);
  stream->SerializeInt(depthOrder, 84);
}

void TintFX::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("FX OffsetX", "", &fxOffsetX);
  answer.Int("FX OffsetY", "", &fxOffsetY);
  answer.Member("FX", "", control_types::kImageLink, &fx);
  answer.Enum("Depth Order", "", kPropertyTypeDepthOrder, &depthOrder);
}

// Scales pixels to units and flips y, since screen y grows downwards. With a canvas height of 600,
// a control at left 200 and top 100 gives x 10 and y 25. Without a manager the default canvas
// height is used.
TEVector3 TintFX::EffectPosition() const {
  const int32_t canvas = manager_ ? manager_->GetCanvasHeight() : TintManager::kCanvasHeight;
  return TEVector3{static_cast<float>(GetScreenLeft()) * kEffectUnitsPerPixel,
                   static_cast<float>(canvas - GetScreenTop()) * kEffectUnitsPerPixel, 0.0f};
}

TFXManager* TintFX::SelectedManager() const {
  if (!manager_) return nullptr;
  return depthOrder != 0 ? &manager_->GetBackEffects() : &manager_->GetFrontEffects();
}

int32_t TintFX::SelectedGroupKey() const {
  if (!manager_) return 0;
  return depthOrder != 0 ? manager_->GetBackGroupKey() : manager_->GetFrontGroupKey();
}

// Searches both managers, back first, whatever depthOrder says. The result can be null even while
// an id is set, so callers test it.
TFXEffect* TintFX::FindRunningEffect() const {
  if (!manager_ || effectId_ < 0) return nullptr;
  if (TFXEffect* effect = manager_->GetBackEffects().FindEffect(manager_->GetBackGroupKey(), effectId_)) return effect;
  return manager_->GetFrontEffects().FindEffect(manager_->GetFrontGroupKey(), effectId_);
}

void TintFX::RemoveRunning() {
  if (effectId_ < 0) return;
  if (TFXManager* effects = SelectedManager()) effects->RemoveEffect(SelectedGroupKey(), effectId_);
  effectId_ = -1;
}

void TintFX::SyncEffect() {
  TFXManager* effects = SelectedManager();
  if (IsVisibleInTree() && strength_ > 0.0f) {
    // A set id means an effect was already started, so repeated calls from Update start no second
    // one.
    if (effectId_ != -1 || !effects || held_) return;
    TEResource* target = fx.GetResource();
    if (!target || !target->IsKindOf(TFXResource::kClassId)) {
      // A link naming no effect resource leaves the control without one.
      if (!warned_ && !fx.GetReference().IsEmpty()) {
        // SyncEffect runs again with each update, so warned_ keeps this to one message per
        // control.
        DebugPrintf("Interface effect %s: \"%s\" names no effect", kDebugWarning, name_.CStr(),
                    fx.GetReference().CStr());
        warned_ = 1;
      }
      return;
    }
    // When no effect comes back the id stays -1 and the next call tries again.
    if (TFXEffect* effect =
            effects->StartEffect(static_cast<TFXResource*>(target), 0, EffectPosition(), 127, SelectedGroupKey()))
      effectId_ = effect->id;
    return;
  }
  RemoveRunning();
}

void TintFX::ReleaseEffectOf(const TEResourceList& resources) {
  TEResource* target = fx.GetResource();
  // Only a control whose target is in the list is stopped and held; others keep running.
  if (!target || resources.IndexOf(target) < 0) return;
  RemoveRunning();
  held_ = 1;
}

void TintFX::ResumeEffect() {
  if (!held_) return;
  held_ = 0;
  fx.Refresh();
  // LoadImages sets this flag again from the refreshed link.
  resourcesResolved_ = 0;
}

void TintFX::UpdatePosition() {
  // This may start or remove the effect, so the lookup has to come after it.
  SyncEffect();
  if (TFXEffect* effect = FindRunningEffect()) {
    effect->position = EffectPosition();
    effect->attachedPosition = effect->position;
  }
}

void TintFX::UpdateStrength() {
  SyncEffect();
  // Strength 0.5 at alpha 0.5 gives 0.25. Alpha only scales here, whereas a strength of 0 makes
  // SyncEffect remove the effect.
  if (TFXEffect* effect = FindRunningEffect()) effect->intensity = strength_ * alpha_;
}

void TintFX::ApplyClip() {
  if (!manager_ || effectId_ < 0 || depthOrder != 0) return;
  TFXEffect* effect = manager_->GetFrontEffects().FindEffect(manager_->GetFrontGroupKey(), effectId_);
  if (!effect) return;
  if (clipRight >= 0) {
    // clipRight counts from the parent's left edge: 100 with a parent at 50 cuts at pixel 150,
    // which is 7.5 units. The other bounds lie so far out that only the right side cuts.
    const int32_t parentLeft = parent_ ? parent_->GetScreenLeft() : 0;
    effect->clipped = 1;
    effect->clipMin = TEVector3{-1000000.0f, -1000000.0f, -1000000.0f};
    effect->clipMax =
        TEVector3{static_cast<float>(clipRight + parentLeft) * kEffectUnitsPerPixel, 1000000.0f, 1000000.0f};
  } else {
    effect->clipped = 0;
    effect->clipMin = TEVector3{0.0f, 0.0f, 0.0f};
    effect->clipMax = TEVector3{0.0f, 0.0f, 0.0f};
  }
}

void TintFX::SetFXLeft(int32_t x) {
  if (x == left_) return;
  left_ = x;
  Redraw();
}

void TintFX::SetFXTop(int32_t y) {
  if (y == top_) return;
  top_ = y;
  Redraw();
}

void TintFX::SetStrength(float strength) {
  strength_ = strength;
  UpdateStrength();
  UpdatePosition();
}

void TintFX::OnShow() {
  SyncEffect();
  TintControl::OnShow();
}

void TintFX::OnHide() {
  RemoveRunning();
  TintControl::OnHide();
}

void TintFX::Update(const int64_t* now, int64_t elapsed) {
  TintControl::Update(now, elapsed);
  UpdatePosition();
}

void TintFX::Relayout() {
  TintControl::Relayout();
  SyncEffect();
}

void TintFX::LoadImages() {
  TEResource* target = fx.GetResource();
  resourcesResolved_ = target && target->IsKindOf(TFXResource::kClassId) ? 1 : 0;
  TintComponent::LoadImages();
}

void TintFX::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  AttachControlLink(this, &fx);
}

void TintFX::DetachAll() {
  // Removal reaches the effect through manager_, so it comes before the base class detaches.
  RemoveRunning();
  fx.Detach();
  TintControl::DetachAll();
}

void TintFX::SetAlpha(float alpha) {
  TintControl::SetAlpha(alpha);
  UpdateStrength();
  UpdatePosition();
}
