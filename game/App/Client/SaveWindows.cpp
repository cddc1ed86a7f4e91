// The save windows' run on the client's save-game manager: storage check,
// slot choice, questions, the operation, the end state.
#include <cstdio>
#include <string>

#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "game/App/Client/Client.h"
#include "game/Menus/GameWindows.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/Settings/Campaign/Game.h"

namespace {

// Set while a save window is open in this process.
bool g_saveWindowOpen = false;

constexpr const char* kOverwriteKey = "SYSTEM_RPK@SAVE_WINDOW@OVERWRITE";
constexpr const char* kDataCorruptKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@DATA_CORRUPT";
constexpr const char* kInvalidVersionKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@INVALID_VERSION";
constexpr const char* kLoadFailKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL";
constexpr const char* kLoadFailDependenciesKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL_DEPENDENCIES";
constexpr const char* kSaveFailKey = "SYSTEM_RPK@SAVE_MESSAGE_BOX@SAVE_FAIL";
// The manager's result for a save whose data is damaged.
constexpr int32_t kDamagedData = 2;

// The text of a key in the current language; the key itself without one.
std::string TranslateKey(const char* key) {
  TELocalizedString text;
  if (TEDictionaryManager::GetInstance()->Lookup(key, text)) return text.GetText().CStr();
  return key;
}

}  // namespace

// The client may be gone already (the display releases its clients before
// its states): only the process-wide byte is let go.
TSaveWindow::~TSaveWindow() {
  // A closed window already let the flag go in Close, and another window may have set it since, so
  // clearing it here again would hide that one from IsAnyOpen.
  if (state != kClosed) g_saveWindowOpen = false;
}

bool TSaveWindow::IsAnyOpen() { return g_saveWindowOpen; }

void TSaveWindow::Hide() {
  // Only a shown window gives anything back: a hidden one (closed, its
  // client perhaps gone) is left alone.
  const bool shown = IsShown();
  TGameWindow::Hide();
  if (shown && client_) client_->AddPlayRequest(TClient::kRequestGiveInput);
}

TSaveGameManager* TSaveWindow::Manager() const { return client_ ? client_->GetSaveGames() : nullptr; }

// Resets the run, then starts it. The steps are StorageCheck, Populate, the list or a question
// where needed, Commit, Execute and End; each calls the next directly, or the run waits for a
// manager callback, a box answer or Update.
void TSaveWindow::Open(TClient* client) {
  // A window reopened before it finished ends first.
  if (g_saveWindowOpen && state != kClosed && state != kEndState) {
    if (closeRequested)
      Close();
    else
      Finish(kResultReopened);
  }
  client_ = client;
  g_saveWindowOpen = true;
  closeRequested = false;
  answer = 0;
  refused = false;
  freshGame = false;
  chosen = -1;
  storageWait = false;
  selectedSlot = -1;
  TSaveGameManager* manager = Manager();
  // Kept so that Close can give this slot back when the run ends without kResultDone.
  startSlot = manager ? manager->GetCurrentSlot() : -1;
  state = kPreparing;
  if (!manager) {
    // A record: the owner ends it.
    Show();
    return;
  }
  StorageCheck();
}

