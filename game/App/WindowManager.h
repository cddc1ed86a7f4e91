// TWindowManager: the manager of the game's interface windows. What the
// display drives: creation, the windows' update, the split mode and the
// started notice. The windows themselves are not part of this build yet.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TEObject;
class TintManager;

class TWindowManager {
 public:
  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  virtual HRESULT CreateWindows(TintManager* widgets, TEObject* resourceManager);
  // Updates every window.
  virtual void Update(int64_t now, int64_t elapsed);
  virtual void SetSplitMode(int32_t mode);
  int32_t GetSplitMode() const { return splitMode_; }
  void MarkStarted() { started_ = true; }
  bool IsStarted() const { return started_; }
  int32_t GetUpdateCount() const { return updateCount_; }

 private:
  int32_t splitMode_ = 0;
  bool started_ = false;
  int32_t updateCount_ = 0;
};
