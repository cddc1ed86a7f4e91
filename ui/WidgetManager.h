// TintManager: the root of the interface widget tree and the display's one
// entry point into the toolkit. It maps screen pixels to its virtual canvas
// (its own Width and Height: 1080 high, as wide as the screen's aspect
// gives), routes the player's pointer, keys and pad through the tree, runs
// the per-frame passes and the fades and slides of controls, and draws the
// tree in two passes around the screen fade through its batched renderer.
// Main thread only.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "effects/FXManager.h"
#include "render/Scene/RECamera.h"
#include "ui/Effect.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/LightingSet.h"

class TECriticalSection;
class TEObject;
class TEResource;
class TEResourceLink;
class TEResourceList;
class TKZRenderer;
class TREDevice;
class TREResourceManager;
struct TintModelDraw;

// What the display gives the manager: an object of its own (kept, not read),
// the press hold time, highlight period, repeat delay and repeat interval
// (microseconds) and the click, navigation, scroll back and scroll forward
// sounds.
struct TintManagerSettings {
  TEObject* owner = nullptr;
  int64_t pressHold = 200000;
  int64_t highlightPeriod = 1000000;
  int64_t repeatDelay = 1000000;
  int64_t repeatInterval = 250000;
  TEObject* sounds[4] = {};
};

// What the hint listeners of a component get when its hint is due: they may
// fill the panel and move it, or clear `show` to keep it hidden.
struct TintHintRecord {
  TintComponent* hinted = nullptr;
  TintComponent* panel = nullptr;
  int32_t anchorX = 0;
  int32_t anchorY = 0;
  uint8_t show = 1;
};

class TintManager : public TintComponent {
  TE_CLASS_INFO(TintManager, TintComponent, 0x710001)

 public:
  static constexpr int32_t kCanvasHeight = 1080;
  static constexpr int32_t kLightingSetCount = 12;
  // Pad codes: directions 252-255 (left, right, up, down), buttons 256-263,
  // 268 and 269; the rest is ignored.
  static constexpr int32_t kPadLeft = 252;
  static constexpr int32_t kPadFirstButton = 256;

  TintManager();
  ~TintManager() override;
  TintManager(const TintManager&) = delete;
  TintManager& operator=(const TintManager&) = delete;

  const char* GetTypeWord() const override { return "Manager"; }
  void FocusChild(TintComponent* child) override { focus_ = child; }
  void LoadImages() override;
  void DetachAll() override;

  // --- Set-up -----------------------------------------------------------------
  void ApplySettings(const TintManagerSettings& settings);
  // Makes the manager live: its update and input routes work from now on.
  void Activate() { attached_ = 1; }
  // The device and the render resource manager the interface draws with.
  void SetRenderContext(TREDevice* device, TREResourceManager* owner);
  // The lock under which another thread registers and unloads resources
  // (the engine core's): the widgets' lookups by name hold it.
  void SetResourceLock(TECriticalSection* lock) { resourceLock_ = lock; }
  TECriticalSection* GetResourceLock() const { return resourceLock_; }
  // The link's target (by name while it has none cached), looked up under
  // `lock` when there is one.
  static TEResource* LookUpResource(TEResourceLink& link, TECriticalSection* lock);
  // Adds every component of the list under the manager (fresh ids, hidden,
  // drawing into the manager's batcher) and resolves links through `source`.
  void Bind(TEObjectList* roots, TEObject* source);
  // What the latest Bind resolved links through (not counted).
  TEObject* GetSource() const { return source_; }
  // Stores the back buffer size; the canvas becomes width x 1080 / height
  // by 1080. A size of 0 (a minimised window) keeps no pointer mapping.
  void SetScreenSize(int32_t width, int32_t height);

  // --- The frame ----------------------------------------------------------------
  // Press timers, effects, the layout pass, then the update pass.
  virtual void Update(int64_t now, int64_t elapsed);
  virtual HRESULT CreateDeviceObjects();
  void ReleaseDeviceObjects() override;
  // The interface over the 3D scene (`withScene`) or on its own: pass 0,
  // the screen fade, then pass 1 above it, with the back and front effects
  // around them; three flushes.
  using TintComponent::Render;
  virtual void Render(TKZRenderer* renderer, bool withScene);
  void SetDrawingEnabled(bool enabled) { drawingEnabled_ = enabled ? 1 : 0; }

