/*
 * Runs the options menu and its sound, display, controls and language windows, with
 * TOptionsWindowSet tracking which one is in use. Options such as "Brightness" are written at once
 * to the live property store and applied through the display object, while a snapshot taken at
 * Show keeps the old values for undo. Hiding a window leads to its close callback, and the set's
 * mode decides whether that returns to the menu, asks about reverting or does nothing. The set
 * therefore takes the menu's callback off before hiding it itself. Init has to run before Open,
 * because it finds or creates the windows.
 */
#include "game/Menus/FrontEnd/OptionsWindows.h"

#include <cmath>
#include <cstdio>

#include "base/System/EDebug.h"
#include "base/System/ETypes.h"
#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

namespace optionswindows {

// Accepts null, so callers can pass controls that the layout lacks. SetVisible is called only on a
// real change of state.
void OptionShown(TintComponent* component, bool shown) {
  if (component && component->IsVisible() != shown) component->SetVisible(shown);
}

void OptionUsable(TintComponent* component, bool on) {
  if (component && component->IsEnabled() != on) component->SetEnabled(on);
}

// Focus is given through the parent panel. A control whose parent is not a TintPanel, or that has
// no parent, is left as it is.
void OptionFocus(TintComponent* control) {
  if (!control) return;
  if (auto* panel = dynamic_cast<TintPanel*>(control->GetParent())) panel->FocusChild(control);
}

// Reads the sender from the first pointer of the event record, so an event passed here must begin
// with a component pointer. A null event gives a null sender, which the handlers must tell apart
// from an unbound control that is null too.
TintComponent* OptionSender(void* event) { return event ? *static_cast<TintComponent**>(event) : nullptr; }

// A two-item selector: index 0 is "on".
bool TabIsOn(const TintTabControl* tabs) { return tabs && tabs->GetSelected() == 0; }
void SetTab(TintTabControl* tabs, bool on) {
  if (tabs) tabs->SetSelected(on ? 0 : 1);
}
// Turns a bar position into an option value: position 75 gives 0.75. A missing bar reads as 0.
float SliderValue(const TintHScrollBar* bar) { return bar ? static_cast<float>(bar->position) * 0.01f : 0.0f; }
void SetSlider(TintHScrollBar* bar, float value) {
  if (bar) bar->SetPositionValue(SliderPositionOf(value));
}

// The option names and the slider names are parallel arrays: index i of one belongs to index i of
// the other and to sliders_[i] in the sound window. Reordering one alone would make a slider write
// another volume.
const char* const kVolumeOptions[3] = {"SFX Volume", "Speech Volume", "Music Volume"};
const char* const kVolumeSliders[3] = {"SoundVolume", "SpeechVolume", "MusicVolume"};

}  // namespace optionswindows
using namespace optionswindows;

// Limits an option to 0..1. The first test is negated because a comparison with NaN is false, so
// `value < 0.0f` would let NaN through to the integer conversion in SliderPositionOf.
float ClampUnitOption(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

// The cast truncates, so the small addition keeps a product that float rounding left just under a
// whole number from losing a step: 28.99999 becomes 29.00009 and gives 29, not 28. It does not
// round otherwise: 0.999 gives 99.9001 and so 99.
int32_t SliderPositionOf(float value) { return static_cast<int32_t>(ClampUnitOption(value) * 100.0f + 1e-4f); }

// ---------------------------------------------------------------------------
// The change windows' common part.

TChangeOptionWindow::~TChangeOptionWindow() = default;

// The derived windows call this from their bind once the panel is found, which is how they share
// the Back and Accept buttons. Both pointers are cleared first, so a null root or a panel without
// one of the buttons leaves null rather than a pointer into an earlier panel.
void TChangeOptionWindow::SetRootComponent(TintComponent* component) {
  TWindow::SetRootComponent(component);
  back_ = accept_ = nullptr;
  if (!component) return;
  back_ = component->FindDescendant("BackBtn") ? SubscribeButton(nullptr, "BackBtn", &OnBackClicked) : nullptr;
  accept_ = component->FindDescendant("AcceptBtn") ? SubscribeButton(nullptr, "AcceptBtn", &OnAcceptClicked) : nullptr;
}

// The pointers are not owned here, so they are dropped together with the binding; a later bind
// sets them again through SetRootComponent.
void TChangeOptionWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  back_ = accept_ = nullptr;
}

void TChangeOptionWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  // The snapshot is renewed only when no edit is pending. When the player declines to revert, the
  // window is shown again with changed_ still set, and copying now would store the edited values
  // as the old ones and leave Revert nothing to restore.
  if (!changed_)
    if (TKZPropertyStore* live = Live()) TKZPropertyStore::CopyAll(*live, snapshot_);
}

// Applies and saves the live values, then makes them the new snapshot. Without a property store or
// a display nothing is applied, saveFailed_ stays false, and PressAccept still hides the window.
void TChangeOptionWindow::Accept() {
  TKZPropertyStore* live = Live();
  saveFailed_ = false;
  if (!live || !display_) return;
  display_->ApplyOptions(nullptr, &snapshot_);
  if (!display_->SaveSettingsAndProfile()) {
    // The old snapshot stays, so that back can still undo; the player hears
    // that nothing was saved.
    saveFailed_ = true;
    // PressAccept has already cleared the flag, so it is set again here: leaving the window then
    // still leads to the revert question, and the next Show keeps the old snapshot.
    changed_ = 1;
    DebugPrintf("The options could not be saved", kDebugWarning);
    display_->ShowMessageBox(kSaveFailedKey, TMessageBoxWindow::kOkButton, nullptr, nullptr);
    return;
  }
  // Only a successful save moves the snapshot forward. From here on Revert returns to these saved
  // values, not to those from when the window was opened.
  TKZPropertyStore::CopyAll(*live, snapshot_);
}

// Undoes the edits since the last snapshot. The store must be restored before ApplyOptions runs,
// or the edited values would be applied once more. Clearing changed_ lets the next Show take a
// fresh snapshot.
void TChangeOptionWindow::Revert() {
  changed_ = 0;
  TKZPropertyStore* live = Live();
  if (!live || !display_) return;
  TKZPropertyStore::CopyAll(snapshot_, *live);
  display_->ApplyOptions(nullptr, nullptr);
}

