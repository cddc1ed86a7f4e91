/*
 * Turns pack paths into loaded packs and looks after them until they are removed. LoadPack and
 * LoadSystemPack run ReadPack, which picks the file through ResolvePackPath, and then AddPack,
 * which lists the pack and loads it into this manager. While the use count is above 0, new packs
 * also wait in batchPacks_, and the ReleaseUse that brings the count to 0 locks them. RemovePack
 * undoes all of this for one pack. FindPacks stands apart: it reads file headers to fill the
 * selection and loads nothing.
 */
#include "kz/World/KZResourceManager.h"

#include <cctype>
#include <cstring>

#include "base/Storage/ECompressor.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EStream.h"
#include "base/Memory/EHeap.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZResourcePack.h"

void TKZResourceManager::Configure(uint8_t deviceByte) { deviceByte_ = deviceByte; }

HRESULT TKZResourceManager::Open() {
  opened_ = true;
  // A second call on an active manager succeeds without activating it again.
  if (IsActive()) return S_OK;
  return Activate();
}

bool TKZSFXSettingsList::Accepts(TEResource* resource) { return resource && resource->IsKindOf(kItemClassId); }

bool TKZSFXSettingsList::AcceptsClass(uint32_t classId) {
  // The equal id is tested first, so the item class passes whatever IsClassDerivedFrom answers for
  // a class and itself.
  return classId == kItemClassId || IsClassDerivedFrom(classId, kItemClassId);
}

TKZResourceManager::TKZResourceManager()
    : sfxSettings_(new TKZSFXSettingsList),
      effects_(new TFXResourceList),
      terrainSets_(new TKZTerrainSetList),
      environmentSets_(new TKZEnvironmentSetResourceList),
      creationHeap_(GetThreadHeap()) {
  for (TEObject* list : {static_cast<TEObject*>(effects_), static_cast<TEObject*>(sfxSettings_),
                         static_cast<TEObject*>(terrainSets_), static_cast<TEObject*>(environmentSets_)}) {
    selectionSet_.Add(list);
    // Add took a reference, so giving up the creating one leaves the selection as holder. The
    // member pointers are plain and rely on that.
    list->Release();
  }
}

TKZResourceManager::~TKZResourceManager() {
  // Backwards, because RemovePack shortens the list: the indexes still to be visited do not move.
  for (int32_t i = packs_.GetCount() - 1; i >= 0; --i)
    if (auto* pack = static_cast<TKZResourcePack*>(packs_.GetItem(i))) RemovePack(pack);
  // The lists leave the selection after the packs: unloading sorts the
  // resources out of them.
  TERef keep[] = {environmentSets_, terrainSets_, effects_, sfxSettings_};
  // The references in keep hold the lists through RemoveAt, so the plain member pointers stay
  // usable until the destructor body ends.
  for (TERef& list : keep) {
    const int32_t index = selectionSet_.IndexOf(list.Get());
    if (index >= 0) selectionSet_.RemoveAt(index);
  }
}

HRESULT TKZResourceManager::AttachDevice(TREDevice* device) {
  const HRESULT result = TREResourceManager::AttachDevice(device);
  return result < 0 ? result : S_OK;
}

int32_t TKZResourceManager::ReleaseUse() {
  const int32_t count = TEResourceManager::ReleaseUse();
  // Uses nest: with a count of 2, the first release gives 1 and locks nothing, the second gives 0
  // and locks the waiting packs in the order they were added.
  if (count == 0 && batchPacks_.GetCount() > 0) {
    for (int32_t i = 0; i < batchPacks_.GetCount(); ++i) {
      TEObject* object = batchPacks_.GetItem(i);
      // A pack unloaded before the batch closed is no longer listed.
      if (object && packs_.IndexOf(object) >= 0) static_cast<TKZResourcePack*>(object)->Lock();
    }
    batchPacks_.SetCount(0);
  }
  return count;
}

HRESULT TKZResourceManager::ReadPack(const char* path, TERef& out) {
  // Emptied first, so a caller does not mistake an earlier pack for the result of a refused path.
  out.ReleaseRef();
  if (!path || !*path) return E_FAIL;
  TEString file;
  // For "a.rpk" with a compressed variant, file is "a.prp" plus the compressor's extension;
  // cutting that off leaves "a.prp".
  if (TECompressor* compressor = ResolvePackPath(file, path)) {
    // The pack reader finds the compressed form beside the plain name itself.
    file.RemoveSuffix(compressor->GetExtension());
  }
  return ReadPackFile(file.CStr(), out);
}

