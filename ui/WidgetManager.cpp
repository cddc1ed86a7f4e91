/*
 * Acts as the root of the widget tree: it feeds input, time and drawing into the tree and owns the
 * batcher that draws it. Input arrives in screen pixels or device codes, is converted, and travels
 * through the tree until a component claims it. Update runs timers, hints, effects and layout, and
 * stores the times that Render later passes to the particle effects. Render alternates tree
 * passes, which queue calls, with flushes, so the order of its steps decides what covers what.
 * Bind attaches the root components, and the device has to be given through SetRenderContext
 * before CreateDeviceObjects can pass it on.
 */
#include "ui/WidgetManager.h"

#include <cmath>

#include "base/Resource/ELink.h"
#include "base/System/EThread.h"
#include "effects/FXEvents.h"
#include "effects/FXSoundPlay.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/World/KZRenderer.h"
#include "platform/CallLog.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/REDevice.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "ui/InterfaceResource.h"
#include "ui/ResourceManager.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/ModelControl.h"

namespace {
// Counts registrations that have not yet been matched by a shutdown. The real work happens on the
// steps from 0 to 1 and from 1 to 0.
int32_t g_count = 0;
// State values shared by MouseEvent and PadInput.
constexpr int32_t kPressed = 1;
constexpr int32_t kReleased = 2;
}  // namespace

TintManager::TintManager() {
  plat::CallLogAdd("CreateWidgetManager");
  // The manager is its own manager, since it is the root of the tree. DetachAll sets this again
  // for the same reason.
  manager_ = this;
  SetName("Manager");
  // A starting canvas of 1280 x 960, used until SetScreenSize derives the width from the real
  // screen.
  SetWidth(1280);
  SetHeight(960);
  SetVisible(true);
  batcher_.Adopt(new TintResourceManager);
  SetResourceManager(batcher_.As<TintResourceManager>());
}

TintManager::~TintManager() {
  // The children go first, detached: none reaches back into a half-gone
  // manager.
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i)
    if (TintComponent* child = children_.At(i)) child->DetachAll();
  // The model lists name components that sit in the tree, so they are emptied before the children
  // are let go.
  fadingModels_.SetCount(0);
  fixedModels_.SetCount(0);
  children_.SetCount(0);
  effects_.SetCount(0);
  componentLinks_.Clear();
  manager_ = nullptr;
}

TintResourceManager* TintManager::GetBatcher() const { return batcher_.As<TintResourceManager>(); }

// Clears the manager's references to a component that is going away, so that none is left
// dangling. A running effect stays in the list and merely loses its target, unlike in
// RemoveEffects.
void TintManager::RemoveComponentLink(TintComponent* component) {
  componentLinks_.Remove(component);
  if (hovered_ == component) hovered_ = nullptr;
  if (focus_ == component) focus_ = nullptr;
  if (hinted_ == component) hinted_ = nullptr;
  if (hintPanel_ == component) hintPanel_ = nullptr;
  if (hintText_ == component) hintText_ = nullptr;
  for (int32_t i = 0; i < effects_.GetCount(); ++i)
    if (TintEffect* effect = effects_.At(i); effect && effect->target == component) effect->target = nullptr;
}

void TintManager::LoadImages() {
  // Set before the base call, so code that runs during the loading already sees the flag.
  resourcesResolved_ = 1;
  TintComponent::LoadImages();
}

void TintManager::DetachAll() {
  TintComponent::DetachAll();
  backEffects_.Clear();
  frontEffects_.Clear();
  fadingModels_.SetCount(0);
  fixedModels_.SetCount(0);
  // A child may have been given another parent in the meantime. Only children that still name this
  // manager as their parent lose their owner.
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i)
    if (TintComponent* child = children_.At(i); child && child->GetParent() == this) child->SetOwner(nullptr);
  children_.SetCount(0);
  manager_ = this;
}