void TChangeOptionWindow::PressAccept() {
  // Cleared before Hide, because the close callback looks at IsChanged and would otherwise ask
  // about reverting options that were just accepted. Accept sets it again when the save fails, and
  // then the window stays open.
  changed_ = 0;
  Accept();
  if (!saveFailed_) Hide();
}

// Writes the new value into the live store before applying it, so the player sees or hears the
// change while the window is open. The old value survives only in the snapshot. Calling this with
// an unchanged value also marks the window as changed.
void TChangeOptionWindow::ApplyOptionChange(const char* name, float value) {
  changed_ = 1;
  if (TKZPropertyStore* live = Live()) live->SetFloat(value, TKZPropertyStore::KeyOf(name));
  if (display_) display_->ApplyOptions(name, nullptr);
}

void TChangeOptionWindow::ApplyOptionChange(const char* name, bool value) {
  changed_ = 1;
  if (TKZPropertyStore* live = Live()) live->SetBool(value, TKZPropertyStore::KeyOf(name));
  if (display_) display_->ApplyOptions(name, nullptr);
}

// Looks the name up with FindDescendant first, so FindComponent is not asked for a control the
// layout leaves out. A null parent means the root, and an unbound window gives null.
TintComponent* TChangeOptionWindow::FindOptional(const char* name, TintComponent* parent) {
  TintComponent* under = parent ? parent : GetRootComponent();
  return under && under->FindDescendant(name) ? FindComponent(name, under) : nullptr;
}

// Back does not undo anything itself. It hides the window with changed_ untouched, and the set's
// close callback decides whether to ask about reverting.
void TChangeOptionWindow::OnBackClicked(void* window, void*) { static_cast<TChangeOptionWindow*>(window)->Hide(); }

void TChangeOptionWindow::OnAcceptClicked(void* window, void*) {
  static_cast<TChangeOptionWindow*>(window)->PressAccept();
}

// ---------------------------------------------------------------------------
// Display.

TDisplayWindow::~TDisplayWindow() = default;

// Fails only when "DisplayPnl" is missing; the controls are looked up as optional, so the other
// methods check them for null. The casts to TintLabel are unchecked, which means the layout has to
// use those names for labels.
int32_t TDisplayWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("DisplayPnl") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  mainPanel_ = FindComponent("MainPnl");
  // A layout without "MainPnl" may hold the controls directly under the root.
  TintComponent* main = mainPanel_ ? mainPanel_ : root;
  brightness_ = SubscribeHScrollBar(FindOptional("BrightnessSlider", main), &OnBrightnessChanged);
  brightnessLabel_ = static_cast<TintLabel*>(FindOptional("BrightnessLbl", main));
  subtitles_ = SubscribeTabControl(FindOptional("SubtitlesTab", main), &OnSubtitlesChanged);
  subtitlesLabel_ = static_cast<TintLabel*>(FindOptional("SubtitlesLbl", main));
  displayMode_ = SubscribeTabControl(FindOptional("DisplayModeTab", main), &OnDisplayModeChanged);
  refreshRate_ = SubscribeTabControl(FindOptional("RefreshRateTab", main), &OnRefreshRateChanged);
  refreshRateLabel_ = static_cast<TintLabel*>(FindOptional("RefreshRateLbl", main));
  detail_ = SubscribeTabControl(FindOptional("DetailTab", main), &OnDetailChanged);
  vibration_ = SubscribeTabControl(FindOptional("VibrationTab", main), &OnVibrationChanged);
  minimap_ = SubscribeTabControl(FindOptional("MinimapTab", main), &OnMinimapChanged);
  advancedPanel_ = FindOptional("AdvancedPnl", root);
  advancedPanel2_ = FindOptional("AdvancedPnl2", root);
  TintComponent* bottom = FindOptional("OptionsBtmPnl", root);
  advanced_ = bottom ? SubscribeButton(bottom, "AdvancedBtn", &OnAdvancedClicked) : nullptr;
  // Index 0 is "on"; Show replaces it with the value from the snapshot.
  if (subtitles_) subtitles_->SetSelected(0);
  return 0;
}

void TDisplayWindow::UnbindComponents() {
  TChangeOptionWindow::UnbindComponents();
  ClearComponents();
}

// Each component pointer that BindComponents sets has to be cleared here too, or a handler or Show
// would use a component of a panel that is no longer bound.
void TDisplayWindow::ClearComponents() {
  mainPanel_ = advancedPanel_ = advancedPanel2_ = nullptr;
  brightness_ = nullptr;
  brightnessLabel_ = subtitlesLabel_ = refreshRateLabel_ = nullptr;
  subtitles_ = displayMode_ = refreshRate_ = detail_ = vibration_ = minimap_ = nullptr;
  advanced_ = nullptr;
}

// The table is built on each call, so it holds the pointers as they are now. Null means either an
// unknown name or a control that is not bound. The name itself must not be null, since it is
// compared with a std::string.
TintComponent* TDisplayWindow::GetControl(const char* name) const {
  const struct {
    const char* name;
    TintComponent* component;
  } table[] = {{"MainPnl", mainPanel_},         {"BrightnessSlider", brightness_}, {"BrightnessLbl", brightnessLabel_},
               {"SubtitlesTab", subtitles_},    {"SubtitlesLbl", subtitlesLabel_}, {"DisplayModeTab", displayMode_},
               {"RefreshRateTab", refreshRate_}, {"RefreshRateLbl", refreshRateLabel_}, {"DetailTab", detail_},
               {"VibrationTab", vibration_},     {"MinimapTab", minimap_},           {"AdvancedPnl", advancedPanel_},
               {"AdvancedPnl2", advancedPanel2_}, {"AdvancedBtn", advanced_}};
  for (const auto& entry : table)
    if (std::string(entry.name) == name) return entry.component;
  return nullptr;
}

