// TSystemState: the base of the screen states (boot, title screens, the game,
// exit). The display hands the current screen state the input that its
// widget manager does not take; each operation does nothing here.
#pragma once

#include "kz/Core/KZStateMachine.h"

struct TInputEvent;
class TEObject;
class TKeyboard;

class TSystemState : public TKZBaseState {
 public:
  explicit TSystemState(const char* name) : TKZBaseState(name) {}

  // A key of the keyboard.
  virtual void OnKeyEvent(const TInputEvent&, TKeyboard*) {}
  // A control of the first pad (the active controller).
  virtual void OnPadEvent(const TInputEvent&, TEObject*) {}
  // A button of the active controller that the widget manager left.
  virtual void OnPadButtonEvent(const TInputEvent&, TEObject*) {}
  // A control of the second pad (split screen).
  virtual void OnSecondPadEvent(const TInputEvent&, TEObject*) {}
  // A button or wheel of the mouse.
  virtual void OnPointerEvent(const TInputEvent&, TEObject*) {}
};