HRESULT TKZResourceManager::AddPack(TKZResourcePack* pack) {
  if (!pack || packs_.IndexOf(pack) >= 0) return E_FAIL;
  // Listed before loading, so the pack can already be found in the list while Load runs.
  packs_.Add(pack);
  pack->Load(this);
  if (GetUseCount() > 0)
    batchPacks_.Add(pack);
  else
    pack->Lock();
  return S_OK;
}

void TKZResourceManager::RemovePack(TKZResourcePack* pack) {
  const int32_t index = pack ? packs_.IndexOf(pack) : -1;
  if (index < 0) return;
  // The list may hold the last reference; this one keeps the pack alive until the batch list has
  // been searched too.
  TERef hold(pack);
  if (IsActive()) pack->Unlock();
  pack->Unload(this);
  packs_.RemoveAt(index);
  const int32_t pending = batchPacks_.IndexOf(pack);
  // Otherwise the closing batch would still hold a pack that has been unloaded.
  if (pending >= 0) batchPacks_.RemoveAt(pending);
}

HRESULT TKZResourceManager::FindPacks(const char* folder) {
  packSelection_.SetCount(0);
  TEString base(folder ? TEString(folder) : TKZResourcePack::GameFolder());
  TEStringList files;
  FindFilesToList(files, base.CStr(), "", "*.rpk", false);
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    const TEString* name = files.GetItem(i);
    TEString path(base);
    path.Append(*name);
    TEFileStream file;
    if (Failed(file.Open(TEFileStream::kModeRead, path.CStr(), true))) continue;
    // The header is enough for an entry, so the rest of the file is not read. A file shorter than
    // the header is passed over.
    uint8_t bytes[kPackHeaderSize];
    TKZPackFileHeader header;
    if (file.Read(bytes, kPackHeaderSize) != kPackHeaderSize || !DecodePackHeader(bytes, kPackHeaderSize, &header))
      continue;
    // Packs are told apart by number and not by file name: of two files that both carry number 7,
    // the second is left out.
    bool listed = false;
    for (int32_t e = 0; e < packSelection_.GetCount() && !listed; ++e)
      if (TKZResourcePackItem* item = packSelection_.GetPackItem(e)) listed = item->packNumber == header.packNumber;
    if (listed) continue;
    TEString fileName;
    ExtractFileName(fileName, name->CStr());
    AddPackItem(packSelection_, header.packNumber, header.name, fileName.CStr(), 0, 0);
  }
  return S_OK;
}

HRESULT TKZResourceManager::CreatePack(TERef& out) {
  // Adopt takes over the reference that came with new, so out ends up as the sole holder.
  out.Adopt(new TKZResourcePack);
  return S_OK;
}

// The qualified name bypasses virtual dispatch: a derived manager that overrides CreatePack must
// override this as well to get its own class here.
HRESULT TKZResourceManager::CreateLoadablePack(TERef& out) { return TKZResourceManager::CreatePack(out); }

HRESULT TKZResourceManager::CreateNewPack(TERef& out) {
  // This call is virtual, so a derived manager's pack class is used. The cast below relies on
  // overrides making packs derived from TKZResourcePack.
  const HRESULT result = CreateLoadablePack(out);
  if (Failed(result)) return result;
  if (auto* pack = static_cast<TKZResourcePack*>(out.Get())) pack->ResetPackNumber();
  return S_OK;
}

HRESULT TKZResourceManager::RegisterContentPack(TKZSPContentPackManager* manager, int32_t packId, const char* folder,
                                                const TELocalizedString& displayName,
                                                const TEKeyValueFile& settings) {
  // Without the leading colons the name would mean this member, and the call would recurse without
  // end.
  return ::RegisterContentPack(manager, packId, folder, displayName, settings);
}

HRESULT TKZResourceManager::LoadPack(const char* path, TEStringList* dependencies) {
  TERef ref;
  HRESULT result = ReadPack(path, ref);
  if (Failed(result)) return result;
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  if (Failed(AddPack(pack))) return E_FAIL;
  // The paths are handed to the caller; loading those packs is not done here.
  if (dependencies) pack->CollectDependencyPaths(rootFolder_.CStr(), *dependencies);
  return S_OK;
}

HRESULT TKZResourceManager::LoadSystemPack(const char* path, TEStringList* dependencies) {
  TERef ref;
  HRESULT result = ReadPack(path, ref);
  if (Failed(result)) return result;
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  if (Failed(AddPack(pack))) return E_FAIL;
  // Set after AddPack succeeded, so a failed load leaves the earlier system pack in place.
  systemPack_ = pack;
  if (dependencies) pack->CollectDependencyPaths(rootFolder_.CStr(), *dependencies);
  return S_OK;
}

