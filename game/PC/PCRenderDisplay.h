// TPCRenderDisplay: the display object of the PC build. Adds to
// TRenderDisplay what only a PC has: the game window and its placement, the
// user's documents folder, the settings file and the key bindings, mouse
// control and the cursor, full-screen display modes and a lost device, the
// low-level keyboard hook and the online set-up.
//
// The process entry keeps one instance on its stack; a process-wide pointer to
// it (GetPCDisplay) is set by the constructor and cleared by the destructor,
// for the window procedure and the keyboard hook. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/Text/EString.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "platform/Window.h"

namespace plat {
class LobbyBackEnd;
class LobbyKit;
}  // namespace plat
#include "ui/WidgetManager.h"

// Where a window was, kept across full-screen switches.
struct TPCWindowPlacement {
  bool valid = false;
  uint32_t style = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  plat::WindowPlacement placement;
};

// The online back-end connection: where it goes, its access values, and the
// lobby kit over the lobby service.
struct TPCOnlineConnection {
  TPCOnlineConnection();
  ~TPCOnlineConnection();
  TEString host;
  int32_t port = 0;
  TEString accessKey;
  TEString secretKey;
  std::unique_ptr<plat::LobbyBackEnd> backEnd;
  std::unique_ptr<plat::LobbyKit> kit;
};

inline constexpr const char* kGameWindowClass = "Kestrun Studios Game";
inline constexpr const char* kGameWindowTitle = "Vorthane 2";
inline constexpr int32_t kGameIconResource = 101;
inline constexpr const char* kSaveFolderSuffix = "\\My Games\\Vorthane II\\";
inline constexpr int32_t kOnlinePort = 30930;
inline constexpr int32_t kWindowedWidth = 800;
inline constexpr int32_t kWindowedHeight = 600;

class TPCRenderDisplay : public TRenderDisplay, public TOnlineSignInHost {
 public:
  TPCRenderDisplay();
  ~TPCRenderDisplay() override;

