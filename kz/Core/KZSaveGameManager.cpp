/*
 * Runs save-game requests as asynchronous file commands and keeps the index of save slots. A
 * manager method notes its operation in operation_ and calls a Request method of the core, which
 * queues a command carrying a request tag. SaveRequestCompleted later turns the command's result
 * and tag into a core status, and HandleCoreMessage matches that status with operation_ and calls
 * the success or failure hook. While a save runs, savedCopy_ holds the game that becomes
 * currentGame_ if the write succeeds. Initialize has to run before the index is loaded or saved,
 * because it sets the folder. The free functions work on index entries and lists alone and queue
 * nothing.
 */
#include "kz/Core/KZSaveGameManager.h"

#include "base/Memory/EHeap.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZFileThread.h"
#include "kz/Core/KZMapFile.h"
#include "platform/File.h"

// ---------------------------------------------------------------------------
// Build stamp, game root and index entries.

TEString FormatBuildStamp(int32_t stamp) {
  // A stamp counts 400 per year and 31 per month, with the day added on top. For 802076 the rest
  // is 76, so the day is 76 % 31 = 14, the month 76 / 31 + 1 = 3 and the year 802076 / 400 = 2005,
  // giving "14/03/2005".
  const int32_t rest = stamp % 400;
  TEString text;
  text.Format("%02d/%02d/%04d", rest % 31, rest / 31 + 1, stamp / 400);
  return text;
}

void TKZGame::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 10);
  stream->SerializeInt(value, 11);
  stream->SerializeIntDefault(version, 1, 12);
  stream->SerializeInt(values[0], 14);
  stream->SerializeInt(values[1], 15);
  stream->SerializeEmbedded(&contentPacks, this, 16);
}

void TKZGame::CaptureContentPacks() {
  // Emptied before the manager is looked up, so a game captured without a content-pack manager
  // lists no packs instead of keeping old ones.
  contentPacks.SetCount(0);
  TKZSPContentPackManager* manager = GetContentPackManager();
  if (!manager) return;
  for (int32_t i = 0; i < manager->RecordCount(); ++i)
    if (TKZContentPackRecord* record = manager->GetRecord(i)) contentPacks.Add(record->packId);
}

void TKZSaveGameIndex::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(slotNumber, 10);
  stream->SerializeEmbedded(&saveTime, this, 13);
  stream->SerializeEmbedded(&title, this, 14);
  stream->SerializeFloatDefault(gameFloat, 0.0f, 15);
  stream->SerializeIntDefault(gameNumber, 0, 16);
  stream->SerializeIntDefault(buildStamp, 0, 17);
  stream->SerializeEmbedded(&contentPackIds, this, 18);
  stream->SerializeStringList(contentPackNames, 20);
  stream->SerializeString(titleText, 22);
}

void TKZSaveGameIndexList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TKZSaveGameIndex::kClassId, this, 1);
}

int32_t ReadSaveIndexImage(const void* data, int32_t size, TKZSaveGameIndexList* list) {
  if (!list) return -1;
  // Parsing goes into a scratch list, so an image that fails to parse leaves the caller's list as
  // it was. The old entries are dropped only once the whole image has been read.
  TKZSaveGameIndexList scratch;
  if (ParseSaveIndexImage(data, size, &scratch) != 0) return -1;
  list->SetCount(0);
  for (int32_t i = 0; i < scratch.GetCount(); ++i)
    if (TKZSaveGameIndex* entry = scratch.GetEntry(i)) list->Add(entry);
  return 0;
}

// ---------------------------------------------------------------------------
// Index operations.

void FillIndexEntry(TKZSaveGameIndex* entry, const TELocalizedString& title, int32_t slotNumber, float gameFloat,
                    int32_t gameNumber) {
  if (!entry) return;
  entry->gameFloat = gameFloat;
  entry->slotNumber = slotNumber;
  entry->title.Assign(title);
  // Taken from the entry's own title just assigned, so both forms agree; GetIndexTitle prefers
  // this text over the localized title.
  entry->titleText = entry->title.GetText();
  entry->gameNumber = gameNumber;
  entry->buildStamp = kSaveBuildStamp;
  entry->saveTime.SetToNow();
  // Both lists are cleared before the manager check, so a reused entry never keeps the packs of an
  // earlier save.
  entry->contentPackIds.SetCount(0);
  entry->contentPackNames.SetCount(0);
  TKZSPContentPackManager* manager = GetContentPackManager();
  if (!manager) return;
  for (int32_t i = 0; i < manager->RecordCount(); ++i) {
    TKZContentPackRecord* record = manager->GetRecord(i);
    if (!record) continue;
    // Id and name are added together, so the same index in both lists means the same pack.
    // HasAllContentPacks relies on this to name a missing pack.
    entry->contentPackIds.Add(record->packId);
    entry->contentPackNames.Add(record->displayName.GetText().CStr(), 0);
  }
}

