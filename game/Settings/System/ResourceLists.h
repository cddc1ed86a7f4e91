// The game's typed resource lists: each takes, of every resource the
// resource manager registers, those of one class (or derived from it), so
// that game code can walk the resources of one kind. The lists hold
// references only while the resources are registered.
//
// A typed list answers Accepts (the resource's is-kind-of by class id),
// AcceptsClass (the class registry's derivation test) and GetItemClassId
// (the collected class).
#pragma once
#include <cstdint>

#include "kz/World/KZResourceManager.h"

// A typed list of the game with its collected class.
#define VT_GAME_RESOURCE_LIST(Class, Base, classId, itemClassId)        \
  class Class : public Base {                                            \
    TE_CLASS_INFO(Class, Base, classId)                                  \
                                                                         \
   public:                                                               \
    static constexpr uint32_t kItemClassId = itemClassId;                \
    uint32_t GetItemClassId() const override { return kItemClassId; }    \
  };

VT_GAME_RESOURCE_LIST(TObjectListR, TKZEntityResourceList, 0x461044, 0x461043)        // TObjectR
VT_GAME_RESOURCE_LIST(TItemListR, TKZEntityResourceList, 0x462004, 0x462003)          // TItemR
VT_GAME_RESOURCE_LIST(TProjectileListR, TKZEntityResourceList, 0x463004, 0x463003)    // TProjectileR
VT_GAME_RESOURCE_LIST(TMinimapMarkerListR, TKZEntityResourceList, 0x46bc17, 0x46bc13) // TMinimapMarkerR
VT_GAME_RESOURCE_LIST(TLocalEntityListResource, TKZEntityResourceList, 0x463037, 0x463035)  // TLocalEntityResource
VT_GAME_RESOURCE_LIST(TCharacterListR, TLocalEntityListResource, 0x464004, 0x464019)  // TCharacterR
VT_GAME_RESOURCE_LIST(TBlockListR, TLocalEntityListResource, 0x461034, 0x461033)      // TBlockR
VT_GAME_RESOURCE_LIST(TDropListR, TKZResourceList, 0x460030, 0x46002e)                // TDropResource
VT_GAME_RESOURCE_LIST(TFaceFXListR, TKZResourceList, 0x46ba08, 0x46ba00)              // TFaceFXResource
VT_GAME_RESOURCE_LIST(TCameraProfileResourceList, TKZResourceList, 0x460122, 0x460121)  // TCameraProfileResource

// Registers the typed lists above with the class registry, but for the
// minimap markers' list, which is registered with the game's own classes.
void RegisterGameResourceListClasses();