// Prepares the page for the present display mode. Brightness is offered only in full screen; in a
// window its row is hidden and the subtitles row moves up by 60, from 190 to 130 for the tab.
// Without a display the mode counts as windowed.
void TDisplayWindow::Show() {
  TChangeOptionWindow::Show();
  page_ = 0;
  const bool windowed = display_ ? display_->GetDisplayMode().windowed : true;
  OptionShown(brightness_, !windowed);
  OptionShown(brightnessLabel_, !windowed);
  if (!windowed) {
    if (brightness_) OptionFocus(brightness_);
    if (subtitlesLabel_) subtitlesLabel_->SetTop(195);
    if (subtitles_) subtitles_->SetTop(190);
  } else {
    if (subtitles_) OptionFocus(subtitles_);
    if (subtitlesLabel_) subtitlesLabel_->SetTop(135);
    if (subtitles_) subtitles_->SetTop(130);
  }
  ShowSettingsPage(page_);
  // Done on every show, even with edits pending, so a mode that was picked but not accepted gives
  // way to the mode in use.
  BuildModeList();
  // With edits pending the controls keep their positions; loading the snapshot here would show the
  // old values while the live store holds the new ones.
  if (!changed_) {
    SetSlider(brightness_, SnapshotFloat("Brightness"));
    SetTab(subtitles_, SnapshotBool("Subtitles"));
    SetTab(vibration_, SnapshotBool("Vibration"));
    SetTab(minimap_, SnapshotBool("Minimap"));
  }
  if (display_) display_->SetMenuBackdrop(false);
}

void TDisplayWindow::Hide() {
  // Read before the base call, which ends the shown state. The set's Close hides windows that may
  // not be on screen, and those must not switch the menu backdrop back on.
  const bool wasShown = IsShown();
  TChangeOptionWindow::Hide();
  if (wasShown && display_) display_->SetMenuBackdrop(true);
}

// The screen mode is switched only here, and only when it differs from the one last applied. If
// the save then fails and the player accepts again, shownMode_ already equals the selection and
// the mode is not set a second time. A refresh of -1, left when a resolution was chosen without a
// rate, counts as a difference and is passed on as it is.
void TDisplayWindow::Accept() {
  if (display_ && (selected_.windowed != shownMode_.windowed || selected_.width != shownMode_.width ||
                   selected_.height != shownMode_.height || selected_.refresh != shownMode_.refresh)) {
    display_->SetDisplayMode(selected_.refresh, selected_.width, selected_.height, selected_.windowed);
    shownMode_ = selected_;
  }
  TChangeOptionWindow::Accept();
}

// The caption names the page that the next press of the button opens, not the one on screen: page
// 0 carries the text for page 1, and page 2 the text for the main settings. A page outside 0..2 is
// treated as 0.
void TDisplayWindow::ShowSettingsPage(int32_t page) {
  static const char* const kCaptions[3] = {"SYSTEM_RPK@DISPLAY_OPTIONS@CUSTOM_SETTINGS",
                                           "SYSTEM_RPK@DISPLAY_OPTIONS@CUSTOM_SETTINGS2",
                                           "SYSTEM_RPK@DISPLAY_OPTIONS@MAIN_SETTINGS"};
  if (page < 0 || page > 2) page = 0;
  OptionShown(mainPanel_, page == 0);
  OptionShown(advancedPanel_, page == 1);
  OptionShown(advancedPanel2_, page == 2);
  if (advanced_) advanced_->SetTextKey(kCaptions[page]);
}

// Builds two lists. deviceModes_ keeps each mode the display reports, with its refresh rate, for
// BuildRefreshRates; modes_ holds "Windowed" at index 0 and then one entry per resolution. If 1920
// x 1080 comes at 60 and at 75 and meets the minimum size, it appears once in modes_ and twice in
// deviceModes_.
void TDisplayWindow::BuildModeList() {
  TOptionsDisplayMode now = display_ ? display_->GetDisplayMode() : TOptionsDisplayMode();
  now.format = 0;
  now.name.clear();
  selected_ = shownMode_ = now;
  modes_.clear();
  TOptionsDisplayMode windowedEntry;
  windowedEntry.windowed = true;
  windowedEntry.name = "Windowed";
  modes_.push_back(windowedEntry);
  deviceModes_.clear();
  if (display_) {
    // The loop takes a copy because the name and the windowed flag are changed before the mode is
    // stored.
    for (TOptionsDisplayMode mode : display_->GetDeviceModes()) {
      char name[32];
      // Two 32-bit numbers of up to 11 characters, the separator and the terminator need at most
      // 26 bytes, so the text fits.
      std::snprintf(name, sizeof name, "%d x %d", mode.width, mode.height);
      mode.windowed = false;
      mode.name = name;
      deviceModes_.push_back(mode);
    }
  }
  for (const TOptionsDisplayMode& mode : deviceModes_) {
    // Being too small in one direction is enough to leave a mode out of the choice.
    if (mode.width < kMinWidth || mode.height < kMinHeight) continue;
    bool listed = false;
    for (const TOptionsDisplayMode& entry : modes_)
      if (!entry.windowed && entry.width == mode.width && entry.height == mode.height) listed = true;
    if (!listed) modes_.push_back(mode);
  }
  // Index 0 is the windowed entry. It also stays chosen in the tab when the present full-screen
  // resolution is not in the list, for example because it is below the minimum.
  int32_t chosen = 0;
  if (!selected_.windowed) {
    for (size_t i = 1; i < modes_.size(); ++i)
      if (modes_[i].width == selected_.width && modes_[i].height == selected_.height) {
        chosen = static_cast<int32_t>(i);
        break;
      }
  }
  if (displayMode_) {
    displayMode_->ClearItems();
    // Items are added in the order of modes_, since SelectDisplayMode uses the tab's index
    // directly as an index into that list.
    for (const TOptionsDisplayMode& entry : modes_) displayMode_->AddItemUtf8(entry.name.c_str());
    displayMode_->SetSelected(chosen);
  }
  // Comes last because it reads both selected_ and deviceModes_.
  BuildRefreshRates();
}

// Lists the rates of the selected resolution, with refreshRates_ and the tab's items kept in the
// same order so that one index serves both. In windowed mode both are empty and the control and
// its label are disabled.
void TDisplayWindow::BuildRefreshRates() {
  refreshRates_.clear();
  if (refreshRate_) refreshRate_->ClearItems();
  if (selected_.windowed) {
    OptionUsable(refreshRate_, false);
    OptionUsable(refreshRateLabel_, false);
    return;
  }
  OptionUsable(refreshRate_, true);
  OptionUsable(refreshRateLabel_, true);
  int32_t selectedIndex = -1;
  for (const TOptionsDisplayMode& mode : deviceModes_) {
    if (mode.width != selected_.width || mode.height != selected_.height) continue;
    // Keeps a rate only when it is above the last one kept, which removes repeats: 60, 60, 75
    // gives 60 and 75. It relies on the display listing the rates of a resolution in rising order,
    // because a lower rate coming later is dropped.
    if (!refreshRates_.empty() && mode.refresh <= refreshRates_.back()) continue;
    refreshRates_.push_back(mode.refresh);
    char text[24];
    std::snprintf(text, sizeof text, "%dhz", mode.refresh);
    if (refreshRate_) refreshRate_->AddItemUtf8(text);
    if (selected_.refresh != -1 && mode.refresh == selected_.refresh)
      selectedIndex = static_cast<int32_t>(refreshRates_.size()) - 1;
  }
  // Without a matching rate the tab shows the first one. This function does not write
  // selected_.refresh; a rate is stored there by OnRefreshRateChanged.
  if (selectedIndex < 0 && !refreshRates_.empty()) selectedIndex = 0;
  if (refreshRate_ && selectedIndex >= 0) refreshRate_->SetSelected(selectedIndex);
}

