// TintManager: the root of the interface widget tree and the display's one
// entry point into the toolkit. It maps screen pixels to its virtual canvas
// (1080 high, as wide as the screen's aspect gives), routes the player's
// keys and pointer through the tree, runs the per-frame passes and draws the
// tree in two passes around the screen fade through its batched renderer.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "ui/Widgets/Component.h"

class TEObject;
class TKZRenderer;
class TREDevice;
class TREResourceManager;

class TintManager : public TintComponent {
  TE_CLASS_INFO(TintManager, TintComponent, 0x710001)

 public:
  static constexpr int32_t kCanvasHeight = 1080;

  TintManager();
  ~TintManager() override;
  TintManager(const TintManager&) = delete;
  TintManager& operator=(const TintManager&) = delete;

  const char* GetTypeWord() const override { return "Manager"; }

  // The frame: the layout pass, then the update pass over the tree.
  virtual void Update(int64_t now, int64_t elapsed);
  // Key events with the modifier bits (1 Shift, 2 Alt, 4 Control); true when
  // a widget claimed the event.
  virtual bool KeyDown(int32_t key, int32_t modifiers);
  virtual bool KeyUp(int32_t key, int32_t modifiers);
  // A pointer button (code 271 primary, 272 ... further buttons) pressed
  // (kind 1) or released (kind 2) at screen pixel (x, y); true when a widget
  // claimed it. Dropped while the screen has no size.
  virtual bool MouseEvent(int32_t code, int32_t kind, int32_t x, int32_t y);
  virtual bool WantsCursor() const { return wantsCursor_; }
  virtual void StopAll();
  // The device objects of the batched renderer (the device of the last
  // SetRenderContext); then the renderer initialises again with its owner.
  virtual HRESULT CreateDeviceObjects();
  void ReleaseDeviceObjects() override;
  // Pass 0 (before the screen fade) and pass 1 (after it).
  virtual void RenderMainLayer(TKZRenderer* renderer);
  virtual void RenderTopLayer(TKZRenderer* renderer);

  // The device and the render resource manager the interface draws with.
  void SetRenderContext(TREDevice* device, TREResourceManager* owner);
  // Attaches every component of the list under the manager, resolving links
  // through `source`.
  void Bind(TEObjectList* roots, TEObject* source);

  // Canvas: 1080 high, screen width x 1080 / screen height wide; a screen of
  // no size keeps no mapping.
  void SetScreenSize(int32_t width, int32_t height);
  int32_t GetScreenWidth() const { return screenWidth_; }
  int32_t GetScreenHeight() const { return screenHeight_; }
  int32_t GetCanvasWidth() const { return canvasWidth_; }
  int32_t GetCanvasHeight() const { return canvasHeight_; }
  // Screen pixel to canvas pixel; false without a mapping.
  bool ScreenToCanvas(int32_t x, int32_t y, int32_t* cx, int32_t* cy) const;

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
  void SetWantsCursor(bool wants) { wantsCursor_ = wants; }
  // Real elapsed time of the last Update (microseconds).
  int64_t GetLastElapsed() const { return lastElapsed_; }
  int32_t GetUpdateCount() const { return updateCount_; }

  TintComponentLinkList& GetComponentLinks() { return componentLinks_; }
  // Removes the last occurrence of the component from the links.
  void RemoveComponentLink(TintComponent* component);
  TintResourceManager* GetBatcher() const;

 private:
  void Draw(uint8_t pass, bool clearUsageMarks);

  TintComponentLinkList componentLinks_;
  TERef batcher_;
  TREDevice* device_ = nullptr;           // not counted
  TREResourceManager* owner_ = nullptr;   // not counted
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  int32_t canvasWidth_ = 0;
  int32_t canvasHeight_ = kCanvasHeight;
  uint32_t fadeColour_ = 0xFFFFFF;
  float fadeLevel_ = 0.0f;
  float mouseX_ = 0.0f;
  float mouseY_ = 0.0f;
  bool wantsCursor_ = false;
  int64_t lastElapsed_ = 0;
  int32_t updateCount_ = 0;
};

// Counted: the first call starts the render module and registers the widget
// classes; later calls only count.
HRESULT RegisterWidgetClasses();
// The call that brings the count to 0 shuts the render module down once.
HRESULT ShutdownWidgetClasses();
int32_t GetWidgetClassesCount();
