#include "kz/KZResourceManager.h"

void TKZResourceManager::Configure(uint8_t deviceByte) { deviceByte_ = deviceByte; }

HRESULT TKZResourceManager::Open() {
  opened_ = true;
  if (IsActive()) return S_OK;
  return Activate();
}

HRESULT TKZResourceManager::RestoreDeviceObjects(void*) { return S_OK; }

HRESULT TKZResourceManager::ReleaseDeviceObjects() { return S_OK; }

HRESULT TKZResourceManager::LoadPack(const char*, TEStringList*) { return E_FAIL; }

HRESULT TKZResourceManager::LoadSystemPack(const char* path, TEStringList* dependencies) {
  return LoadPack(path, dependencies);
}

void RegisterResourceManagerClass() { RegisterObjectClass<TKZResourceManager>(); }
