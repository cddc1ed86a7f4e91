/*
 * Keeps one factory and one table of library functions for the process, and uses them to give the
 * caller a manager. At start the factory tries to load the plug-in, then fills the caller's
 * pointer and starts the effects; stopping runs the same path backwards. The pointer belongs to
 * the caller and is filled or cleared in place. Plug-in managers must be destroyed before the
 * library is unloaded, because the function that destroys them goes with it.
 */
#include "game/App/Display/AmbientEffects.h"

#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "platform/File.h"

namespace {

// This build opens no plug-in libraries.
void* LoadNothing(const char*) { return nullptr; }
TAmbientProc LookUpNothing(void*, const char*) { return nullptr; }
bool UnloadNothing(void*) { return false; }

const TAmbientLibraryLoader kBuiltInLoader{&LoadNothing, &LookUpNothing, &UnloadNothing};
TAmbientLibraryLoader gLoader = kBuiltInLoader;

TamBXManagerFactory* gFactory = nullptr;

bool IsFile(const char* path) {
  const uint32_t attributes = plat::GetFileAttributes(path);
  return attributes != plat::kInvalidFileAttributes && !(attributes & plat::kAttributeDirectory);
}

// Destroys the object in *manager without counting it: the plug-in's objects
// through the plug-in, the rest by dropping the reference.
void DropManager(TamBXManagerFactory* factory, TamBXManagerBase** manager) {
  if (!*manager) return;
  if ((*manager)->IsPluginObject() && factory && factory->destroyFn) factory->destroyFn(manager);
  // The plug-in's destroy function is expected to null the pointer; whatever is still there, the
  // dummy included, gives up its one reference here.
  if (TamBXManagerBase* left = *manager) {
    *manager = nullptr;
    left->Release();
  }
}

}  // namespace

HRESULT RegisterAmbientEffectsClasses() { return RegisterObjectClass<TamBXManagerDummy>(); }

void SetAmbientLibraryLoader(const TAmbientLibraryLoader* loader) {
  // The table is copied, and one with a missing function counts as none. Unloading uses the table
  // installed at that moment, so change it only while no plug-in is loaded.
  gLoader = loader && loader->load && loader->lookup && loader->unload ? *loader : kBuiltInLoader;
}

TamBXManagerFactory* GetAmbientFactory() {
  if (!gFactory) gFactory = new TamBXManagerFactory;
  return gFactory;
}

TamBXManagerFactory* FindAmbientFactory() { return gFactory; }

void DestroyAmbientFactory() {
  if (!gFactory) return;
  UnloadAmbientPlugin(gFactory);
  delete gFactory;
  gFactory = nullptr;
}

int32_t LoadAmbientPlugin(TamBXManagerFactory* factory, const char* basePath) {
  if (!factory) return -1;
  factory->attempted = 1;
  if (factory->loaded) return 0;  // a second load keeps the library it has
  TEString path(basePath ? basePath : "");
  // No separator is added: "C:\Game\" gives "C:\Game\amBXData\amBXVTExperience.dll".
  path.AppendCString(kAmbientPluginPath);
  if (!IsFile(path.CStr())) return -1;
  void* module = gLoader.load(path.CStr());
  if (!module) return -1;
  factory->module = module;
  // Set before the test, because UnloadAmbientPlugin frees the module only while this is 1.
  factory->loaded = 1;
  const auto test = reinterpret_cast<TAmbientTestFn>(gLoader.lookup(module, "KESTRUN_TEST_AMBX"));
  if (!test || test() < 0) {
    DebugWrite(kDebugInfo, "Ambient-effects devices are not available.");
    UnloadAmbientPlugin(factory);
    return -1;
  }
  // A missing create export is no failure: the null pointer sends CreateAmbientManager to the
  // dummy.
  factory->createFn = reinterpret_cast<TAmbientManagerFn>(gLoader.lookup(module, "KESTRUN_CREATE_MANAGER"));
  factory->destroyFn = reinterpret_cast<TAmbientManagerFn>(gLoader.lookup(module, "KESTRUN_DESTROY_MANAGER"));
  return 0;
}

int32_t UnloadAmbientPlugin(TamBXManagerFactory* factory) {
  if (!factory) return -1;
  factory->attempted = 0;
  factory->createFn = nullptr;
  if (!factory->loaded) return -1;
  factory->loaded = 0;
  factory->destroyFn = nullptr;
  void* module = factory->module;
  factory->module = nullptr;
  return gLoader.unload(module) ? 1 : -1;
}

void CreateAmbientManager(TamBXManagerFactory* factory, TamBXManagerBase** manager) {
  if (!factory || !manager) return;
  DropManager(factory, manager);
  ++factory->managers;
  if (factory->loaded && factory->enabled && factory->createFn) factory->createFn(manager);
  // Without the plug-in's manager the dummy stands in, so callers never see none.
  if (!*manager) *manager = new TamBXManagerDummy;
}

void DestroyAmbientManager(TamBXManagerFactory* factory, TamBXManagerBase** manager) {
  if (!manager || !*manager) return;
  if (factory && factory->managers > 0) --factory->managers;
  DropManager(factory, manager);
}

void StartAmbientEffects(const char* basePath, bool enabled, TamBXManagerBase** manager) {
  TamBXManagerFactory* factory = GetAmbientFactory();
  LoadAmbientPlugin(factory, basePath);
  // The option counts only when a manager is created here; a call with one in place leaves it as
  // it was.
  if (*manager) return;
  factory->enabled = enabled ? 1 : 0;
  CreateAmbientManager(factory, manager);
  (*manager)->StartEffects();
}

void RestartAmbientEffects(TamBXManagerBase** manager) {
  // Loads nothing: a factory first made here has no plug-in, so the manager is a dummy.
  if (!*manager) CreateAmbientManager(GetAmbientFactory(), manager);
  (*manager)->StartEffects();
}

void StopAmbientEffects(TamBXManagerBase** manager) {
  if (!*manager) return;
  (*manager)->StopEffects();
  DestroyAmbientManager(gFactory, manager);
}

void ShutdownAmbientEffects(TamBXManagerBase** manager) {
  if (!gFactory) return;
  StopAmbientEffects(manager);
  DestroyAmbientFactory();
}