// Takes effect for later input: a press timer that is already running keeps the time it was
// started with.
void TintManager::ApplySettings(const TintManagerSettings& settings) {
  settingsOwner_ = settings.owner;
  pressHold_ = settings.pressHold;
  highlightPeriod_ = settings.highlightPeriod;
  repeatDelay_ = settings.repeatDelay;
  repeatInterval_ = settings.repeatInterval;
  for (int32_t i = 0; i < 4; ++i) sounds_[i] = settings.sounds[i];
}

void TintManager::SetScreenSize(int32_t width, int32_t height) {
  // A size with a zero or negative side is stored as 0 x 0, which makes ScreenToCanvas refuse
  // pointer positions. The canvas itself keeps its last size.
  const bool usable = width > 0 && height > 0;
  const int32_t w = usable ? width : 0, h = usable ? height : 0;
  if (w != screenWidth_ || h != screenHeight_) layoutValid_ = 0;
  screenWidth_ = w;
  screenHeight_ = h;
  if (!usable) return;
  // The canvas height is fixed and the width follows the screen's shape. With a canvas height of
  // 960, a 1920 x 1080 screen gives 1920 * 960 / 1080 = 1706 after truncation. The 64-bit product
  // avoids overflow.
  SetWidth(static_cast<int32_t>(static_cast<int64_t>(w) * kCanvasHeight / h));
  SetHeight(kCanvasHeight);
}

// Multiplies before dividing, as the integer quotient would otherwise lose its fraction. On a
// canvas 1706 wide and a screen 1920 wide, x = 960 becomes 853. On false the outputs are left
// unwritten.
bool TintManager::ScreenToCanvas(int32_t x, int32_t y, int32_t* cx, int32_t* cy) const {
  if (screenWidth_ <= 0 || screenHeight_ <= 0) return false;
  *cx = static_cast<int32_t>(static_cast<int64_t>(width_) * x / screenWidth_);
  *cy = static_cast<int32_t>(static_cast<int64_t>(height_) * y / screenHeight_);
  return true;
}

// Numbers a subtree, parents before children. With nextId_ at 5, a component that has id 9 keeps
// it and moves nextId_ to 10, and a following one with id 0 receives 10. A positive id below
// nextId_ is kept as it stands.
void TintManager::AssignIds(TintComponent* component) {
  const int32_t id = component->GetId();
  if (id >= nextId_) nextId_ = id + 1;
  else if (id <= 0) component->SetId(nextId_++);
  for (int32_t i = 0; i < component->GetChildCount(); ++i) AssignIds(component->GetChild(i));
}

void TintManager::Bind(TEObjectList* roots, TEObject* source) {
  // The effect groups are set up afresh for a new source or on the first bind. Binding more roots
  // from the same source keeps the existing groups and their keys.
  if (source != source_ || groupCounter_ == 0) {
    source_ = source;
    backEffects_.Initialize(3);
    frontEffects_.Initialize(3);
    backGroupKey_ = ++groupCounter_;
    frontGroupKey_ = ++groupCounter_;
  }
  if (TintResourceManager* batcher = GetBatcher();
      batcher && source && source->IsKindOf(TREResourceManager::kClassId)) {
    owner_ = static_cast<TREResourceManager*>(source);
    batcher->Initialize(owner_);
  }
  if (!roots) return;
  // Ids are handed out in a separate loop, so the roots are all numbered before the first one is
  // attached.
  for (int32_t i = 0; i < roots->GetCount(); ++i) {
    TEObject* item = roots->GetItem(i);
    if (item && item->IsKindOf(TintComponent::kClassId)) AssignIds(static_cast<TintComponent*>(item));
  }
  for (int32_t i = 0; i < roots->GetCount(); ++i) {
    TEObject* item = roots->GetItem(i);
    if (!item || !item->IsKindOf(TintComponent::kClassId)) continue;
    auto* root = static_cast<TintComponent*>(item);
    AddChild(root);
    // The source, parent and manager are set before the root is hidden and invalidated. A newly
    // bound root stays invisible until something shows it.
    root->SetParent(source, this, this);
    root->SetVisible(false);
    root->Invalidate(false, true);
    root->SetResourceManager(GetBatcher());
  }
  fadingModels_.SetCount(0);
  fixedModels_.SetCount(0);
  CollectByKind(Tint3DModelControl::kClassId, &fadingModels_);
  // Moves a model to fixedModels_ when it or an ancestor below the manager ignores the fade. Going
  // backwards keeps the remaining indices valid after RemoveAt, and leaves fixedModels_ in reverse
  // order: if A and C of A, B, C ignore the fade, it holds C, A.
  for (int32_t i = fadingModels_.GetCount() - 1; i >= 0; --i) {
    TintComponent* model = fadingModels_.At(i);
    for (TintComponent* node = model; node && node != this; node = node->GetParent()) {
      if (!node->IgnoresFade()) continue;
      fixedModels_.Add(model);
      fadingModels_.RemoveAt(i);
      // The entry at i has just been removed, so the walk up from this model must end here.
      break;
    }
  }
}

