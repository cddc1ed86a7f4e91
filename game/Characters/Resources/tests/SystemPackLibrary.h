// A resource manager holding the game's system pack and a library attached
// to it: a resource given the library finds the game-wide settings. The
// library leaves the manager and the pack is unloaded when it goes; give
// resources back their library (SetLibrary(nullptr)) before that.
#pragma once
#include <gtest/gtest.h>

#include "base/Resource/ELibrary.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace characterstest {

struct SystemPackLibrary {
  SystemPackLibrary() {
    managerHeld.Adopt(new TResourceManager);
    manager = managerHeld.As<TResourceManager>();
    libraryHeld.Adopt(new TELibrary);
    library = libraryHeld.As<TELibrary>();
    EXPECT_EQ(manager->CreateSystemPack(packHeld), 0);
    pack = manager->GetSystemPack();
    ready = pack && manager->AddPack(pack) >= 0 && library->AttachToManager(manager) == S_OK;
    EXPECT_TRUE(ready);
  }
  ~SystemPackLibrary() {
    library->DetachFromManager();
    manager->UnloadSystemPack();
  }
  SystemPackLibrary(const SystemPackLibrary&) = delete;
  SystemPackLibrary& operator=(const SystemPackLibrary&) = delete;

  TERef managerHeld;
  TERef packHeld;
  TERef libraryHeld;
  TResourceManager* manager = nullptr;
  TSystemResourcePack* pack = nullptr;
  TELibrary* library = nullptr;
  bool ready = false;
};

}  // namespace characterstest
