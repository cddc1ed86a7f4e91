/*
 * Reads, writes and numbers the parts of a resource pack: libraries with their categories, carried
 * language files and records of needed packs. Its lists read their items through
 * SerializeItemsOfKind, and the typed getters check the class again before they cast. A library
 * fills in missing resource ids once its fields are read, while AddResource may renew an id before
 * the resource goes in; both draw numbers from the pack, so SetPack has to come first. A language
 * file takes its block from an archive or from disk, and Mount turns the block into a dictionary
 * that Unmount later unloads by name.
 */
#include "kz/Core/KZPackLibrary.h"

#include <strings.h>

#include <algorithm>
#include <climits>

#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Storage/EFileName.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Core/KZResourcePack.h"

namespace {

// Reads or writes the list's items; a reader keeps only objects of the kind,
// also when a class was registered under a misleading base id.
void SerializeItemsOfKind(TEObjectList* list, TEStorageStream* stream, uint32_t kind) {
  const bool reading = stream->HasMode(kStorageModeRead);
  // Items already in the list are not checked, only those appended by this read.
  const int32_t before = list->GetCount();
  stream->SerializeObjectListOfKind(list, kind, stream->context, 1);
  if (!reading) return;
  bool dropped = false;
  for (int32_t i = before; i < list->GetCount(); ++i) {
    TEObject* item = list->GetItem(i);
    if (item && !item->IsKindOf(kind)) {
      // The slot is only emptied here, so the indices stay valid during the loop; RemoveNulls
      // closes the gaps afterwards.
      list->SetItem(i, nullptr);
      dropped = true;
    }
  }
  if (dropped) list->RemoveNulls();
}

// Null counts as an empty name, and two empty names are equal.
bool SameNameNoCase(const TEString& a, const char* b) {
  const bool aEmpty = a.IsEmpty(), bEmpty = !b || !b[0];
  if (aEmpty || bEmpty) return aEmpty && bEmpty;
  return strcasecmp(a.CStr(), b) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Categories.

void TKZCategory::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(name, 10);
  stream->SerializeIntDefault(index, -1, 11);
}

void TKZCategoryList::Serialize(TEStorageStream* stream) {
  if (!stream) return;
  TEObjectList::Serialize(stream);
  // Runs after the whole list is read, so that every stored index is known before free ones are
  // handed out.
  if (stream->HasMode(kStorageModeRead)) AssignCategoryIndices();
}

void TKZCategoryList::SerializeItems(TEStorageStream* stream) {
  SerializeItemsOfKind(this, stream, TKZCategory::kClassId);
}

TKZCategory* TKZCategoryList::GetCategory(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TKZCategory::kClassId) ? static_cast<TKZCategory*>(item) : nullptr;
}

// Tries 0, 1, 2... against the whole list. With n categories at most n indices are taken, so the
// search ends at n or earlier: indices 0, 1 and 3 give 2.
int32_t TKZCategoryList::FindFreeCategoryIndex() const {
  // Some index up to the count is always free.
  for (int32_t candidate = 0;; ++candidate) {
    bool used = false;
    for (int32_t i = GetCount() - 1; i >= 0 && !used; --i) {
      const TKZCategory* category = GetCategory(i);
      used = category && category->index == candidate;
    }
    if (!used) return candidate;
  }
}

void TKZCategoryList::AssignCategoryIndices() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZCategory* category = GetCategory(i);
    // Each index is stored before the next search and so counts as used there: a list holding -1,
    // 0, -1 becomes 1, 0, 2.
    if (category && category->index == -1) category->index = FindFreeCategoryIndex();
  }
}

// ---------------------------------------------------------------------------
// Pack libraries.

TKZResourcePackLibrary::~TKZResourcePackLibrary() = default;

void TKZResourcePackLibrary::SerializeFields(TEStorageStream* stream) {
  TELibrary::SerializeFields(stream);
  stream->SerializeEmbedded(&categories_, this, 30);
  // Must follow the base call, which reads the resources.
  if (stream->HasMode(kStorageModeRead)) AssignMissingIds();
}

HRESULT TKZResourcePackLibrary::AddResource(TEResource* resource, const char* name) {
  if (!resource) return E_FAIL;
  const char* label = resource->GetSecondName().CStr();
  // An id of -1 means "none yet". Setting it here also skips the pack check below, so a resource
  // gets one warning at most.
  if (resource->GetId() != -1 && IsAttached() && manager_->FindResourceById(resource->GetId())) {
    resource->SetId(-1);
    DebugPrintf("%s: ID is already used, new ID generated!", 3, label);
  }
  // The upper bits of an id are the number of the pack that issued it: resource 5 of pack 3 has
  // the id 3 x 4,194,304 + 5 = 12,582,917, and the shift gives 3 again. Without a pack the
  // comparison is with -1, so an unlocked id of 0 or above is dropped.
  if (resource->GetId() != -1 && resource->GetExtraByte() == 0) {
    const int32_t packNumber = pack_ ? pack_->GetPackNumber() : -1;
    if ((resource->GetId() >> kPackResourceIdShift) != packNumber) {
      resource->SetId(-1);
      DebugPrintf("%s: ID wasn't locked (saved), new ID generated!", 3, label);
    }
  }
  if (resource->GetId() == -1) AssignResourceId(resource);
  return TELibrary::AddResource(resource, name);
}