void TintManager::Update(int64_t now, int64_t elapsed) {
  ++updateCount_;
  if (!attached_) return;
  // The timers stop at 0 instead of going negative: 30 left with 50 elapsed gives 0.
  for (int64_t& timer : pressTimers_)
    if (timer > 0) timer = timer > elapsed ? timer - elapsed : 0;
  // A negative timer means that no hint is pending, so a hint fires once, on the update that takes
  // the timer below 0. A timer that lands exactly on 0 waits for the next update.
  if (hintPanel_ && hintText_ && hinted_ && hintTimer_ >= 0) {
    hintTimer_ -= elapsed;
    if (hintTimer_ < 0) {
      if (hinted_->hintListeners.count > 0) {
        TintHintRecord record;
        record.hinted = hinted_;
        record.panel = hintPanel_;
        record.anchorX = hintAnchorX_;
        record.anchorY = hintAnchorY_;
        // Callbacks run from the highest index down and share one record, so a later one sees what
        // an earlier one wrote, including the show flag tested below.
        for (int32_t i = hinted_->hintListeners.count - 1; i >= 0; --i)
          hinted_->hintListeners.pairs[i].callback(hinted_->hintListeners.pairs[i].userData, &record);
        if (record.show && hintPanel_) hintPanel_->SetVisible(true);
      } else {
        // Used when the component has no listeners. The width is set before the text becomes
        // visible.
        hintText_->SetWidth(hintTextWidth_);
        hintText_->SetVisible(true);
      }
    }
  }
  // Effects run before the layout, so positions and sizes they change are taken into account in
  // the same frame.
  RunEffects(&effects_, elapsed);
  UpdateLayout();
  Invalidate(true, true);
  // DrawEffects reads both values during Render, so the particle effects advance by the time of
  // the latest update.
  currentTime_ = now;
  lastElapsed_ = elapsed;
  TintComponent::Update(&now, elapsed);
}

namespace {
// Visits the component itself and then its descendants, depth first. The dynamic cast also accepts
// classes derived from TintFX.
template <class Visit>
void ForEachEffectControl(TintComponent* component, Visit visit) {
  if (!component) return;
  if (auto* fx = dynamic_cast<TintFX*>(component)) visit(fx);
  for (int32_t i = 0; i < component->GetChildCount(); ++i) ForEachEffectControl(component->GetChild(i), visit);
}
}  // namespace

void TintManager::ReleaseEffectsOf(const TEResourceList& resources) {
  ForEachEffectControl(this, [&](TintFX* fx) { fx->ReleaseEffectOf(resources); });
}

void TintManager::ResumeEffects() {
  ForEachEffectControl(this, [](TintFX* fx) { fx->ResumeEffect(); });
}

// Removes every effect that matches both the target and the kind, going backwards so that a
// removal does not skip the next entry.
void TintManager::RemoveEffects(TintComponent* control, int32_t kind) {
  for (int32_t i = effects_.GetCount() - 1; i >= 0; --i)
    if (TintEffect* effect = effects_.At(i); effect && effect->target == control && effect->kind == kind)
      effects_.RemoveAt(i);
}

// --- Input ------------------------------------------------------------------------

