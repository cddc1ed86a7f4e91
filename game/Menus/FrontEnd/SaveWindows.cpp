/*
 * Runs the save-slot windows as a state machine: the storage index is checked, a slot is picked or
 * the list shown, the slot is committed, the window kind does its own work and the run ends. A
 * step either calls the next one directly or waits for a host callback, a message box answer or
 * Update, which polls the index state. The derived windows steer the run through PickSlot, Execute
 * and their result handlers. RequestClose only sets a flag that later steps check, and Close then
 * detaches the window from the host and clears the process-wide open flag.
 */
#include "game/Menus/FrontEnd/SaveWindows.h"

#include <cstdio>
#include <string>

#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "base/Text/EDictionary.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Menus/Core/WindowManager.h"
#include "kz/Core/KZSaveGameManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"

namespace {

// Set while a save window is open in this process.
bool g_saveWindowOpen = false;
// Null until SetSaveSlotHostLookup is called; until then FindSaveSlotHost returns null for every
// client.
TSaveSlotHostLookup g_hostLookup = nullptr;

constexpr const char* kSavePanelName = "SavePnl";
constexpr const char* kOverwriteKey = "SYSTEM_RPK@SAVE_WINDOW@OVERWRITE";
constexpr const char* kDataCorruptKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@DATA_CORRUPT";
constexpr const char* kInvalidVersionKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@INVALID_VERSION";
constexpr const char* kLoadFailKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL";
// Translated here by JoinedNamesText, because the pack names go into the text; the other message
// box keys are handed to the host as keys.
constexpr const char* kLoadFailDependenciesKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL_DEPENDENCIES";
constexpr const char* kSaveFailKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@SAVE_FAIL";
constexpr const char* kSaveMessageKey = "SYSTEM_RPK@TSAVEGAMEMANAGER@SAVE_MSG";
constexpr const char* kSaveHeaderKey = "SYSTEM_RPK@TSAVEWINDOW@HEADER_SAVE_LBL";
constexpr const char* kLoadHeaderKey = "SYSTEM_RPK@TSAVEWINDOW@HEADER_LOAD_LBL";
constexpr const char* kUnavailableKey = "SYSTEM_RPK@SAVE@UNAVAILABLE_SLOT";

// The text of a key in the current language; the key itself without one.
std::string TranslateSaveKey(const char* key) {
  TELocalizedString text;
  if (TEDictionaryManager::GetInstance()->Lookup(key, text)) return text.GetText().CStr();
  return key;
}

}  // namespace

void SetSaveSlotHostLookup(TSaveSlotHostLookup lookup) { g_hostLookup = lookup; }
VT_HOOK("SetSaveSlotHostLookup", g_hostLookup != nullptr)
TSaveSlotHost* FindSaveSlotHost(TKZClient* client) { return client && g_hostLookup ? g_hostLookup(client) : nullptr; }

// The host may be gone already (the display releases its clients before its
// states): only the process-wide byte is let go.
TSaveWindow::~TSaveWindow() {
  if (state != kClosed) g_saveWindowOpen = false;
  // Inside a destructor this call resolves to TSaveWindow's own version, so an override in a
  // derived window does not run here.
  if (IsBound()) UnbindComponents();
}

bool TSaveWindow::IsAnyOpen() { return g_saveWindowOpen; }

// ---------------------------------------------------------------------------
// The panel.

int32_t TSaveWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // Old pointers are dropped before the panel is looked up, so a bind that fails for want of the
  // panel leaves no button of an earlier one behind.
  ClearComponents();
  TintComponent* root = interfaceManager ? interfaceManager->FindChild(kSavePanelName) : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  back_ = SubscribeButton(nullptr, "BackBtn", &OnButton);
  bool complete = true;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Slot%dBtn", i + 1);
    slots_[i] = SubscribeButton(nullptr, name, &OnButton);
    std::snprintf(name, sizeof name, "Slot%dBtnTime", i + 1);
    times_[i] = SubscribeButton(nullptr, name, &OnButton);
    std::snprintf(name, sizeof name, "Slot%dBtnNumber", i + 1);
    numbers_[i] = FindComponentAs<TintButton>(name);
    // Only the slot and time buttons and, below, the header decide the result. A missing number
    // label or back button still gives 0, and after a -1 from this check the components that were
    // found stay bound.
    complete = complete && slots_[i] && times_[i];
  }
  header_ = FindComponentAs<TintLabel>("HeaderLbl");
  return complete && header_ ? 0 : -1;
}

void TSaveWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TSaveWindow::ClearComponents() {
  header_ = nullptr;
  back_ = nullptr;
  for (int32_t i = 0; i < kSlotCount; ++i) slots_[i] = numbers_[i] = times_[i] = nullptr;
}

// The event is read as a pointer to the sender's component pointer. Presses that arrive while the
// window is hidden are dropped, so a late click cannot act on a run that has moved on.
void TSaveWindow::OnButton(void* self, void* event) {
  auto* window = static_cast<TSaveWindow*>(self);
  const auto* sender = event ? *static_cast<TintComponent* const*>(event) : nullptr;
  if (!window->IsShown() || !sender) return;
  if (sender == window->back_) return window->Back();
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (sender == window->slots_[i]) return window->ChooseSlot(i);
  // The time buttons do nothing.
}

void TSaveWindow::Show() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%i.", i + 1);
    SetControlTextUtf8(numbers_[i], number);
  }
  if (header_) header_->SetTextKey(GetHeaderKey());
  TSaveGameWindow::Show();
}

void TSaveWindow::Hide() {
  // Only a shown window gives anything back: a hidden one (closed, its host
  // perhaps gone) is left alone.
  const bool shown = IsShown();
  TSaveGameWindow::Hide();
  if (shown && host_) host_->PostWindowEvent(kEventListHidden);
}

std::string TSaveWindow::SlotTime(const TKZSaveGameIndex* entry) {
  if (!entry) return "--:--";
  // Play time in seconds, cut toward zero; a damaged negative or huge value
  // is held to what the format can show.
  double seconds = entry->gameFloat;
  // Written as a negated comparison so that a NaN also becomes 0; "seconds <= 0.0" would let it
  // through to the integer cast.
  if (!(seconds > 0.0)) seconds = 0.0;
  constexpr double kLongest = 99999.0 * 3600.0;
  if (seconds > kLongest) seconds = kLongest;
  const auto whole = static_cast<int64_t>(seconds);
  char text[32];
  // Hours and minutes, padded to two digits: 3725.9 seconds is cut to 3725, giving 3725 / 3600 = 1
  // and 62 % 60 = 2, so "01:02". The cap of 99999 hours keeps the hour count within int32_t and
  // the text within the buffer.
  std::snprintf(text, sizeof text, "%.2i:%.2i", static_cast<int32_t>(whole / 3600),
                static_cast<int32_t>((whole / 60) % 60));
  return text;
}

// Reads slotEnabled, which Populate must have set from the same index. An entry's titleText is
// preferred and its title is used only when that is empty; a slot without an entry shows the
// unavailable text and "--:--".
void TSaveWindow::FillRows() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const TKZSaveGameIndex* entry = host_ ? host_->SlotEntry(i) : nullptr;
    if (slots_[i]) {
      if (!entry)
        slots_[i]->SetTextKey(kUnavailableKey);
      else if (!entry->titleText.IsEmpty())
        SetControlTextUtf8(slots_[i], entry->titleText.CStr());
      else
        SetControlText(slots_[i], entry->title);
      if (slots_[i]->IsEnabled() != slotEnabled[i]) slots_[i]->SetEnabled(slotEnabled[i]);
    }
    SetControlTextUtf8(times_[i], SlotTime(entry).c_str());
  }
}

void TSaveWindow::SelectSlotButton(int32_t slot) {
  TintButton* button = GetSlotButton(slot);
  if (!button) return;
  if (TintComponent* parent = button->GetParent()) parent->FocusChild(button);
}

// ---------------------------------------------------------------------------
// The run.

