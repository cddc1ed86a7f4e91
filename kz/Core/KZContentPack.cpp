/*
 * Maps game file paths to the content pack that supplies them. RegisterContentPack lists a pack's
 * files in a record and hands it to the manager, which keeps records sorted by priority;
 * ActivateAll then copies their ids, in that order, into the active list. Path lookups reduce a
 * path to its form relative to the game folder and search the active packs, so a registered pack
 * has no effect on them before activation. The manager's lock guards the records, the active ids
 * and the game folder.
 */
#include "kz/Core/KZContentPack.h"

#include <cstring>

#include "base/Storage/EFileName.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"

namespace {

std::atomic<TKZSPContentPackManager*> gManager{nullptr};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Changes ASCII letters only, in place; other bytes stay as they are.
void LowerCase(TEString& text) {
  char* characters = text.GetCharacters();
  if (!characters) return;
  for (char* p = characters; *p; ++p) *p = LowerAscii(*p);
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  return *a == *b;
}

// Case counts here, so both strings must already be lower-cased. A length of 0 matches any text.
bool StartsWith(const char* text, const char* prefix, size_t length) { return std::strncmp(text, prefix, length) == 0; }

// Grows an array of `size`-byte entries by the growth rule; false, keeping the
// old array, when it cannot.
bool GrowArray(void** array, int32_t* capacity, size_t size) {
  // The new capacity is stored only once the block exists, so after a failure the array and its
  // capacity still agree.
  const int32_t grown = TEGrowCapacity(*capacity);
  void* block = ThreadHeapRealloc(*array, size * static_cast<size_t>(grown));
  if (!block) return false;
  *array = block;
  *capacity = grown;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

void* TKZContentPackRecord::operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
void TKZContentPackRecord::operator delete(void* block) { ThreadHeapFree(block); }

// ---------------------------------------------------------------------------
// Manager

void* TKZSPContentPackManager::operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
void TKZSPContentPackManager::operator delete(void* block) { ThreadHeapFree(block); }

void TKZSPContentPackManager::OnPackActivated(int32_t) {}
void TKZSPContentPackManager::OnPackDeactivated(int32_t) {}

TKZSPContentPackManager::~TKZSPContentPackManager() {
  RemoveAll();
  ThreadHeapFree(records_);
  ThreadHeapFree(activeIds_);
}

// The default leaves the bool untouched, so a caller must set it beforehand.
bool TKZSPContentPackManager::CheckContentChanged(bool*) { return true; }
bool TKZSPContentPackManager::CheckContentReady() { return true; }

void TKZSPContentPackManager::InitRecord(TKZContentPackRecord* record, int32_t packId,
                                         const TELocalizedString& displayName, const TEKeyValueFile& settings) {
  if (!record) return;
  record->packId = packId;
  record->displayName = displayName;
  record->priority = 0;
  record->files.SetCount(0);
  record->settings.AssignFrom(settings);
}

// On success the manager owns the record and RemoveAll deletes it; on failure it stays with the
// caller. The priority must be set before the call, since it decides the place.
HRESULT TKZSPContentPackManager::InsertRecord(TKZContentPackRecord* record) {
  if (!record) return E_FAIL;
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heapOff(nullptr);
  if (recordCount_ == recordCapacity_) {
    void* array = records_;
    if (!GrowArray(&array, &recordCapacity_, sizeof(TKZContentPackRecord*))) return E_FAIL;
    records_ = static_cast<TKZContentPackRecord**>(array);
  }
  // Higher priorities come first, and equal ones keep their order of insertion: a new 3 among 5,
  // 3, 1 goes to index 2.
  int32_t at = 0;
  while (at < recordCount_ && records_[at]->priority >= record->priority) ++at;
  std::memmove(records_ + at + 1, records_ + at, sizeof(TKZContentPackRecord*) * static_cast<size_t>(recordCount_ - at));
  records_[at] = record;
  ++recordCount_;
  return S_OK;
}

void TKZSPContentPackManager::ActivateAll() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heapOff(nullptr);
  for (int32_t k = 0; k < recordCount_; ++k) {
    const int32_t id = records_[k]->packId;
    // The hook runs under the lock and before the id is listed, so path lookups do not find this
    // pack yet.
    OnPackActivated(id);
    int32_t count = activeCount_.load(std::memory_order_relaxed);
    if (count == activeCapacity_) {
      void* array = activeIds_;
      if (!GrowArray(&array, &activeCapacity_, sizeof(int32_t))) continue;
      activeIds_ = static_cast<int32_t*>(array);
    }
    activeIds_[count] = id;
    activeCount_.store(count + 1, std::memory_order_release);
  }
  active_.store(true, std::memory_order_release);
}

// The records stay, so ActivateAll can list the packs again. The id array is kept for reuse; only
// the count drops to 0.
void TKZSPContentPackManager::DeactivateAll() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heapOff(nullptr);
  for (int32_t k = 0; k < recordCount_; ++k) OnPackDeactivated(records_[k]->packId);
  activeCount_.store(0, std::memory_order_release);
  active_.store(false, std::memory_order_release);
}