// With the index idle the run goes on inside this call. While it is busy (3), only storageWait is
// set and Update asks again until the state changes.
void TSaveWindow::StorageCheck() {
  const int32_t indexState = Manager()->GetState();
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

// Slots are enabled before PickSlot runs, because ShowSlots selects only among enabled ones.
// PickSlot then decides between showing the list and going on with one slot.
void TSaveWindow::Populate() {
  TSaveGameManager* manager = Manager();
  for (int32_t i = 0; i < kSlotCount; ++i) slotEnabled[i] = !OnlyUsedSlots() || manager->HasSlotEntry(i);
  bool showList = false;
  const int32_t slot = PickSlot(&showList);
  if (showList) {
    ShowSlots(slot == -1 ? manager->GetCurrentSlot() : slot);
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
    // A slot picked without the list is committed at once; the overwrite question is asked only on
    // the way through ChooseSlot.
    Commit();
  }
}

void TSaveWindow::ShowSlots(int32_t slot) {
  if (closeRequested) return Close();
  state = kChoosing;
  // The list takes the input until the window hides.
  if (client_) client_->AddPlayRequest(TClient::kRequestTakeInput);
  ++listShows;
  Show();
  // The wanted slot is selected if it is enabled, else the lowest enabled one, else none (-1).
  // With slots 2 and 7 enabled, asking for 4 selects 2.
  selectedSlot = -1;
  if (slot >= 0 && slot < kSlotCount && slotEnabled[slot]) {
    selectedSlot = slot;
    return;
  }
  for (int32_t i = 0; i < kSlotCount && selectedSlot < 0; ++i)
    if (slotEnabled[i]) selectedSlot = i;
}

void TSaveWindow::ChooseSlot(int32_t slot) {
  if (state != kChoosing || !IsShown() || slot < 0 || slot >= kSlotCount || !slotEnabled[slot]) return;
  // Hiding comes before any question or operation, so the input the list took is given back first.
  Hide();
  if (ChecksVersion() && SlotHasNewerSave(slot)) {
    // Set before the message, since OnAnswer reopens the list at the chosen slot.
    chosen = slot;
    return ShowWrongVersion();
  }
  chosen = slot;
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

// Makes the chosen slot current, then leads to Execute through OnOperationDone. With a game to
// keep, the manager first writes it and calls back when done.
void TSaveWindow::Commit() {
  state = kCommitting;
  TSaveGameManager* manager = Manager();
  if (CommitSaves() && manager->GetCurrentGame()) {
    // The current game is written under the chosen slot first.
    manager->SelectSlot(&OperationDone, chosen, true, this);
    return;
  }
  // No callback is given here because the next line reports success itself; passing one as well
  // would run Execute twice.
  manager->SelectSlot(nullptr, chosen, false, nullptr);
  OnOperationDone(0);
}

void TSaveWindow::OperationDone(int32_t code, void* self) { static_cast<TSaveWindow*>(self)->OnOperationDone(code); }

// A close request wins over the result. A failed write starts over from the storage check, and
// Execute runs only after code 0.
void TSaveWindow::OnOperationDone(int32_t result) {
  if (closeRequested) return Close();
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

// Forgets the choice and runs the storage check again. With an idle index the list or the next
// operation may already have started when this returns, so callers do nothing after it.
void TSaveWindow::Retry() {
  chosen = -1;
  state = kPreparing;
  if (closeRequested) return Close();
  StorageCheck();
}

void TSaveWindow::End(int32_t result) {
  // The answer must be stored before Close, which reads it to decide whether the starting slot
  // comes back. Ending with kResultBack, for example, sets refused and restores the slot.
  if (closeRequested) {
    answer = result;
    refused = result != kResultDone;
    return Close();
  }
  Finish(result);
}

void TSaveWindow::AskOverwrite() { Ask(kOverwriteQuestion, kOverwriteKey, 2); }
void TSaveWindow::AskDamagedData() { Ask(kDamagedQuestion, kDataCorruptKey, 2); }
void TSaveWindow::ShowWrongVersion() { Ask(kWrongVersion, kInvalidVersionKey, 1); }
void TSaveWindow::ShowFailure(const char* text) { Ask(kFailureMessage, text, 2); }

// The state is set before the box opens because OnAnswer tells the questions apart by it alone.
// With a close request no box appears.
void TSaveWindow::Ask(int32_t questionState, const char* text, int32_t buttons) {
  state = questionState;
  if (closeRequested) return Close();
  client_->ShowMessageBox(text, buttons, &AnswerArrived, this, TClient::kBoxCancellable);
}

int32_t TSaveWindow::AnswerArrived(void* self, int32_t answer) {
  static_cast<TSaveWindow*>(self)->OnAnswer(answer);
  return 0;
}

// Routes the box's answer by the question that was asked. Each branch tests the word passed in,
// which stays the same while the called step changes the state, so at most one step runs per
// answer.
void TSaveWindow::OnAnswer(int32_t word) {
  if (closeRequested) return Close();
  switch (state) {
    case kOverwriteQuestion:
      if (word == 1) Commit();
      if (word == 2) ShowSlots(chosen);
      if (word == 3) End(kResultOverwriteDeclined);
      break;
    case kDamagedQuestion:
      // Accepting damaged data needs nothing of this platform's manager.
      if (word == 1) Retry();
      if (word == 2 || word == 3) End(kResultDamagedDeclined);
      break;
    case kWrongVersion:
      // Whatever the answer, the list comes back at the refused slot.
      ShowSlots(chosen);
      break;
    case kFailureMessage:
      OnFailureAnswer(word);
      break;
    default:
      break;
  }
}

void TSaveWindow::Update(int64_t, int64_t) {
  if (state == kClosed || !Manager()) return;
  if (storageWait) {
    const int32_t indexState = Manager()->GetState();
    if (indexState != 3) {
      storageWait = false;
      OnIndexState(indexState);
    }
  }
  // Checked again because the index step above can close the window.
  if (state != kClosed) client_->PollMessageBox();
  // A close request while the list shows counts as going back: End stores kResultBack and closes,
  // so the storage test below no longer applies.
  if (state == kChoosing && closeRequested) Back();
  if ((state == kChoosing || state == kOverwriteQuestion) && Manager()->GetState() != 2) OnStorageLost();
}

// The index stopped being idle while the player was choosing or being asked. The list or box goes
// away, the box's callback is dropped so no late answer reaches the new run, and Retry waits for
// the index again.
void TSaveWindow::OnStorageLost() {
  if (state == kChoosing) Hide();
  if (state == kOverwriteQuestion) {
    client_->messageBox.Hide();
    client_->ForgetPendingCallback(this);
  }
  Retry();
}

// Only notes the wish. The run acts on it at its next step (Ask, OnAnswer, OnOperationDone, Retry,
// ShowSlots, End or Update), so a manager operation under way is not cut off here.
void TSaveWindow::RequestClose() {
  if (state != kClosed) closeRequested = true;
}

void TSaveWindow::CloseSaveWindow() {
  if (state != kEndState) return;
  Close();
}

void TSaveWindow::Close() {
  state = kClosed;
  g_saveWindowOpen = false;
  TSaveGameManager* manager = Manager();
  if (manager) {
    // The manager and the client hold this window as a raw pointer for their callbacks, so both
    // must forget it before the run is over.
    manager->ForgetCallback(this);
    // Without kResultDone the slot current at Open returns, but only if a valid slot is current
    // now; a cleared one (-1) stays cleared.
    if (answer != kResultDone && TSaveGameManager::IsSlotValid(manager->GetCurrentSlot()))
      manager->RestoreSlot(startSlot);
  }
  if (client_) client_->ForgetPendingCallback(this);
  OnFinished();
  Hide();
}

// ---------------------------------------------------------------------------
// The kinds' answers.

int32_t TSaveWindow::PickSlot(bool* showList) {
  // The new-game window: the list once any save exists, else slot 0.
  *showList = HasAnySave();
  // The -1 makes Populate preselect the manager's current slot in the list; slot 0 goes straight
  // to Commit.
  return *showList ? -1 : 0;
}

bool TSaveWindow::IsSlotUsed(int32_t slot) const { return Manager()->HasSlotEntry(slot); }

bool TSaveWindow::HasAnySave() const {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (Manager()->HasSlotEntry(i)) return true;
  return false;
}

int32_t TSaveWindow::NewestSaveSlot() const {
  int32_t newest = -1;
  const TKZSaveGameIndex* best = nullptr;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const TKZSaveGameIndex* entry = Manager()->GetSlotEntry(i);
    // The comparison is strict, so of two saves with equal times the lower slot wins. Without any
    // entry the result stays -1.
    if (entry && (!best || best->saveTime.IsBefore(entry->saveTime))) {
      best = entry;
      newest = i;
    }
  }
  return newest;
}

bool TSaveWindow::SlotHasNewerSave(int32_t slot) const {
  const TKZSaveGameIndex* entry = Manager()->GetSlotEntry(slot);
  // An empty slot never counts as newer, and a stamp equal to kNewestReadableStamp is still
  // accepted.
  return entry && entry->buildStamp > kNewestReadableStamp;
}

// modes[2] picks the newest save and takes precedence over modes[3], which picks the current slot
// if valid. For both, modes[0] decides whether the list shows; otherwise it always shows, with the
// newest save selected.
int32_t TLoadGameSaveWindow::PickSlot(bool* showList) {
  TSaveGameManager* manager = Manager();
  const bool listByte = modes[0] != 0;
  if (modes[2]) {
    *showList = listByte;
    return manager->GetState() == 2 ? NewestSaveSlot() : -1;
  }
  if (modes[3] && TSaveGameManager::IsSlotValid(manager->GetCurrentSlot())) {
    *showList = listByte;
    return manager->GetCurrentSlot();
  }
  *showList = true;
  return NewestSaveSlot();
}

void TLoadGameSaveWindow::Execute() {
  // Without modes[1] the window only selects: Commit has already made the slot current, and
  // nothing is loaded.
  if (!modes[1]) return Complete(false);
  TSaveGameManager* manager = Manager();
  // LoadSlot takes no callback of its own and reports to the pending one, so it has to be set
  // first.
  manager->SetCallback(&LoadDone, this);
  manager->LoadSlot();
}

void TLoadGameSaveWindow::LoadDone(int32_t code, void* self) {
  static_cast<TLoadGameSaveWindow*>(self)->OnLoadResult(code);
}

void TLoadGameSaveWindow::OnLoadResult(int32_t code) {
  if (code == 0) return Complete(false);
  if (code == kDamagedData) return AskDamagedData();
  if (code != kSaveMissingPacks) return ShowFailure(kLoadFailKey);
  // Forces the list on a retry. With modes[2] set and no list, PickSlot would otherwise choose the
  // same newest save and fail on the same packs again.
  modes[0] = 1;
  std::string names;
  const TEStringList& missing = Manager()->GetMissingPacks();
  for (int32_t i = 0; i < missing.GetCount(); ++i) {
    if (i > 0) names += ", ";
    if (const TEString* name = missing.GetItem(i)) names += name->CStr();
  }
  std::string text = TranslateKey(kLoadFailDependenciesKey);
  // Only the first "%s" is replaced, and a text without one stays as it is. "Needs %s" with packs
  // A and B becomes "Needs A, B".
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, names);
  ShowFailure(text.c_str());
}

void TLoadGameSaveWindow::OnFailureAnswer(int32_t word) {
  if (word == 1) Retry();
  if (word == 2 || word == 3) End(kResultFailureDeclined);
}

int32_t TSelectSlotSaveWindow::PickSlot(bool* showList) {
  *showList = true;
  return -1;
}

int32_t TAutoSaveSaveGameWindow::PickSlot(bool* showList) {
  // A valid current slot is saved to without showing the list; with none, the player has to choose
  // one.
  const int32_t slot = Manager()->GetCurrentSlot();
  *showList = !TSaveGameManager::IsSlotValid(slot);
  return *showList ? -1 : slot;
}

void TAutoSaveSaveGameWindow::Execute() {
  // Anything that is not a TGame is passed on as null, so the cast is made only after the class
  // check.
  const auto* record = game && game->IsKindOf(TGame::kClassId) ? static_cast<const TGame*>(game.Get()) : nullptr;
  Manager()->SaveGameToSlot(record, &SaveDone, this);
}

// Only a successful save writes the player message. Damaged data leads to its own question, and
// every other code to the failure box, whose answer OnFailureAnswer handles.
void TAutoSaveSaveGameWindow::SaveDone(int32_t code, void* self) {
  auto* window = static_cast<TAutoSaveSaveGameWindow*>(self);
  if (code == 0) {
    DebugWrite(kDebugPlayerMessage, TSaveGameManager::kSaveMessageKey);
    return window->Complete(false);
  }
  if (code == kDamagedData) return window->AskDamagedData();
  window->ShowFailure(kSaveFailKey);
}

void TAutoSaveSaveGameWindow::OnFailureAnswer(int32_t word) {
  if (word == 1) Retry();
  if (word == 2 || word == 3) End(kResultFailureDeclined);
}
