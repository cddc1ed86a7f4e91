// What the window layer tells a real window system, when one runs beneath it
// (the desktop back end): windows made, destroyed, moved, shown, retitled,
// the cursor shown or hidden, and when to take pending events (the screen's
// modes and size it sets through the layer's own calls). Called without
// the window layer's lock held. Internal to the platform layer.
#pragma once
#include "platform/Window.h"

namespace plat {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual void Created(WindowHandle window, const char* title, const Rect& rect, uint32_t style) = 0;
  virtual void Destroyed(WindowHandle window) = 0;
  virtual void Moved(WindowHandle window, const Rect& rect) = 0;
  virtual void Shown(WindowHandle window, int32_t command) = 0;
  virtual void CursorShown(bool shown) = 0;
  // Pending events into the message queue.
  virtual void Pump() = 0;
};

// Null detaches it.
void SetWindowBackend(WindowBackend* backend);

}  // namespace plat
