/*
 * Saves, loads and deletes games by slot and keeps the index of saves in step with the files, one
 * request at a time. A request made while another runs is refused; otherwise it stores the slot
 * and the callback, and the base class does the file work. The completion handlers then update the
 * index entry of currentSlot_ and report through FinishWithCode. A successful save, or a delete
 * that removes an entry, reports only once the index file has been written as well.
 */
#include "game/App/Client/SaveGameManager.h"

#include <strings.h>

#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "game/App/Client/Client.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCore.h"
#include "platform/File.h"

namespace {

TERef NewGameRecord() {
  TERef ref;
  ref.Adopt(new TGame);
  return ref;
}

TERef NewIndexEntry() {
  TERef ref;
  ref.Adopt(new TKZSaveGameIndex);
  return ref;
}

// Gives null for a missing owner and for one that is not a TClient, so callers have to test the
// result.
TClient* GameClient(TKZClient* owner) {
  return owner && owner->IsKindOf(TClient::kClassId) ? static_cast<TClient*>(owner) : nullptr;
}

}  // namespace

TSaveGameManager::TSaveGameManager() : gameCopy_(NewGameRecord()), prepared_(NewIndexEntry()) {}

TSaveGameManager::~TSaveGameManager() = default;

TGame* TSaveGameManager::GetGameCopy() const { return static_cast<TGame*>(gameCopy_.Get()); }

// ---------------------------------------------------------------------------
// Completions.

void TSaveGameManager::OnGameLoaded() {
  TKZSaveGameManager::OnGameLoaded();
  // The prepared entry becomes a copy of the loaded slot's entry, or null if the slot has none.
  KeepCurrentEntry(GetSlotEntry(currentSlot_));
  FinishWithCode(0);
}

void TSaveGameManager::OnGameLoadFailed(int32_t code) {
  TKZSaveGameManager::OnGameLoadFailed(code);
  FinishWithCode(code);
}

void TSaveGameManager::OnGameSaved() {
  TKZSaveGameManager::OnGameSaved();
  saveMessage_.Hide();
  if (TClient* client = GameClient(GetOwner())) client->ShowTimedMessage(kGameSavedKey, kGameSavedSeconds);
  TKZSaveGameIndex* entry = SlotEntryForWrite(currentSlot_);
  // The slot's entry and the save entry can be the same object, which needs no copy.
  if (entry != GetSaveEntry()) CopyObject(entry, GetSaveEntry());
  // Set after the copy, which may have brought along another slot number.
  entry->slotNumber = currentSlot_;
  KeepCurrentEntry(entry);
  // The callback is not run here; it waits for OnIndexSaved or OnIndexSaveFailed.
  SaveSaveIndex(kIndexFileName);
}

void TSaveGameManager::OnGameSaveFailed(int32_t code) {
  TKZSaveGameManager::OnGameSaveFailed(code);
  saveMessage_.Hide();
  FinishWithCode(code);
}

void TSaveGameManager::OnSaveDeleted() {
  TKZSaveGameManager::OnSaveDeleted();
  DropSlotEntry();
}

void TSaveGameManager::OnSaveDeleteFailed(int32_t code) {
  TKZSaveGameManager::OnSaveDeleteFailed(code);
  // A refused delete has not touched the file, so the index stays as it is.
  if (code == kSaveRefused) return FinishWithCode(code);
  // A slot file that is still there keeps its entry: the index must not lose
  // a save that can still be loaded.
  if (!deletePath_.IsEmpty() && plat::GetFileAttributes(deletePath_.CStr()) != plat::kInvalidFileAttributes)
    return FinishWithCode(kSaveFailed);
  // The file is gone or no path was recorded, so the entry is dropped as after a successful
  // delete.
  DropSlotEntry();
}

void TSaveGameManager::OnSecondSaveWritten() {
  TKZSaveGameManager::OnSecondSaveWritten();
  // This kind of save is described by the prepared entry, not by the save entry that OnGameSaved
  // uses. Without one, the index is written unchanged.
  if (TKZSaveGameIndex* current = GetPreparedEntry()) {
    TKZSaveGameIndex* entry = SlotEntryForWrite(currentSlot_);
    if (entry != current) CopyObject(entry, current);
    entry->slotNumber = currentSlot_;
  }
  SaveSaveIndex(kIndexFileName);
}