void TKZResourcePackLibrary::AssignResourceId(TEResource* resource) {
  if (!resource) return;
  if (pack_) {
    int32_t id = pack_->NextResourceId();
    // The lookup needs an attached manager; without one the first number is taken. The retry limit
    // makes the loop end even when the numbers keep colliding.
    for (int32_t retry = 0; retry < kMaxIdRetries && IsAttached() && manager_->FindResourceById(id); ++retry)
      id = pack_->NextResourceId();
    resource->SetId(id);
  }
  // A new id starts unlocked, so AddResource renews it if the resource moves to a library of
  // another pack before LockResourceIds has run.
  resource->SetExtraByte(0);
}

void TKZResourcePackLibrary::AssignMissingIds() {
  for (int32_t i = 0; i < resources_.GetCount(); ++i) {
    TEResource* resource = resources_.GetResource(i);
    if (resource && resource->GetId() == -1) AssignResourceId(resource);
  }
}

// A locked id skips the pack number check in AddResource, so it survives a move to another pack's
// library. It is still renewed when the manager already holds it.
void TKZResourcePackLibrary::LockResourceIds() {
  for (int32_t i = 0; i < resources_.GetCount(); ++i)
    if (TEResource* resource = resources_.GetResource(i)) resource->SetExtraByte(1);
}

void TKZResourcePackLibraryList::SerializeItems(TEStorageStream* stream) {
  SerializeItemsOfKind(this, stream, TKZResourcePackLibrary::kClassId);
}

TKZResourcePackLibrary* TKZResourcePackLibraryList::GetPackLibrary(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TKZResourcePackLibrary::kClassId) ? static_cast<TKZResourcePackLibrary*>(item)
                                                                    : nullptr;
}

// ---------------------------------------------------------------------------
// Language files.

TKZResourcePackLanguageFile::~TKZResourcePackLanguageFile() {
  Unmount();
  ThreadHeapFree(data_);
}

void TKZResourcePackLanguageFile::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(fileName_, 10);
  // Works on a copy: when reading, size_ is set only by Allocate, after the number has been
  // checked against the stream.
  int32_t size = size_;
  stream->SerializeInt(size, 11);
  if (stream->HasMode(kStorageModeRead)) {
    // The size comes from the file: no block larger than the bytes present.
    if (size < 0 || size > stream->GetAvailableBytes(12)) {
      // A size of 500 with 200 bytes present fails the read and leaves an empty object, and the
      // block below is then skipped. A size of 0 is no failure, even when the available count is
      // negative.
      if (size != 0) stream->SetFailed();
      size = 0;
    }
    if (!Allocate(size)) {
      stream->SetFailed();
      return;
    }
  }
  if (size_ != 0) stream->SerializeBytes(data_, size_, 12);
}

bool TKZResourcePackLanguageFile::Allocate(int32_t size) {
  // Comes first, so that no dictionary made from the old block stays loaded under this object.
  Unmount();
  ThreadHeapFree(data_);
  data_ = nullptr;
  released_ = 0;
  size_ = 0;
  // Zero succeeds with no block; a negative size fails. The object is empty in both cases.
  if (size <= 0) return size == 0;
  // One byte more, always zero: readers of the text find its end even when
  // the archived block has no terminator.
  data_ = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size) + 1));
  if (!data_) return false;
  std::fill(data_, data_ + size + 1, uint8_t{0});
  // The extra zero byte is not counted, so it is never written to an archive.
  size_ = size;
  return true;
}

// Tells "given up" from "never had one": released_ stays 1 until Allocate or LoadFile runs again.
// The dictionary name is kept, so Unmount can still unload what was mounted.
void TKZResourcePackLanguageFile::FreeData() {
  ThreadHeapFree(data_);
  data_ = nullptr;
  released_ = 1;
  size_ = 0;
}