bool HasAllContentPacks(const TKZSaveGameIndex* entry, TEStrings* missing) {
  // No entry means no requirements, hence true. Without a content-pack manager the opposite holds:
  // every id the entry lists counts as missing.
  if (!entry) return true;
  TKZSPContentPackManager* manager = GetContentPackManager();
  bool all = true;
  for (int32_t i = 0; i < entry->contentPackIds.GetCount(); ++i) {
    if (manager && manager->FindRecordById(entry->contentPackIds.GetAt(i))) continue;
    all = false;
    // The loop goes on after the first missing pack so that all names are gathered. The bound
    // check covers an entry with fewer names than ids; such a pack still makes the result false
    // but adds no name. Names are appended to whatever the caller's list already holds.
    if (missing && i < entry->contentPackNames.GetCount()) missing->Add(entry->contentPackNames.GetItem(i)->CStr(), 0);
  }
  return all;
}

TKZSaveGameIndex* FindIndexEntry(const TKZSaveGameIndexList* list, int32_t slotNumber) {
  if (!list) return nullptr;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TKZSaveGameIndex* entry = list->GetEntry(i);
    // The first match wins, which is also the entry RemoveDuplicateSlots keeps.
    if (entry && entry->slotNumber == slotNumber) return entry;
  }
  return nullptr;
}

TKZSaveGameIndex* FindNewestIndexEntry(const TKZSaveGameIndexList* list) {
  if (!list) return nullptr;
  TKZSaveGameIndex* newest = nullptr;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TKZSaveGameIndex* entry = list->GetEntry(i);
    // Entries without a save time (year 0) and entries stamped by a build later than this one are
    // passed over, so the result can be null even for a list with entries.
    if (!entry || entry->saveTime.year == 0 || entry->buildStamp > kSaveBuildStamp) continue;
    // Testing "not before" rather than "after" settles ties: of two entries with the same time,
    // the one later in the list is returned.
    if (!newest || !entry->saveTime.IsBefore(newest->saveTime)) newest = entry;
  }
  return newest;
}

void RemoveDuplicateSlots(TKZSaveGameIndexList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TKZSaveGameIndex* kept = list->GetEntry(i);
    if (!kept) continue;
    // Walks backwards so that RemoveAt shifts only entries already checked. Slots 3, 5, 3, 3
    // become 3, 5: with i = 0, the entries at 3 and 2 are removed and the one at 1 stays.
    for (int32_t j = list->GetCount() - 1; j > i; --j) {
      TKZSaveGameIndex* later = list->GetEntry(j);
      if (later && later->slotNumber == kept->slotNumber) list->RemoveAt(j);
    }
  }
}

TEString GetSlotText(const TKZSaveGameIndex* entry) {
  TEString text;
  if (entry) text.AppendInt(entry->slotNumber);
  return text;
}

void GetIndexTitle(const TKZSaveGameIndex* entry, TELocalizedString& out) {
  // A null entry leaves the caller's string untouched; it is not cleared.
  if (!entry) return;
  if (!entry->titleText.IsEmpty()) {
    out.Clear();
    out = TELocalizedString::FromUtf8(entry->titleText.CStr());
  } else {
    out.Assign(entry->title);
  }
}

// ---------------------------------------------------------------------------
// The core's save-game file requests.

