// TintManager: the widget manager that owns the interface's widget tree,
// routes input to it and draws it. The parts the application shell drives;
// the widget tree itself is not part of this build yet.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TEObject;
class TKZRenderer;

class TintManager {
 public:
  TintManager();
  virtual ~TintManager();
  TintManager(const TintManager&) = delete;
  TintManager& operator=(const TintManager&) = delete;

  virtual void Update(int64_t now, int64_t elapsed);
  // Key events with the modifier bits (1 Shift, 2 Alt, 4 Control); true when
  // a widget consumed the event.
  virtual bool KeyDown(int32_t key, int32_t modifiers);
  virtual bool KeyUp(int32_t key, int32_t modifiers);
  virtual bool MouseEvent(int32_t code, int32_t kind, int32_t x, int32_t y);
  virtual bool WantsCursor() const { return wantsCursor_; }
  virtual void StopAll();
  virtual HRESULT CreateDeviceObjects();
  virtual void ReleaseDeviceObjects();
  virtual void RenderMainLayer(TKZRenderer* renderer);
  virtual void RenderTopLayer(TKZRenderer* renderer);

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

 private:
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
