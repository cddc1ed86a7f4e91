/*
 * Lets a developer start a map straight from two screens, one with fixed choices and one that
 * pages through the map files on disk. Binding finds the named controls and subscribes static
 * handlers, which get their window back as the first argument and the click record as the second.
 * SetupDomains stores the paths that the start buttons use later, while the chooser works from
 * files_ and offset_, both set anew on each Show. Starting a map or changing the screen goes
 * through the owner, and without one such a press does nothing.
 */
#include "game/Menus/FrontEnd/StartDebugWindows.h"

#include <algorithm>
#include <cstdio>

#include "base/Storage/EFileName.h"
#include "base/Text/EStrings.h"
#include "game/Menus/FrontEnd/CreditsWindows.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"

namespace {
TintButton* ClickedButton(void* event) { return event ? *static_cast<TintButton**>(event) : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------
// TStartDebugWindow

TStartDebugWindow::~TStartDebugWindow() {
  // Inside a destructor the virtual call stays with this class's own UnbindComponents; an override
  // in a derived class would no longer run.
  if (IsBound()) UnbindComponents();
}

int32_t TStartDebugWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("StartDebugScreen") : nullptr;
  // Leaves before anything is subscribed, so the button members keep their earlier values, though
  // the base binding has already run.
  if (!root) return -1;
  SetRootComponent(root);
  versionLabel_ = FindComponentAs<TintLabel>("VersionLbl");
  if (versionLabel_) {
    SetLabelText(versionLabel_, "v");
    versionLabel_->SetLeft(20);
    versionLabel_->SetTop(20);
  }
  debugMapButton_ = SubscribeButton(nullptr, "DebugMapBtn", &OnDebugMap);
  for (int32_t i = 0; i < kDomainCount; ++i) {
    char name[24];
    // The names count from 1 and the array from 0: index 0 is "Domain1", index 4 is "Domain5".
    std::snprintf(name, sizeof name, "Domain%d", i + 1);
    domainButtons_[i] = SubscribeButton(nullptr, name, &OnDomain);
  }
  chooseMapButton_ = SubscribeButton(nullptr, "ChooseMapBtn", &OnChooseMap);
  exitButton_ = SubscribeButton(nullptr, "ExitBtn", &OnExit);
  return 0;
}

void TStartDebugWindow::Show() {
  // Comes first because a new binding replaces the button pointer that the focus below relies on.
  BindAgainIfRootMissing();
  TWindow::Show();
  if (debugMapButton_ && debugMapButton_->GetParent()) debugMapButton_->GetParent()->FocusChild(debugMapButton_);
}

void TStartDebugWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TStartDebugWindow::ClearComponents() {
  versionLabel_ = nullptr;
  debugMapButton_ = chooseMapButton_ = exitButton_ = nullptr;
  std::fill(std::begin(domainButtons_), std::end(domainButtons_), nullptr);
}

// The owner has to be set before this call: the debug map's path is built here once, and without
// an owner it lacks the game folder. The domain paths are taken from the settings as they stand.
void TStartDebugWindow::SetupDomains(const TGameplayRS* settings) {
  debugMapPath_ = owner_ ? owner_->GetGameFolder() : TEString();
  debugMapPath_.AppendCString("Maps\\");
  debugMapPath_.AppendCString(kDebugMapName);
  for (int32_t i = 0; i < kDomainCount; ++i) {
    // The settings number the domains from 1, so index 0 asks for domain 1. A missing domain or
    // first map leaves an empty path, which StartDomain ignores.
    const TDomainSettings* domain = settings ? settings->GetDomainSettings(i + 1) : nullptr;
    const TMapSettings* map = domain ? domain->GetMap(0) : nullptr;
    domainPaths_[i] = map ? map->map : TEString();
    domainNames_[i] = domain ? domain->displayName : TELocalizedString();
    SetControlText(domainButtons_[i], domainNames_[i]);
  }
}

void TStartDebugWindow::StartDebugMap() {
  // The path stays empty until SetupDomains has run, and the button does nothing until then.
  if (owner_ && !debugMapPath_.IsEmpty()) owner_->StartMap(debugMapPath_.CStr());
}

void TStartDebugWindow::StartDomain(int32_t index) {
  if (index < 0 || index >= kDomainCount || domainPaths_[index].IsEmpty()) return;
  if (owner_) owner_->StartMap(domainPaths_[index].CStr());
}

void TStartDebugWindow::OpenChooser() {
  if (owner_) owner_->ChangeScreen("ChooseMap");
}

void TStartDebugWindow::Leave() {
  if (owner_) owner_->ChangeScreen("Start");
}

void TStartDebugWindow::OnDebugMap(void* window, void*) { static_cast<TStartDebugWindow*>(window)->StartDebugMap(); }

void TStartDebugWindow::OnDomain(void* window, void* event) {
  auto* self = static_cast<TStartDebugWindow*>(window);
  TintButton* button = ClickedButton(event);
  // The test for a null button belongs to the loop condition because unbound entries are null too,
  // and a record without a button would match the first of them.
  for (int32_t i = 0; button && i < kDomainCount; ++i)
    if (self->domainButtons_[i] == button) return self->StartDomain(i);
}

void TStartDebugWindow::OnChooseMap(void* window, void*) { static_cast<TStartDebugWindow*>(window)->OpenChooser(); }
void TStartDebugWindow::OnExit(void* window, void*) { static_cast<TStartDebugWindow*>(window)->Leave(); }

// ---------------------------------------------------------------------------
// TChooseMapWindow

TChooseMapWindow::~TChooseMapWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TChooseMapWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindDescendant("ChooseMapPage") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  inner_ = FindComponent("ChooseMapInnerPanel");
  cancel_ = SubscribeButton(nullptr, "MapCancelBtn", &OnButton);
  SetControlText(cancel_, TELocalizedString::FromWideText(u"-Back-"));
  scrollUp_ = SubscribeButton(nullptr, "ScrollUpButton", &OnButton);
  scrollDown_ = SubscribeButton(nullptr, "ScrollDownButton", &OnButton);
  for (int32_t i = 0; i < kRowCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "Result%dButton", i + 1);
    rows_[i] = SubscribeButton(nullptr, name, &OnButton);
  }
  return 0;
}

void TChooseMapWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TChooseMapWindow::ClearComponents() {
  inner_ = nullptr;
  cancel_ = scrollUp_ = scrollDown_ = nullptr;
  std::fill(std::begin(rows_), std::end(rows_), nullptr);
}

bool TChooseMapWindow::IsPlainMapName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // "a.vmp" passes, while "sub/a.vmp", "sub\a.vmp" and "c:a.vmp" fail. StartRow appends the name
  // to the folder without another check, so this is where a path out of the folder is stopped.
  return name.find_first_of("\\/:") == std::string::npos;
}

std::vector<std::string> TChooseMapWindow::ListMapFiles(const char* folder) {
  TEStringList list;
  FindFilesToList(list, folder ? folder : "", "", "*.vmp", false);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    // A host file name may hold what the engine reads as a separator: such
    // a name would start a file outside the folder.
    const std::string name = list.GetItem(i)->CStr();
    if (IsPlainMapName(name)) names.push_back(name);
  }
  return names;
}

void TChooseMapWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  TEString folder = owner_ ? owner_->GetGameFolder() : TEString();
  folder.AppendCString(kMapFolder);
  // The folder is read again on each show. The offset goes back to 0 with it, since an old one
  // could lie past the end of a shorter list, and RefreshRows needs both values.
  files_ = ListMapFiles(folder.CStr());
  offset_ = 0;
  RefreshRows();
  Select(rows_[0]);
}

void TChooseMapWindow::Hide() {
  TWindow::Hide();
  // With the list empty, StartRow finds each index out of range and starts nothing until the next
  // Show.
  files_.clear();
}

void TChooseMapWindow::Select(TintButton* button) {
  if (inner_ && button) inner_->FocusChild(button);
}

void TChooseMapWindow::RefreshRows() {
  const int32_t files = static_cast<int32_t>(files_.size());
  SetComponentEnabledVisible(scrollUp_, offset_ >= 1);
  // The down button needs at least one file beyond this page. With 16 files, offsets 0 and 7 leave
  // 16 and 9, so it shows; offset 14 leaves 2, so it hides and two rows are filled.
  SetComponentEnabledVisible(scrollDown_, files - offset_ >= kRowCount + 1);
  const int32_t shown = std::clamp(files - offset_, 0, kRowCount);
  for (int32_t i = 0; i < kRowCount; ++i) {
    // Text is set for filled rows alone, because offset_ + i would run past files_ for the others.
    if (i < shown) SetControlTextUtf8(rows_[i], files_[static_cast<size_t>(offset_ + i)].c_str());
    SetComponentEnabledVisible(rows_[i], i < shown);
  }
}

void TChooseMapWindow::ScrollUp() {
  offset_ = std::max(offset_ - kRowCount, 0);
  RefreshRows();
  // On the first page the refresh has just hidden the up button, so the focus moves to a row that
  // can take it.
  if (offset_ == 0) Select(rows_[0]);
}

void TChooseMapWindow::ScrollDown() {
  if (static_cast<int32_t>(files_.size()) - offset_ <= kRowCount) return;  // the last page
  offset_ += kRowCount;
  RefreshRows();
  const int32_t left = static_cast<int32_t>(files_.size()) - offset_;
  // The last page hides the down button, so the focus goes to the last filled row: 16 files at
  // offset 14 leave 2, which selects rows_[1].
  if (left <= kRowCount && left >= 1) Select(rows_[left - 1]);
}

void TChooseMapWindow::Cancel() {
  if (!owner_) return;
  // owner_ is read again after the screen change, so neither this window nor its owner may be
  // destroyed inside ChangeScreen.
  owner_->ChangeScreen("StartDebug");
  owner_->ResetPlayerInputMode();
}

void TChooseMapWindow::StartRow(int32_t row) {
  // The row counts from the top of the page: row 2 at offset 7 starts files_[9].
  const int32_t index = offset_ + row;
  if (row < 0 || row >= kRowCount || index >= static_cast<int32_t>(files_.size()) || !owner_) return;
  TEString path = owner_->GetGameFolder();
  path.AppendCString(kMapFolder);
  path.AppendCString(files_[static_cast<size_t>(index)].c_str());
  owner_->StartMap(path.CStr());
}

void TChooseMapWindow::OnButton(void* window, void* event) {
  auto* self = static_cast<TChooseMapWindow*>(window);
  TintButton* button = ClickedButton(event);
  // Controls that were not found are null, so a null button would match the first of them and
  // scroll or cancel.
  if (!button) return;
  if (button == self->scrollUp_) return self->ScrollUp();
  if (button == self->scrollDown_) return self->ScrollDown();
  if (button == self->cancel_) return self->Cancel();
  for (int32_t i = 0; i < kRowCount; ++i)
    if (button == self->rows_[i]) return self->StartRow(i);
}
