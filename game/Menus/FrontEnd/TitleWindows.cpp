/*
 * Runs three front-end screens: the press-start prompt, the main menu with its difficulty panel,
 * and the profile chooser. Each window looks up its named controls when bound, subscribes static
 * handlers that receive the window as user data, and drops the pointers when unbound. A press is
 * matched against those pointers and becomes either a change of panel or a call on the owner,
 * which does the actual work. The profile chooser draws its rows from names_ and offset_, so new
 * names appear once the list is shown or refreshed again.
 */
#include "game/Menus/FrontEnd/TitleWindows.h"

#include <cstdio>
#include <cstring>

#include "base/System/ETypes.h"
#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace titlewindows {

// Focuses the control in the panel that holds it.
void SelectIn(TintComponent* control) {
  if (!control) return;
  // The cast gives null for a missing parent as well as for one that is no panel, and the focus
  // then stays where it is.
  if (auto* panel = dynamic_cast<TintPanel*>(control->GetParent())) panel->FocusChild(control);
}

// The button a click record names (its first word).
TintComponent* ClickedComponent(void* event) {
  return event ? *static_cast<TintComponent**>(event) : nullptr;
}

// Direct comparisons work for every char value, whereas the standard isspace is undefined for a
// negative char, which a UTF-8 byte can be.
bool IsTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Leading spaces stay: "  Ann  " becomes "  Ann". A text of nothing but spaces becomes empty,
// which the profile name check refuses.
std::string TrimTrailing(std::string text) {
  while (!text.empty() && IsTrailingSpace(text.back())) text.pop_back();
  return text;
}

std::string EditUtf8(const TintEdit* edit) {
  // A missing edit reads as an empty text, so callers need no test of their own and the name
  // counts as invalid.
  if (!edit || !edit->text.GetWideText()) return std::string();
  TELocalizedString copy = TELocalizedString::FromWideText(edit->text.GetWideText());
  return std::string(copy.GetText().CStr());
}

}  // namespace titlewindows

// ---------------------------------------------------------------------------
// Start.

TStartWindow::~TStartWindow() {
  // The panel's press listener holds this window's address and has to be gone before the window
  // is.
  if (panel_) UnbindComponents();
}

int32_t TStartWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("StartScreen") : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  versionLabel_ = FindComponentAs<TintLabel>("VersionLbl");
  if (versionLabel_) {
    SetLabelText(versionLabel_, "v");
    versionLabel_->SetLeft(20);
    versionLabel_->SetTop(20);
  }
  legal_ = FindComponentAs<TintLabel>("Legal");
  SetShown(legal_, false);
  panel_ = FindComponent("PressStartPanel");
  if (panel_) {
    // The listener sits on the whole panel, so a press on it counts without hitting the start
    // button, whose own handler is empty. UnbindComponents removes the same pair of window and
    // function.
    panel_->pressListeners.Add(this, &OnPanelPress);
    startButton_ = SubscribeButton(panel_, "StartBtn", &OnStartClicked);
    secondStartButton_ = SubscribeButton(panel_, "StartBtnPS3", nullptr);
  }
  return 0;
}

void TStartWindow::UnbindComponents() {
  // Has to run while panel_ is still set, as the pointer is cleared further down.
  if (panel_) panel_->pressListeners.Remove(this, &OnPanelPress);
  TWindow::UnbindComponents();
  panel_ = nullptr;
  startButton_ = secondStartButton_ = nullptr;
  versionLabel_ = legal_ = nullptr;
}

void TStartWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  SetShown(secondStartButton_, false);
  SetShown(startButton_, true);
  // Arms the prompt again after an earlier DeactivatePrompt, which stops presses without hiding
  // anything.
  promptActive_ = true;
}

void TStartWindow::DeactivatePrompt() { promptActive_ = false; }

void TStartWindow::OnPanelPress(void* window, void*) {
  auto* self = static_cast<TStartWindow*>(window);
  // The flag is not cleared by a press, so further presses reach Proceed until the owner stops
  // waiting or the prompt is deactivated.
  if (self->promptActive_ && self->owner_ && self->owner_->IsWaitingForPlayer()) self->owner_->Proceed();
}