// Takes an index into modes_ and ignores one out of range, such as -1 for no selection. The choice
// is only remembered in selected_ until Accept.
void TDisplayWindow::SelectDisplayMode(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(modes_.size())) return;
  const TOptionsDisplayMode& entry = modes_[static_cast<size_t>(index)];
  selected_.windowed = entry.windowed;
  selected_.width = entry.width;
  selected_.height = entry.height;
  // The old rate may not exist at the new resolution, so it is reset to "none picked" before the
  // rates are listed again.
  selected_.refresh = -1;
  BuildRefreshRates();
}

void TDisplayWindow::OnBrightnessChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  self->ApplyOptionChange("Brightness", SliderValue(self->brightness_));
}

void TDisplayWindow::OnSubtitlesChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  self->ApplyOptionChange("Subtitles", TabIsOn(self->subtitles_));
}

// Goes through selected_ and not ApplyOptionChange, so the screen does not switch while the player
// browses, and this choice alone does not lead to the revert question.
void TDisplayWindow::OnDisplayModeChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  if (self->displayMode_) self->SelectDisplayMode(self->displayMode_->GetSelected());
}

void TDisplayWindow::OnRefreshRateChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  const int32_t index = self->refreshRate_ ? self->refreshRate_->GetSelected() : -1;
  // The index is checked against refreshRates_ because the list is empty in windowed mode and is
  // rebuilt with each resolution.
  if (index >= 0 && index < static_cast<int32_t>(self->refreshRates_.size()))
    self->selected_.refresh = self->refreshRates_[static_cast<size_t>(index)];
}

void TDisplayWindow::OnDetailChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  // The button to the further pages is visible only for the detail tab's item at index 3. Nothing
  // is stored here.
  if (self->advanced_ && self->detail_) self->advanced_->SetVisible(self->detail_->GetSelected() == 3);
}

void TDisplayWindow::OnVibrationChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  self->ApplyOptionChange("Vibration", TabIsOn(self->vibration_));
}

void TDisplayWindow::OnMinimapChanged(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  self->ApplyOptionChange("Minimap", TabIsOn(self->minimap_));
}

void TDisplayWindow::OnAdvancedClicked(void* window, void*) {
  auto* self = static_cast<TDisplayWindow*>(window);
  const int32_t page = self->page_;
  // The pages go round 0, 1, 2 and back to 0; any other value leads to page 1.
  self->page_ = page == 0 ? 1 : page == 1 ? 2 : page == 2 ? 0 : 1;
  self->ShowSettingsPage(self->page_);
}

// ---------------------------------------------------------------------------
// Sound.

TSoundWindow::~TSoundWindow() = default;

// The sliders are bound in the order of kVolumeSliders, which Show and OnVolumeChanged rely on to
// find the matching option name.
int32_t TSoundWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("SoundPnl") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  for (int32_t i = 0; i < 3; ++i)
    sliders_[i] = SubscribeHScrollBar(FindComponent(kVolumeSliders[i]), &OnVolumeChanged);
  return 0;
}

void TSoundWindow::UnbindComponents() {
  TChangeOptionWindow::UnbindComponents();
  for (TintHScrollBar*& slider : sliders_) slider = nullptr;
}

void TSoundWindow::Show() {
  TChangeOptionWindow::Show();
  // With edits pending the sliders already show the live volumes, so neither they nor the focus
  // are touched.
  if (changed_) return;
  for (int32_t i = 0; i < 3; ++i) SetSlider(sliders_[i], SnapshotFloat(kVolumeOptions[i]));
  if (sliders_[0]) OptionFocus(sliders_[0]);
}

// One handler serves the three bars. The sender picks the bar, so moving one slider writes and
// applies only its own volume.
void TSoundWindow::OnVolumeChanged(void* window, void* sender) {
  auto* self = static_cast<TSoundWindow*>(window);
  TintComponent* moved = OptionSender(sender);
  for (int32_t i = 0; i < 3; ++i) {
    // A listener record without a sender names no bar: every bar is read.
    if (moved && moved != self->sliders_[i]) continue;
    if (self->sliders_[i]) self->ApplyOptionChange(kVolumeOptions[i], SliderValue(self->sliders_[i]));
  }
}

// ---------------------------------------------------------------------------
// Controls.

TControlsWindow::~TControlsWindow() = default;

// Needs "ControlsPnl"; the controls under it are optional and stay null when the layout lacks
// them. The label casts are unchecked, as in the display window.
int32_t TControlsWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("ControlsPnl") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  vibrationLabel_ = static_cast<TintLabel*>(FindOptional("VibrationLbl", root));
  vibration_ = BindTabControl(FindOptional("VibrationTab", root), &OnVibrationChanged);
  mouse_ = BindScrollBar(FindOptional("MouseSBar", root), &OnMouseSensitivityChanged);
  mouseLabel_ = static_cast<TintLabel*>(FindOptional("MouseSLbl", root));
  control_ = BindTabControl(FindOptional("ControlTab", root), &OnControlChanged);
  controlLabel_ = static_cast<TintLabel*>(FindOptional("ControlLbl", root));
  invertYLabel_ = static_cast<TintLabel*>(FindOptional("InvertYLbl", root));
  invertY_ = BindTabControl(FindOptional("InvertYTab", root), &OnInvertYChanged);
  minimap_ = BindTabControl(FindOptional("MinimapTab", root), &OnMinimapChanged);
  // The vibration row is placed in code when the tab exists, with the label 5 lower than the tab
  // as in the display window's subtitles row.
  if (vibration_) {
    if (vibrationLabel_) vibrationLabel_->SetTop(315);
    vibration_->SetTop(310);
  }
  return 0;
}

