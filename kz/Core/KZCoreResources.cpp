/*
 * Loads a fixed set of packs into the core's resource manager, then the dependencies collected
 * from them. A pack that fails is logged and counted, and loading goes on. The core lock is taken
 * just for the use count, link refresh and pack locking, not around the loads.
 */
#include "kz/Core/KZCoreResources.h"

#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/World/KZResourceManager.h"

int32_t LoadCoreResourcePacks(TKZCore* core) {
  if (!core) return -1;
  TKZResourceManager* manager = core->GetResourceManager();
  if (!manager) {
    core->Complete(kCompletionCoreResourcesLoaded, -1);
    return -1;
  }
  core->SetActivity(kActivityLoadingCoreResources);
  TEHeapScopeGuard heap(nullptr);
  {
    TECriticalSectionGuard guard(core->GetCoreLock());
    // Paired with ReleaseUse below; a return added between them would leave the use unreleased.
    manager->AddUse();
  }
  const TEString& base = core->GetBasePath();
  TEDictionaryManager::GetInstance()->LoadDictionaryFile(
      TEString(base).AppendCString("Language\\Resources\\System_Quests.xml").CStr(), false);

  int32_t unreadable = 0;
  auto report = [&](const char* path) {
    ++unreadable;
    DebugPrintf("Core resource pack %s could not be read", kDebugError, path);
    // A failed expansion pack sends no status 36 but still turns the completion result into -1.
    if (!core->IsExpansionPath(path)) core->PostStatus(kCoreStatusInstallFileUnreadable);
  };
  const TEString root = TEString(base).AppendCString("Resources\\");
  TEStringList dependencies;
  auto load = [&](const char* name, bool collect, bool system) {
    const TEString path = TEString(root).AppendCString(name);
    TEStringList* into = collect ? &dependencies : nullptr;
    const HRESULT result =
        system ? manager->LoadSystemPack(path.CStr(), into) : manager->LoadPack(path.CStr(), into);
    if (Failed(result)) report(path.CStr());
  };
  // Mode 1 loads just System.spk and the voice pack, plus the dependencies they collect.
  const bool full = core->GetCoreMode() != 1;
  if (full) load("TutorialMessages.rpk", false, false);
  load("System.spk", true, true);
  if (full) load("System Content1.rpk", true, false);
  if (full) load("System Content2.rpk", true, false);
  load("MinionVoiceData_ENGLISH.vpk", true, false);
  if (full) load("Interface.rpk", true, false);
  // These loads pass no list, so dependencies of dependencies are not collected here.
  for (int32_t i = 0; i < dependencies.GetCount(); ++i) {
    const TEString path(*dependencies.GetItem(i));
    if (Failed(manager->LoadPack(path.CStr(), nullptr))) report(path.CStr());
  }

  {
    TECriticalSectionGuard guard(core->GetCoreLock());
    manager->ReleaseUse();
    manager->RefreshLinks();
    if (TKZCResourcePackManager* packs = GetResourcePackManager(core)) packs->LockAll();
  }
  // Sent even after failures: with two unreadable packs, status 11 still goes out, the completion
  // carries -1 and the return value is 0.
  core->PostStatus(kCoreStatusCoreResourcesLoaded);
  core->Complete(kCompletionCoreResourcesLoaded, unreadable > 0 ? -1 : 0);
  return 0;
}