namespace {

// The tag travels with the file command and is all that SaveRequestCompleted has to tell the
// requests apart. It selects both the extra work on completion and the pair of statuses, so a new
// tag needs a case in both status functions; otherwise it reports as kTagWriteSaveGameAlt, which
// is their default.
enum SaveRequestTag : int32_t {
  kTagReadSaveGame = 0,
  kTagWriteSaveGame = 1,
  kTagReadSaveIndex = 2,
  kTagWriteSaveIndex = 3,
  kTagDeleteSave = 4,
  kTagWriteSaveGameAlt = 5,
};

int32_t FailureStatusOf(int32_t tag) {
  switch (tag) {
    case kTagReadSaveGame: return kCoreStatusSaveGameReadFailed;
    case kTagWriteSaveGame: return kCoreStatusSaveGameWriteFailed;
    case kTagReadSaveIndex: return kCoreStatusSaveIndexReadFailed;
    case kTagWriteSaveIndex: return kCoreStatusSaveIndexWriteFailed;
    case kTagDeleteSave: return kCoreStatusFileDeleteFailed;
    default: return kCoreStatusSaveGame2WriteFailed;
  }
}

int32_t SuccessStatusOf(int32_t tag) {
  switch (tag) {
    case kTagReadSaveGame: return kCoreStatusSaveGameRead;
    case kTagWriteSaveGame: return kCoreStatusSaveGameWritten;
    case kTagReadSaveIndex: return kCoreStatusSaveIndexRead;
    case kTagWriteSaveIndex: return kCoreStatusSaveIndexWritten;
    case kTagDeleteSave: return kCoreStatusFileDeleted;
    default: return kCoreStatusSaveGame2Written;
  }
}

// Removes the compressed form of a save ("<name>" + the core's compressor
// extension), which reads would otherwise prefer over the plain file.
bool DeleteCompressedForm(TKZCore* core, const TEString& target) {
  const TEString& extension = core->GetCompressedFileExtension();
  // With no extension the name built below would be that of the plain file itself, and a completed
  // write would delete the save it had just made.
  if (extension.IsEmpty()) return false;
  return plat::DeleteFile(TEString(target).AppendCString(extension.CStr()).CStr());
}

// Main thread: the completion of every save-game request.
void SaveRequestCompleted(void* userData, TKZFileCommand* command) {
  TKZCore* core = static_cast<TKZCore*>(userData);
  if (!core || !command) return;
  const int32_t tag = command->GetRequestTag();
  // A finished file command is only the first condition. For reads, the core must also accept the
  // bytes, and a negative result there turns the request into a failure.
  bool ok = command->GetStatus() == kFileStatusDone;
  switch (tag) {
    case kTagReadSaveGame: ok = ok && core->ReadSavedGame(command) >= 0; break;
    case kTagReadSaveIndex: ok = ok && core->ReadSaveIndex(command) >= 0; break;
    case kTagWriteSaveGame:
    case kTagWriteSaveIndex:
    case kTagWriteSaveGameAlt:
      // The file thread replaced the file whole; a stale compressed save would
      // shadow the new one.
      if (ok) DeleteCompressedForm(core, command->GetFileName());
      break;
    case kTagDeleteSave:
      // The compressed form goes too, or the deleted save would still load.
      if (DeleteCompressedForm(core, command->GetFileName())) ok = true;
      break;
    default: break;
  }
  // Posted last, so that by the time a listener hears of a read save, the core has already taken
  // in its contents.
  core->PostStatus(ok ? SuccessStatusOf(tag) : FailureStatusOf(tag));
}

// A request that could not be queued still completes, with its failure.
int32_t Queued(TKZCore* core, int32_t id, int32_t tag) {
  // A negative id means that no command is under way and no callback will come. Posting the
  // failure here keeps a manager from waiting in its operation for good.
  if (id < 0) core->PostStatus(FailureStatusOf(tag));
  return id;
}

int32_t QueueSaveRead(TKZCore* core, const char* fileName, int32_t tag) {
  if (!fileName || !*fileName) return Queued(core, -1, tag);
  TERef ref;
  {
    // Commands die on whichever thread drops them last: not on a thread heap.
    TEHeapScopeGuard noHeap(nullptr);
    TECreateObject<TKZFileCommand>(ref);
    TKZFileCommand* command = static_cast<TKZFileCommand*>(ref.Get());
    command->SetKind(kFileCommandLoad);
    command->SetFileName(fileName);
    command->SetCompressorExtension(core->GetCompressedFileExtension().CStr());
    command->SetRequestTag(tag);
    command->SetCallback(&SaveRequestCompleted, core);
  }
  // Queued only when completely filled in, since the file thread may take the command at once.
  return Queued(core, core->GetFileThread().QueueCommand(ref), tag);
}

int32_t QueueSaveWrite(TKZCore* core, TEMemoryStream& image, bool built, const char* fileName, int32_t tag) {
  // A failed image build joins the path of a missing file name: nothing is queued, so the existing
  // file on disk is not touched, and the failure status is posted.
  if (!built || !fileName || !*fileName) return Queued(core, -1, tag);
  TKZWriteRequest request;
  request.fileName = fileName;
  request.requestTag = tag;
  // Points into the caller's image, a local of the Request method that is gone once that method
  // returns.
  request.data = image.GetBuffer();
  request.size = image.GetSize();
  request.callback = &SaveRequestCompleted;
  request.userData = core;
  return Queued(core, core->GetFileThread().QueueWrite(request), tag);
}

}  // namespace