void TControlsWindow::UnbindComponents() {
  TChangeOptionWindow::UnbindComponents();
  ClearComponents();
}

void TControlsWindow::ClearComponents() {
  vibrationLabel_ = mouseLabel_ = controlLabel_ = invertYLabel_ = nullptr;
  vibration_ = control_ = invertY_ = minimap_ = nullptr;
  mouse_ = nullptr;
}

// Looks a bound control up by name, with null for an unknown name or an unbound control. The name
// must not be null.
TintComponent* TControlsWindow::GetControl(const char* name) const {
  const struct {
    const char* name;
    TintComponent* component;
  } table[] = {{"VibrationTab", vibration_}, {"MouseSBar", mouse_},  {"ControlTab", control_},
               {"ControlLbl", controlLabel_}, {"InvertYTab", invertY_}, {"MinimapTab", minimap_},
               {"VibrationLbl", vibrationLabel_}};
  for (const auto& entry : table)
    if (std::string(entry.name) == name) return entry.component;
  return nullptr;
}

void TControlsWindow::Show() {
  TChangeOptionWindow::Show();
  if (!changed_) {
    SetTab(vibration_, SnapshotBool("Vibration"));
    SetTab(minimap_, SnapshotBool("Minimap"));
    SetTab(invertY_, SnapshotBool("InvertY"));
    SetSlider(mouse_, SnapshotFloat("MouseSensitivity"));
    // The mouse control is asked of the display and not read from the snapshot. Without a display
    // it starts as "on".
    controlChoice_ = display_ ? display_->GetMouseControl() : true;
    SetTab(control_, controlChoice_);
  }
  // The control choice is offered only while no second player is active. Without a display the
  // game counts as single-player.
  const bool single = !display_ || !display_->IsSecondPlayerActive();
  OptionShown(control_, single);
  OptionShown(controlLabel_, single);
}

void TControlsWindow::Accept() {
  // Handed over before the base Accept, so the choice is already with the display when the
  // settings are saved there.
  if (display_) display_->SetMouseControl(controlChoice_);
  TChangeOptionWindow::Accept();
}

void TControlsWindow::OnVibrationChanged(void* window, void*) {
  auto* self = static_cast<TControlsWindow*>(window);
  self->ApplyOptionChange("Vibration", TabIsOn(self->vibration_));
}

void TControlsWindow::OnMouseSensitivityChanged(void* window, void*) {
  auto* self = static_cast<TControlsWindow*>(window);
  self->ApplyOptionChange("MouseSensitivity", SliderValue(self->mouse_));
}

void TControlsWindow::OnControlChanged(void* window, void*) {
  auto* self = static_cast<TControlsWindow*>(window);
  // Kept aside until Accept and not written to the store, so changed_ is not set and leaving the
  // window drops the choice without a question.
  self->controlChoice_ = TabIsOn(self->control_);
}

void TControlsWindow::OnInvertYChanged(void* window, void*) {
  auto* self = static_cast<TControlsWindow*>(window);
  self->ApplyOptionChange("InvertY", TabIsOn(self->invertY_));
}

void TControlsWindow::OnMinimapChanged(void* window, void*) {
  auto* self = static_cast<TControlsWindow*>(window);
  self->ApplyOptionChange("Minimap", TabIsOn(self->minimap_));
}

// ---------------------------------------------------------------------------
// The options menu.

namespace optionswindows {
// The position in this list is the button number used by buttons_, callbacks_ and Press, so the
// order must agree with the button constants of TOptionsWindow.
const char* const kOptionsButtons[TOptionsWindow::kButtonCount] = {
    "LanguageBtn", "AudioBtn", "DisplayBtn", "ControlsBtn", "SaveSlotBtn", "SaveDeviceBtn", "BackBtn"};
}

TOptionsWindow::~TOptionsWindow() = default;

int32_t TOptionsWindow::BindComponents(TintManager* interfaceManager) {
  // A second bind is a no-op while the root is held, which keeps the buttons from being subscribed
  // twice.
  if (GetRootComponent()) return 0;
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("OptionsPnl") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  for (int32_t i = 0; i < kButtonCount; ++i)
    buttons_[i] = root->FindDescendant(kOptionsButtons[i]) ? SubscribeButton(nullptr, kOptionsButtons[i], &OnButton)
                                                           : nullptr;
  logo_ = root->FindDescendant("VorthaneLogo") ? FindComponentAs<TintImage>("VorthaneLogo") : nullptr;
  acceptLabel_ = root->FindDescendant("AcceptLbl") ? FindComponentAs<TintLabel>("AcceptLbl") : nullptr;
  return 0;
}

void TOptionsWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  for (TintButton*& button : buttons_) button = nullptr;
  logo_ = nullptr;
  acceptLabel_ = nullptr;
}

void TOptionsWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  // The accept hint is hidden while the display reports exclusive use of the mouse; without a
  // display it is shown.
  OptionShown(acceptLabel_, !(display_ && display_->IsMouseExclusive()));
  if (logo_) {
    // The target has to be named before LoadImages, which loads what the texture refers to. This
    // happens again on each show.
    logo_->texture.SetTargetByName("[INTERFACE]OBJ\\5");
    logo_->LoadImages();
  }
}

// A null callback makes the button do nothing. The user data is kept as a plain pointer, so
// whoever sets it must clear it before going away, as TOptionsWindowSet::ForgetCallbacks does.
void TOptionsWindow::SetButtonCallback(int32_t button, ButtonCallback callback, void* userData) {
  if (button < 0 || button >= kButtonCount) return;
  callbacks_[button] = callback;
  userData_[button] = userData;
}

void TOptionsWindow::SelectButton(int32_t button) {
  if (button >= 0 && button < kButtonCount) OptionFocus(buttons_[button]);
}

// Back is handled here and has no use for a callback of its own: hiding the window leads to the
// close callback, through which the set ends the menu. The other buttons do nothing until a
// callback is set.
void TOptionsWindow::Press(int32_t button) {
  if (button == kBack) {
    Hide();
    return;
  }
  if (button >= 0 && button < kButtonCount && callbacks_[button]) callbacks_[button](userData_[button]);
}