void TSaveWindow::Open(TSaveSlotHost* host) {
  // A window reopened before it finished ends first.
  if (g_saveWindowOpen && state != kClosed && state != kEndState) {
    if (closeRequested)
      Close();
    else
      Finish(kResultReopened);
  }
  // Every field of the previous run is reset before the state leaves its old value. startSlot
  // remembers the slot that was current at opening, so that Close can put it back when the run did
  // not succeed.
  host_ = host;
  g_saveWindowOpen = true;
  closeRequested = false;
  answer = 0;
  refused = false;
  freshGame = false;
  chosen = -1;
  storageWait = false;
  selectedSlot = -1;
  startSlot = host_ ? host_->CurrentSlot() : -1;
  state = kPreparing;
  if (!host_) {
    // A record: the owner ends it.
    TSaveGameWindow::Show();
    return;
  }
  if (WantsStorageRefresh()) host_->RefreshStorage();
  StorageCheck();
}

// Index state 3 means wait: nothing more happens here, and Update asks again until the state
// changes. Any other state is handled before this call returns, so the whole run may already have
// ended by then.
void TSaveWindow::StorageCheck() {
  const int32_t indexState = host_->IndexState();
  storageWait = indexState == 3;
  if (!storageWait) OnIndexState(indexState);
}

void TSaveWindow::OnIndexState(int32_t indexState) {
  switch (indexState) {
    case 0:
      End(kResultNoSlot);
      break;
    case 1:
      AskDamagedData();
      break;
    case 2:
      Populate();
      break;
    default:
      break;
  }
}

void TSaveWindow::Populate() {
  // Has to precede PickSlot and ShowSlots, since the list's rows, its first selection and
  // ChooseSlot all rely on slotEnabled. With OnlyUsedSlots, empty slots are disabled.
  for (int32_t i = 0; i < kSlotCount; ++i) slotEnabled[i] = !OnlyUsedSlots() || host_->SlotEntry(i) != nullptr;
  bool showList = false;
  const int32_t slot = PickSlot(&showList);
  if (showList) {
    // A picked slot of -1 means no preference, so the selection starts at the host's current slot.
    ShowSlots(slot == -1 ? host_->CurrentSlot() : slot);
    return;
  }
  chosen = slot;
  if (slot < 0 || slot >= kSlotCount) {
    chosen = -1;
    End(kResultNoSlot);
  } else if (SlotHasNewerSave(slot)) {
    // A save of a later version is passed over without a word.
    chosen = -1;
    if (closeRequested) Close();
  } else {
    Commit();
  }
}

void TSaveWindow::ShowSlots(int32_t slot) {
  if (closeRequested) return Close();
  state = kChoosing;
  BindAgainIfRootMissing();
  // The list takes the input until the window hides.
  host_->PostWindowEvent(kEventListShown);
  ++listShows;
  FillRows();
  Show();
  selectedSlot = -1;
  // The wanted slot is taken if it is enabled, otherwise the first enabled one: with slot 0
  // disabled and slot 1 enabled, asking for 0 selects 1. When no slot is enabled, selectedSlot
  // stays -1.
  if (slot >= 0 && slot < kSlotCount && slotEnabled[slot]) {
    selectedSlot = slot;
  } else {
    for (int32_t i = 0; i < kSlotCount && selectedSlot < 0; ++i)
      if (slotEnabled[i]) selectedSlot = i;
  }
  SelectSlotButton(selectedSlot);
}

// The version is checked before the overwrite question, so a window that checks versions never
// offers to overwrite a newer save. chosen is set before either question because their answers use
// it to commit or to return to the list.
void TSaveWindow::ChooseSlot(int32_t slot) {
  if (state != kChoosing || !IsShown() || slot < 0 || slot >= kSlotCount || !slotEnabled[slot]) return;
  Hide();
  chosen = slot;
  if (ChecksVersion() && SlotHasNewerSave(slot)) return ShowWrongVersion();
  if (IsSlotUsed(slot))
    AskOverwrite();
  else
    Commit();
}

void TSaveWindow::Back() {
  if (state != kChoosing) return;
  Hide();
  End(kResultBack);
}