void TSaveGameManager::OnSecondSaveFailed(int32_t code) {
  TKZSaveGameManager::OnSecondSaveFailed(code);
  FinishWithCode(code);
}

void TSaveGameManager::OnIndexLoaded() {
  TKZSaveGameManager::OnIndexLoaded();
  TKZCore* core = FindCore();
  // The index is filled before OnIndexReady and the callback, so both already see the new entries.
  // Without a core it ends up empty.
  InstallIndex(core ? core->GetSaveIndex() : nullptr);
  OnIndexReady();
  FinishWithCode(0);
}

void TSaveGameManager::InstallIndex(const TKZSaveGameIndexList* read) {
  TKZSaveGameIndexList& index = GetIndex();
  index.SetCount(0);
  for (int32_t i = 0; read && i < read->GetCount(); ++i) {
    TKZSaveGameIndex* entry = read->GetEntry(i);
    TERef copy;
    // The index gets its own clones, independent of the list that was read. Entries that are null,
    // fail to clone or have another class are left out, so the result can be shorter than the
    // source.
    if (entry && Succeeded(CloneObject(entry, copy)) && copy && copy->IsKindOf(TKZSaveGameIndex::kClassId))
      index.Add(copy.Get());
  }
}

void TSaveGameManager::OnIndexLoadFailed(int32_t code) {
  TKZSaveGameManager::OnIndexLoadFailed(code);
  FinishWithCode(code);
}

void TSaveGameManager::OnIndexSaved() {
  TKZSaveGameManager::OnIndexSaved();
  FinishWithCode(0);
}

void TSaveGameManager::OnIndexSaveFailed(int32_t code) {
  TKZSaveGameManager::OnIndexSaveFailed(code);
  FinishWithCode(code);
}

// ---------------------------------------------------------------------------
// Requests.

TEString TSaveGameManager::FullPath(const char* name) const {
  // A name with a colon counts as a full path and is used as it is. Any other is appended directly
  // to the save folder, which must therefore end in a separator; null gives the folder itself.
  if (name && std::strchr(name, ':')) return TEString(name);
  return TEString(GetSaveFolder()).AppendCString(name ? name : "");
}

void TSaveGameManager::LoadSaveIndex(const char* name) {
  TKZSaveGameManager::LoadSaveIndex(name);
  // Set when the load is requested, not when it succeeds: GetState then reports 3 while the
  // manager is busy and 2 afterwards, even if the load failed.
  indexLoaded_ = true;
}

void TSaveGameManager::LoadGame(const char* name) { TKZSaveGameManager::LoadGame(FullPath(name).CStr()); }

void TSaveGameManager::DeleteSave(const char* name) {
  const TEString path = FullPath(name);
  // A delete requested during another operation must not replace the path that OnSaveDeleteFailed
  // checks for the running one.
  if (!IsBusy()) deletePath_ = path;
  TKZSaveGameManager::DeleteSave(path.CStr());
}

int32_t TSaveGameManager::SaveGame(const char* name, TEObject* game) {
  return TKZSaveGameManager::SaveGame(FullPath(name).CStr(), game);
}

void TSaveGameManager::Initialize(TKZClient* owner) {
  TKZSaveGameManager::Initialize(owner);
  saveMessage_.Setup(kSaveMessageKey, kSaveMessageSeconds);
}

bool TSaveGameManager::SaveCurrentGameToSlot(int32_t slot) {
  if (!IsSlotValid(slot)) {
    // The failure is reported through the callback; the return value is true in either case.
    FinishWithCode(kSaveFailed);
    return true;
  }
  SaveSecondKind(FullPath(SaveSlotFileName(slot).CStr()).CStr());
  return true;
}

