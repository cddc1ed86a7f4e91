/*
 * Reads, writes and mounts resource packs: a fixed header followed by a serialized archive of
 * libraries, loose resources and language files. ReadPackFile undoes any compression and hands the
 * bytes to ReadPackHeader, which creates the pack object and lets it serialize itself. Load then
 * mounts the language files and registers the resources with the manager, ActivateResources raises
 * their render need counts, and Unload takes counts, registrations and dictionaries back. Packs
 * share resources of the same name through a use count in spare word 1. The pack number goes into
 * the built-in libraries' names and into new resource ids.
 */
#include "kz/Core/KZResourcePack.h"

#include <zlib.h>

#include <cstring>
#include <optional>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EFileReplace.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Storage/EFileName.h"
#include "base/Math/EHash.h"
#include "base/Memory/EHeap.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZInflatePool.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/World/KZResourceManager.h"

namespace {

constexpr uint8_t kPackTag[4] = {'R', 'P', 'K', 0};

// Only text is folded to lower case, and only A to Z, so suffix must be given in lower case:
// "PACK.RPK" matches ".rpk", but a suffix ".RPK" would match nothing.
bool EndsWithNoCase(const char* text, const char* suffix) {
  size_t n = std::strlen(text), m = std::strlen(suffix);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char a = text[n - m + i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

void EncodePackHeader(uint8_t* out, uint32_t classId, int32_t packNumber, int32_t archiveLength,
                      const char* name) {
  std::memset(out, 0, kPackHeaderSize);
  std::memcpy(out, kPackTag, 4);
  StoreLE32(out + 4, classId);
  StoreLE32(out + 8, static_cast<uint32_t>(packNumber));
  StoreLE32(out + 12, static_cast<uint32_t>(archiveLength));
  if (name) {
    size_t n = std::strlen(name);
    // A longer name is cut to the field without a terminator; DecodePackHeader puts the zero back
    // after the field.
    if (n > static_cast<size_t>(kPackHeaderNameSize)) n = kPackHeaderNameSize;
    std::memcpy(out + kPackHeaderNameOffset, name, n);
  }
}

bool DecodePackHeader(const void* data, int32_t size, TKZPackFileHeader* out) {
  if (!data || !out || size < kPackHeaderSize) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  std::memcpy(out->tag, p, 4);
  out->classId = LoadLE32(p + 4);
  out->packNumber = static_cast<int32_t>(LoadLE32(p + 8));
  out->archiveLength = static_cast<int32_t>(LoadLE32(p + 12));
  // A 30-character name has no terminator in its field; the reserved zeros
  // after it end it, but the copy is bounded regardless.
  std::memcpy(out->name, p + kPackHeaderNameOffset, kPackHeaderNameSize);
  out->name[kPackHeaderNameSize] = 0;
  return true;
}

bool IsPackFileName(const char* path) {
  if (!path) return false;
  for (const char* ext : {".rpk", ".spk", ".vpk", ".psp", ".pvp", ".prp"}) {
    if (EndsWithNoCase(path, ext)) return true;
  }
  return false;
}

// Each pack gets a block of 128 numbers, so library 2 of pack 3 becomes 2 + 3 * 128 = 386.
// AddBuiltInLibrary assigns numbers up to 126 only, which keeps packs out of each other's block.
// The unsigned arithmetic makes a large pack number wrap instead of overflowing.
int32_t PackLibraryNameNumber(int32_t libraryNumber, int32_t packNumber) {
  return static_cast<int32_t>(static_cast<uint32_t>(libraryNumber) + static_cast<uint32_t>(packNumber) * 128u);
}

// The pack number fills the bits from kPackResourceIdShift up and the counter the bits below; a
// counter that outgrows its bits carries into the pack number.
int32_t PackResourceId(int32_t packNumber, int32_t counter) {
  return static_cast<int32_t>((static_cast<uint32_t>(packNumber) << kPackResourceIdShift) +
                              static_cast<uint32_t>(counter));
}

// Inverse of PackResourceId while the counter stays within its bits. The unsigned shift keeps an
// id with the top bit set from turning negative.
int32_t PackNumberOfResourceId(int32_t resourceId) {
  return static_cast<int32_t>(static_cast<uint32_t>(resourceId) >> kPackResourceIdShift);
}

// Leaves name alone when the file is found where it says, or nowhere (-1). Otherwise name is
// rewritten relative to the game folder: its folder part is dropped and the bare file name is
// searched for, first below RESOURCES and then below EXPANSION, so a file present in both comes
// from RESOURCES.
int32_t ResolvePackLibraryPath(const char* gameFolder, TEString& name) {
  const char* folder = gameFolder ? gameFolder : "";
  if (FileExists(TEString(folder).AppendCString(name.CStr()).CStr())) return 0;
  TEString fileName;
  ExtractFileName(fileName, name.CStr());  // the whole name when it has no folder
  if (fileName.IsEmpty()) return -1;
  for (const char* tree : {"RESOURCES\\", "EXPANSION\\"}) {
    TEString found;
    if (Succeeded(FindFileRecursive(TEString(folder).AppendCString(tree).CStr(), fileName.CStr(), found))) {
      name = TEString(tree).Append(found);
      return 0;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------

TKZResourcePack::TKZResourcePack() {
  // The libraries exist before anything is read, since SerializeFields reads into them in place.
  // ref gives up its reference at the end of each pass, and the list keeps the library alive.
  for (uint8_t number : kBuiltInLibraryNumbers) {
    TERef ref;
    auto* library = new TKZResourcePackLibrary;
    ref.Adopt(library);
    AddBuiltInLibrary(library, number);
  }
  NameBuiltInLibraries();
}

TKZResourcePack::~TKZResourcePack() {
  // A library held elsewhere must not reach back into this pack.
  for (int32_t i = 0; i < builtInLibraries_.GetCount(); ++i) {
    TKZResourcePackLibrary* library = builtInLibraries_.GetPackLibrary(i);
    if (library && library->GetPack() == this) library->SetPack(nullptr);
  }
}

// The order matters: the pack number (20) is read before the libraries and own resources (23 to
// 26), because those may draw ids from it. The three built-in libraries take fields 23, 24 and 25
// in the order of kBuiltInLibraryNumbers, so reordering that table would change the saved form.
void TKZResourcePack::SerializeFields(TEStorageStream* stream) {
  const bool reading = stream->HasMode(kStorageModeRead);
  stream->SerializeEmbedded(&languageFiles_, this, 16);
  stream->SerializeEmbedded(&versionData_, this, 17);
  stream->SerializeStringList(languageFileNames_, 18);
  stream->SerializeInt(nextResourceNumber_, 19);
  stream->SerializeInt(packNumber_, 20);
  // Resources read without ids below get them from this number.
  if (reading) NameBuiltInLibraries();
  stream->SerializeStringList(libraryFileNames_, 21);
  stream->SerializeString(packName_, 22);
  for (int32_t i = 0; i < 3; ++i)
    stream->SerializeEmbedded(GetBuiltInLibrary(kBuiltInLibraryNumbers[i]), this, 23 + i);
  stream->SerializeEmbedded(&ownResources_, this, 26);
  stream->SerializeEmbedded(&ownLanguageFile_, this, 28);
  stream->SerializeEmbedded(&dependencies_, this, 29);
  if (reading) {
    TidyLanguageFileNames();
    // Keeps NextResourceId from handing out counters below the minimum after reading a pack that
    // stored a smaller one.
    if (nextResourceNumber_ < kMinNextResourceNumber) nextResourceNumber_ = kMinNextResourceNumber;
  }
}

void TKZResourcePack::Serialize(TEStorageStream* stream) {
  if (!stream) return;
  SerializeFields(stream);
  // Subclasses that replace SerializeFields still get the names.
  if (stream->HasMode(kStorageModeRead)) NameBuiltInLibraries();
}

void TKZResourcePack::Notify(TENotifyMessage* message) { builtInLibraries_.Notify(message); }

void TKZResourcePack::CopyFrom(TERef&) {}

void TKZResourcePack::NameBuiltInLibraries() {
  for (int32_t i = 0; i < builtInLibraries_.GetCount(); ++i) {
    TKZResourcePackLibrary* library = builtInLibraries_.GetPackLibrary(i);
    if (!library) continue;
    TEString name(PackLibraryNameNumber(library->GetLibraryNumber(), packNumber_));
    library->SetName(library->GetManager(), name.CStr());
  }
}

// Refuses a library already in the list and a number already taken, since GetBuiltInLibrary
// returns the first match. A number outside 0 to 126 is not stored, and the library keeps the one
// it has.
HRESULT TKZResourcePack::AddBuiltInLibrary(TKZResourcePackLibrary* library, int32_t number) {
  if (!library || builtInLibraries_.IndexOf(library) >= 0) return E_FAIL;
  for (int32_t i = 0; i < builtInLibraries_.GetCount(); ++i) {
    TKZResourcePackLibrary* other = builtInLibraries_.GetPackLibrary(i);
    if (other && other->GetLibraryNumber() == number) return E_FAIL;
  }
  if (number >= 0 && number < 127) library->SetLibraryNumber(static_cast<uint8_t>(number));
  library->SetPack(this);
  builtInLibraries_.Add(library);
  return S_OK;
}

TKZResourcePackLibrary* TKZResourcePack::GetBuiltInLibrary(int32_t number) const {
  for (int32_t i = 0; i < builtInLibraries_.GetCount(); ++i) {
    TKZResourcePackLibrary* library = builtInLibraries_.GetPackLibrary(i);
    if (library && library->GetLibraryNumber() == number) return library;
  }
  return nullptr;
}

void TKZResourcePack::LockResourceIds() {
  for (int32_t i = 0; i < builtInLibraries_.GetCount(); ++i)
    if (TKZResourcePackLibrary* library = builtInLibraries_.GetPackLibrary(i)) library->LockResourceIds();
}

TEString TKZResourcePack::GameFolder() {
  // Not the resource manager's root: the core sets that to the game folder
  // followed by "Resources\", and pack data names files from the game folder.
  TEString folder = GetLanguageBasePath(GetCoreDictionaryManager());
  if (!folder.IsEmpty() && folder.LastChar() != '\\' && folder.LastChar() != '/') folder.AppendChar('\\');
  return folder;
}

void TKZResourcePack::TidyLanguageFileNames() {
  // Backwards, because Delete moves the later items down and would make a forward loop skip one.
  for (int32_t i = languageFileNames_.GetCount() - 1; i >= 0; --i) {
    TEString* item = languageFileNames_.GetItem(i);
    bool blank = true;
    if (item && !item->IsEmpty()) {
      for (const char* c = item->CStr(); *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
          blank = false;
          break;
        }
      }
    }
    if (blank) languageFileNames_.Delete(i);
  }
}

// For each language file the data carried in the pack is tried before a file on disk, and is freed
// once mounted. Dictionaries loaded from disk are remembered by the name the dictionary manager
// returned, which Unmount uses to unload them. A missing file is no error: the result is S_OK
// either way.
HRESULT TKZResourcePack::Mount() {
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  if (!dictionaries) return S_OK;
  // The own language file: from memory, else the file beside the pack file.
  if (ownLanguageFile_.Mount(false)) {
    ownLanguageFile_.FreeData();
  } else {
    TEString path;
    if (TEDictionaryManager::MakePackLanguageFilePath(filePath_.CStr(), path)) {
      if (!ownDictionaryName_.IsEmpty()) dictionaries->UnloadDictionary(ownDictionaryName_.CStr());
      ownDictionaryName_ = dictionaries->LoadDictionaryFile(path.CStr(), false);
    }
  }
  const TEString gameFolder = GameFolder();
  if (gameFolder.IsEmpty()) {
    // No game folder yet: only what the pack carries can be mounted.
    for (int32_t i = 0; i < languageFiles_.GetCount(); ++i) {
      TKZResourcePackLanguageFile* file = languageFiles_.GetFile(i);
      if (file && file->Mount(false)) file->FreeData();
    }
    return S_OK;
  }
  const TEString languageFolder = gameFolder.Concat("Language\\Resources\\");
  // Names come from the pack file: only names that stay below the game's
  // language folder are loaded from disk.
  for (int32_t i = 0; i < languageFiles_.GetCount(); ++i) {
    TKZResourcePackLanguageFile* file = languageFiles_.GetFile(i);
    if (!file) continue;
    if (file->Mount(false)) {
      file->FreeData();
      continue;
    }
    TEString name;
    ExtractFileName(name, file->GetFileName().CStr());
    if (!IsSafeContentFileName(name.CStr())) continue;
    TEString loaded = dictionaries->LoadDictionaryFile(languageFolder.Concat(name.CStr()).CStr(), false);
    if (!loaded.IsEmpty()) mountedDictionaryNames_.Add(loaded.CStr(), 0);
  }
  for (int32_t i = 0; i < languageFileNames_.GetCount(); ++i) {
    TEString* name = languageFileNames_.GetItem(i);
    if (!name || !IsSafeContentFileName(name->CStr())) continue;
    TEString loaded = dictionaries->LoadDictionaryFile(languageFolder.Concat(name->CStr()).CStr(), false);
    if (!loaded.IsEmpty()) mountedDictionaryNames_.Add(loaded.CStr(), 0);
  }
  return S_OK;
}

HRESULT TKZResourcePack::Unmount() {
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  if (dictionaries && !ownDictionaryName_.IsEmpty()) dictionaries->UnloadDictionary(ownDictionaryName_.CStr());
  ownDictionaryName_ = "";
  ownLanguageFile_.Unmount();
  for (int32_t i = 0; dictionaries && i < mountedDictionaryNames_.GetCount(); ++i) {
    TEString* name = mountedDictionaryNames_.GetItem(i);
    if (name && !name->IsEmpty()) dictionaries->UnloadDictionary(name->CStr());
  }
  mountedDictionaryNames_.SetCount(0);
  return S_OK;
}

// Pulls the language files named in languageFileNames_ into the pack as data. A name leaves the
// list once its file has loaded; one whose file is missing or unreadable stays listed. The result
// reports only the pack's own language file, whatever happened to the others.
bool TKZResourcePack::LocateFiles(int32_t) {
  const TEString languageFolder = GameFolder().Concat("Language\\Resources\\");
  for (int32_t i = languageFileNames_.GetCount() - 1; i >= 0; --i) {
    TEString* name = languageFileNames_.GetItem(i);
    if (!name || !IsSafeContentFileName(name->CStr())) continue;
    const TEString path = languageFolder.Concat(name->CStr());
    if (!FileExists(path.CStr())) continue;
    TERef ref;
    auto* file = new TKZResourcePackLanguageFile;
    ref.Adopt(file);
    if (!file->LoadFile(path.CStr())) continue;
    languageFileNames_.Delete(i);
    if (languageFiles_.IndexOfFileName(path.CStr()) < 0) languageFiles_.Add(file);
  }
  TEString ownPath;
  if (!TEDictionaryManager::MakePackLanguageFilePath(filePath_.CStr(), ownPath)) return false;
  return ownLanguageFile_.LoadFile(ownPath.CStr());
}

// Spare word 1 counts the packs that use a resource. Starting from 0, pack A registers "tree" and
// raises it to 1; pack B brings its own "tree", finds A's and raises that to 2. Unloading A brings
// it to 1 and the resource stays registered; unloading B brings it to 0 and unregisters it. An
// unnamed resource is not shared this way.
void TKZResourcePack::RegisterPackResource(TEResource* resource) {
  if (!resource || !resourceManager_) return;
  // A resource of the same name registered by another pack is shared: it
  // counts one more pack using it instead of this pack's copy.
  if (!resource->GetName().IsEmpty()) {
    TEResource* existing = resourceManager_->FindResource(resource->GetName().CStr());
    if (existing) {
      bool added = false;
      // A resource met twice by this pack counts once, matching the single decrement in Unload.
      registeredResources_.AddUnique(existing, &added);
      if (added) existing->SetSpareWord(1, existing->GetSpareWord(1) + 1);
      return;
    }
  }
  if (Failed(resourceManager_->RegisterResource(resource, resource->GetName().CStr(), resource->GetId()))) return;
  resource->SetSpareWord(1, resource->GetSpareWord(1) + 1);
  registeredResources_.Add(resource);
}

// Registers resources from the library files, then the own resources, then the built-in libraries.
// The order decides sharing: of two resources with one name, the first one registered wins. A
// library file that fails to load is skipped, and the result is still S_OK.
HRESULT TKZResourcePack::Load(TKZResourceManager* manager) {
  resourceManager_ = manager;
  if (!manager) return S_OK;
  if (TEDictionaryManager* dictionaries = GetCoreDictionaryManager()) {
    dictionaries->BeginErrorCollection();
    Mount();
    TEDictionaryErrorList errors;
    dictionaries->EndErrorCollection(errors);
    if (errors.GetCount() > 0) {
      if (TKZCore* core = GetCore()) core->PostStatus(kLanguageErrorMessage);
    }
  }
  manager->AddUse();
  for (int32_t i = 0; i < libraryFileNames_.GetCount(); ++i) {
    TEString* name = libraryFileNames_.GetItem(i);
    // Names come from the pack file: never let one leave the game folder.
    if (!name || !IsSafeContentFileName(name->CStr())) continue;
    const TEString gameFolder = GameFolder();
    // The result is not checked: a name found nowhere stays unchanged, and the content pack
    // manager may still supply the file below.
    ResolvePackLibraryPath(gameFolder.CStr(), *name);
    TEString path = gameFolder;
    path.AppendCString(name->CStr());
    // A content pack that supplies the file is read from its folder.
    if (TKZSPContentPackManager* content = GetContentPackManager()) content->ResolvePath(path);
    TERef ref;
    auto* library = new TELibrary();
    ref.Adopt(library);
    if (Failed(library->Load(path.CStr()))) continue;
    library->AddUse();
    loadedLibraries_.Add(library);
    TEResourceList& resources = library->GetResources();
    for (int32_t r = 0; r < resources.GetCount(); ++r) RegisterPackResource(resources.GetResource(r));
    // Its resources resolve their links with the manager they are in.
    library->LinkManagerForResolving(manager);
  }
  for (int32_t r = 0; r < ownResources_.GetCount(); ++r) {
    TEResource* resource = ownResources_.GetResource(r);
    if (!resource) continue;
    resource->AddUse();
    RegisterPackResource(resource);
  }
  for (int32_t l = 0; l < builtInLibraries_.GetCount(); ++l) {
    TKZResourcePackLibrary* library = builtInLibraries_.GetPackLibrary(l);
    if (!library) continue;
    TEResourceList& resources = library->GetResources();
    for (int32_t r = 0; r < resources.GetCount(); ++r) RegisterPackResource(resources.GetResource(r));
    if (!library->GetManager()) library->LinkManagerForResolving(manager);
  }
  manager->ReleaseUse();
  return S_OK;
}

// DeactivateResources has to run first, as it walks registeredResources_, which the loop below
// empties. With a null manager the one given to Load is used.
HRESULT TKZResourcePack::Unload(TKZResourceManager* manager) {
  TKZResourceManager* owner = manager ? manager : resourceManager_;
  // Render need counts raised by activation go with the resources.
  DeactivateResources();
  for (int32_t i = registeredResources_.GetCount() - 1; i >= 0; --i) {
    TEResource* resource = registeredResources_.GetResource(i);
    if (resource) {
      int32_t uses = resource->GetSpareWord(1) - 1;
      if (uses < 0) uses = 0;
      resource->SetSpareWord(1, uses);
      if (uses == 0 && owner) owner->UnregisterResource(resource);
    }
    registeredResources_.RemoveAt(i);
  }
  for (int32_t l = 0; l < loadedLibraries_.GetCount(); ++l)
    if (TELibrary* library = loadedLibraries_.GetLibrary(l)) library->UnlinkManagerForResolving();
  for (int32_t l = 0; l < builtInLibraries_.GetCount(); ++l)
    if (TELibrary* library = builtInLibraries_.GetLibrary(l)) library->UnlinkManagerForResolving();
  Unmount();
  return S_OK;
}

// One bit, not a counter: a second Lock returns -1 and changes nothing, and a single Unlock
// releases the pack however often Lock was called.
int32_t TKZResourcePack::Lock() {
  if (lockBits_ & 1u) return -1;
  lockBits_ |= 1u;
  return 0;
}

int32_t TKZResourcePack::Unlock() {
  if (!(lockBits_ & 1u)) return -1;
  lockBits_ &= ~1u;
  return 0;
}

// Raises the need count once per attached resource, with resourcesActive_ keeping repeated calls
// from counting twice. Resources no longer attached are dropped from the registered list and from
// the libraries that contain them, so DeactivateResources does not lower a count that was not
// raised for them.
void TKZResourcePack::ActivateResources() {
  if (resourcesActive_) return;
  resourcesActive_ = 1;
  // i moves on only when the entry stays; after RemoveAt the next entry already sits at i.
  for (int32_t i = 0; i < registeredResources_.GetCount();) {
    TEResource* resource = registeredResources_.GetResource(i);
    if (resource && resource->IsAttached()) {
      ChangeRenderNeedCount(resource, +1);
      ++i;
      continue;
    }
    TERef keep(resource);  // the list may hold the last reference
    registeredResources_.RemoveAt(i);
    if (!resource) continue;
    for (int32_t l = 0; l < builtInLibraries_.GetCount(); ++l) {
      TELibrary* library = builtInLibraries_.GetLibrary(l);
      if (library && library->GetResources().IndexOf(resource) >= 0) library->RemoveResource(resource);
    }
    for (int32_t l = 0; l < loadedLibraries_.GetCount(); ++l) {
      TELibrary* library = loadedLibraries_.GetLibrary(l);
      if (library && library->GetResources().IndexOf(resource) >= 0) library->RemoveResource(resource);
    }
  }
}

void TKZResourcePack::DeactivateResources() {
  if (!resourcesActive_) return;
  resourcesActive_ = 0;
  for (int32_t i = 0; i < registeredResources_.GetCount(); ++i)
    ChangeRenderNeedCount(registeredResources_.GetResource(i), -1);
}

void TKZResourcePack::ResetPackNumber() { AssignPackNumber(0); }

void TKZResourcePack::AssignPackNumber(int32_t number) {
  packNumber_ = number;
  NameBuiltInLibraries();
}

int32_t TKZResourcePack::NextResourceId() {
  int32_t id = PackResourceId(packNumber_, nextResourceNumber_);
  nextResourceNumber_ = static_cast<int32_t>(static_cast<uint32_t>(nextResourceNumber_) + 1u);
  return id;
}

// Whatever was read before an error is still added to the pack, and the error is returned;
// ReadPackContainer then discards the whole pack. The additions are registered only by a later
// Load.
HRESULT TKZResourcePack::AppendResources(TEStream* stream) {
  if (!stream) return E_FAIL;
  TEResourceList list;
  HRESULT result;
  {
    TEReadStorageStream reader(stream);
    list.Serialize(&reader);
    result = reader.GetError();
  }
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (TEResource* resource = list.GetResource(i)) ownResources_.Add(resource);
  }
  return result;
}

// Compares object identity. For a name shared with another pack this finds the pack's own copy,
// not the object registered by the other.
bool TKZResourcePack::ContainsResource(TEResource* resource) const {
  if (!resource) return false;
  if (ownResources_.IndexOf(resource) >= 0) return true;
  for (int32_t i = 0; i < builtInLibraries_.GetCount(); ++i) {
    TELibrary* library = builtInLibraries_.GetLibrary(i);
    if (library && library->GetResources().IndexOf(resource) >= 0) return true;
  }
  // The library files are searched as Load opened them; loading one again
  // would give other objects than the registered ones.
  for (int32_t i = 0; i < loadedLibraries_.GetCount(); ++i) {
    TELibrary* library = loadedLibraries_.GetLibrary(i);
    if (library && library->GetResources().IndexOf(resource) >= 0) return true;
  }
  return false;
}

int32_t TKZResourcePack::CollectDependencyPaths(const char* rootFolder, TEStrings& out) const {
  int32_t added = 0;
  for (int32_t i = 0; i < dependencies_.GetCount(); ++i) {
    TKZResourcePackDependency* dependency = dependencies_.GetDependency(i);
    if (!dependency) continue;
    TEString path;
    if (!MakeDependencyPath(rootFolder, dependency->fileName.CStr(), path)) {
      DebugPrintf("Pack %s: dependency \"%s\" ignored, it names a file outside the game folder", 4,
                  packName_.CStr(), dependency->fileName.CStr());
      continue;
    }
    out.Add(path.CStr(), 0);
    ++added;
  }
  return added;
}

// ---------------------------------------------------------------------------

void TKZResourcePackList::LockAll() {
  // Lock does not nest, so a pack that was locked before this call is released by UnlockAll as
  // well.
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (auto* pack = static_cast<TKZResourcePack*>(GetItem(i))) pack->Lock();
  }
}

void TKZResourcePackList::UnlockAll() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (auto* pack = static_cast<TKZResourcePack*>(GetItem(i))) pack->Unlock();
  }
}

// ---------------------------------------------------------------------------

HRESULT ReadPackHeader(TEStream* stream, const char* path, TERef& out) {
  out = nullptr;
  if (!stream) return E_FAIL;
  uint8_t bytes[kPackHeaderSize];
  if (stream->Read(bytes, kPackHeaderSize) != kPackHeaderSize) return E_FAIL;
  TKZPackFileHeader header;
  DecodePackHeader(bytes, kPackHeaderSize, &header);
  // A header without the magic, or announcing more archive than the data
  // holds, is not a pack file.
  if (std::memcmp(header.tag, "RPK", 3) != 0) return E_FAIL;
  // Measured after the header, so size - position is what is left for the archive. The unsigned
  // comparison also turns away a negative length: -1 reads as 4294967295, more than the stream can
  // hold.
  const int32_t position = stream->GetPosition();
  const int32_t size = stream->GetSize();
  if (position < 0 || size < position ||
      static_cast<uint32_t>(header.archiveLength) > static_cast<uint32_t>(size - position))
    return E_FAIL;
  // Only pack classes may be created from a file: any other registered class
  // would be used as a pack below.
  if (!IsClassDerivedFrom(header.classId, TKZResourcePack::kClassId)) return E_FAIL;
  TERef object;
  HRESULT result = CreateObjectByClassId(header.classId, object);
  if (Failed(result) || !object.Get()) return Failed(result) ? result : E_FAIL;
  auto* pack = static_cast<TKZResourcePack*>(object.Get());
  // Set before Serialize so that the path is known while the fields are read, and again afterwards
  // in case reading changed it.
  pack->SetFilePath(path ? path : "");
  pack->SetFileSize(stream->GetSize());
  {
    TEReadStorageStream reader(stream);
    pack->Serialize(&reader);
    if (Failed(reader.GetError())) return E_FAIL;
  }
  pack->SetFilePath(path ? path : "");
  out = object;
  return S_OK;
}

HRESULT ReadPackFile(const char* path, TERef& out) {
  out = nullptr;
  if (!path) return E_FAIL;
  // A compressed form (the path followed by a compressor's extension) is
  // read whole, inflated in memory and read from the inflated bytes.
  TEString compressedPath;
  // A compressed file takes precedence: the plain path is opened only when none is found.
  if (TECompressor* compressor = FindCompressedFile(compressedPath, path)) {
    TEMemoryStream packed;
    {
      TEFileStream file;
      if (Failed(file.Open(TEFileStream::kModeRead, compressedPath.CStr(), true))) return E_FAIL;
      int32_t size = file.GetSize();
      if (size <= 0 || size > TEMemoryStream::kMaxCapacity) return E_FAIL;
      if (Failed(packed.ReadFromStream(&file, size)) || packed.GetSize() != size) return E_FAIL;
    }
    // A ".rzx" container holds the pack and resource lists to append, one
    // stream each, as the file thread streams it to the manager.
    if (HasFileExtension(compressedPath.CStr(), "rzx"))
      return ReadPackContainer(packed.GetBuffer(), packed.GetSize(), path, out);
    uint8_t* inflated = nullptr;
    int32_t length = compressor->IsMultiPart()
                         ? DecompressMultiZip(nullptr, packed.GetBuffer(), packed.GetSize(), &inflated)
                         : DecompressSingleStream(nullptr, packed.GetBuffer(), packed.GetSize(), compressor, &inflated);
    if (length < 0 || !inflated) return E_FAIL;
    HRESULT result;
    {
      // In its own scope, so the stream is gone before the bytes it reads from are freed.
      TEDataReadStream stream(static_cast<const void*>(inflated), length);
      result = ReadPackHeader(&stream, path, out);
    }
    ThreadHeapFree(inflated);
    return result;
  }
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return E_FAIL;
  return ReadPackHeader(&file, path, out);
}

HRESULT ReadPackContainer(const uint8_t* data, int32_t size, const char* path, TERef& out) {
  out = nullptr;
  TEContainerHeader header;
  if (!data || Failed(ParseRzxHeader(data, size, &header))) return E_FAIL;
  // The parts inflate side by side on a small pool, a few ahead of the one
  // being read into the pack, which takes them in order.
  std::optional<TKZInflatePool> pool;
  // A single part gains nothing from threads. When no worker starts, the pool is dropped and
  // submit inflates in the calling thread instead.
  if (header.partCount > 1) {
    pool.emplace();
    if (pool->Start() == 0) pool.reset();
  }
  // With 4 workers this is 5: the first pass submits parts 0 to 4 and each later pass adds one
  // while parts remain, which bounds how many inflated parts are held at once. Without a pool it
  // is 1, so each part is inflated just before it is read.
  const int32_t ahead = pool ? pool->GetWorkerCount() + 1 : 1;
  // Declared after the pool and therefore destroyed before it, so the pool's own destructor would
  // come too late to protect them; WaitAll has to run before the function returns.
  TKZInflateJob jobs[kMaxRzxParts];
  TEMemoryStream parts[kMaxRzxParts];
  auto submit = [&](int32_t i) {
    TKZInflateJob& job = jobs[i];
    job.input = data + header.PartOffset(i);
    job.length = static_cast<int32_t>(header.partSizes[i]);
    job.stream = &parts[i];
    if (pool) {
      pool->Submit(&job);
    } else {
      TKZInflatePool::Run(&job);
    }
  };
  int32_t next = 0;
  TERef pack;
  HRESULT result = S_OK;
  for (int32_t i = 0; i < header.partCount && Succeeded(result); ++i) {
    while (next < header.partCount && next < i + ahead) submit(next++);
    if (pool) pool->Wait(&jobs[i], -1);
    TEMemoryStream& part = parts[i];
    if (jobs[i].result < 0) {
      result = E_FAIL;
    } else if (i == 0) {
      // Part 0 must be a pack with its header; the later parts are bare resource lists without
      // one.
      part.SetPosition(0);
      if (Failed(ReadPackHeader(&part, path, pack)) || !pack) result = E_FAIL;
    } else {
      part.SetPosition(0);
      if (Failed(static_cast<TKZResourcePack*>(pack.Get())->AppendResources(&part))) result = E_FAIL;
    }
    part.SetCapacity(0);  // parsed: its bytes are not needed any more
  }
  // Parts still inflating write into these streams: wait before they go.
  if (pool) pool->WaitAll();
  if (Succeeded(result)) out = pack;
  return result;
}

// Checks a trailer at the end of the n bytes: false when one is there and
// its checksum does not match; n loses the trailer when it matched.
static bool CheckTrailer(const uint8_t* data, int32_t& n) {
  // Bytes without a trailer pass with n unchanged. The checksum covers what precedes the trailer,
  // which is also what remains in n for the decompressor.
  uint32_t stored = 0;
  if (n <= 0 || !BufferHasTrailer(data, static_cast<size_t>(n), &stored)) return true;
  if (Crc32Buffer(kCrcStart, static_cast<size_t>(n - kTrailerSize), data) != stored) return false;
  n -= kTrailerSize;
  return true;
}

int32_t InflatePackPart(const uint8_t* data, int32_t n, TEMemoryStream* out) {
  if (!out || n < 0 || (n > 0 && !data)) return -1;
  // The trailer has to come off before inflating, because InflateStream fails on bytes left after
  // the compressed data.
  if (!CheckTrailer(data, n)) return -1;
  return InflateStream(data, n, out);
}

int32_t InflatePackFile(TEHeap* heap, TECompressor* compressor, const uint8_t* data, int32_t n,
                        uint8_t** out) {
  if (!out) return -1;
  *out = nullptr;
  // Takes only single-stream formats that state their inflated size in front; multi-part ones are
  // refused.
  if (!compressor || compressor->IsMultiPart() || !compressor->HasSizePrefix() || !data || n <= 0) return -1;
  if (!CheckTrailer(data, n)) return -1;
  int32_t size = 0;
  const int32_t length = DecompressBuffer(heap, out, compressor, data, n, &size, true);
  if (length < 0) *out = nullptr;
  return length;
}

// Returns the inflated length, or -1 unless the zlib stream ends exactly at the last input byte.
// Output goes through a 64 KB chunk: 100000 bytes arrive as 65536 and then 34464. On failure the
// chunks written so far remain in out.
int32_t InflateStream(const uint8_t* data, int32_t n, TEMemoryStream* out) {
  if (!out || n < 0 || (n > 0 && !data)) return -1;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(n);
  uint8_t chunk[65536];
  // 64 bits wide, so the sum cannot overflow before it is compared with kMaxCapacity.
  int64_t total = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const int32_t produced = static_cast<int32_t>(sizeof chunk - z.avail_out);
    total += produced;
    if (total > TEMemoryStream::kMaxCapacity || (produced > 0 && out->Write(chunk, produced) != produced)) {
      status = Z_DATA_ERROR;
      break;
    }
    if (status == Z_OK && produced == 0 && z.avail_in == 0) break;  // truncated
  }
  // Each way out of the loop leads here, so inflateEnd frees zlib's state on failure too. Input
  // left over after the stream end counts as damage.
  const bool complete = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return complete ? static_cast<int32_t>(total) : -1;
}