// The press itself is the panel's (and the state's keys).
void TStartWindow::OnStartClicked(void*, void*) {}

// ---------------------------------------------------------------------------
// Title.

TTitleWindow::~TTitleWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TTitleWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("ThroneTitleWin") : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  // The difficulty panel is looked up under the manager, not under the title root, which is why
  // PressNewGame hides one and shows the other. The manager can't be null here, since the root was
  // found through it.
  difficulty_ = interfaceManager->FindChild("DifficultyWin");
  for (int32_t i = 0; i < kButtonCount; ++i) {
    // The order of the button table matters: entries from kNormal on belong to the difficulty
    // panel. Without that panel they are skipped and stay null, rather than being searched for
    // with no parent.
    TintComponent* under = i >= kNormal ? difficulty_ : nullptr;
    if (i >= kNormal && !under) continue;
    buttons_[i].button = SubscribeButton(under, buttons_[i].name, &OnButton);
  }
  if (TintButton* content = buttons_[kContent].button) {
    content->SetEnabled(false);
    content->SetVisible(false);
  }
  if (TintButton* split = buttons_[kSplitScreen].button) split->SetTextKey("SYSTEM_RPK@SPLITSCREEN@MENU_OPTION");
  // The label is taken when the title root itself holds one of that name; otherwise the pointer
  // stays null.
  legal_ = root->FindDescendant("Legal") ? FindComponentAs<TintLabel>("Legal") : nullptr;
  versionLabel_ = root->FindDescendant("VersionLbl") ? FindComponentAs<TintLabel>("VersionLbl") : nullptr;
  if (versionLabel_) {
    SetLabelText(versionLabel_, "v0.1");
  }
  acceptLabel_ = FindComponentAs<TintLabel>("AcceptLbl");
  return 0;
}

void TTitleWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TTitleWindow::ClearComponents() {
  // Only the pointers go; the names stay in the table for the next binding to search with.
  for (Named& named : buttons_) named.button = nullptr;
  difficulty_ = nullptr;
  legal_ = versionLabel_ = acceptLabel_ = nullptr;
}

TintButton* TTitleWindow::GetButton(const char* name) const {
  for (const Named& named : buttons_)
    if (named.button && std::strcmp(named.name, name) == 0) return named.button;
  return nullptr;
}

// The index is not checked and must be one of the table's constants. A button that was not found
// is null, and SelectIn ignores it.
void TTitleWindow::Select(int32_t which) { titlewindows::SelectIn(buttons_[which].button); }

void TTitleWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
  TintButton* continueButton = buttons_[kContinue].button;
  // Continue takes the focus if it is enabled at this moment, so its state should be set before
  // Show; changing it afterwards doesn't move the focus.
  Select(continueButton && continueButton->IsEnabled() ? kContinue : kNewGame);
  SetShown(acceptLabel_, !(owner_ && owner_->IsMouseExclusive()));
  // Load and the Windows exit get their state on every Show, so what was set on them before
  // doesn't last. Continue is merely read here and keeps what the owner gave it.
  SetComponentEnabledVisible(buttons_[kLoad].button, true);
  SetShown(buttons_[kExitWindows].button, false);
}

void TTitleWindow::EnableContinueAndLoad() {
  // The owner sets the buttons before the first show may bind the panel.
  BindAgainIfRootMissing();
  SetComponentEnabledVisible(buttons_[kContinue].button, true);
  SetComponentEnabledVisible(buttons_[kLoad].button, true);
}

void TTitleWindow::SetContinueShown(bool shown) {
  BindAgainIfRootMissing();
  SetComponentEnabledVisible(buttons_[kContinue].button, shown);
}

void TTitleWindow::HideDifficulty() { SetShown(difficulty_, false); }

bool TTitleWindow::IsDifficultyShown() const { return difficulty_ && difficulty_->IsVisible(); }

