// The developer's start windows: they start a map directly, past the
// campaign's menus.
//
// TStartDebugWindow ("StartDebugScreen") offers the fixed debug map, the
// first map of each of the campaign's domains 1 to 5 and the map chooser;
// TChooseMapWindow ("ChooseMapPage") lists the map files of the game
// folder's "maps\" seven at a time. Both hand the chosen map's path to their
// owning screen state through TDeveloperScreenOwner.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "game/Menus/Core/Window.h"

class TGameplayRS;
class TintButton;
class TintComponent;
class TintLabel;
class TintManager;

// What the developer windows ask of the screen state that owns them.
class TDeveloperScreenOwner {
 public:
  virtual ~TDeveloperScreenOwner() = default;
  // Starts the map of that file (a path under the game folder).
  virtual void StartMap(const char* mapPath) = 0;
  // Changes the screen states to the named one.
  virtual void ChangeScreen(const char* stateName) = 0;
  // The display's player-input mode back to none.
  virtual void ResetPlayerInputMode() = 0;
  // The game folder, ending with its separator.
  virtual TEString GetGameFolder() const = 0;
};

class TStartDebugWindow : public TWindow {
  TE_CLASS_INFO(TStartDebugWindow, TWindow, 0x50002c)

 public:
  static constexpr int32_t kDomainCount = 5;
  static constexpr const char* kDebugMapName = "DebugMap.vmp";

  TStartDebugWindow() = default;
  ~TStartDebugWindow() override;

  // Root "StartDebugScreen" (-1 without it); "VersionLbl" shows "v" and the
  // (empty) version with margins of 20; the eight buttons are subscribed.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The base show, the debug map's button selected in its panel (so that
  // the keys and the pad start from it).
  void Show() override;
  // The debug map's path and each domain's first map and name from the
  // campaign's settings (none: no domain maps); the domain buttons take the
  // names (only a name that differs is set).
  void SetupDomains(const TGameplayRS* settings);

  void SetOwner(TDeveloperScreenOwner* owner) { owner_ = owner; }
  const TEString& GetDebugMapPath() const { return debugMapPath_; }
  const TEString& GetDomainMapPath(int32_t index) const { return domainPaths_[index]; }
  const TELocalizedString& GetDomainName(int32_t index) const { return domainNames_[index]; }
  TintButton* GetDomainButton(int32_t index) const { return domainButtons_[index]; }

  // What the buttons do.
  void StartDebugMap();
  // A domain without a map starts nothing.
  void StartDomain(int32_t index);
  void OpenChooser();
  void Leave();

 private:
  static void OnDebugMap(void* window, void* event);
  static void OnDomain(void* window, void* event);
  static void OnChooseMap(void* window, void* event);
  static void OnExit(void* window, void* event);
  void ClearComponents();

  TintLabel* versionLabel_ = nullptr;  // components: not counted, the root holds them
  TintButton* debugMapButton_ = nullptr;
  TintButton* domainButtons_[kDomainCount] = {};
  TintButton* chooseMapButton_ = nullptr;
  TintButton* exitButton_ = nullptr;
  TEString debugMapPath_;
  TEString domainPaths_[kDomainCount];
  TELocalizedString domainNames_[kDomainCount];
  TDeveloperScreenOwner* owner_ = nullptr;  // not counted
};

class TChooseMapWindow : public TWindow {
  TE_CLASS_INFO(TChooseMapWindow, TWindow, 0x50000d)

 public:
  static constexpr int32_t kRowCount = 7;
  static constexpr const char* kMapFolder = "maps\\";

  TChooseMapWindow() = default;
  ~TChooseMapWindow() override;

  // Root "ChooseMapPage" anywhere below the interface manager (E_FAIL
  // without it); "MapCancelBtn" captioned "-Back-"; the buttons share one
  // handler.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Lists the map files, shows the first page and selects its first row.
  void Show() override;
  // The base hide, then the list is emptied.
  void Hide() override;

  // The names of the plain "*.vmp" files of the folder that can stand as a
  // name under it (in the folder's order).
  static std::vector<std::string> ListMapFiles(const char* folder);
  // Whether a listed name names a file of the map folder and nothing else:
  // not empty, no separator, no drive, not "." or "..".
  static bool IsPlainMapName(const std::string& name);

  // The rows and scroll buttons for the offset.
  void RefreshRows();
  void ScrollUp();
  void ScrollDown();
  void Cancel();
  // Starts the file of a shown row (0-6).
  void StartRow(int32_t row);

  void SetOwner(TDeveloperScreenOwner* owner) { owner_ = owner; }
  const std::vector<std::string>& GetMapFiles() const { return files_; }
  int32_t GetOffset() const { return offset_; }
  TintButton* GetRowButton(int32_t row) const { return rows_[row]; }
  TintButton* GetScrollUpButton() const { return scrollUp_; }
  TintButton* GetScrollDownButton() const { return scrollDown_; }
  TintButton* GetCancelButton() const { return cancel_; }
  TintComponent* GetInnerPanel() const { return inner_; }

 private:
  static void OnButton(void* window, void* event);
  void Select(TintButton* button);
  void ClearComponents();

  TintComponent* inner_ = nullptr;  // components: not counted, the root holds them
  TintButton* cancel_ = nullptr;
  TintButton* scrollUp_ = nullptr;
  TintButton* scrollDown_ = nullptr;
  TintButton* rows_[kRowCount] = {};
  std::vector<std::string> files_;
  int32_t offset_ = 0;
  TDeveloperScreenOwner* owner_ = nullptr;  // not counted
};