// Ends a request. The callback runs at most once, since a second call finds it already cleared.
void TSaveGameManager::FinishWithCode(int32_t code) {
  // Cleared first: the callback may start the next request.
  const Callback callback = callback_;
  void* userData = userData_;
  callback_ = nullptr;
  userData_ = nullptr;
  if (callback) callback(code, userData);
}

TKZSaveGameIndex* TSaveGameManager::GetSlotEntry(int32_t slot) const {
  return FindIndexEntry(&const_cast<TSaveGameManager*>(this)->GetIndex(), slot);
}

int32_t TSaveGameManager::GetState() const {
  // 0 means that the index has not been requested yet, 3 that an operation is running and 2 that
  // the manager is idle.
  if (!indexLoaded_) return 0;
  return IsBusy() ? 3 : 2;
}

// ---------------------------------------------------------------------------
// The save windows' requests.

TEString TSaveGameManager::SaveSlotFileName(int32_t slot) {
  TEString name("slot");
  // File names count from 1: slot 0 is "slot1.vsg". An invalid slot gives that name too, so
  // callers check the slot first to keep from touching the first save.
  name.AppendInt(IsSlotValid(slot) ? slot + 1 : 1);
  name.AppendCString(".vsg");
  return name;
}

void TSaveGameManager::SelectSlot(Callback callback, int32_t slot, bool keepCurrent, void* userData) {
  // A running request keeps its slot and its callback.
  if (IsBusy()) return Reject(callback, userData, kSaveRefused);
  const bool keep = keepCurrent && GetCurrentGame();
  // Rejected before any field changes, so the old selection stands. Without a game to keep, an
  // invalid slot is accepted and leaves no usable slot selected.
  if (keep && !IsSlotValid(slot)) return Reject(callback, userData, kSaveFailed);
  previousSlot_ = currentSlot_;
  currentSlot_ = slot;
  SetCallback(callback, userData);
  if (keep) {
    // The current game is written to the newly selected slot, and the callback follows when that
    // save ends.
    SaveCurrentGameToSlot(slot);
    return;
  }
  // Without a callback only the selection changes; the current game and the prepared entry stay.
  if (!callback) return;
  ReleaseCurrentGame();
  SetPreparedEntry(nullptr);
  FinishWithCode(0);
}

void TSaveGameManager::SaveGameToSlot(const TGame* game, Callback callback, void* userData) {
  if (IsBusy()) return Reject(callback, userData, kSaveRefused);
  if (!game) return Reject(callback, userData, kSaveNoCurrentGame);
  // The game is copied, so the caller's object is not the one being written.
  CopyObject(GetGameCopy(), const_cast<TGame*>(game));
  SetCallback(callback, userData);
  SaveToSlot();
}

void TSaveGameManager::SaveToSlot() {
  if (IsBusy()) return FinishWithCode(kSaveRefused);
  if (!IsSlotValid(currentSlot_)) {
    // The copy is discarded on failure too, so a later save does not start from this data.
    gameCopy_ = NewGameRecord();
    return FinishWithCode(kSaveFailed);
  }
  // Has to come before the save, because OnGameSaved copies the save entry into the index.
  PrepareEntry(*GetGameCopy());
  saveMessage_.Show();
  // This reference keeps the record alive through the SaveGame call, while gameCopy_ already holds
  // a fresh one for the next request.
  TERef saving = gameCopy_;
  gameCopy_ = NewGameRecord();
  SaveGame(SaveSlotFileName(currentSlot_).CStr(), saving.Get());
}

void TSaveGameManager::PrepareEntry(const TGame& game) {
  TELocalizedString location;
  TClient* client = GameClient(GetOwner());
  // The kind is nonzero only when there is a client, so the use of client below cannot meet null.
  // Kinds outside 1 to 6 leave the location empty.
  const int32_t kind = client ? client->locationKind : 0;
  if (kind == 2)
    location.SetKey(client->currentLocation.name.CStr());
  else if (kind == 1 || (kind >= 3 && kind <= 6))
    location.SetKey(kTowerLocationKey);
  // Every other field describes this save whatever the location.
  FillIndexEntry(GetSaveEntry(), location, currentSlot_, game.playTime, game.value);
}

