#include "kz/World/KZResourceManager.h"

#include <cctype>
#include <cstring>

#include "base/Storage/ECompressor.h"
#include "base/Storage/EFileName.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZResourcePack.h"

void TKZResourceManager::Configure(uint8_t deviceByte) { deviceByte_ = deviceByte; }

HRESULT TKZResourceManager::Open() {
  opened_ = true;
  if (IsActive()) return S_OK;
  return Activate();
}

HRESULT TKZResourceManager::RestoreDeviceObjects(void*) { return S_OK; }

HRESULT TKZResourceManager::ReleaseDeviceObjects() { return S_OK; }

int32_t TKZResourceManager::ReleaseUse() {
  const int32_t count = TEResourceManager::ReleaseUse();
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
  out.ReleaseRef();
  if (!path || !*path) return E_FAIL;
  TEString file;
  if (TECompressor* compressor = GetPackFileName(path, file)) {
    // The pack reader finds the compressed form beside the plain name itself.
    file.RemoveSuffix(compressor->GetExtension());
  }
  return ReadPackFile(file.CStr(), out);
}

HRESULT TKZResourceManager::AddPack(TKZResourcePack* pack) {
  if (!pack || packs_.IndexOf(pack) >= 0) return E_FAIL;
  packs_.Add(pack);
  pack->Load(this);
  if (GetUseCount() > 0)
    batchPacks_.Add(pack);
  else
    pack->Lock();
  return S_OK;
}

HRESULT TKZResourceManager::LoadPack(const char* path, TEStringList* dependencies) {
  TERef ref;
  HRESULT result = ReadPack(path, ref);
  if (Failed(result)) return result;
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  if (Failed(AddPack(pack))) return E_FAIL;
  if (dependencies) pack->CollectDependencyPaths(rootFolder_.CStr(), *dependencies);
  return S_OK;
}

HRESULT TKZResourceManager::LoadSystemPack(const char* path, TEStringList* dependencies) {
  TERef ref;
  HRESULT result = ReadPack(path, ref);
  if (Failed(result)) return result;
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  if (Failed(AddPack(pack))) return E_FAIL;
  systemPack_ = pack;
  if (dependencies) pack->CollectDependencyPaths(rootFolder_.CStr(), *dependencies);
  return S_OK;
}

TKZResourcePack* TKZResourceManager::GetSystemPack() const {
  return static_cast<TKZResourcePack*>(systemPack_.Get());
}

// ---------------------------------------------------------------------------

TEString GetPackVariantName(const char* path) {
  TEString variant(path ? path : "");
  const char* text = variant.CStr();
  const char* dot = std::strrchr(text, '.');
  const char* slash = std::strrchr(text, '\\');
  const char* extension = ".prp";
  if (dot && (!slash || dot > slash)) {
    auto is = [&](const char* e) {
      const char* a = dot;
      for (; *a && *e; ++a, ++e)
        if (std::tolower(static_cast<unsigned char>(*a)) != *e) return false;
      return *a == *e;
    };
    if (is(".spk"))
      extension = ".psp";
    else if (is(".vpk"))
      extension = ".pvp";
    variant.Truncate(static_cast<int32_t>(dot - text));
  }
  variant.AppendCString(extension);
  return variant;
}

TECompressor* GetPackFileName(const char* path, TEString& out) {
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
  TEString resolved(variant);
  if (content && content->ResolvePath(resolved)) {
    out = resolved;
    return nullptr;
  }
  if (TECompressor* compressor = FindCompressedFile(found, given)) {
    out = found;
    return compressor;
  }
  out = given;
  if (content) content->ResolvePath(out);
  return nullptr;
}

void RegisterResourceManagerClass() { RegisterObjectClass<TKZResourceManager>(); }