void TTitleWindow::SetRootActive(bool active) {
  rootActive_ = active;
  // The root is touched when its state differs, so repeated calls with the same value cause no
  // further SetEnabled. The wish is stored even without a root.
  if (TintComponent* root = GetRootComponent(); root && root->IsEnabled() != active) root->SetEnabled(active);
}

void TTitleWindow::PressNewGame() {
  if (!owner_) return;
  // Without expansion content there is no difficulty to choose: the game starts at once with 0,
  // the value the Normal button passes too.
  if (!owner_->HasExpansionContent()) {
    owner_->NewGame(0, true);
    return;
  }
  // The difficulty panel replaces the title only at the main menu; in any other state of the owner
  // the press is dropped.
  if (!owner_->IsAtMainMenu()) return;
  Hide();
  SetShown(difficulty_, true);
  titlewindows::SelectIn(buttons_[kNormal].button);
}

void TTitleWindow::PressDifficulty(int32_t difficulty) {
  HideDifficulty();
  if (owner_) owner_->NewGame(difficulty, true);
}

void TTitleWindow::PressDifficultyBack() {
  HideDifficulty();
  Show();
  // Show may have put the focus on Continue, so it is moved back to the button that led to the
  // difficulty panel.
  Select(kNewGame);
}

void TTitleWindow::OnButton(void* window, void* event) {
  auto* self = static_cast<TTitleWindow*>(window);
  TintComponent* pressed = titlewindows::ClickedComponent(event);
  int32_t which = -1;
  // The test of pressed keeps a null record from matching buttons that were not found. With no
  // match, which stays -1 and both switches fall to their default.
  for (int32_t i = 0; i < kButtonCount; ++i)
    if (pressed && self->buttons_[i].button == pressed) which = i;
  ITitleWindowOwner* owner = self->owner_;
  // These four act on the window's own panels and test for an owner themselves where they need
  // one, so they come before the owner check below.
  switch (which) {
    case kNewGame: self->PressNewGame(); return;
    case kNormal: self->PressDifficulty(0); return;
    case kHard: self->PressDifficulty(1); return;
    case kBack: self->PressDifficultyBack(); return;
    default: break;
  }
  if (!owner) return;
  switch (which) {
    case kContinue: owner->Continue(); break;
    case kLoad: owner->LoadGame(); break;
    case kOptions: owner->OpenOptions(); break;
    case kExtras: owner->OpenExtras(); break;
    case kExit: owner->Exit(); break;
    case kExitWindows: owner->ConfirmExitWindows(); break;
    case kMultiplayer: owner->OpenMultiplayer(); break;
    case kSplitScreen: owner->StartSplitScreen(); break;
    default: break;  // "ContentBtn" does nothing
  }
}

// ---------------------------------------------------------------------------
// Choose profile.

TChooseProfileWindow::~TChooseProfileWindow() {
  if (GetRootComponent()) UnbindComponents();
}

int32_t TChooseProfileWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("ChooseProfilePage") : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  listPanel_ = FindComponent("ChooseProfilePanel");
  TintComponent* list = listPanel_;
  create_ = SubscribeButton(list, "CreateProfileButton", &OnButton);
  scrollUp_ = SubscribeButton(list, "ScrollUpButton", &OnButton);
  scrollDown_ = SubscribeButton(list, "ScrollDownButton", &OnButton);
  exit_ = SubscribeButton(list, "ExitBtn", &OnButton);
  delete_ = SubscribeButton(list, "DeleteBtn", &OnButton);
  title_ = FindComponentAs<TintLabel>("ChooseProfileTitle", list);
  for (int32_t i = 0; i < kRows; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "Result%dButton", i + 1);
    rows_[i] = SubscribeButton(list, name, &OnButton);
    if (rows_[i]) {
      // Rows start hidden because no names are laid out yet; RefreshProfileList shows those it
      // fills.
      rows_[i]->SetEnabled(false);
      rows_[i]->SetVisible(false);
    }
  }
  createPanel_ = FindComponent("CreateProfilePanel");
  createOk_ = SubscribeButton(createPanel_, "CreateOkButton", &OnButton);
  createCancel_ = SubscribeButton(createPanel_, "CreateCancelButton", &OnButton);
  edit_ = FindComponentAs<TintEdit>("ProfileNameEdit");
  if (edit_) {
    // This limits typing in the edit. The length in UTF-8 bytes is checked separately in
    // IsValidProfileName, since one character can take several bytes.
    edit_->maxLength = kMaxNameLength;
    edit_->SetDirectoryChars(true);
    edit_->enterListeners.Add(this, &OnEditEnter);
  }
  errorPanel_ = FindComponent("FileErrorPanel");
  errorOk_ = SubscribeButton(errorPanel_, "ErrorOkButton", &OnButton);
  return 0;
}