int32_t TKZCore::RequestReadSaveGame(const char* fileName) { return QueueSaveRead(this, fileName, kTagReadSaveGame); }

int32_t TKZCore::RequestReadSaveIndex(const char* fileName) { return QueueSaveRead(this, fileName, kTagReadSaveIndex); }

int32_t TKZCore::RequestWriteSaveGame(TEObject* root, const char* fileName) {
  TEMemoryStream image;
  // The image is built here, during the call, so changes made to the game afterwards do not reach
  // the file.
  const bool built = BuildSaveGameImage(root, &image) == 0;
  return QueueSaveWrite(this, image, built, fileName, kTagWriteSaveGame);
}

int32_t TKZCore::RequestWriteSaveGameAlt(TEObject* root, const char* fileName) {
  TEMemoryStream image;
  // Builds the same kind of image as RequestWriteSaveGame; the tag differs, so completion is
  // reported with the second pair of statuses.
  const bool built = BuildSaveGameImage(root, &image) == 0;
  return QueueSaveWrite(this, image, built, fileName, kTagWriteSaveGameAlt);
}

int32_t TKZCore::RequestWriteSaveIndex(TEObject* indexList, const char* fileName) {
  TEMemoryStream image;
  const bool built = BuildSaveIndexImage(indexList, &image) == 0;
  return QueueSaveWrite(this, image, built, fileName, kTagWriteSaveIndex);
}

int32_t TKZCore::RequestDeleteSave(const char* fileName) {
  TKZDeleteRequest request;
  request.fileName = fileName;
  request.requestTag = kTagDeleteSave;
  request.callback = &SaveRequestCompleted;
  request.userData = this;
  // A null or empty name skips the queue and takes the -1 path, which posts the delete failure.
  const int32_t id = fileName && *fileName ? fileThread_.QueueDelete(request) : -1;
  return Queued(this, id, kTagDeleteSave);
}

TKZSaveGameIndexList* TKZCore::GetSaveIndex() {
  // Created on first use and then kept, so later calls return the same list while saveIndex_ holds
  // it.
  if (!saveIndex_) TECreateObject<TKZSaveGameIndexList>(saveIndex_);
  return static_cast<TKZSaveGameIndexList*>(saveIndex_.Get());
}

// ---------------------------------------------------------------------------
// The manager.

TKZCore* TKZSaveGameManager::FindCore() const {
  // The owner's core comes first; the global one serves a manager with no owner or whose owner has
  // no core. The result may still be null, so callers check it.
  TKZCore* core = owner_ ? owner_->GetCore() : nullptr;
  return core ? core : ::GetCore();
}

void TKZSaveGameManager::Refuse(FailureHook hook) {
  // The failure hook is written for an operation that has ended: it calls EndOperation, and
  // OnGameSaveFailed also drops savedCopy_. Here another operation is still running, so both
  // values are kept and put back. A second SaveGame during a save would otherwise lose the copy
  // that OnGameSaved needs.
  const int32_t running = operation_;
  TERef copy = savedCopy_;
  (this->*hook)(kSaveRefused);
  operation_ = running;
  savedCopy_ = copy;
}