// All three paths end in a result handler, but only the one with a current game waits for the host
// to call back. The other two run the next step inside this call, so the state may have changed,
// even to closed, when it returns.
void TSaveWindow::Commit() {
  state = kCommitting;
  if (!CommitSaves()) {
    host_->SelectSlot(nullptr, chosen, false, nullptr);
    return OnSlotCommitted(0);
  }
  if (host_->HasCurrentGame()) {
    // The current game is written under the chosen slot first.
    host_->SelectSlot(&SaveGameDoneCallback, chosen, true, this);
    return;
  }
  // Nothing to write: the save is done before this call returns.
  host_->SelectSlot(nullptr, chosen, false, nullptr);
  SaveGameDoneCallback(0, this);
}

void TSaveWindow::SaveGameDoneCallback(int32_t result, void* window) {
  static_cast<TSaveWindow*>(window)->OnSaveDone(result);
}

// The auto-save window has its own version, so the shared SaveGameDoneCallback ends its run there
// instead of going on to Execute.
void TSaveWindow::OnSaveDone(int32_t result) { OnSlotCommitted(result); }

void TSaveWindow::OnSlotCommitted(int32_t result) {
  if (closeRequested) return Close();
  // A failed commit starts again at the storage check, with no slot chosen, rather than ending the
  // run.
  if (result != 0) return Retry();
  state = kExecuting;
  Execute();
}

void TSaveWindow::Complete(bool retry) {
  if (retry)
    Retry();
  else
    End(kResultDone);
}

void TSaveWindow::Retry() {
  chosen = -1;
  // The state is put back to preparing before the storage is looked at, so an answer to an earlier
  // question no longer matches and is ignored.
  state = kPreparing;
  if (closeRequested) return Close();
  if (WantsStorageRefresh()) host_->RefreshStorage();
  StorageCheck();
}

void TSaveWindow::End(int32_t result) {
  if (closeRequested) {
    // The result is stored before Close, which compares answer with kResultDone to decide whether
    // to restore the starting slot.
    answer = result;
    refused = result != kResultDone;
    return Close();
  }
  Finish(result);
}

void TSaveWindow::AskOverwrite() {
  // The list goes before the question.
  if (GetRootComponent()) GetRootComponent()->SetVisible(false);
  Ask(kOverwriteQuestion, kOverwriteKey, 2, &OverwriteAnswerCallback);
}
void TSaveWindow::AskDamagedData() { Ask(kDamagedQuestion, kDataCorruptKey, 2, &CorruptDataAnswerCallback); }
void TSaveWindow::ShowWrongVersion() { Ask(kWrongVersion, kInvalidVersionKey, 1, &InvalidVersionAnswerCallback); }
void TSaveWindow::ShowFailure(const char* text) { Ask(kFailureMessage, text, 2, &FailureAnswerCallback); }

void TSaveWindow::Ask(int32_t questionState, const char* text, int32_t buttons,
                      TMessageBoxWindow::AnswerCallback callback) {
  // The state is set before the box is shown, so an answer that arrives during ShowMessageBox
  // already finds its question current.
  state = questionState;
  if (closeRequested) return Close();
  lastQuestion = text ? text : "";
  host_->ShowMessageBox(text, buttons, callback, this);
}

// Returns true when a pending close request was carried out; the caller must then leave the answer
// unhandled.
bool TSaveWindow::ClosedOnAnswer() {
  if (!closeRequested) return false;
  Close();
  return true;
}

// Each answer is heard only while its question is the window's state.
int32_t TSaveWindow::OverwriteAnswerCallback(void* window, int32_t answer) {
  auto* self = static_cast<TSaveWindow*>(window);
  if (!self->ClosedOnAnswer() && self->state == kOverwriteQuestion) self->OnOverwriteAnswer(answer);
  return 0;
}

int32_t TSaveWindow::CorruptDataAnswerCallback(void* window, int32_t answer) {
  HandleCorruptDataAnswer(static_cast<TSaveWindow*>(window), answer);
  return 0;
}

int32_t TSaveWindow::FailureAnswerCallback(void* window, int32_t answer) {
  auto* self = static_cast<TSaveWindow*>(window);
  if (!self->ClosedOnAnswer() && self->state == kFailureMessage) self->OnFailureAnswer(answer);
  return 0;
}

// The notice's answer is not read: OK and a replaced box alike.
int32_t TSaveWindow::InvalidVersionAnswerCallback(void* window, int32_t) {
  auto* self = static_cast<TSaveWindow*>(window);
  if (self->ClosedOnAnswer() || self->state != kWrongVersion) return 0;
  ReturnToSlotList(self, self->chosen);
  return 0;
}

