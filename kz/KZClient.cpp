/*
 * Remembers the core and settings it is attached with; its frame and device calls do nothing.
 */
#include "kz/KZClient.h"

HRESULT TKZClient::Attach(TKZCore* core, const TKZClientSettings& settings) {
  core_ = core;
  settings_ = settings;
  return S_OK;
}

void TKZClient::Update(const TKZClientFrameRecord&) {}

HRESULT TKZClient::RestoreDeviceObjects(void*) { return S_OK; }

HRESULT TKZClient::ReleaseDeviceObjects() { return S_OK; }
