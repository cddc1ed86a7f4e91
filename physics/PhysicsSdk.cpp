#include "physics/PhysicsSdk.h"

#include "platform/CallLog.h"

namespace {
TPhysicsSdk* g_sdk = nullptr;
}

HRESULT CreatePhysicsSdk(TPhysicsSdk** out) {
  if (!out) return E_FAIL;
  if (g_sdk) {
    *out = nullptr;
    return E_FAIL;
  }
  g_sdk = new TPhysicsSdk;
  *out = g_sdk;
  plat::CallLogAdd("CreatePhysicsSdk");
  return 0;
}

void ReleasePhysicsSdk(TPhysicsSdk* sdk) {
  if (!sdk) return;
  if (sdk == g_sdk) g_sdk = nullptr;
  delete sdk;
  plat::CallLogAdd("ReleasePhysicsSdk");
}

TPhysicsSdk* GetPhysicsSdk() { return g_sdk; }