void TSaveWindow::OnOverwriteAnswer(int32_t answer) {
  // These tests read the parameter, which hides the member of the same name, so a change to the
  // member during Commit or End cannot set off a second branch.
  if (answer == 1) Commit();
  if (answer == 2) ShowSlots(chosen);
  if (answer == 3) End(kResultOverwriteDeclined);
}

void TSaveWindow::HandleCorruptDataAnswer(TSaveWindow* window, int32_t answer) {
  if (window->ClosedOnAnswer() || window->state != kDamagedQuestion) return;
  // Accepting damaged data needs nothing of this platform's manager.
  if (answer == 1) window->Retry();
  if (answer == 2 || answer == 3) window->End(kResultDamagedDeclined);
}

void TSaveWindow::ReturnToSlotList(TSaveWindow* window, int32_t slot) { window->ShowSlots(slot); }

// The state is tested again after each step, because handling the index state or a message box
// answer may close the window. The last test catches storage that stops being ready (index state
// other than 2) while the list or the overwrite question is up.
void TSaveWindow::Update(int64_t, int64_t) {
  if (state == kClosed || !host_) return;
  if (storageWait) {
    const int32_t indexState = host_->IndexState();
    if (indexState != 3) {
      storageWait = false;
      OnIndexState(indexState);
    }
  }
  if (state != kClosed) host_->PollMessageBox();
  if (state == kChoosing && closeRequested) Back();
  if ((state == kChoosing || state == kOverwriteQuestion) && host_->IndexState() != 2) OnStorageLost();
}

void TSaveWindow::OnStorageLost() {
  if (state == kChoosing) Hide();
  if (state == kOverwriteQuestion) host_->CloseMessageBox(this);
  Retry();
}

// Nothing is closed here. A shown list is left on the next Update, while a running save or load is
// allowed to report first and the window closes when its result is handled.
void TSaveWindow::RequestClose() {
  if (state != kClosed) closeRequested = true;
}

void TSaveWindow::CloseSaveWindow() {
  // Takes effect only once the run has reached its end state; a window still at work has to go
  // through RequestClose.
  if (state != kEndState) return;
  Close();
}

void TSaveWindow::Close() {
  // The state and the open flag are cleared before the host and OnFinished are called, so code
  // reached from them sees a closed window.
  state = kClosed;
  g_saveWindowOpen = false;
  if (host_) {
    host_->ForgetCallback(this);
    const int32_t current = host_->CurrentSlot();
    // Restores the starting slot only if the run did not succeed and the host now has a valid
    // current slot. With startSlot 1, choosing slot 2 and then failing puts slot 1 back.
    if (answer != kResultDone && current >= 0 && current < kSlotCount) host_->RestoreSlot(startSlot);
    host_->CloseMessageBox(this);
  }
  OnFinished();
  Hide();
}

// ---------------------------------------------------------------------------
// The kinds' answers.

const char* TSaveWindow::GetHeaderKey() const { return kSaveHeaderKey; }

int32_t TSaveWindow::PickSlot(bool* showList) {
  // The new-game window: the list once any save exists, else slot 0.
  *showList = HasAnySave();
  return *showList ? -1 : 0;
}

bool TSaveWindow::IsSlotUsed(int32_t slot) const { return host_->SlotEntry(slot) != nullptr; }

bool TSaveWindow::HasAnySave() const {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (host_->SlotEntry(i)) return true;
  return false;
}

int32_t TSaveWindow::NewestSaveSlot() const {
  int32_t newest = -1;
  const TKZSaveGameIndex* best = nullptr;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const TKZSaveGameIndex* entry = host_->SlotEntry(i);
    // Only a strictly later time replaces the best entry, so of two saves with equal times the
    // lower slot wins. Without any save the result is -1.
    if (entry && (!best || best->saveTime.IsBefore(entry->saveTime))) {
      best = entry;
      newest = i;
    }
  }
  return newest;
}

