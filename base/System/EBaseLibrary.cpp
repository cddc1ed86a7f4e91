#include "base/System/EBaseLibrary.h"

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Object/ESettings.h"
#include "base/Object/EVersion.h"
#include "base/Resource/ELink.h"
#include "base/Storage/ECompressor.h"
#include "base/System/EDebug.h"
#include "base/System/EThread.h"
#include "base/System/ETime.h"
#include "base/Text/ELanguageFile.h"
#include "base/Text/ELocalizedString.h"

namespace {
int32_t g_startupCount = 0;

// Two empty timing lists kept from the first start-up to process exit.
TERef g_performanceTimerLists[2];

void RegisterBaseClasses() {
  // Ids that are already registered (a start-up after a full shut-down) are
  // refused by the registry; the start-up carries on.
  RegisterObjectClass<TEObjectList>();
  RegisterObjectClass<TESettingsLink>();
  RegisterObjectClass<TESettings>();
  RegisterObjectClass<TESettingsList>();
  RegisterObjectClass<TELocalizedString>();
  RegisterObjectClass<TELink>();
  RegisterObjectClass<TEVersionData>();
  RegisterObjectClass<TEBuildFileData>();
  RegisterObjectClass<TEBuildFileList>();
  RegisterObjectClass<TEBuildData>();
  RegisterObjectClass<TEBDVerificationBuildReport>();
  RegisterObjectClass<TEBDVerifFileList>();
  RegisterObjectClass<TEBDVerificationFileReport>();
  RegisterObjectClass<TEThreadEventList>();
}
}  // namespace

HRESULT StartupBaseLibrary() {
  if (g_startupCount != 0) {
    ++g_startupCount;
    return S_OK;
  }
  // Until a thread installs a heap of its own it allocates from the C runtime.
  if (AllocThreadHeapSlot()) SetThreadHeap(nullptr);
  StartDebugQueue();
  RegisterBaseClasses();
  StartupClock();
  InitIdentityMatrix();
  AllocRandomSlot();
  SeedRandom(static_cast<uint32_t>(GetMicroseconds() & 0x7FFFFFFF));
  RegisterCompressors();
  CreateRegionalManager();
  for (TERef& list : g_performanceTimerLists)
    if (!list) TECreateObject<TEPerformanceTimerList>(list);
  g_startupCount = 1;
  if (!GetDebugStream()) InstallStdOutDebugStream();
  return S_OK;
}

HRESULT ShutdownBaseLibrary() {
  if (g_startupCount <= 0) return S_OK;
  if (--g_startupCount != 0) return S_OK;
  ReleaseRegionalManager();
  DeleteDebugStream();
  FreeRandomSlot();
  FreeThreadHeapSlot();
  ReleaseCompressors();
  return S_OK;
}

int32_t GetBaseLibraryStartupCount() { return g_startupCount; }