  // --- Input ----------------------------------------------------------------------
  // Key events with the modifier bits (1 Shift, 2 Alt, 4 Control); true when
  // a widget claimed the event.
  virtual bool KeyDown(int32_t key, int32_t modifiers);
  virtual bool KeyUp(int32_t key, int32_t modifiers);
  // The display's pointer items: 271 and 272 the mouse items A and B, 273,
  // 274 and 275 the buttons 1, 2 and 4; kind 1 a press, 2 a release. True
  // when a widget claimed it; dropped while the screen has no size.
  virtual bool MouseEvent(int32_t code, int32_t kind, int32_t x, int32_t y);
  // Screen pixels in; the claimant (or null) out.
  TintComponent* PointerMove(int32_t x, int32_t y);
  TintComponent* PointerDown(int32_t button, int32_t x, int32_t y);
  TintComponent* PointerUp(int32_t button, int32_t x, int32_t y);
  // A pad event: state 1 pressed, 2 released.
  virtual TintComponent* PadInput(int32_t code, int32_t state);
  // A stick of pad slot 0-3: a direction change raises a pad direction.
  virtual TintComponent* StickDirection(int32_t slot, float x, float y);
  TintComponent* CharInput(uint16_t character);
  // The display shows a cursor and hands the pointer's buttons on while a
  // shown panel needs the mouse (or the cursor was asked for).
  virtual bool WantsCursor() const { return wantsCursor_ || NeedsMouse(); }
  void SetWantsCursor(bool wants) { wantsCursor_ = wants; }
  virtual void StopAll();

  // --- Canvas -------------------------------------------------------------------
  int32_t GetScreenWidth() const { return screenWidth_; }
  int32_t GetScreenHeight() const { return screenHeight_; }
  int32_t GetCanvasWidth() const { return width_; }
  int32_t GetCanvasHeight() const { return height_; }
  // Screen pixel to canvas pixel; false without a mapping.
  bool ScreenToCanvas(int32_t x, int32_t y, int32_t* cx, int32_t* cy) const;

  // --- Values the widgets read --------------------------------------------------
  int64_t GetPressHold() const { return pressHold_; }
  int64_t GetHighlightPeriod() const { return highlightPeriod_; }
  int64_t GetRepeatDelay() const { return repeatDelay_; }
  int64_t GetRepeatInterval() const { return repeatInterval_; }
  // 0 the pad directions, 1-4 the pad buttons 256-259.
  int64_t GetPressTimer(int32_t index) const { return index >= 0 && index < 5 ? pressTimers_[index] : 0; }
  TEObject* GetSound(int32_t index) const { return index >= 0 && index < 4 ? sounds_[index] : nullptr; }
  TintLightingSet& GetLightingSet(int32_t index) { return lightingSets_[index >= 0 && index < 12 ? index : 0]; }
  TintComponent* GetFocus() const { return focus_; }
  TintComponent* GetHovered() const { return hovered_; }
  TintEffectList& GetEffects() { return effects_; }
  // Removes, last to first, the effects of that kind animating the control.
  void RemoveEffects(TintComponent* control, int32_t kind);
  // One of the four sounds (anything carrying a sound-event list): a random
  // entry, not positional, queued to the sound thread. The play id, 0 when
  // nothing plays.
  int32_t PlayInterfaceSound(TEObject* sound);

  // --- Hints ---------------------------------------------------------------------
  // The panel shown for components with hint listeners and the text
  // component shown for the others; both are needed, else hints are off.
  void SetHintComponents(TintComponent* panel, TintComponent* text);
  void SetHintDelay(int64_t delay) { hintDelay_ = delay; }
  void SetHintTextWidth(int32_t width) { hintTextWidth_ = width; }
  void SetHintAnchor(int32_t x, int32_t y) {
    hintAnchorX_ = x;
    hintAnchorY_ = y;
  }
  TintComponent* GetHinted() const { return hinted_; }
  int64_t GetHintTimer() const { return hintTimer_; }
  int32_t GetHintX() const { return hintX_; }

  // --- Interface effects -----------------------------------------------------------
  TFXManager& GetBackEffects() { return backEffects_; }
  TFXManager& GetFrontEffects() { return frontEffects_; }
  int32_t GetBackGroupKey() const { return backGroupKey_; }
  int32_t GetFrontGroupKey() const { return frontGroupKey_; }
  // A pack with these resources is about to go: the effect controls playing
  // one of them stop and wait for ResumeEffects (their effects keep plain
  // pointers into the resources' settings).
  void ReleaseEffectsOf(const TEResourceList& resources);
  // The packs are in place again: the waiting effect controls look their
  // effects up anew.
  void ResumeEffects();
  TRECamera& GetCamera() { return camera_; }
  // The 3D model controls collected at Bind: drawn before the fade, and
  // after it (the control or an ancestor ignores the fade).
  TintComponentList& GetFadingModels() { return fadingModels_; }
  TintComponentList& GetFixedModels() { return fixedModels_; }
  // One model control's draw, with the manager's camera applied and the
  // draw's lights in the renderer's lighting record.
  virtual void SubmitModel(const TintModelDraw& draw, TKZRenderer* renderer);
  // 1: the fade covers pass 0 only; 0: it lies under the whole interface.
  void SetFadeOverInterface(bool over) { fadeOverInterface_ = over ? 1 : 0; }
  bool FadeOverInterface() const { return fadeOverInterface_ != 0; }
  void SetLoading(bool loading) { loading_ = loading ? 1 : 0; }
  int32_t GetNextId() const { return nextId_; }