bool TintManager::KeyDown(int32_t key, int32_t modifiers) {
  if (!attached_) return false;
  TintComponent* claim = nullptr;
  // The key is passed by address, so a handler can change it for those after it. The caller's
  // value is unaffected because this is the parameter's copy.
  OnKeyDown(&claim, &key, modifiers);
  return claim != nullptr;
}

bool TintManager::KeyUp(int32_t key, int32_t modifiers) {
  if (!attached_) return false;
  TintComponent* claim = nullptr;
  OnKeyUp(&claim, &key, modifiers);
  return claim != nullptr;
}

TintComponent* TintManager::CharInput(uint16_t character) {
  TintComponent* claim = nullptr;
  if (attached_) OnChar(&claim, &character);
  return claim;
}

TintComponent* TintManager::PointerMove(int32_t x, int32_t y) {
  int32_t cx = 0, cy = 0;
  // When the position cannot be mapped, hovered_ and the hint state keep their previous values.
  if (!attached_ || !ScreenToCanvas(x, y, &cx, &cy)) return nullptr;
  TintComponent* claim = nullptr;
  OnPointerMove(&claim, 0, cx, cy);
  hovered_ = claim;
  if (hintPanel_ && hintText_) {
    // Four cases follow. Nothing to hint at hides the hint and stops the timer. A repeated event
    // at the same position lets the delay run on. Moving within a component whose hint has already
    // fired keeps the hint. Otherwise the delay starts again.
    if (!claim || (claim->hintListeners.count == 0 && !claim->HasHintText())) {
      HideHints();
      hintTimer_ = -1;
    } else if (cx == lastPointerX_ && cy == lastPointerY_) {
    } else if (claim == hinted_ && hintTimer_ < 0) {
    } else {
      // Moving on to another component removes the old hint at once, without waiting for the new
      // delay.
      if (claim != hinted_) {
        hintPanel_->SetVisible(false);
        hintText_->SetVisible(false);
      }
      hinted_ = claim;
      // Restarted by real movement while a hint is pending, so the hint appears once the pointer
      // has rested for hintDelay_.
      hintTimer_ = hintDelay_;
      hintX_ = cx;
    }
  }
  lastPointerX_ = cx;
  lastPointerY_ = cy;
  return claim;
}

TintComponent* TintManager::PointerDown(int32_t button, int32_t x, int32_t y) {
  int32_t cx = 0, cy = 0;
  if (!attached_ || !ScreenToCanvas(x, y, &cx, &cy)) return nullptr;
  TintComponent* claim = nullptr;
  OnPointerDown(&claim, button, 0, cx, cy);
  // Hints go away after the press has been delivered. The timer may still be positive, but
  // HideHints clears hinted_ and Update starts no hint without it.
  if (hintPanel_ && hintText_) HideHints();
  return claim;
}

TintComponent* TintManager::PointerUp(int32_t button, int32_t x, int32_t y) {
  int32_t cx = 0, cy = 0;
  if (!attached_ || !ScreenToCanvas(x, y, &cx, &cy)) return nullptr;
  TintComponent* claim = nullptr;
  OnPointerUp(&claim, button, 0, cx, cy);
  return claim;
}

bool TintManager::MouseEvent(int32_t code, int32_t kind, int32_t x, int32_t y) {
  int32_t cx = 0, cy = 0;
  if (!attached_ || !ScreenToCanvas(x, y, &cx, &cy)) return false;
  TintComponent* claim = nullptr;
  // These two codes are passed on whatever the kind says. The button codes below do depend on it.
  if (code == 271 || code == 272) {
    if (code == 271) OnMouseItemA(&claim, 0, cx, cy);
    else OnMouseItemB(&claim, 0, cx, cy);
    return claim != nullptr;
  }
  static constexpr int32_t kButtons[3] = {1, 2, 4};
  if (code < 273 || code > 275) return false;
  // Codes 273, 274 and 275 become buttons 1, 2 and 4.
  const int32_t button = kButtons[code - 273];
  // Gets the screen position, not cx and cy, because PointerDown and PointerUp do the conversion
  // themselves.
  if (kind == kPressed) claim = PointerDown(button, x, y);
  else if (kind == kReleased) claim = PointerUp(button, x, y);
  return claim != nullptr;
}

