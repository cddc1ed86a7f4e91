/*
 * Opens the manager and loads packs into it. A pack is read from its file, loads itself into this
 * manager and is then kept, so a failed read leaves the pack list unchanged. Opening an already
 * active manager does not activate it again.
 */
#include "kz/KZResourceManager.h"

#include "kz/KZResourcePack.h"

void TKZResourceManager::Configure(uint8_t deviceByte) { deviceByte_ = deviceByte; }

HRESULT TKZResourceManager::Open() {
  opened_ = true;
  if (IsActive()) return S_OK;
  return Activate();
}

HRESULT TKZResourceManager::RestoreDeviceObjects(void*) { return S_OK; }

HRESULT TKZResourceManager::ReleaseDeviceObjects() { return S_OK; }

HRESULT TKZResourceManager::LoadPack(const char* path, TEStringList*) {
  TERef ref;
  HRESULT result = ReadPackFile(path, ref);
  if (Failed(result)) return result;
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  pack->Load(this);
  packs_.Add(pack);
  return S_OK;
}

HRESULT TKZResourceManager::LoadSystemPack(const char* path, TEStringList* dependencies) {
  return LoadPack(path, dependencies);
}

void RegisterResourceManagerClass() { RegisterObjectClass<TKZResourceManager>(); }
