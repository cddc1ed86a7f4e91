// Entity resources: the description of a kind of entity, read from a library
// or resource pack. A resource creates and spawns live entities of its kind
// and holds the component resources from which a live entity builds its
// component chain. The local entity resource adds, for placed entities, user
// data, a script list, three lifecycle scripts, a view-region kind and a
// script control whose named triggers level scripts attach to.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntityComponent.h"
#include "kz/World/KZResource.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZUserData.h"

class TKZWorld;

class TKZEntityResource : public TKZResource {
  TE_CLASS_INFO(TKZEntityResource, TKZResource, 0x400000B)

 public:
  TKZEntityResource() = default;
  ~TKZEntityResource() override = default;

  // The data resource's fields, then 5 stamp, 6 last component index, 7 the
  // dynamic component list (embedded), 8 the built-in component resources
  // under their indices (written only when there are any).
  void SerializeFields(TEStorageStream* stream) override;
  // Passes the message to both component lists.
  void Notify(TENotifyMessage* message) override;
  // Sets the resolved bit (E_FAIL when it was set, continuing) and resolves
  // both component lists with the resource's library.
  HRESULT ResolveLinks() override;
  // Releases both lists and clears the bit (E_FAIL when it was clear).
  HRESULT ReleaseLinks() override;

  // Creates a plain entity of the resource's kind into `out`.
  virtual HRESULT CreateEntity(TERef& out);
  // CreateEntity, then binds the entity to this resource; on success the
  // entity's OnSpawned. A failed binding releases the entity and clears
  // `out`. Answers the binding result.
  virtual HRESULT SpawnEntity(TERef& out);
  virtual HRESULT AddComponentResource(TKZEComponentR* componentResource);
  virtual HRESULT RemoveComponentResource(TKZEComponentR* componentResource);
  virtual bool AuxiliaryResourceQuery();

  // Raises the last component index past every index the dynamic list holds.
  int32_t NextComponentIndex();
  bool LinksResolved() const { return (GetFlags() & kFlagLinksResolved) != 0; }

  int32_t stamp = 0;
  int32_t lastComponentIndex = 0;
  TKZEComponentListR builtInComponents;
  TKZEComponentListR dynamicComponents;
};

// True when an item of the list accepts the class id.
bool FindComponentResourceOfClass(const TEObjectList* list, uint32_t classId);

// The local entity resource's script control: the five lifecycle triggers.
class TKZLocalEntityResourceRSC : public TKZResourceScriptControl {
  TE_CLASS_INFO(TKZLocalEntityResourceRSC, TKZResourceScriptControl, 0x40000FD)

 public:
  // "OnSimStart", "OnCreation", "OnDestruction", "OnEnabled", "OnDisabled".
  TKZLocalEntityResourceRSC();
};

// What the local entity resource adds, kept in one embedded object.
class TKZLocalEntityResourceRWHelper : public TEObject {
  TE_CLASS_INFO(TKZLocalEntityResourceRWHelper, TEObject, 0x40000EB)

 public:
  TKZLocalEntityResourceRWHelper() = default;
  TKZLocalEntityResourceRWHelper(const TKZLocalEntityResourceRWHelper&) = delete;
  TKZLocalEntityResourceRWHelper& operator=(const TKZLocalEntityResourceRWHelper&) = delete;

  // 30 user data, 31-33 the three scripts, 34 script list, 35 script
  // control (all embedded), 36 view-region kind (4 bytes, default 127).
  void SerializeFields(TEStorageStream* stream) override;

  TKZUserDataList userData;
  TKZResourceScriptList scripts;
  TKZLocalEntityResourceRSC scriptControl;
  TKZScriptData simulationStartScript;
  TKZScriptData creationScript;
  TKZScriptData destructionScript;
  int32_t viewRegionKind = 127;  // 127: derived from the bounding radius
};

class TKZLocalEntityResource : public TKZEntityResource {
  TE_CLASS_INFO(TKZLocalEntityResource, TKZEntityResource, 0x4000074)

 public:
  TKZLocalEntityResource() = default;
  ~TKZLocalEntityResource() override = default;

  // The entity resource's fields, then 10 the helper (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "OnSimulationStart Script", "OnEntityCreation Script",
  // "OnEntityDestruction Script", "Resource Scripts", "Visibility Range".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Also attaches the user data (AttachAll) and binds the script control's
  // triggers to the script list.
  HRESULT ResolveLinks() override;
  // Also detaches the user data.
  HRESULT ReleaseLinks() override;

  // The lifecycle scripts of an entity of this resource. Activation: the
  // simulation-start script to the first dispatcher, the creation script to
  // the second, then the scripts attached to "OnSimStart" (first) and
  // "OnCreation" (second). Deactivation: the destruction script to the third.
  // Nothing in the engine core's editing mode.
  void DispatchActivationScripts(TKZWorld* world, TKZEntity* entity);
  void DispatchDeactivationScripts(TKZWorld* world, TKZEntity* entity);

  TKZLocalEntityResourceRWHelper helper;
};

// What an editor preview of a resource shows; so far the class identities
// that the game's preview records derive from.
class TKZPreviewInfo : public TEObject {
  TE_CLASS_INFO(TKZPreviewInfo, TEObject, 0x40000FF)
};

class TKZEComponentPreviewInfo : public TKZPreviewInfo {
  TE_CLASS_INFO(TKZEComponentPreviewInfo, TKZPreviewInfo, 0x40000E4)
};

// Property type codes of the local entity resource.
constexpr uint32_t kPropertyTypeScriptData = 0x400A004;
constexpr uint32_t kPropertyTypeScriptControl = 0x400A010;
constexpr uint32_t kPropertyTypeViewRegionKind = 0x400010E;

// Registers the entity resource classes.
void RegisterEntityResourceClasses();