TintComponent* TintManager::PadInput(int32_t code, int32_t state) {
  if (!attached_) return nullptr;
  TintComponent* claim = nullptr;
  TintPadEvent event;
  event.code = code;
  event.pressed = state == kPressed ? 1 : 0;
  // The four direction codes are consecutive, so the offset from kPadLeft indexes both tables:
  // offset 0 gives (-1, 0) and offset 3 gives (0, 1).
  if (code >= kPadLeft && code < kPadFirstButton) {
    static constexpr int32_t kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    event.direction = 1;
    if (state == kPressed) {
      event.dx = kDx[code - kPadLeft];
      event.dy = kDy[code - kPadLeft];
      // The four directions share timer 0, so a new direction restarts the hold time of the
      // previous one.
      pressTimers_[0] = pressHold_;
      OnPadDirection(&claim, event.dx, event.dy, &event);
    } else if (state == kReleased) {
      // A release is reported as direction (0, 0), which lets a component tell it from a press.
      OnPadDirection(&claim, 0, 0, &event);
    }
    return claim;
  }
  const bool button = (code >= 256 && code <= 263) || code == 268 || code == 269;
  if (!button) return nullptr;
  // For buttons, any state other than released counts as down, although event.pressed is 1 for
  // kPressed alone.
  if (state == kReleased) {
    OnPadButtonUp(&claim, code, &event);
  } else {
    // Codes 256 to 259 use timers 1 to 4, so code 258 starts timer 3. The remaining buttons have
    // no hold timer.
    if (code <= 259) pressTimers_[1 + code - 256] = pressHold_;
    OnPadButtonDown(&claim, code, &event);
  }
  return claim;
}

TintComponent* TintManager::StickDirection(int32_t slot, float x, float y) {
  if (slot < 0 || slot > 3 || !attached_) return nullptr;
  int32_t dx = 0, dy = 0;
  // The longer axis wins, so no diagonals arise: (0.8, 0.6) becomes (1, 0). Equal lengths go to y,
  // and a value of exactly 0.5 still counts as centred.
  if (std::fabs(y) < std::fabs(x)) dx = x > 0.5f ? 1 : (x < -0.5f ? -1 : 0);
  else dy = y > 0.5f ? 1 : (y < -0.5f ? -1 : 0);
  // Sends an event only when the direction changes, so a stick held to one side does not flood the
  // tree. Coming back to the centre is a change and sends (0, 0).
  if (dx == stickX_[slot] && dy == stickY_[slot]) return nullptr;
  stickX_[slot] = dx;
  stickY_[slot] = dy;
  TintComponent* claim = nullptr;
  OnPadDirection(&claim, dx, dy, nullptr);
  return claim;
}

// Drops the running interface effects without setting their targets to an end state.
void TintManager::StopAll() { effects_.SetCount(0); }

// --- Hints and sounds ------------------------------------------------------------------

void TintManager::SetHintComponents(TintComponent* panel, TintComponent* text) {
  // Passing null for either one turns hints off, because the code that shows or hides them tests
  // both. A pending hint is forgotten.
  hintPanel_ = panel;
  hintText_ = text;
  hinted_ = nullptr;
  hintTimer_ = -1;
}

void TintManager::HideHints() {
  // Both hint components must be set when this is called. PointerMove and PointerDown check that
  // first.
  hinted_ = nullptr;
  hintPanel_->SetVisible(false);
  hintText_->SetVisible(false);
}

// Accepts either a settings list or an object from which SoundEventsOf can get one. Returns 0 when
// there is no sound, no usable sample or no engine.
int32_t TintManager::PlayInterfaceSound(TEObject* sound) {
  if (!sound) return 0;
  TFXEventSettingsList* list = sound->IsKindOf(TFXEventSettingsList::kClassId)
                                   ? static_cast<TFXEventSettingsList*>(sound)
                                   : SoundEventsOf(sound);
  TSESamplePlayInfo info;
  if (!list || FillRandomSamplePlayInfo(list, &info) < 0) return 0;
  // Cleared after the info has been filled in, so whatever the settings chose, the sample is not
  // played as a positional one.
  info.positional = 0;
  ISESoundEngine* engine = GetSoundEngine();
  return engine ? engine->QueuePlaySample(info) : 0;
}