  // --- Overrides, in table order ---------------------------------------------------
  void ApplyGraphicsDetail() override;
  HRESULT Update(int64_t now, int64_t elapsed) override;
  void StartSound() override;
  HRESULT LoadSettings() override;
  HRESULT SetDisplayMode() override;
  void ToggleMouseControl() override { SetMouseControl(!mouseControl_); }
  void LoadGamePadConfig() override;
  void ShowMenuCursor() override { menuCursorForced_ = true; }
  void HideMenuCursor() override { menuCursorForced_ = false; }
  HRESULT Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                     const char* logName) override;
  HRESULT StartGame() override;
  void StopGame() override;
  // Wraps the base frame with the handling of a lost device; always 0.
  HRESULT RunFrame(bool ignored) override;
  void OnMouseEvent(const TInputEvent& event) override;
  // Writes "Settings.dat" first.
  bool SaveProfile(int32_t slot) override;
  // The settings file, then the profile; false when either write failed.
  bool SaveSettingsAndProfile() override;
  bool SetUpOnline() override;
  void ShutDownOnline() override;
  // Fires the action on the kit's current page; with wait, polls every 10 ms
  // until the flow is idle, giving up (false, as a lost connection) after the
  // wait limit (10 s) so the main thread never hangs on the back end.
  bool RunOnlineAction(int32_t action, bool wait) override;
  plat::LobbyKit* GetLobbyKit() override;
  TEString GetLanguage() override;
  bool IsMouseControl() override { return mouseControl_; }
  void SetMouseControl(bool on) override;
  bool HasFocus() override;
  void SendKeyBindings() override;
  void BeginSplitScreen(int32_t ignored, int32_t mode) override;
  void EndSplitScreen() override;
  // The resolution check's display modes.
  bool IsFullScreenDisplay() override { return fullScreen_; }
  TDisplayModeRecord GetCurrentDisplayMode() override;
  TDisplayModeRecord GetLastKnownGoodDisplay() override;
  void SaveLastKnownGoodDisplayMode(const TDisplayModeRecord& mode) override;
  void ApplyDisplayMode(int32_t refresh, int32_t width, int32_t height, bool windowed) override {
    ApplyDisplaySettings(refresh, width, height, windowed);
  }
  bool EnterFullScreenDisplay() override { return EnterFullScreen(); }
  void LeaveFullScreenDisplay() override { ToggleFullScreen(false); }
  TEString GetSaveFolderPath() override { return saveFolder_; }
  // The PC display's own two virtual operations.
  virtual void ShowCursor();
  virtual void HideCursor();

  // --- Settings ----------------------------------------------------------------------
  void ApplyDisplaySettings(int32_t refresh, int32_t width, int32_t height, bool windowed);
  void SaveLastKnownGoodDisplay(const TPCDisplayMode& mode);

  // --- Online --------------------------------------------------------------------------
  // Connects through the given back end in place of the lobby service named
  // by the settings (an in-memory stand-in); false when it cannot be reached.
  bool SetUpOnlineWith(std::unique_ptr<plat::LobbyBackEnd> backEnd, bool singleThreaded);
  // A page action's wait that reaches the limit posts this display message
  // (a lost connection) and answers false.
  static constexpr int32_t kOnlineWaitLostMessage = 3;
  // The message that tells the menus of a game invitation the kit noticed.
  static constexpr int32_t kOnlineInvitationMessage = 60;
  void SetOnlineWaitLimitMs(int32_t ms) { onlineWaitLimitMs_ = ms; }
  // The sign-in flow's view of the display: the connection, the network
  // reset, "VexilLogin" in the three option stores, the account values of
  // the settings ("OnlinePassword", "OnlineSecretQuestion",
  // "OnlineSecretAnswer", "OnlineEmail").
  plat::LobbyKit* SignInKit() override { return GetLobbyKit(); }
  bool ConnectOnline() override { return SetUpOnline(); }
  void DisconnectOnline() override { ShutDownOnline(); }
  void PostNetworkReset() override;
  std::string ReadLoginName() override;
  void WriteLoginName(const std::string& name, bool save) override;
  std::string AccountValue(const char* key, const char* defaultValue) override;
  void CancelOnlinePage() {}
  void CheckInvitation() {}
  const TPCOnlineConnection* GetOnlineConnection() const {
    return static_cast<const TPCOnlineConnection*>(onlineConnection_);
  }

  // --- Window ------------------------------------------------------------------------
  // Destroys any game window and creates a new one: a 800 x 600 overlapped
  // window when "DisplayWindowed" is set or forceWindowed, else a topmost
  // popup of the desktop's size.
  void CreateGameWindow(bool forceWindowed);
  bool EnterFullScreen();
  void EnterDesktopFullScreen();
  void ToggleFullScreen(bool fromHotKey);
  HRESULT SetFullScreenMode();
  void ResizeViews(int32_t width, int32_t height);
  HRESULT OnWindowSizeChanged();
  void SaveWindowPlacement(TPCWindowPlacement* record, plat::WindowHandle window);
  void RestoreWindowPlacement(const TPCWindowPlacement& record, plat::WindowHandle window);
  void SetAccessibilityShortcuts(bool restore);

  // --- State ---------------------------------------------------------------------------
  plat::WindowHandle GetGameWindow() const { return GetWindow(); }
  bool IsFullScreen() const { return fullScreen_; }
  bool IsDeviceLost() const { return deviceLost_; }
  const TEString& GetSaveFolder() const { return saveFolder_; }
  // The settings step found no "Settings.dat" (said on stderr).
  bool IsSettingsFileMissing() const { return settingsMissing_; }
  const TPCKeyBindings& GetKeyBindings() const { return bindings_; }
  const TPCGraphicsDetail& GetGraphicsDetailValues() const { return graphicsValues_; }
  bool IsMenuCursorForced() const { return menuCursorForced_; }
  plat::CursorHandle GetCurrentCursor() const { return currentCursor_; }
  int32_t GetRequestedWidth() const { return displayWidth_; }
  int32_t GetRequestedHeight() const { return displayHeight_; }
  int32_t GetRequestedRefresh() const { return displayRefresh_; }
  // How often the swap chain was rebuilt for a window size change.
  int32_t GetSizeRebuildCount() const { return sizeRebuildCount_; }
  // A typed character from a window message, kept as the last one and
  // handed to the widget manager (in two halves beyond the first plane).
  void OnCharacter(uint32_t character) {
    lastCharacter_ = character;
    ++characterCount_;
    TintManager* widgets = GetWidgetManager();
    if (!widgets) return;
    if (character > 0xFFFF && character <= 0x10FFFF) {
      widgets->CharInput(static_cast<uint16_t>(0xD800 + ((character - 0x10000) >> 10)));
      widgets->CharInput(static_cast<uint16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
    } else if (character <= 0xFFFF) {
      widgets->CharInput(static_cast<uint16_t>(character));
    }
  }
  uint32_t GetLastCharacter() const { return lastCharacter_; }
  int32_t GetCharacterCount() const { return characterCount_; }

 private:
  TEString saveFolder_;
  bool settingsMissing_ = false;
  TPCWindowPlacement windowedPlacement_;
  TPCWindowPlacement fullScreenPlacement_;
  bool fullScreen_ = false;
  bool deviceLost_ = false;
  bool mouseControl_ = true;
  int32_t displayWidth_ = 1024;
  int32_t displayHeight_ = 768;
  int32_t displayRefresh_ = -1;
  plat::CursorHandle arrowCursor_ = 0;
  plat::CursorHandle currentCursor_ = 0;
  bool menuCursorForced_ = false;
  TPCKeyBindings bindings_;
  bool savedMouseControl_ = true;
  TPCDisplayMode lastKnownGood_;
  TPCGraphicsDetail graphicsValues_;
  int32_t sizeRebuildCount_ = 0;
  uint32_t lastCharacter_ = 0;
  int32_t characterCount_ = 0;
  int32_t onlineWaitLimitMs_ = 10000;
};

// The process-wide display pointer; null when none exists.
TPCRenderDisplay* GetPCDisplay();
// The online matches' kit clock runs that many times faster than real time
// (1 and below: real time) from the moment it is set on; it never goes back.
void SetOnlineClockScale(int32_t scale);