// Pointers to records or their folder strings handed out earlier are dead after this.
// DeactivateAll takes its ids from the records, so it must come first if the hooks are to run.
void TKZSPContentPackManager::RemoveAll() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heapOff(nullptr);
  for (int32_t k = 0; k < recordCount_; ++k) delete records_[k];
  recordCount_ = 0;
}

void TKZSPContentPackManager::SetGameFolder(const char* folder) {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heapOff(nullptr);
  gameFolder_.Assign(folder);
  LowerCase(gameFolder_);
  // The closing backslash makes prefix tests stop at a folder boundary: "c:\game\" does not match
  // "c:\gamedata\x". An empty folder stays empty.
  if (!gameFolder_.IsEmpty() && gameFolder_.LastChar() != '\\') gameFolder_.AppendChar('\\');
}

// With the game folder "c:\game\", both "C:\Game\Maps\a.map" and
// "C:\Game\Expansion\One\Maps\a.map" become "maps\a.map". A path outside the game folder is only
// lower-cased. Only backslashes count as separators.
void TKZSPContentPackManager::NormalisePath(TEString& path) const {
  LowerCase(path);
  const char* text = path.CStr();
  const size_t rootLength = static_cast<size_t>(gameFolder_.Length());
  static const char kExpansion[] = "expansion\\";
  const size_t expansionLength = sizeof(kExpansion) - 1;
  if (StartsWith(text, gameFolder_.CStr(), rootLength) && StartsWith(text + rootLength, kExpansion, expansionLength)) {
    // Under the expansion folder: the expansion's own folder name goes too.
    const char* rest = text + rootLength + expansionLength;
    const char* separator = std::strchr(rest, '\\');
    // A path with nothing below the expansion's own folder name becomes empty.
    path = separator ? TEString(separator + 1) : TEString();
  } else if (rootLength > 0 && StartsWith(text, gameFolder_.CStr(), rootLength)) {
    path = TEString(text + rootLength);
  }
}

// The caller must hold the lock, which is why a relaxed load of the count is enough.
int32_t TKZSPContentPackManager::FindRecordIndex(const char* path) const {
  TEString normalised(path);
  NormalisePath(normalised);
  const char* wanted = normalised.CStr();
  const int32_t activeCount = activeCount_.load(std::memory_order_relaxed);
  // The active list is the outer loop, so when two packs contain the same file, the one activated
  // first wins.
  for (int32_t a = 0; a < activeCount; ++a) {
    for (int32_t k = 0; k < recordCount_; ++k) {
      const TKZContentPackRecord* record = records_[k];
      if (record->packId != activeIds_[a]) continue;
      const int32_t fileCount = record->files.GetCount();
      for (int32_t f = 0; f < fileCount; ++f)
        if (EqualNoCase(record->files.GetItem(f)->CStr(), wanted)) return k;
    }
  }
  return -1;
}

int32_t TKZSPContentPackManager::GetContentPackId(const char* path) {
  TECriticalSectionGuard guard(lock_);
  const int32_t at = FindRecordIndex(path);
  // 0 stands for a path that no active pack contains.
  return at < 0 ? 0 : records_[at]->packId;
}