void TChooseProfileWindow::UnbindComponents() {
  // Needs edit_, which ClearComponents sets to null, and the same pair that BindComponents added.
  if (edit_) edit_->enterListeners.Remove(this, &OnEditEnter);
  TWindow::UnbindComponents();
  ClearComponents();
}

void TChooseProfileWindow::ClearComponents() {
  listPanel_ = createPanel_ = errorPanel_ = nullptr;
  create_ = scrollUp_ = scrollDown_ = exit_ = delete_ = createOk_ = createCancel_ = errorOk_ = nullptr;
  title_ = nullptr;
  edit_ = nullptr;
  for (TintButton*& row : rows_) row = nullptr;
}

TintButton* TChooseProfileWindow::GetButton(const char* name) const {
  // Built on each call, so it holds the current pointers. The rows are not in it, and their names
  // return null.
  const std::pair<const char*, TintButton*> all[] = {
      {"CreateProfileButton", create_}, {"ScrollUpButton", scrollUp_},   {"ScrollDownButton", scrollDown_},
      {"ExitBtn", exit_},               {"DeleteBtn", delete_},          {"CreateOkButton", createOk_},
      {"CreateCancelButton", createCancel_}, {"ErrorOkButton", errorOk_}};
  for (const auto& [key, button] : all)
    if (std::strcmp(key, name) == 0) return button;
  return nullptr;
}

void TChooseProfileWindow::Show() {
  BindAgainIfRootMissing();
  TWindow::Show();
}

void TChooseProfileWindow::SetProfileNames(const std::vector<std::string>& names) {
  // Replaces the names without touching the rows or offset_; ShowProfileList has to follow for the
  // player to see them.
  names_.SetCount(0);
  for (const std::string& name : names) names_.Add(name.c_str(), 0);
}

std::vector<std::string> TChooseProfileWindow::GetProfileNames() const {
  std::vector<std::string> out;
  for (int32_t i = 0; i < names_.GetCount(); ++i) out.emplace_back(names_.GetItem(i)->CStr());
  return out;
}

void TChooseProfileWindow::RefreshProfileList() {
  const int32_t count = names_.GetCount();
  SetComponentEnabledVisible(scrollUp_, offset_ >= 1);
  SetComponentEnabledVisible(scrollDown_, count - offset_ >= kRows + 1);
  int32_t shown = count - offset_;
  if (shown > kRows) shown = kRows;
  // An offset past the end, possible after the list became shorter, gives a negative number and
  // shows no rows.
  if (shown < 0) shown = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    if (i < shown) {
      SetControlTextUtf8(rows_[i], names_.GetItem(offset_ + i)->CStr());
      SetComponentEnabledVisible(rows_[i], true);
    } else {
      SetComponentEnabledVisible(rows_[i], false);
    }
  }
  // With no row to focus, the create button takes the focus and the selection is cleared.
  if (shown == 0) {
    selectedRow_ = -1;
    titlewindows::SelectIn(create_);
  }
}

void TChooseProfileWindow::SelectRow(int32_t row) {
  // The row is a place on the page, not an index into the names. Callers may pass -1 for "none",
  // which changes nothing.
  if (row < 0 || row >= kRows) return;
  selectedRow_ = row;
  titlewindows::SelectIn(rows_[row]);
}