// Finds the button number by comparing the sender with the bound buttons. The test for a null
// sender matters because a button missing from the layout is null as well and would match it.
void TOptionsWindow::OnButton(void* window, void* event) {
  auto* self = static_cast<TOptionsWindow*>(window);
  TintComponent* sender = OptionSender(event);
  for (int32_t i = 0; i < kButtonCount; ++i)
    if (sender && sender == self->buttons_[i]) return self->Press(i);
}

// ---------------------------------------------------------------------------
// Language.

namespace optionswindows {
// Parallel to kLanguageNames: the button at index i chooses the name at index i.
const char* const kLanguageButtons[TLanguageWindow::kLanguageCount] = {"EnglishBtn", "FrenchBtn", "SpanishBtn",
                                                                       "GermanBtn", "ItalianBtn"};
const char* const kLanguageNames[TLanguageWindow::kLanguageCount] = {"ENGLISH", "FRENCH", "SPANISH", "GERMAN",
                                                                     "ITALIAN"};
}  // namespace optionswindows
using namespace optionswindows;

// Returns null outside the list, which Choose takes as "no such language".
const char* TLanguageWindow::LanguageName(int32_t index) {
  return index >= 0 && index < kLanguageCount ? kLanguageNames[index] : nullptr;
}

TLanguageWindow::~TLanguageWindow() = default;

int32_t TLanguageWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("LanguagePnl") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  for (int32_t i = 0; i < kLanguageCount; ++i) buttons_[i] = SubscribeButton(nullptr, kLanguageButtons[i], &OnButton);
  return 0;
}

void TLanguageWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  for (TintButton*& button : buttons_) button = nullptr;
}

// An index without a language leaves the window open. Otherwise the window closes whether or not
// the change succeeded, and its close callback brings the menu back.
void TLanguageWindow::Choose(int32_t index) {
  const char* language = LanguageName(index);
  if (!language) return;
  // A language whose texts are missing keeps the present one (the display
  // says so once); the texts never go empty.
  if (display_) display_->ChangeLanguage(language);
  Hide();
}

void TLanguageWindow::OnButton(void* window, void* event) {
  auto* self = static_cast<TLanguageWindow*>(window);
  TintComponent* sender = OptionSender(event);
  for (int32_t i = 0; i < kLanguageCount; ++i)
    if (sender && sender == self->buttons_[i]) return self->Choose(i);
}

// ---------------------------------------------------------------------------
// The set.

namespace OptionsMenuFlow {
void HandleRevertAnswer(int32_t answer, TOptionsWindowSet* flow, int32_t mode) {
  if (flow) flow->HandleRevertAnswer(answer, mode);
}
// The message box hands back only an answer and one pointer, and that pointer is the set. The
// window concerned is therefore encoded in the choice of callback, one each for sound, display and
// controls.
int32_t SoundRevertAnswerCallback(void* flow, int32_t answer) {
  HandleRevertAnswer(answer, static_cast<TOptionsWindowSet*>(flow), TOptionsWindowSet::kSound);
  return 0;
}
int32_t DisplayRevertAnswerCallback(void* flow, int32_t answer) {
  HandleRevertAnswer(answer, static_cast<TOptionsWindowSet*>(flow), TOptionsWindowSet::kDisplay);
  return 0;
}
int32_t ControlsRevertAnswerCallback(void* flow, int32_t answer) {
  HandleRevertAnswer(answer, static_cast<TOptionsWindowSet*>(flow), TOptionsWindowSet::kControls);
  return 0;
}
}  // namespace OptionsMenuFlow

TOptionsWindowSet::~TOptionsWindowSet() { ForgetCallbacks(); }

void TOptionsWindowSet::ForgetCallbacks() {
  // The windows outlive the set in the manager: none may call back into it.
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    TWindow* window = At(slot);
    // The windows can be shared through the manager, so another set may have put its own callback
    // on them since. Comparing the user data leaves such a callback in place.
    if (window && window->GetCloseUserData() == this) window->SetCloseCallback(nullptr, nullptr);
  }
  if (auto* options = GetOptionsWindow())
    for (int32_t i = 0; i < TOptionsWindow::kButtonCount; ++i) options->SetButtonCallback(i, nullptr, nullptr);
}

// Fills each slot with the manager's first window of the matching class, or creates one and
// attaches it. Reusing windows keeps a second set from adding duplicates to the manager. kClassIds
// has to follow the order of the slot constants, since the getters cast by slot without checking
// the type.
void TOptionsWindowSet::Init(TOptionsDisplay* display, TWindowManager* manager) {
  display_ = display;
  static const uint32_t kClassIds[kSlotCount] = {TOptionsWindow::kClassId,  TSoundWindow::kClassId,
                                                 TLanguageWindow::kClassId, TDisplayWindow::kClassId,
                                                 TControlsWindow::kClassId, TSelectSlotSaveWindow::kClassId};
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    TWindow* found = nullptr;
    for (int32_t i = 0; manager && i < manager->GetWindowCount() && !found; ++i) {
      TWindow* window = manager->GetWindow(i);
      if (window && window->GetClassId() == kClassIds[slot]) found = window;
    }
    if (found) {
      windows_[slot] = TERef(found);
    } else {
      switch (slot) {
        case kOptionsSlot: TECreateObject<TOptionsWindow>(windows_[slot]); break;
        case kSoundSlot: TECreateObject<TSoundWindow>(windows_[slot]); break;
        case kLanguageSlot: TECreateObject<TLanguageWindow>(windows_[slot]); break;
        case kDisplaySlot: TECreateObject<TDisplayWindow>(windows_[slot]); break;
        case kControlsSlot: TECreateObject<TControlsWindow>(windows_[slot]); break;
        default: TECreateObject<TSelectSlotSaveWindow>(windows_[slot]); break;
      }
      // Creation can leave the slot empty, and without a manager the new window stays unattached;
      // users of a slot test At for null.
      if (At(slot) && manager) At(slot)->AttachTo(manager);
    }
  }
  // Reused windows may still point to another display, so the new one is set on them as well as on
  // fresh windows.
  for (int32_t mode : {kSound, kDisplay, kControls})
    if (TChangeOptionWindow* window = ChangeWindowOf(mode)) window->SetDisplay(display);
  if (auto* language = GetLanguageWindow()) language->SetDisplay(display);
  if (auto* options = GetOptionsWindow()) options->SetDisplay(display);
}

