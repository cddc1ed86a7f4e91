// The screen states: the outermost layer of the game's flow (boot pictures
// and system packs, the resolution check, the company videos, the profile
// choice, the press-start screen, the attract video, the credits, the game
// and the orderly exit). The display owns the machine, updates it once a
// frame on the main thread and hands the current state its input and the
// messages other threads post.
#pragma once
#include <cstdint>

#include "kz/Core/KZStateMachine.h"

struct TInputEvent;
class TEObject;
class TKeyboard;
class TKZCore;
class TKZCoreMessage;
class TRenderDisplay;

// The screen-state machine: change policy 1 (the last request before the next
// update wins), owned by the display.
class TSystemStateMachine : public TKZStateMachine {
 public:
  explicit TSystemStateMachine(TRenderDisplay* display) : display_(display) {}
  TRenderDisplay* GetDisplay() const { return display_; }

 private:
  TRenderDisplay* display_;
};

class TSystemState : public TKZBaseState {
 public:
  // Pad codes the screen states register as actions.
  static constexpr int32_t kPadA = 256;
  static constexpr int32_t kPadCentre1 = 262;
  static constexpr int32_t kPadCentre2 = 263;

  explicit TSystemState(const char* name) : TKZBaseState(name), name_(name) {}
  ~TSystemState() override;

  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  // Splits the elapsed time back into microseconds for OnUpdate.
  void Update(uint32_t word0, uint32_t word1) final;
  void Exit(uint32_t nextId) override;
  // Type 14 (a map announced for the multiplayer list) is handled here.
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;

  // The frame's update, elapsed microseconds.
  virtual void OnUpdate(int64_t) {}
  // Core event 36 (a read failure) changes to "DirtyDisc".
  virtual void OnCoreMessage(TKZCoreMessage* message);
  virtual void OnInputAction(const TInputEvent&) {}
  virtual void OnKeyEvent(const TInputEvent&, TKeyboard*) {}
  virtual void OnPadEvent(const TInputEvent&, TEObject*) {}
  virtual void OnPadButtonEvent(const TInputEvent&, TEObject*) {}
  virtual void OnSecondPadEvent(const TInputEvent&, TEObject*) {}
  virtual void OnPointerEvent(const TInputEvent&, TEObject*) {}
  virtual void OnNotice(const TInputEvent&) {}
  // A base-library message the display took (its kind and text).
  virtual void OnBaseMessage(int32_t, const char*) {}
  virtual void OnGameStarted(TEObject*) {}
  virtual void OnGameStopped() {}
  virtual bool CanTakeMessages() { return true; }

  // Plays a video of the "VIDEO\" folder for this state; false when there is
  // no player or the video cannot be opened.
  bool PlayStateVideo(const char* fileName, bool loop);
  // Plays a path as it stands (no base folder).
  bool PlayVideoPath(const char* path, bool loop);
  // Closes a video this state started that is still open.
  void CloseStateVideo();

  const char* GetName() const { return name_; }
  TRenderDisplay* GetDisplay() const { return display_; }
  TKZCore* GetCore() const { return core_; }
  bool IsVideoStarted() const { return videoStarted_ != 0; }
  bool IsListening() const { return listening_ != 0; }
  int32_t GetActionHandle(int32_t index) const { return actions_[index]; }

 protected:
  const char* name_;
  TRenderDisplay* display_ = nullptr;
  TKZCore* core_ = nullptr;
  uint8_t videoStarted_ = 0;
  uint8_t listening_ = 0;
  int32_t actions_[3] = {-1, -1, -1};

 private:
  static void CoreMessageThunk(TKZCoreMessage* message, void* state);
  static void ActionThunk(void* state, TInputEvent* event);
};