void TKZSaveGameManager::OnGameLoaded() {
  TKZCore* core = FindCore();
  TEObject* read = core ? core->GetSavedGame() : nullptr;
  TERef clone;
  // The manager keeps its own clone, apart from the core's object. If there is nothing to clone or
  // cloning fails, the previous current game stays, and the operation ends all the same.
  if (read && Succeeded(CloneObject(read, clone)) && clone) currentGame_ = clone;
  EndOperation();
}

void TKZSaveGameManager::OnGameLoadFailed(int32_t) { EndOperation(); }

void TKZSaveGameManager::OnGameSaved() {
  // Makes the copy taken when the save began the current game, so play that went on during the
  // write is not part of it.
  if (savedCopy_) currentGame_ = savedCopy_;
  savedCopy_.ReleaseRef();
  EndOperation();
}

void TKZSaveGameManager::OnGameSaveFailed(int32_t) {
  // Only the pending copy is dropped; currentGame_ still holds the last game loaded or saved with
  // success.
  savedCopy_.ReleaseRef();
  EndOperation();
}

void TKZSaveGameManager::OnSaveDeleted() { EndOperation(); }
void TKZSaveGameManager::OnSaveDeleteFailed(int32_t) { EndOperation(); }
void TKZSaveGameManager::OnSecondSaveWritten() { EndOperation(); }
void TKZSaveGameManager::OnSecondSaveFailed(int32_t) { EndOperation(); }
void TKZSaveGameManager::OnIndexLoaded() { EndOperation(); }
void TKZSaveGameManager::OnIndexLoadFailed(int32_t) { EndOperation(); }
void TKZSaveGameManager::OnIndexSaved() { EndOperation(); }
void TKZSaveGameManager::OnIndexSaveFailed(int32_t) { EndOperation(); }

void TKZSaveGameManager::ClearIndex() { index_.SetCount(0); }

void TKZSaveGameManager::LoadSaveIndex(const char* name) {
  if (IsBusy()) return Refuse(&TKZSaveGameManager::OnIndexLoadFailed);
  // Set before the request, because HandleCoreMessage drops a completion that does not match
  // operation_. The same order is kept in the other operations, and the failure hooks called
  // directly below end the operation again.
  operation_ = kLoadIndex;
  TKZCore* core = FindCore();
  if (!core) return OnIndexLoadFailed(kSaveFailed);
  // The name is relative to the save folder; a null name leaves the folder path alone.
  core->RequestReadSaveIndex(TEString(saveFolder_).AppendCString(name ? name : "").CStr());
}

void TKZSaveGameManager::SaveSaveIndex(const char* name) {
  if (IsBusy()) return Refuse(&TKZSaveGameManager::OnIndexSaveFailed);
  operation_ = kSaveIndex;
  TKZCore* core = FindCore();
  if (!core) return OnIndexSaveFailed(kSaveFailed);
  core->RequestWriteSaveIndex(&index_, TEString(saveFolder_).AppendCString(name ? name : "").CStr());
}

void TKZSaveGameManager::LoadGame(const char* name) {
  if (IsBusy()) return Refuse(&TKZSaveGameManager::OnGameLoadFailed);
  operation_ = kLoadGame;
  TKZCore* core = FindCore();
  if (!core) return OnGameLoadFailed(kSaveFailed);
  // Unlike the index methods, this passes the name on without the save folder, so the caller
  // supplies the full path. DeleteSave, SaveGame and SaveSecondKind do the same.
  core->RequestReadSaveGame(name);
}

void TKZSaveGameManager::DeleteSave(const char* name) {
  if (IsBusy()) return Refuse(&TKZSaveGameManager::OnSaveDeleteFailed);
  operation_ = kDeleteSave;
  TKZCore* core = FindCore();
  if (!core) return OnSaveDeleteFailed(kSaveFailed);
  core->RequestDeleteSave(name);
}

// Returns 0 on every path, so the return value tells nothing; the outcome comes through
// OnGameSaved or OnGameSaveFailed.
int32_t TKZSaveGameManager::SaveGame(const char* name, TEObject* game) {
  if (IsBusy()) {
    Refuse(&TKZSaveGameManager::OnGameSaveFailed);
    return 0;
  }
  operation_ = kSaveGame;
  TKZCore* core = FindCore();
  // A game that cannot be copied cannot be archived either: fail before
  // writing, so that success never leaves the manager without a current game.
  if (!core || !game || Failed(CloneObject(game, savedCopy_)) || !savedCopy_) {
    OnGameSaveFailed(kSaveFailed);
    return 0;
  }
  core->RequestWriteSaveGame(game, name);
  return 0;
}