// Callers hide all three panels first and then show one, so two are not up together. They also set
// listShown_ again after this call, which clears it.
void TChooseProfileWindow::HidePanels() {
  SetComponentEnabledVisible(listPanel_, false);
  SetComponentEnabledVisible(createPanel_, false);
  SetComponentEnabledVisible(errorPanel_, false);
  listShown_ = false;
}

void TChooseProfileWindow::ShowProfileList(int32_t index) {
  createMode_ = false;
  HidePanels();
  SetComponentEnabledVisible(listPanel_, true);
  listShown_ = true;
  selectedRow_ = -1;
  // An index beyond the first page is placed in the last row: index kRows gives offset 1 and row
  // kRows - 1. With -1 the list starts at the top with no row chosen. Any other index should be
  // that of an existing name.
  offset_ = index < kRows ? 0 : index - (kRows - 1);
  RefreshProfileList();
  if (index >= 0) SelectRow(index - offset_);
  SetComponentEnabledVisible(delete_, names_.GetCount() >= 1);
  // Shown again, the panel focused its first control before the refresh hid
  // it (a scroll button, a row): a focus on a hidden control takes no key or
  // pad press, so the first row takes it.
  auto* panel = dynamic_cast<TintPanel*>(listPanel_);
  TintControl* focused = panel ? panel->GetFocusedChild() : nullptr;
  // With no profiles rows_[0] is hidden, so this is skipped and the focus set by
  // RefreshProfileList stays.
  if (selectedRow_ < 0 && rows_[0] && rows_[0]->IsVisible() && (!focused || !focused->IsVisible() || !focused->IsEnabled()))
    SelectRow(0);
  if (title_) title_->SetTextKey("SYSTEM_RPK@PROFILE_WINDOW@TITLE");
  // Create and the exit caption are set back here because ShowDeleteMode hides the one and turns
  // the other into Cancel.
  SetComponentEnabledVisible(create_, true);
  if (exit_) exit_->SetTextKey("SYSTEM_RPK@MAINMENU@EXIT_WINDOWS");
}

void TChooseProfileWindow::ShowCreateProfile() {
  // Update checks the typed name while this is set; both list modes clear it.
  createMode_ = true;
  HidePanels();
  SetComponentEnabledVisible(createPanel_, true);
  if (edit_) {
    TELocalizedString text;
    MakeLocalisedText("SYSTEM_RPK@PROFILE_WINDOW@NEW_PROFILE", &text);
    SetEditText(edit_, GetTranslatedText(&text));
  }
  titlewindows::SelectIn(createOk_);
  createAccept_ = true;
}

void TChooseProfileWindow::ShowDeleteMode() {
  createMode_ = false;
  HidePanels();
  SetComponentEnabledVisible(listPanel_, true);
  listShown_ = true;
  // offset_ is kept, so the list stays scrolled where the player pressed Delete.
  RefreshProfileList();
  if (title_) title_->SetTextKey("SYSTEM_RPK@PROFILE_WINDOW@DELETE_PROFILE");
  SetComponentEnabledVisible(create_, false);
  // Only the caption changes: the press still calls the owner's Exit, and the owner has to tell
  // leaving delete mode from leaving the screen.
  if (exit_) exit_->SetTextKey("SYSTEM_RPK@GENERIC_MENU@CANCEL");
}

bool TChooseProfileWindow::IsValidProfileName(const std::string& utf8) {
  const std::string trimmed = titlewindows::TrimTrailing(utf8);
  // The limit counts UTF-8 bytes after trimming, so trailing spaces can't make a name too long.
  return !trimmed.empty() && trimmed.size() <= static_cast<size_t>(kMaxNameBytes);
}