bool TSaveWindow::SlotHasNewerSave(int32_t slot) const {
  const TKZSaveGameIndex* entry = host_->SlotEntry(slot);
  // A stamp equal to kNewestReadableStamp still counts as readable, and an empty slot is never
  // newer.
  return entry && entry->buildStamp > kNewestReadableStamp;
}

std::string TSaveWindow::JoinedNamesText(const char* key, const TEStringList& names) {
  std::string joined;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (i > 0) joined += ", ";
    if (const TEString* name = names.GetItem(i)) joined += name->CStr();
  }
  std::string text = TranslateSaveKey(key);
  // The names go in as they are: a "%" among them is no format.
  if (const size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, joined);
  else
    text += " " + joined;
  return text;
}

const char* TLoadGameSaveWindow::GetHeaderKey() const { return kLoadHeaderKey; }

bool TLoadGameSaveWindow::WantsStorageRefresh() {
  const bool wanted = modes[4] != 0 && modes[5] == 0;
  // A nonzero modes[5] suppresses one refresh only. With modes[4] and modes[5] both 1, the first
  // call returns false and the next returns true.
  modes[5] = 0;
  return wanted;
}

// modes[2] picks the newest save and modes[3] the current slot; modes[0] decides whether the list
// is still shown for them. With modes[2] set, modes[0] clear and the latest save in slot 2, slot 2
// is committed without a list. In every other case, including modes[3] without a valid current
// slot, the list opens on the newest save.
int32_t TLoadGameSaveWindow::PickSlot(bool* showList) {
  const bool listByte = modes[0] != 0;
  if (modes[2]) {
    *showList = listByte;
    return Host()->IndexState() == 2 ? NewestSaveSlot() : -1;
  }
  const int32_t current = Host()->CurrentSlot();
  if (modes[3] && current >= 0 && current < kSlotCount) {
    *showList = listByte;
    return current;
  }
  *showList = true;
  return NewestSaveSlot();
}

void TLoadGameSaveWindow::Execute() {
  if (readOnly) return;
  if (!modes[1]) return Complete(false);
  Host()->LoadCurrentSlot(&LoadGameDoneCallback, this);
}

void TLoadGameSaveWindow::LoadGameDoneCallback(int32_t result, void* window) {
  HandleLoadResult(static_cast<TLoadGameSaveWindow*>(window), result);
}

void TLoadGameSaveWindow::HandleLoadResult(TLoadGameSaveWindow* window, int32_t result) {
  if (result == 0) return window->Complete(false);
  if (result == kCodeDamagedData) return window->AskDamagedData();
  if (result != kCodeMissingPacks) return window->ShowFailure(kLoadFailKey);
  // Forces the list on the next pass: after a retry, PickSlot would otherwise choose the same slot
  // without asking and run into the same missing packs.
  window->modes[0] = 1;
  window->ShowFailure(JoinedNamesText(kLoadFailDependenciesKey, window->Host()->MissingPacks()).c_str());
}

void TLoadGameSaveWindow::OnFailureAnswer(int32_t word) {
  if (word == 1) Retry();
  if (word == 2 || word == 3) End(kResultFailureDeclined);
}

int32_t TSelectSlotSaveWindow::PickSlot(bool* showList) {
  *showList = true;
  return -1;
}

// A valid current slot is saved to without asking; the list appears only when there is none.
int32_t TAutoSaveSaveGameWindow::PickSlot(bool* showList) {
  const int32_t slot = Host()->CurrentSlot();
  *showList = slot < 0 || slot >= kSlotCount;
  return *showList ? -1 : slot;
}

void TAutoSaveSaveGameWindow::Execute() { Host()->SaveGame(game.Get(), &SaveGameDoneCallback, this); }

void TAutoSaveSaveGameWindow::OnSaveDone(int32_t result) {
  if (result == 0) {
    DebugWrite(kDebugPlayerMessage, kSaveMessageKey);
    return Complete(false);
  }
  // Damaged data gets its own question, whose first answer retries; any other failure shows the
  // general save message.
  if (result == kCodeDamagedData) return AskDamagedData();
  ShowFailure(kSaveFailKey);
}

void TAutoSaveSaveGameWindow::OnFailureAnswer(int32_t word) {
  if (word == 1) Retry();
  if (word == 2 || word == 3) End(kResultFailureDeclined);
}