  void SetFade(uint32_t colour, float level) {
    fadeColour_ = colour;
    fadeLevel_ = level;
  }
  uint32_t GetFadeColour() const { return fadeColour_; }
  float GetFadeLevel() const { return fadeLevel_; }
  void SetPlayerDevice(int32_t index, TEObject* device);
  void SetMousePosition(float x, float y) {
    mouseX_ = x;
    mouseY_ = y;
  }
  // Real elapsed time of the last Update (microseconds).
  int64_t GetLastElapsed() const { return lastElapsed_; }
  int64_t GetCurrentTime() const { return currentTime_; }
  int32_t GetUpdateCount() const { return updateCount_; }

  TintComponentLinkList& GetComponentLinks() { return componentLinks_; }
  // Removes the last occurrence of the component from the links.
  void RemoveComponentLink(TintComponent* component);
  TintResourceManager* GetBatcher() const;

 protected:
  // The screen fade over the whole viewport; nothing at 0.0001 or less.
  virtual void DrawFade();
  // The effects of one manager drawn with the interface's camera.
  virtual void DrawEffects(TFXManager& effects, TKZRenderer* renderer);
  // The controls of the list with that Depth Order, drawn with the
  // manager's camera (depth test on for order 0 only). Nothing when none of
  // them has it.
  virtual void DrawModels(TintComponentList& list, int32_t depthOrder, TKZRenderer* renderer);

 private:
  void Pass(uint8_t pass, bool withScene, TKZRenderer* renderer);
  void HideHints();
  void AssignIds(TintComponent* component);

  uint8_t drawingEnabled_ = 1;
  int32_t nextId_ = 1;
  TintComponentLinkList componentLinks_;
  int32_t screenWidth_ = 1280;
  int32_t screenHeight_ = 960;
  TEObject* settingsOwner_ = nullptr;  // not counted, not read
  int32_t lastPointerX_ = -1;
  int32_t lastPointerY_ = -1;
  int32_t stickX_[4] = {};
  int32_t stickY_[4] = {};
  int64_t pressHold_ = 200000;
  int64_t pressTimers_[5] = {};
  int64_t highlightPeriod_ = 1000000;
  int64_t repeatDelay_ = 1000000;
  int64_t repeatInterval_ = 250000;
  TintEffectList effects_;
  TEObject* sounds_[4] = {};  // not counted
  TintLightingSet lightingSets_[kLightingSetCount];
  int64_t currentTime_ = 0;
  int64_t lastElapsed_ = 0;
  uint32_t fadeColour_ = 0xFFFFFF;
  float fadeLevel_ = 0.0f;
  TERef batcher_;
  TREDevice* device_ = nullptr;          // not counted
  TREResourceManager* owner_ = nullptr;  // not counted
  TECriticalSection* resourceLock_ = nullptr;
  TEObject* source_ = nullptr;           // not counted
  TintComponent* hovered_ = nullptr;     // not counted
  TintComponent* focus_ = nullptr;       // not counted
  float mouseX_ = 0.0f;
  float mouseY_ = 0.0f;
  bool wantsCursor_ = false;
  int32_t updateCount_ = 0;
  TintComponent* hintPanel_ = nullptr;  // not counted
  TintComponent* hintText_ = nullptr;   // not counted
  TintComponent* hinted_ = nullptr;     // not counted
  int64_t hintDelay_ = 0;
  int64_t hintTimer_ = -1;
  int32_t hintX_ = 0;
  int32_t hintAnchorX_ = 0;
  int32_t hintAnchorY_ = 0;
  int32_t hintTextWidth_ = 0;
  uint8_t fadeOverInterface_ = 1;
  uint8_t loading_ = 0;
  TRECamera camera_;
  TintComponentList fadingModels_;
  TintComponentList fixedModels_;
  TFXManager backEffects_;
  TFXManager frontEffects_;
  int32_t backGroupKey_ = 0;
  int32_t frontGroupKey_ = 0;
  int32_t groupCounter_ = 0;
};

// Counted: the first call starts the render module and registers the widget
// classes; later calls only count.
HRESULT RegisterWidgetClasses();
// The call that brings the count to 0 shuts the render module down once.
HRESULT ShutdownWidgetClasses();
int32_t GetWidgetClassesCount();