std::string TChooseProfileWindow::StoredProfileName(const std::string& utf8) {
  std::string name = titlewindows::TrimTrailing(utf8);
  if (name.size() <= static_cast<size_t>(kMaxNameBytes)) return name;
  // Never half a character: back to the lead byte of the one the cut splits.
  size_t cut = kMaxNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  // Keeps the bytes before the cut, so a split character goes as a whole. Were the limit 10 and a
  // three-byte character in bytes 8 to 10, the cut would go back from 10 to 8 and leave 8 bytes.
  name.resize(cut);
  return name;
}

bool TChooseProfileWindow::IsProfileNameValid() const { return IsValidProfileName(titlewindows::EditUtf8(edit_)); }

void TChooseProfileWindow::Update(int64_t, int64_t) {
  if (!createMode_) return;
  const bool valid = IsProfileNameValid();
  // createAccept_ holds the last validity applied, so the OK button is touched when the result
  // changes and not on each update.
  if (valid == createAccept_) return;
  createAccept_ = valid;
  SetComponentEnabledVisible(createOk_, valid);
}

void TChooseProfileWindow::CreateFromEdit() {
  const std::string text = titlewindows::EditUtf8(edit_);
  // Checked again because Enter in the edit comes here without the OK button, possibly before
  // Update has seen the last change.
  if (!IsValidProfileName(text) || !owner_) return;
  owner_->CreateProfile(StoredProfileName(text).c_str());
}

void TChooseProfileWindow::Press(TintComponent* pressed) {
  // Controls that were not found are null and would match a null press in the chain below.
  if (!pressed) return;
  const int32_t flow = Flow();
  // Create and its Cancel count in these two flows, Delete in the choosing flow alone; in any
  // other flow those presses are dropped.
  const bool listing = flow == IChooseProfileWindowOwner::kFlowChoosing ||
                       flow == IChooseProfileWindowOwner::kFlowDeleteMode;
  if (pressed == scrollUp_) {
    // The list moves by one name per press. Back at the top the refresh hides the up button, so
    // the first row takes the focus.
    offset_ = offset_ > 0 ? offset_ - 1 : 0;
    RefreshProfileList();
    if (offset_ < 1) SelectRow(0);
  } else if (pressed == scrollDown_) {
    ++offset_;
    RefreshProfileList();
    // No names are left below, so the refresh has hidden the down button and the last enabled row
    // takes the focus. If none is enabled, last stays -1 and SelectRow ignores it.
    if (names_.GetCount() - offset_ <= kRows) {
      int32_t last = -1;
      for (int32_t i = 0; i < kRows; ++i)
        if (rows_[i] && rows_[i]->IsEnabled()) last = i;
      SelectRow(last);
    }
  } else if (pressed == create_) {
    if (listing) ShowCreateProfile();
  } else if (pressed == createCancel_) {
    if (listing) ShowProfileList(-1);
  } else if (pressed == delete_) {
    if (flow == IChooseProfileWindowOwner::kFlowChoosing && owner_) {
      owner_->EnterDeleteMode();
      ShowDeleteMode();
    }
  } else if (pressed == createOk_ || pressed == edit_) {
    // edit_ arrives here through OnEditEnter, so Enter in the name field does the same as the OK
    // button.
    CreateFromEdit();
  } else if (pressed == errorOk_) {
    ShowProfileList(-1);
  } else if (pressed == exit_) {
    if (owner_) owner_->Exit();
  } else {
    // offset_ + i turns the row into an index into the names: row 2 at offset 3 is name 5. The
    // call is the same in delete mode, where the owner decides what a choice means. The loop goes
    // on afterwards, so the window must outlive SelectProfile.
    for (int32_t i = 0; i < kRows; ++i)
      if (pressed == rows_[i] && owner_) owner_->SelectProfile(offset_ + i);
  }
}

void TChooseProfileWindow::OnButton(void* window, void* event) {
  static_cast<TChooseProfileWindow*>(window)->Press(titlewindows::ClickedComponent(event));
}

void TChooseProfileWindow::OnEditEnter(void* window, void* event) {
  auto* self = static_cast<TChooseProfileWindow*>(window);
  // Relies on the Enter record naming the edit in its first word, the layout a click record has.
  self->Press(titlewindows::ClickedComponent(event));
}