TKZResourcePack* TKZResourceManager::GetSystemPack() const {
  return static_cast<TKZResourcePack*>(systemPack_.Get());
}

// ---------------------------------------------------------------------------

HRESULT LoadPackHeaderFromFile(const char* path, TERef& out) {
  out = nullptr;
  TEString resolved;
  TECompressor* compressor = ResolvePackPath(resolved, path ? path : "");
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, resolved.CStr(), true))) return -1;
  const int32_t size = file.GetSize();
  if (size < 0) return E_FAIL;
  TEMemoryStream stream;
  // ReadFromStream is skipped for an empty file, which goes on with an empty stream and is left to
  // the readers below to judge.
  if (size > 0 && Failed(stream.ReadFromStream(&file, size))) return E_FAIL;
  file.Close();
  if (!compressor) {
    // Filling the stream moved its position, and the header is read from the start.
    stream.Seek(0, 0);
    return ReadPackHeader(&stream, resolved.CStr(), out);
  }
  uint8_t* inflated = nullptr;
  const int32_t length =
      InflatePackFile(nullptr, compressor, stream.GetBuffer(), stream.GetSize(), &inflated);
  if (length < 0 || !inflated) return E_FAIL;
  TEMemoryStream plain;
  const bool copied = plain.Write(inflated, length) == length;
  // The inflated block belongs to this function and is freed before the copy's result is looked
  // at, so a failed copy does not leak it.
  ThreadHeapFree(inflated);
  if (!copied) return E_FAIL;
  plain.Seek(0, 0);
  return ReadPackHeader(&plain, resolved.CStr(), out);
}

TEString GetPackVariantName(const char* path) {
  TEString variant(path ? path : "");
  const char* text = variant.CStr();
  const char* dot = std::strrchr(text, '.');
  const char* slash = std::strrchr(text, '\\');
  const char* extension = ".prp";
  // A dot inside a folder name is no extension: "a.b\pack" has its last dot before the backslash
  // and becomes "a.b\pack.prp".
  if (dot && (!slash || dot > slash)) {
    auto is = [&](const char* e) {
      const char* a = dot;
      for (; *a && *e; ++a, ++e)
        if (std::tolower(static_cast<unsigned char>(*a)) != *e) return false;
      // Both must end together, so ".spk2" does not pass for ".spk". Case is folded on the path's
      // side alone, so the names compared with must be lower case.
      return *a == *e;
    };
    if (is(".spk"))
      extension = ".psp";
    else if (is(".vpk"))
      extension = ".pvp";
    // Cuts at the dot, which points into this same string and is not used afterwards: "maps\a.SPK"
    // keeps 6 characters, "maps\a", and ends as "maps\a.psp".
    variant.Truncate(static_cast<int32_t>(dot - text));
  }
  variant.AppendCString(extension);
  return variant;
}

TECompressor* ResolvePackPath(TEString& out, const char* path) {
  const char* given = path ? path : "";
  TKZSPContentPackManager* content = GetContentPackManager();
  const TEString variant = GetPackVariantName(given);
  TEString found;
  if (TECompressor* compressor = FindCompressedFile(found, variant.CStr())) {
    out = found;
    return compressor;
  }
  if (FileExists(variant.CStr())) {
    out = variant;
    return nullptr;
  }
  // A copy, so that whatever ResolvePath does to its argument leaves the variant name alone.
  TEString resolved(variant);
  if (content && content->ResolvePath(resolved)) {
    out = resolved;
    return nullptr;
  }
  // Reached when the variant exists neither compressed, nor plain, nor in a content pack. Even a
  // content pack's variant thus comes before a compressed file of the given name.
  if (TECompressor* compressor = FindCompressedFile(found, given)) {
    out = found;
    return compressor;
  }
  // The last resort is not checked for existence; the caller learns that when opening it.
  out = given;
  if (content) content->ResolvePath(out);
  return nullptr;
}

void RegisterResourceManagerClass() {
  RegisterObjectClass<TKZResourceManager>();
  RegisterObjectClass<TKZResourceList>();
  RegisterObjectClass<TKZEntityResourceList>();
  RegisterObjectClass<TKZSFXSettingsList>();
  RegisterObjectClass<TFXResourceList>();
  RegisterObjectClass<TKZTerrainSetList>();
  RegisterObjectClass<TKZEnvironmentSetResourceList>();
  RegisterObjectClass<TInterfaceResourceList>();
}