TOptionsWindow* TOptionsWindowSet::GetOptionsWindow() const { return static_cast<TOptionsWindow*>(At(kOptionsSlot)); }
TSoundWindow* TOptionsWindowSet::GetSoundWindow() const { return static_cast<TSoundWindow*>(At(kSoundSlot)); }
TLanguageWindow* TOptionsWindowSet::GetLanguageWindow() const {
  return static_cast<TLanguageWindow*>(At(kLanguageSlot));
}
TDisplayWindow* TOptionsWindowSet::GetDisplayWindow() const { return static_cast<TDisplayWindow*>(At(kDisplaySlot)); }
TControlsWindow* TOptionsWindowSet::GetControlsWindow() const {
  return static_cast<TControlsWindow*>(At(kControlsSlot));
}
TSelectSlotSaveWindow* TOptionsWindowSet::GetSaveSlotWindow() const {
  return static_cast<TSelectSlotSaveWindow*>(At(kSaveSlot));
}

// Only these three windows have a snapshot to revert. Language and the other modes give null.
TChangeOptionWindow* TOptionsWindowSet::ChangeWindowOf(int32_t mode) const {
  switch (mode) {
    case kSound: return GetSoundWindow();
    case kDisplay: return GetDisplayWindow();
    case kControls: return GetControlsWindow();
    default: return nullptr;
  }
}

// Installs the set's callbacks, shows the menu and remembers whom to tell when the player leaves
// it. The mode must be kMenu for OnOptionsClosed to report that. The done callback runs at most
// once for each Open.
void TOptionsWindowSet::Open(bool allowSaveSlot, DoneCallback done, void* userData) {
  TOptionsWindow* options = GetOptionsWindow();
  if (!options) return;
  // The buttons below are set on the panel, which may have come after the
  // manager bound the window.
  options->BindAgainIfRootMissing();
  mode_ = kMenu;
  options->SetButtonCallback(TOptionsWindow::kAudio, &OnAudio, this);
  options->SetButtonCallback(TOptionsWindow::kLanguage, &OnLanguage, this);
  options->SetButtonCallback(TOptionsWindow::kDisplay, &OnDisplay, this);
  options->SetButtonCallback(TOptionsWindow::kControls, &OnControls, this);
  options->SetButtonCallback(TOptionsWindow::kSaveSlot, &OnSaveSlot, this);
  options->SetButtonCallback(TOptionsWindow::kSaveDevice, &OnSaveDevice, this);
  for (int32_t slot : {kSoundSlot, kLanguageSlot, kDisplaySlot, kControlsSlot})
    if (TWindow* window = At(slot)) window->SetCloseCallback(&OnChildClosed, this);
  // The save slot button depends on the caller, while the save device button is switched off in
  // any case.
  SetComponentEnabledVisible(options->GetButton(TOptionsWindow::kSaveSlot), allowSaveSlot);
  SetComponentEnabledVisible(options->GetButton(TOptionsWindow::kSaveDevice), false);
  options->SetCloseCallback(&OnOptionsClosed, this);
  options->SetDisplay(display_);
  options->Show();
  done_ = done;
  doneUserData_ = userData;
}

// Takes the menu down from outside. The close callbacks are lifted while the windows hide, so no
// revert question appears and the done callback is not called; they are put back for a later Open.
void TOptionsWindowSet::Close() {
  for (int32_t slot : {kSoundSlot, kLanguageSlot, kDisplaySlot, kControlsSlot, kOptionsSlot})
    if (TWindow* window = At(slot)) {
      // Closing the menu is not the player's leaving of a window.
      TWindow::CloseCallback callback = nullptr;
      void* data = nullptr;
      window->GetCloseCallback(&callback, &data);
      window->SetCloseCallback(nullptr, nullptr);
      window->Hide();
      window->SetCloseCallback(callback, data);
    }
  // An answer to a revert question that arrives after this is ignored, because HandleRevertAnswer
  // requires kQuestion.
  mode_ = kClosed;
  if (TSelectSlotSaveWindow* slots = GetSaveSlotWindow(); slots && slots->state != TSaveWindow::kClosed)
    slots->RequestClose();
}

// Returns true when the press was used up. It only hides the current window; the close callbacks
// do the rest, so Back behaves like the window's own button.
bool TOptionsWindowSet::Back() {
  switch (mode_) {
    case kMenu:
      if (TOptionsWindow* options = GetOptionsWindow()) options->Hide();
      return true;
    case kSound:
    case kLanguage:
    case kDisplay:
    case kControls: {
      const int32_t slot = mode_ == kSound ? kSoundSlot : mode_ == kLanguage ? kLanguageSlot
                           : mode_ == kDisplay ? kDisplaySlot : kControlsSlot;
      if (TWindow* window = At(slot)) window->Hide();
      return true;
    }
    // The press is swallowed while the question is open, since the message box needs an answer
    // first.
    case kQuestion: return true;
    default: return false;
  }
}

// Switches from the menu to the save slot window, passing on the three options as 0 or 1. The
// menu's close callback is lifted during Hide so that this is not taken for the player leaving;
// PollSaveSlots brings the menu back.
void TOptionsWindowSet::OpenSaveSlots(bool option1, bool option2, bool option3) {
  TSelectSlotSaveWindow* slots = GetSaveSlotWindow();
  if (!slots) return;
  slots->options[0] = option1 ? 1 : 0;
  slots->options[1] = option2 ? 1 : 0;
  slots->options[2] = option3 ? 1 : 0;
  slots->Open(display_ ? display_->GetSaveSlotHost() : nullptr);
  mode_ = kSaveSlots;
  if (TOptionsWindow* options = GetOptionsWindow()) {
    TWindow::CloseCallback callback = nullptr;
    void* data = nullptr;
    options->GetCloseCallback(&callback, &data);
    options->SetCloseCallback(nullptr, nullptr);
    options->Hide();
    options->SetCloseCallback(callback, data);
  }
}

// The flag is kept apart from the pointer, so a null window is a valid request too: the game
// resumes and no window is shown.
void TOptionsWindowSet::SetPendingWindow(TWindow* window) {
  pendingWindow_ = window;
  pendingFlag_ = 1;
}