void TKZSaveGameManager::SaveSecondKind(const char* argument) {
  if (IsBusy()) return Refuse(&TKZSaveGameManager::OnSecondSaveFailed);
  operation_ = kSaveSecondKind;
  // Writes the current game, not one passed in, so a load or save must have succeeded before. The
  // separate code lets the hook tell this case from a failed write.
  if (!currentGame_) return OnSecondSaveFailed(kSaveNoCurrentGame);
  TKZCore* core = FindCore();
  if (!core) return OnSecondSaveFailed(kSaveFailed);
  core->RequestWriteSaveGameAlt(currentGame_.Get(), argument);
}

void TKZSaveGameManager::Initialize(TKZClient* owner) {
  owner_ = owner;
  TKZCore* core = FindCore();
  saveFolder_ = core ? core->GetBasePath() : TEString();
  // No separator is added in front, so the base path has to end with one. Without a core the
  // folder is the relative "Saves\".
  saveFolder_.AppendCString("Saves\\");
}

void TKZSaveGameManager::HandleCoreMessage(TKZCoreMessage* message) {
  if (!message) return;
  // Every client's manager hears every status: only the manager running the
  // operation takes its completion.
  auto completes = [this](int32_t operation) { return operation_ == operation; };
  switch (message->code) {
    case kCoreStatusSaveGameRead:
      if (completes(kLoadGame)) OnGameLoaded();
      break;
    case kCoreStatusSaveGameReadFailed:
      if (completes(kLoadGame)) OnGameLoadFailed(kSaveFailed);
      break;
    case kCoreStatusSaveGameWritten:
      if (completes(kSaveGame)) OnGameSaved();
      break;
    case kCoreStatusSaveGameWriteFailed:
      if (completes(kSaveGame)) OnGameSaveFailed(kSaveFailed);
      break;
    case kCoreStatusSaveIndexRead:
      if (completes(kLoadIndex)) OnIndexLoaded();
      break;
    case kCoreStatusSaveIndexReadFailed:
      if (completes(kLoadIndex)) OnIndexLoadFailed(kSaveFailed);
      break;
    case kCoreStatusSaveIndexWritten:
      if (completes(kSaveIndex)) OnIndexSaved();
      break;
    case kCoreStatusSaveIndexWriteFailed:
      if (completes(kSaveIndex)) OnIndexSaveFailed(kSaveFailed);
      break;
    case kCoreStatusFileDeleted:
      if (completes(kDeleteSave)) OnSaveDeleted();
      break;
    case kCoreStatusFileDeleteFailed:
      if (completes(kDeleteSave)) OnSaveDeleteFailed(kSaveFailed);
      break;
    case kCoreStatusSaveGame2Written:
      if (completes(kSaveSecondKind)) OnSecondSaveWritten();
      break;
    case kCoreStatusSaveGame2WriteFailed:
      if (completes(kSaveSecondKind)) OnSecondSaveFailed(kSaveFailed);
      break;
    default: break;
  }
}

void TKZSaveGameManager::StoreIndexEntry(int32_t slotNumber) {
  TKZSaveGameIndex* prepared = GetPreparedEntry();
  if (!prepared) return;
  // An existing entry for the slot is overwritten in place, so storing twice to one slot does not
  // add a second entry.
  TKZSaveGameIndex* entry = FindIndexEntry(&index_, slotNumber);
  if (!entry) {
    TERef created;
    TECreateObject<TKZSaveGameIndex>(created);
    entry = static_cast<TKZSaveGameIndex*>(created.Get());
    index_.Add(entry);
  }
  // The prepared entry may itself be the one in the index; it is then not copied onto itself.
  if (entry != prepared) CopyObject(entry, prepared);
  // Set after the copy, which brings the prepared entry's own slot number along: prepared for slot
  // 2 but stored to 4, the entry must end up with 4.
  entry->slotNumber = slotNumber;
}

void RegisterSaveGameClasses() {
  RegisterObjectClass<TKZSaveGameIndex>();
  RegisterObjectClass<TKZSaveGameIndexList>();
}
