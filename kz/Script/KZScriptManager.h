// Level-script managers as far as the engine core uses them: the core keeps one
// script manager of its own, opened when the core starts and closed when it
// shuts down. The script state itself arrives with level scripting.
#pragma once
#include <atomic>

#include "base/Object/EObject.h"
#include "kz/Script/KZScriptControl.h"

class TKZScriptManager : public TEObject {
  TE_CLASS_INFO(TKZScriptManager, TEObject, 0x4000094)

 public:
  TKZScriptManager() = default;
  // Controls still registered forget this manager.
  ~TKZScriptManager() override;

  // Open sets the open flag, Close clears it; script runs happen only while
  // it is set.
  virtual void Open();
  virtual void Close();

  // Appends the control to the registered controls (one reference per
  // registration; a control registered twice is listed twice).
  virtual void RegisterControl(TKZScriptControl* control);
  // Removes one registration of the control.
  virtual void UnregisterControl(TKZScriptControl* control);
  TKZScriptControlList& GetControls() { return controls_; }

  bool IsOpen() const { return open_.load(std::memory_order_acquire); }

 protected:
  void SetOpen(bool open) { open_.store(open, std::memory_order_release); }

 private:
  std::atomic<bool> open_{false};
  TKZScriptControlList controls_;
};

// The engine core's own manager. Close releases its script state and leaves
// the open flag set.
class TKZCoreScriptManager : public TKZScriptManager {
  TE_CLASS_INFO(TKZCoreScriptManager, TKZScriptManager, 0x400006D)

 public:
  TKZCoreScriptManager() = default;
  ~TKZCoreScriptManager() override = default;

  void Open() override;
  void Close() override;

  bool HasState() const { return hasState_; }

 private:
  bool hasState_ = false;
};