// Meant to be called repeatedly, as it does nothing until the save window reaches kEndState. Then
// either the menu returns or, with a request from SetPendingWindow, the game resumes, the pending
// window is shown and the set is closed.
void TOptionsWindowSet::PollSaveSlots() {
  TSelectSlotSaveWindow* slots = GetSaveSlotWindow();
  if (!slots || slots->state != TSaveWindow::kEndState) return;
  slots->CloseSaveWindow();
  if (!pendingFlag_) {
    mode_ = kMenu;
    if (TOptionsWindow* options = GetOptionsWindow()) options->Show();
    return;
  }
  if (display_) display_->ResumePausedGame();
  if (pendingWindow_) pendingWindow_->Show();
  mode_ = kClosed;
  // Cleared after use, so the next visit to the save slots ends in the menu again.
  pendingFlag_ = 0;
  pendingWindow_ = nullptr;
}

// Opens the window from the menu, or again after the player declined to revert. The mode is set
// first, because OnChildClosed acts only when the closing window matches it.
void TOptionsWindowSet::ShowChangeWindow(int32_t mode) {
  mode_ = mode;
  const int32_t slot = mode == kSound ? kSoundSlot : mode == kLanguage ? kLanguageSlot
                       : mode == kDisplay ? kDisplaySlot : kControlsSlot;
  if (TWindow* window = At(slot)) {
    // The panels may have come after the set was made (the play state's).
    window->BindAgainIfRootMissing();
    window->Show();
  }
  if (TOptionsWindow* options = GetOptionsWindow()) {
    // Leaving the menu for one of its windows does not close the menu.
    TWindow::CloseCallback callback = nullptr;
    void* data = nullptr;
    options->GetCloseCallback(&callback, &data);
    options->SetCloseCallback(nullptr, nullptr);
    options->Hide();
    options->SetCloseCallback(callback, data);
  }
}

// The common way back to the menu. It cancels a pending window, and a button number of 0 or more
// puts the focus on the button the player came from; -1 leaves the focus alone.
void TOptionsWindowSet::ReturnToMenu(int32_t button) {
  pendingFlag_ = 0;
  pendingWindow_ = nullptr;
  mode_ = kMenu;
  if (TOptionsWindow* options = GetOptionsWindow()) {
    options->Show();
    if (button >= 0) options->SelectButton(button);
  }
}

// Asks about reverting only if options were changed and there is a display to show the question.
// After a successful Accept the flag is clear, so the menu returns directly.
void TOptionsWindowSet::OnChangeWindowClosed(int32_t mode) {
  TChangeOptionWindow* window = ChangeWindowOf(mode);
  const int32_t button = mode == kSound ? TOptionsWindow::kAudio : mode == kDisplay ? TOptionsWindow::kDisplay
                                                                                    : TOptionsWindow::kControls;
  if (window && window->IsChanged() && display_) {
    // Set before the message box opens, so that an answer given straight away is already accepted
    // by HandleRevertAnswer.
    mode_ = kQuestion;
    TMessageBoxWindow::AnswerCallback callback = mode == kSound     ? &OptionsMenuFlow::SoundRevertAnswerCallback
                                                 : mode == kDisplay ? &OptionsMenuFlow::DisplayRevertAnswerCallback
                                                                    : &OptionsMenuFlow::ControlsRevertAnswerCallback;
    display_->ShowMessageBox(kRevertKey, TMessageBoxWindow::kYesNo, callback, this);
    return;
  }
  ReturnToMenu(button);
}

void TOptionsWindowSet::HandleRevertAnswer(int32_t answer, int32_t mode) {
  // Drops late or repeated answers: the first one moves the mode away from kQuestion.
  if (mode_ != kQuestion) return;
  TChangeOptionWindow* window = ChangeWindowOf(mode);
  if (answer == TMessageBoxWindow::kAnswerYes) {
    if (window) window->Revert();
    const int32_t button = mode == kSound ? TOptionsWindow::kAudio : mode == kDisplay ? TOptionsWindow::kDisplay
                                                                                      : TOptionsWindow::kControls;
    ReturnToMenu(button);
    return;
  }
  // Any answer but yes reopens the window. Its changed_ flag is still set, so Show keeps both the
  // edits and the old snapshot.
  ShowChangeWindow(mode);
}

int32_t TOptionsWindowSet::OnOptionsClosed(TWindow*, void* data) {
  auto* set = static_cast<TOptionsWindowSet*>(data);
  // In another mode the menu was hidden in favour of one of its windows or closed by the set, and
  // the player has not left it.
  if (set->mode_ != kMenu) return 0;
  set->mode_ = kClosed;
  // Callback and data are copied out and cleared before the call, which comes last. The callback
  // may therefore call Open and install a new one without it being wiped here.
  DoneCallback done = set->done_;
  void* user = set->doneUserData_;
  set->done_ = nullptr;
  set->doneUserData_ = nullptr;
  if (done) done(user);
  return 0;
}

int32_t TOptionsWindowSet::OnChildClosed(TWindow* window, void* data) {
  auto* set = static_cast<TOptionsWindowSet*>(data);
  // A language takes effect when chosen and has no snapshot, so its window goes back to the menu
  // without a question and without moving the focus.
  if (window == set->At(kLanguageSlot)) {
    if (set->mode_ == kLanguage) set->ReturnToMenu(-1);
    return 0;
  }
  const int32_t mode = window == set->At(kSoundSlot) ? kSound : window == set->At(kDisplaySlot) ? kDisplay
                                                                                                : kControls;
  // Closings that do not belong to the current mode are ignored. A window that is neither
  // language, sound nor display is taken as controls.
  if (set->mode_ == mode) set->OnChangeWindowClosed(mode);
  return 0;
}

void TOptionsWindowSet::OnAudio(void* set) { static_cast<TOptionsWindowSet*>(set)->ShowChangeWindow(kSound); }
void TOptionsWindowSet::OnLanguage(void* set) { static_cast<TOptionsWindowSet*>(set)->ShowChangeWindow(kLanguage); }
void TOptionsWindowSet::OnDisplay(void* set) { static_cast<TOptionsWindowSet*>(set)->ShowChangeWindow(kDisplay); }
void TOptionsWindowSet::OnControls(void* set) { static_cast<TOptionsWindowSet*>(set)->ShowChangeWindow(kControls); }
void TOptionsWindowSet::OnSaveSlot(void* set) { static_cast<TOptionsWindowSet*>(set)->OpenSaveSlots(false, false, false); }
void TOptionsWindowSet::OnSaveDevice(void* set) { static_cast<TOptionsWindowSet*>(set)->OpenSaveSlots(true, true, false); }
