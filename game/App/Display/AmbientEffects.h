// Ambient-effects devices: the manager interface the game talks to, the dummy
// manager that does nothing, and the factory that loads the optional device
// plug-in ("amBXData\amBXVTExperience.dll") and hands out managers.
//
// Every failure of the plug-in (file missing, library not loadable, test
// export missing or negative) leaves the factory unloaded and callers get the
// dummy manager, so the rest of the game never tests for the devices. This
// build has no loader for plug-in libraries: unless a loader is installed
// (SetAmbientLibraryLoader), the dummy manager is always used.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/ETypes.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"

// What the frame hands the manager once a frame and during loading.
struct TAmbientFrame {
  int64_t now = 0;      // microseconds
  int64_t elapsed = 0;  // microseconds since the previous frame
  bool video = false;   // a video is being drawn
};

// The manager interface. Objects made by the plug-in are destroyed through the
// plug-in (IsPluginObject); every other object is released as usual.
class TamBXManagerBase : public TEObject {
  TE_CLASS_INFO(TamBXManagerBase, TEObject, 0x4600E1)

 public:
  // After the manager is created and after every device re-creation.
  virtual void StartEffects() = 0;
  // Before the manager is destroyed and on device release.
  virtual void StopEffects() = 0;
  virtual void PlayAmbientEffect(const TAmbientEffectRequest& request) = 0;
  virtual void UpdateAmbientFrame(const TAmbientFrame& frame) = 0;
  // Clients skip ambient work while this is false.
  virtual bool IsAmbientActive() = 0;
  virtual bool IsPluginObject() = 0;
};

class TamBXManagerDummy : public TamBXManagerBase {
  TE_CLASS_INFO(TamBXManagerDummy, TamBXManagerBase, 0x4600E3)

 public:
  void StartEffects() override {}
  void StopEffects() override {}
  void PlayAmbientEffect(const TAmbientEffectRequest&) override {}
  void UpdateAmbientFrame(const TAmbientFrame&) override {}
  bool IsAmbientActive() override { return false; }
  bool IsPluginObject() override { return false; }
};

// Registers TamBXManagerDummy with the class registry.
HRESULT RegisterAmbientEffectsClasses();

// --- Plug-in library access -----------------------------------------------------

// Exports of the plug-in.
using TAmbientTestFn = int32_t (*)();                         // "KESTRUN_TEST_AMBX": negative when unusable
using TAmbientManagerFn = void (*)(TamBXManagerBase** manager);  // "KESTRUN_CREATE_MANAGER" / "..._DESTROY_MANAGER"
using TAmbientProc = void (*)();

// How libraries are opened. load answers the module (null when the library
// cannot be loaded), lookup an export (null when missing), unload whether the
// library was freed.
struct TAmbientLibraryLoader {
  void* (*load)(const char* path) = nullptr;
  TAmbientProc (*lookup)(void* module, const char* name) = nullptr;
  bool (*unload)(void* module) = nullptr;
};
// Installs a loader (tests, or a platform that has one); null restores the
// built-in one, which loads nothing.
void SetAmbientLibraryLoader(const TAmbientLibraryLoader* loader);

// --- Factory --------------------------------------------------------------------

struct TamBXManagerFactory {
  virtual ~TamBXManagerFactory() = default;

  int32_t managers = 0;    // handed out and not yet destroyed
  uint8_t loaded = 0;      // the plug-in is loaded and passed its test
  uint8_t attempted = 0;   // a load was attempted and not yet undone
  TAmbientManagerFn createFn = nullptr;
  TAmbientManagerFn destroyFn = nullptr;
  void* module = nullptr;
  uint8_t enabled = 1;     // the "amBX" option: only then does the plug-in create the manager
};

// File of the plug-in below the game folder.
inline constexpr const char* kAmbientPluginPath = "amBXData\\amBXVTExperience.dll";
// Folders of the ambient scripts below the game folder.
inline constexpr const char* kAmbientVideoScriptFolder = "amBXData\\Video\\";
inline constexpr const char* kAmbientLoadScreenScript = "amBXData\\LoadScreen.xml";
inline constexpr const char* kAmbientRetractAllScript = "Retract_All.bik.xml";

// The process-wide factory, created on first use.
TamBXManagerFactory* GetAmbientFactory();
// The process-wide factory or null; creates nothing.
TamBXManagerFactory* FindAmbientFactory();
// Deletes the process-wide factory (unloading the plug-in first).
void DestroyAmbientFactory();

// Loads and tests the plug-in under the game folder (basePath ends with "\").
// 0 when it is loaded and usable, -1 otherwise (the factory stays unloaded).
int32_t LoadAmbientPlugin(TamBXManagerFactory* factory, const char* basePath);
// 1 when the library was loaded and has been freed, -1 otherwise.
int32_t UnloadAmbientPlugin(TamBXManagerFactory* factory);
// Stores a new manager (one reference) into *manager: the plug-in's when it is
// loaded and enabled, else a dummy. An object already there is destroyed first.
void CreateAmbientManager(TamBXManagerFactory* factory, TamBXManagerBase** manager);
// Destroys the manager in *manager (through the plug-in for its own objects)
// and clears the pointer. Nothing when it is null.
void DestroyAmbientManager(TamBXManagerFactory* factory, TamBXManagerBase** manager);

// --- What the display calls -------------------------------------------------------

// Initialisation: loads the plug-in and, when *manager is null, creates the
// manager with the "amBX" option and starts it.
void StartAmbientEffects(const char* basePath, bool enabled, TamBXManagerBase** manager);
// After a device re-creation and at game start: creates the manager when there
// is none, then starts it.
void RestartAmbientEffects(TamBXManagerBase** manager);
// Game stop: stops and destroys the manager (the factory stays).
void StopAmbientEffects(TamBXManagerBase** manager);
// Shut-down: stops and destroys the manager, unloads the plug-in and deletes
// the factory.
void ShutdownAmbientEffects(TamBXManagerBase** manager);