void TSaveGameManager::LoadSlot() {
  if (IsBusy()) return FinishWithCode(kSaveRefused);
  // Emptied first, so the list names only the packs missing in this attempt.
  saveMessage_.missingPacks.SetCount(0);
  if (!IsSlotValid(currentSlot_)) return FinishWithCode(kSaveFailed);
  TKZSaveGameIndex* entry = GetSlotEntry(currentSlot_);
  // A slot without an entry is reported with the same code as missing packs. Both go through
  // OnGameLoadFailed, so the base class handles them as a failed load.
  if (!entry || !HasAllContentPacks(entry, &saveMessage_.missingPacks)) return OnGameLoadFailed(kSaveMissingPacks);
  LoadGame(SaveSlotFileName(currentSlot_).CStr());
}

void TSaveGameManager::DeleteSlot(Callback callback, int32_t slot, void* userData) {
  if (IsBusy()) return Reject(callback, userData, kSaveRefused);
  if (!IsSlotValid(slot)) return Reject(callback, userData, kSaveFailed);
  previousSlot_ = currentSlot_;
  // The completion handlers look up the entry by currentSlot_, so the slot to delete has to be the
  // selected one.
  currentSlot_ = slot;
  SetCallback(callback, userData);
  DeleteSave(SaveSlotFileName(slot).CStr());
}

bool TSaveGameManager::UseExpansionFolder() {
  TKZSPContentPackManager* packs = GetContentPackManager();
  if (!packs || packs->ActiveCount() <= 0) return false;
  const TEString folder = GetSaveFolder();
  // Already there: a second call must not move the saves one folder further.
  if (folder.EndsWith("- Expansion\\")) return false;
  TEString old = folder;
  // The separator is cut so the suffix joins the folder's own name: "Saves\\" becomes "Saves-
  // Expansion".
  if (old.LastChar() == '\\') old.Truncate(old.Length() - 1);
  TEString expansion = TEString(old).AppendCString("- Expansion\\");
  TEString target = TEString(old).AppendCString("- Expansion");
  // The folder is moved only if the target does not exist and the old one does, so an existing
  // expansion folder is not replaced.
  if (plat::GetFileAttributes(target.CStr()) == plat::kInvalidFileAttributes &&
      plat::GetFileAttributes(old.CStr()) != plat::kInvalidFileAttributes)
    plat::MoveFile(old.CStr(), target.CStr());
  if (strcasecmp(folder.CStr(), expansion.CStr()) == 0) return false;
  // The entries in memory were read for the old folder. Returning true tells the caller that the
  // folder has changed.
  ClearIndex();
  SetSaveFolder(expansion.CStr());
  return true;
}

// ---------------------------------------------------------------------------

TKZSaveGameIndex* TSaveGameManager::SlotEntryForWrite(int32_t slot) {
  if (TKZSaveGameIndex* entry = GetSlotEntry(slot)) return entry;
  TERef created = NewIndexEntry();
  TKZSaveGameIndex* entry = static_cast<TKZSaveGameIndex*>(created.Get());
  // The number has to be set for GetSlotEntry to find this entry next time; otherwise each save
  // would add another.
  entry->slotNumber = slot;
  GetIndex().Add(entry);
  return entry;
}

void TSaveGameManager::KeepCurrentEntry(const TKZSaveGameIndex* entry) {
  if (!entry) return SetPreparedEntry(nullptr);
  // A copy keeps the prepared entry from changing when the index entry is later overwritten or
  // removed.
  TERef copy = NewIndexEntry();
  CopyObject(copy.Get(), const_cast<TKZSaveGameIndex*>(entry));
  SetPreparedEntry(static_cast<TKZSaveGameIndex*>(copy.Get()));
}

void TSaveGameManager::DropSlotEntry() {
  TKZSaveGameIndex* entry = GetSlotEntry(currentSlot_);
  // With no entry to remove the index file is already right, so the request ends here. Otherwise
  // it ends when the index has been saved.
  if (!entry) return FinishWithCode(0);
  GetIndex().Remove(entry);
  SaveSaveIndex(kIndexFileName);
}