// --- Drawing ------------------------------------------------------------------------

void TintManager::SetRenderContext(TREDevice* device, TREResourceManager* owner) {
  // Only stores the device. The batcher learns of it in CreateDeviceObjects, and a null device
  // leaves the screen size as it was.
  device_ = device;
  owner_ = owner;
  if (device)
    SetScreenSize(device->viewport.right - device->viewport.left, device->viewport.bottom - device->viewport.top);
}

// Tries the target the link already holds before searching for it. The optional lock covers both
// steps, and is released before the pointer is returned.
TEResource* TintManager::LookUpResource(TEResourceLink& link, TECriticalSection* lock) {
  if (lock) lock->Enter();
  TEResource* target = link.GetResource();
  if (!target) target = link.FindResource();
  if (lock) lock->Leave();
  return target;
}

HRESULT TintManager::CreateDeviceObjects() {
  TintResourceManager* batcher = GetBatcher();
  if (!device_ || !batcher) return 0;
  // The device has to be handed over first, because the batcher refuses to create its buffers
  // without one.
  batcher->SetDevice(device_);
  const HRESULT result = batcher->CreateDeviceObjects();
  // Needed again after a release, which drops the interface atlas. It runs even if the buffers
  // could not be created, and the creation result is still returned.
  if (owner_) batcher->Initialize(owner_);
  return result;
}

void TintManager::ReleaseDeviceObjects() {
  // The widgets release their device objects before the batcher gives up its buffers and forgets
  // the device.
  TintComponent::ReleaseDeviceObjects();
  if (TintResourceManager* batcher = GetBatcher()) batcher->ReleaseDeviceObjects();
}

void TintManager::Pass(uint8_t pass, bool withScene, TKZRenderer* renderer) {
  TintRenderContext context;
  // Relies on Render having checked that a batcher exists. Without a renderer the split mode is 0.
  context.device = GetBatcher()->GetDevice();
  context.pass = pass;
  context.withScene = withScene ? 1 : 0;
  context.splitMode = renderer ? renderer->requestedSplitLayout : 0;
  RenderTree(context);
}