// The string belongs to the record, so the pointer lasts only as long as the record and its folder
// stay unchanged.
const char* TKZSPContentPackManager::GetContentFolder(const char* path) {
  TECriticalSectionGuard guard(lock_);
  const int32_t at = FindRecordIndex(path);
  return at < 0 ? nullptr : records_[at]->folder.CStr();
}

bool TKZSPContentPackManager::ResolvePath(TEString& path) {
  TECriticalSectionGuard guard(lock_);
  const int32_t at = FindRecordIndex(path.CStr());
  if (at < 0) return false;
  TEString normalised(path);
  NormalisePath(normalised);
  // The folder ends in a backslash, so the two parts join directly: "packs\one\" and "maps\a.map"
  // give "packs\one\maps\a.map".
  path = records_[at]->folder.ConcatString(normalised);
  return true;
}

// Searches all records, active or not.
TKZContentPackRecord* TKZSPContentPackManager::FindRecordById(int32_t packId) {
  TECriticalSectionGuard guard(lock_);
  for (int32_t k = 0; k < recordCount_; ++k)
    if (records_[k]->packId == packId) return records_[k];
  return nullptr;
}

const char* TKZSPContentPackManager::FolderOfId(int32_t packId) {
  const TKZContentPackRecord* record = FindRecordById(packId);
  return record ? record->folder.CStr() : nullptr;
}

TKZContentPackRecord* TKZSPContentPackManager::GetRecord(int32_t index) {
  TECriticalSectionGuard guard(lock_);
  return index >= 0 && index < recordCount_ ? records_[index] : nullptr;
}

int32_t TKZSPContentPackManager::RecordCount() {
  TECriticalSectionGuard guard(lock_);
  return recordCount_;
}

// The index counts active packs, not records. An id whose record has since been removed gives
// E_FAIL.
HRESULT TKZSPContentPackManager::GetPackAlias(int32_t activeIndex, TEString& out) {
  TECriticalSectionGuard guard(lock_);
  if (activeIndex < 0 || activeIndex >= activeCount_.load(std::memory_order_relaxed)) return E_FAIL;
  const int32_t id = activeIds_[activeIndex];
  for (int32_t k = 0; k < recordCount_; ++k)
    if (records_[k]->packId == id) return records_[k]->settings.GetValue("PackAlias", out);
  return E_FAIL;
}

// ---------------------------------------------------------------------------
// The process-wide manager

TKZSPContentPackManager* CreateContentPackManager() {
  TKZSPContentPackManager* existing = gManager.load(std::memory_order_acquire);
  if (existing) return existing;
  TKZSPContentPackManager* manager = new TKZPCSPContentPackManager;
  gManager.store(manager, std::memory_order_release);
  return manager;
}

TKZSPContentPackManager* GetContentPackManager() { return gManager.load(std::memory_order_acquire); }

// The pointer is cleared before the delete, so later calls of GetContentPackManager get null
// rather than a manager being destroyed.
void DestroyContentPackManager() { delete gManager.exchange(nullptr, std::memory_order_acq_rel); }

HRESULT RegisterContentPack(TKZSPContentPackManager* manager, int32_t packId, const char* folder,
                            const TELocalizedString& displayName, const TEKeyValueFile& settings) {
  if (!manager || !folder || !*folder) return E_FAIL;
  TKZContentPackRecord* record = new TKZContentPackRecord;
  // The record's operator new is noexcept and reports a full heap with null, so its result has to
  // be tested.
  if (!record) return E_FAIL;
  TKZSPContentPackManager::InitRecord(record, packId, displayName, settings);
  record->folder.Assign(folder);
  if (record->folder.LastChar() != '\\') record->folder.AppendChar('\\');
  // The files are listed once, here, before the record is shared and without holding the lock;
  // files added to the folder later are not found.
  FindFilesToList(record->files, record->folder.CStr(), "", "*", true);
  if (Failed(manager->InsertRecord(record))) {
    delete record;
    return E_FAIL;
  }
  return S_OK;
}
