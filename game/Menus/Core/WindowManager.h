// TWindowManager: the display's one list of live windows, in attachment
// order (counted references). It brings every window to the state all
// windows share: bound to the interface manager, active once the display has
// started, and the screen-split mode; it updates them every frame. Drawing,
// order and focus belong to the interface manager's tree. Main thread only.
//
// Below it, the least of the windows the screen states drive: records that
// are shown and hidden, with their state as back pointer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "game/Menus/Core/Window.h"

class TEObject;
class TintManager;
class TKZClient;
class TKZWorld;

class TWindowManager : public TEObjectList {
  TE_CLASS_INFO(TWindowManager, TEObjectList, 0x468003)

 public:
  static constexpr uint32_t kFlagBound = 0x1;
  static constexpr uint32_t kFlagActive = 0x4;

  TWindowManager();
  // Deactivates, unbinds, detaches and releases the windows, last first.
  ~TWindowManager() override;
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  void SerializeFields(TEStorageStream* /*stream*/) override {}

  // Called by TWindow::AttachToManager: listed (a reference taken), then, as
  // the manager stands, bound and given the split mode, and activated.
  void AddWindow(TWindow* window);
  // Called by TWindow::Detach: the manager's reference is released.
  void RemoveWindow(TWindow* window);
  // Stores the world; the first call binds every window and gives it the
  // split mode, and with a world copies the interface lighting sets.
  void BindAll(TintManager* interfaceManager, TKZWorld* world);
  // The first call activates every window.
  void ActivateAll();
  // A new mode is stored and passed to every window.
  void SetSplitScreenMode(int32_t mode);
  // Every window's update, in list order, shown or hidden.
  void UpdateAll(int64_t now, int64_t elapsed);
  // Shows every multiplayer menu background; HideBackgrounds hides each
  // whatever its show count.
  void ShowBackgrounds();
  void HideBackgrounds();

  int32_t GetSplitScreenMode() const { return splitScreenMode_; }
  bool IsBound() const { return (flags_ & kFlagBound) != 0; }
  bool IsActive() const { return (flags_ & kFlagActive) != 0; }
  uint32_t GetFlags() const { return flags_; }
  TintManager* GetInterfaceManager() const { return interfaceManager_; }
  TKZWorld* GetWorld() const { return world_; }
  int32_t GetUpdateCount() const { return updateCount_; }
  int32_t GetWindowCount() const { return GetCount(); }
  TWindow* GetWindow(int32_t index) const { return static_cast<TWindow*>(GetItem(index)); }
  // Hides every attached window.
  void CloseAllWindows();

 private:
  void CopyLightingSets(TKZWorld* world);

  int32_t splitScreenMode_ = 0;
  uint32_t flags_ = 0;
  TintManager* interfaceManager_ = nullptr;  // not counted
  TKZWorld* world_ = nullptr;                // not counted
  int32_t updateCount_ = 0;
};

// Creates an empty manager into the pointer (releasing what it held).
void CreateWindowManager(TERef& out);

// The windows of the game states are windows of the base.
using TGameWindow = TWindow;

// The start and profile windows are in game/Menus/FrontEnd/TitleWindows.h, the legal
// window in game/Menus/FrontEnd/CreditsWindows.h.

// The debug console is in game/Menus/Play/CommandWindows.h.

// The thread of the "DirtyDisc" screen state: its body waits to be stopped.
class TDirtyDiscThread : public TEThread {
  TE_CLASS_INFO(TDirtyDiscThread, TEThread, 0x500030)
};