void TintManager::DrawFade() {
  TREDevice* device = GetBatcher()->GetDevice();
  // Written as a negated comparison so that a NaN level also returns here.
  if (!device || !(fadeLevel_ > 0.0001f)) return;
  const float level = fadeLevel_ < 1.0f ? fadeLevel_ : 1.0f;
  // The added half rounds to the nearest value: a level of 0.5 gives 128. With fade colour
  // 0x112233 the packed result is 0x80332211.
  const uint32_t alpha = static_cast<uint32_t>(level * 255.0f + 0.5f);
  // The rectangle takes engine order (red lowest).
  const uint32_t rgb = fadeColour_ & 0xFFFFFFu;
  const uint32_t colour = (alpha << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  TRERectangleRecord record;
  record.left = device->viewport.left;
  record.top = device->viewport.top;
  record.right = device->viewport.right;
  record.bottom = device->viewport.bottom;
  record.vertexProgram = g_engineShaders.overlayVertex;  // clip-space positions, colour passed on
  // The fade is drawn at once instead of being queued. It therefore covers what was flushed before
  // it and lies under what is flushed later.
  device->SetBlendMode(1);
  device->SelectPixelShader(g_engineShaders.colorPixel, 1);
  device->DrawColoredRectangle(record, colour);
}

void TintManager::DrawEffects(TFXManager& effects, TKZRenderer* renderer) {
  if (!renderer || effects.GroupCount() == 0) return;
  TFXRenderContext context;
  // While loading, a fixed step replaces the measured one, so the length of an update does not
  // affect how far the effects advance.
  context.frameTime = loading_ ? 30000 : lastElapsed_;
  context.sceneTime = currentTime_;
  context.camera = &camera_;
  context.renderer = renderer;
  effects.Render(context);
}

void TintManager::DrawModels(TintComponentList& list, int32_t depthOrder, TKZRenderer* renderer) {
  TREDevice* device = GetBatcher()->GetDevice();
  // Looks for a model with this depthOrder first, so that without one neither the device state nor
  // the renderer's camera is touched.
  bool any = false;
  for (int32_t i = 0; i < list.GetCount() && !any; ++i)
    if (auto* model = dynamic_cast<Tint3DModelControl*>(list.At(i))) any = model->depthOrder == depthOrder;
  if (!device || !any) return;
  const float aspect = device->aspect < 0.0f ? 0.0f : device->aspect;
  // The models' camera: orthographic (the canvas one unit high) at the
  // origin, looking along +z with +y up.
  if (camera_.GetProjectionKind() != TRECamera::kOrthographic) {
    camera_.SetPosition(TEVector3{0.0f, 0.0f, 0.0f});
    camera_.SetDirection(TEVector3{0.0f, 0.0f, 1.0f}, TEVector3{0.0f, 1.0f, 0.0f});
    camera_.SetOrthographic();
  }
  // Set on each call, unlike the position and direction above, because the viewport's shape may
  // have changed.
  camera_.SetAspect(aspect);
  // The renderer is borrowed from the scene: its camera is replaced for the models and put back at
  // the end, together with the frame constants when there was one.
  TRECamera* saved = renderer ? renderer->camera : nullptr;
  if (renderer) {
    renderer->camera = &camera_;
    renderer->SetFrameConstants(&camera_);
  }
  device->SetTexture(0, nullptr);
  // Depth is enabled for order 0 and disabled for other orders. Render restores the device's
  // earlier depth setting when it finishes.
  device->SetDepthEnable(depthOrder == 0 ? 1 : 0);
  if (renderer) device->SetTexture(3, renderer->sceneTexture);
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (auto* model = dynamic_cast<Tint3DModelControl*>(list.At(i)); model && model->depthOrder == depthOrder)
      model->DrawModel(renderer);
  if (renderer) {
    renderer->camera = saved;
    if (saved) renderer->SetFrameConstants(saved);
  }
}

void TintManager::SubmitModel(const TintModelDraw& draw, TKZRenderer* renderer) {
  if (!renderer || !draw.model) return;
  // A full copy, since the lines below overwrite the lighting that the scene uses.
  const TRERenderSettings settings = renderer->settings;
  renderer->settings.wordA = 0;
  renderer->settings.colourA = draw.ambient;
  for (int32_t i = 0; i < 3; ++i) {
    renderer->settings.directionA[i] = draw.directions[0][i];
    renderer->settings.directionB[i] = draw.directions[1][i];
  }
  renderer->settings.colourB = draw.colours[0];
  renderer->settings.colourC = draw.colours[1];
  // Has to follow the changes to the settings, so that the constants are set with this model's
  // lights in place. The call at the end does the same for the restored settings.
  renderer->SetFrameConstants(&camera_);
  TREModelPose pose;
  pose.scale = draw.scale;
  // The pose points into draw instead of copying it, so it is valid only during this call.
  pose.root = &draw.world;
  pose.matrices = draw.frames;
  pose.matrixCount = draw.frameCount;
  // Drawn at once: the interface draws after the frame's buckets.
  const uint8_t atOnce = renderer->drawAtOnce;
  renderer->drawAtOnce = 1;
  TREModelRenderParams params;
  params.shadowValue = 0;  // no shadow rows: each would draw the model again
  RenderModelPose(&pose, draw.model, &renderer->GetRenderList(), &params);
  // Puts back the previous value instead of 0, so a caller that had already switched to immediate
  // drawing stays in that mode.
  renderer->drawAtOnce = atOnce;
  renderer->settings = settings;
  renderer->SetFrameConstants(&camera_);
}

void TintManager::Render(TKZRenderer* renderer, bool withScene) {
  if (!drawingEnabled_) return;
  TintResourceManager* batcher = GetBatcher();
  if (batcher && batcher->GetDevice()) {
    TREDevice* device = batcher->GetDevice();
    // The steps below change the depth setting, so it is saved here and restored once they are
    // done.
    const uint8_t depth = device->depthEnable;
    const bool fadeActive = fadeOverInterface_ && fadeLevel_ > 0.0f;
    // When the fade belongs beneath the interface it is drawn before the first flush, so it
    // darkens the scene and leaves the widgets clear.
    if (!fadeOverInterface_ && withScene) DrawFade();
    batcher->Flush(false);
    if (withScene) DrawModels(fadingModels_, 1, renderer);
    if (withScene) DrawEffects(backEffects_, renderer);
    Pass(0, withScene, renderer);
    // Read before the flush empties the queue. It tells the fade step further down whether the
    // first pass put anything on the screen.
    const int32_t firstPass = batcher->GetQueuedCount();
    // Puts the first pass on the screen now. Left in the queue, it would be drawn after the fade
    // and escape it.
    batcher->Flush(false);
    Pass(1, withScene, renderer);
    if (withScene && fadeActive) DrawEffects(frontEffects_, renderer);
    if (!withScene) DrawModels(fadingModels_, 0, renderer);
    // At this point the second pass is still queued. The fade covers the first pass, while the
    // second pass and the fixed models appear on top of it at full strength.
    if (fadeOverInterface_ && (firstPass > 0 || withScene)) DrawFade();
    if (withScene) DrawModels(fixedModels_, 1, renderer);
    // Passing true marks the end of the frame: atlas usage marks and the drop counters are cleared
    // here and not in the earlier flushes.
    batcher->Flush(true);
    if (!withScene && !fadeActive) DrawEffects(frontEffects_, renderer);
    if (!withScene) DrawModels(fixedModels_, 0, renderer);
    device->SetDepthEnable(depth);
  }
  Invalidate(true, true);
}

void TintManager::SetPlayerDevice(int32_t, TEObject*) {}

// --- Class registration ---------------------------------------------------------------

HRESULT RegisterWidgetClasses() {
  // Later calls only raise the count, so the classes are not registered a second time.
  if (g_count != 0) {
    ++g_count;
    return 0;
  }
  // The render module comes first, and its failure leaves the count at 0, so a later call tries
  // the whole setup again.
  HRESULT result = InitRenderEngineModule();
  if (result < 0) return result;
  // In the toolkit's order; the control kinds are registered by their own
  // builds.
  RegisterObjectClass<TintILLink>();
  RegisterObjectClass<TintILFontLink>();
  RegisterObjectClass<TintComponent>();
  RegisterObjectClass<TintManager>();
  RegisterObjectClass<TintComponentList>();
  RegisterObjectClass<TintComponentLinkList>();
  RegisterObjectClass<TintILData>();
  RegisterObjectClass<TintILTextureData>();
  RegisterObjectClass<TintILFontData>();
  RegisterObjectClass<TInterfaceResource>();
  // Also the engine's, which keeps the list in its resource manager.
  RegisterObjectClass<TInterfaceResourceList>();
  RegisterObjectClass<TInterfaceResourceLink>();
  RegisterObjectClass<TintResourceManager>();
  RegisterObjectClass<TintEffect>();
  RegisterObjectClass<TintEffectList>();
  RegisterLightingSetClass();
  RegisterControlClasses();
  plat::CallLogAdd("RegisterWidgetClasses");
  // Set after the last registration, which is also the point from which a shutdown has something
  // to undo.
  g_count = 1;
  return 0;
}

HRESULT ShutdownWidgetClasses() {
  // An extra shutdown without a matching registration is ignored and does not drive the count
  // below 0.
  if (g_count <= 0) return 0;
  // After three registrations, the first two shutdowns merely lower the count and the third one
  // shuts the render module down.
  if (--g_count != 0) return 0;
  return ShutdownRenderEngineModule();
}

int32_t GetWidgetClassesCount() { return g_count; }