bool TKZResourcePackLanguageFile::LoadFile(const char* path) {
  if (!path) return false;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return false;
  const int32_t length = file.GetSize();
  // Keeps length + 2 within the int32_t range.
  if (length < 0 || length >= INT_MAX - 1) return false;
  // The file goes into a new block, and the old one is replaced only after a full read; a failure
  // before that leaves the object as it was.
  auto* block = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(length) + 2));
  if (!block) return false;
  if (length > 0 && file.Read(block, length) != length) {
    ThreadHeapFree(block);
    return false;
  }
  file.Close();
  block[length] = 0;
  block[length + 1] = 0;
  Unmount();
  ThreadHeapFree(data_);
  data_ = block;
  // The first zero belongs to the block, the second lies behind it like the extra byte of
  // Allocate. A file of 100 bytes gives size_ 101 in an allocation of 102.
  size_ = length + 1;
  released_ = 0;
  fileName_ = path;
  return true;
}

bool TKZResourcePackLanguageFile::Mount(bool automaticTextIds) {
  // A file of the same relative name on disk wins over the carried copy.
  TEString lowered;
  LowerAsciiInto(lowered, fileName_.CStr());
  for (int32_t at = lowered.FindChar(0, '\\'); at >= 0; at = lowered.FindChar(at + 1, '\\')) {
    TEString rest = lowered.From(at + 1);
    if (!IsSafeContentFileName(rest.CStr())) continue;
    if (FileExists(rest.CStr())) return false;
    TEString enciphered;
    ReplaceFileExtension(enciphered, rest.CStr(), ".8ld");
    if (FileExists(enciphered.CStr())) return false;
  }
  if (!data_ || fileName_.IsEmpty()) return false;
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  if (!dictionaries) return false;
  // One object holds one dictionary name, so an earlier dictionary has to go before the name is
  // overwritten.
  Unmount();
  // The block ends with the zero LoadFile put after the text; the parser is
  // given the text alone.
  int32_t length = size_;
  while (length > 0 && data_[length - 1] == 0) --length;
  // For the 101 bytes LoadFile made of a 100-byte text, the length passed is 100. The name
  // returned is what Unmount needs later; an empty one means nothing was loaded.
  dictionaryName_ = dictionaries->LoadDictionaryFromMemory(reinterpret_cast<const char*>(data_), length, true,
                                                           fileName_.CStr(), automaticTextIds);
  return !dictionaryName_.IsEmpty();
}

void TKZResourcePackLanguageFile::Unmount() {
  if (dictionaryName_.IsEmpty()) return;
  if (TEDictionaryManager* dictionaries = GetCoreDictionaryManager())
    dictionaries->UnloadDictionary(dictionaryName_.CStr());
  // Cleared even when the manager is gone, which makes a second call do nothing.
  dictionaryName_ = "";
}

void TKZResourcePackLanguageFileList::SerializeItems(TEStorageStream* stream) {
  SerializeItemsOfKind(this, stream, TKZResourcePackLanguageFile::kClassId);
}

TKZResourcePackLanguageFile* TKZResourcePackLanguageFileList::GetFile(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TKZResourcePackLanguageFile::kClassId)
             ? static_cast<TKZResourcePackLanguageFile*>(item)
             : nullptr;
}

// The first match wins. A null or empty name finds the first file without a name.
int32_t TKZResourcePackLanguageFileList::IndexOfFileName(const char* name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKZResourcePackLanguageFile* file = GetFile(i);
    if (file && SameNameNoCase(file->GetFileName(), name)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Dependencies.

void TKZResourcePackDependency::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(fileName, 20);
  stream->SerializeString(text, 21);
  stream->SerializeInt(number, 22);
  stream->SerializeByteDefault(optional, 0, 23);
}

void TKZResourcePackDependencyList::SerializeItems(TEStorageStream* stream) {
  SerializeItemsOfKind(this, stream, TKZResourcePackDependency::kClassId);
}

TKZResourcePackDependency* TKZResourcePackDependencyList::GetDependency(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TKZResourcePackDependency::kClassId)
             ? static_cast<TKZResourcePackDependency*>(item)
             : nullptr;
}

bool MakeDependencyPath(const char* rootFolder, const char* fileName, TEString& out) {
  // Emptied before the check, so a refused name leaves no old path behind. fileName must therefore
  // not point into out.
  out = "";
  if (!IsSafeContentFileName(fileName)) return false;
  out = rootFolder ? rootFolder : "";
  // No separator is put in between: rootFolder has to end with one.
  out.AppendCString(fileName);
  return true;
}

void RegisterPackLibraryClasses() {
  RegisterObjectClass<TKZCategory>();
  RegisterObjectClass<TKZResourcePackLibrary>();
  RegisterObjectClass<TKZResourcePackDependency>();
  RegisterObjectClass<TKZResourcePackDependencyList>();
  RegisterObjectClass<TKZResourcePackLanguageFile>();
  RegisterObjectClass<TKZResourcePackLanguageFileList>();
}