// The archive is written to memory first because the header in front of it states its length.
// Resource ids are locked before serializing. If writing to out falls short, out keeps the part
// already written.
HRESULT WritePackImage(TKZResourcePack* pack, TEMemoryStream* out) {
  if (!pack || !out) return E_FAIL;
  pack->LockResourceIds();
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    pack->Serialize(&writer);
    if (Failed(writer.Complete())) return E_FAIL;
  }
  uint8_t header[kPackHeaderSize];
  EncodePackHeader(header, pack->GetClassId(), pack->GetPackNumber(), archive.GetSize(),
                   pack->GetPackName().CStr());
  if (out->Write(header, kPackHeaderSize) != kPackHeaderSize) return E_FAIL;
  const int32_t size = archive.GetSize();
  if (size > 0 && out->Write(archive.GetBuffer(), size) != size) return E_FAIL;
  return S_OK;
}

HRESULT SavePackFile(TKZResourcePack* pack) {
  if (!pack || pack->GetFilePath().IsEmpty()) return E_FAIL;
  TEMemoryStream image;
  // The image is complete before the disk is touched, so a pack that fails to serialize leaves the
  // existing file as it was.
  if (Failed(WritePackImage(pack, &image))) return E_FAIL;
  // The file is replaced whole, never left half-written.
  return ReplaceFileContentsWithTrailer(pack->GetFilePath().CStr(), image.GetBuffer(), image.GetSize());
}

HRESULT SavePackFile(const char* path, TKZResourcePack* pack) {
  if (!pack || !path) return E_FAIL;
  // The path stays with the pack even when saving fails, and later saves without a path go there.
  pack->SetFilePath(path);
  return SavePackFile(pack);
}

// Has to run before packs are read, since ReadPackHeader creates the pack object from its class
// id.
void RegisterResourcePackClasses() {
  RegisterObjectClass<TKZResourcePack>();
  RegisterObjectClass<TKZResourcePackList>();
  RegisterPackLibraryClasses();
}
