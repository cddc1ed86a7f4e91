#include "kz/Entity/KZEntityResource.h"

#include <cstdint>
#include <initializer_list>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorldClock.h"

namespace {

// Archived lists may hold any registered class: keep the component resources
// and make them belong to the resource.
void AdoptComponentResources(TKZEComponentListR* list, TKZEntityResource* owner) {
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEObject* item = list->GetItem(i);
    if (!item || !item->IsKindOf(TKZEComponentR::kClassId)) {
      list->RemoveAt(i);
      continue;
    }
    static_cast<TKZEComponentR*>(item)->ownerResource = owner;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Entity resource.

void TKZEntityResource::SerializeFields(TEStorageStream* stream) {
  // The data resource's fields; the kind number of the resource base is not
  // part of an entity resource's archive (its id 5 is the stamp).
  TEDataResource::SerializeFields(stream);
  stream->SerializeIntDefault(stamp, 0, 5);
  stream->SerializeInt(lastComponentIndex, 6);
  stream->SerializeEmbedded(&dynamicComponents, this, 7);
  if (stream->HasMode(kStorageModeRead)) {
    AdoptComponentResources(&dynamicComponents, this);
    if (!stream->HasValue(8) || stream->BeginChunk(this, 8) != S_OK) return;
  } else if (builtInComponents.GetCount() == 0 || stream->BeginChunk(this, 8) != S_OK) {
    return;
  }
  for (int32_t i = 0; i < builtInComponents.GetCount(); ++i) {
    TKZEComponentR* componentResource = builtInComponents.GetComponent(i);
    if (componentResource && componentResource->index >= 0)
      stream->SerializeEmbedded(componentResource, this, componentResource->index);
  }
  stream->EndChunk(8);
}

void TKZEntityResource::Notify(TENotifyMessage* message) {
  builtInComponents.Notify(message);
  dynamicComponents.Notify(message);
}

HRESULT TKZEntityResource::ResolveLinks() {
  const HRESULT result = TKZResource::ResolveLinks();
  builtInComponents.ResolveAll(GetLibrary(), this);
  dynamicComponents.ResolveAll(GetLibrary(), this);
  return result;
}

HRESULT TKZEntityResource::ReleaseLinks() {
  builtInComponents.ReleaseAll();
  dynamicComponents.ReleaseAll();
  return TKZResource::ReleaseLinks();
}

HRESULT TKZEntityResource::CreateEntity(TERef& out) {
  auto* entity = new TKZEntity;
  out = entity;
  entity->Release();
  return 0;
}

HRESULT TKZEntityResource::SpawnEntity(TERef& out) {
  HRESULT result = CreateEntity(out);
  auto* entity = out.As<TKZEntity>();
  if (Failed(result) || !entity) {
    out.ReleaseRef();
    return Failed(result) ? result : E_FAIL;
  }
  result = entity->BindResource(this);
  if (Failed(result)) {
    out.ReleaseRef();
    return result;
  }
  entity->OnSpawned();
  return result;
}

HRESULT TKZEntityResource::AddComponentResource(TKZEComponentR* componentResource) {
  if (!componentResource) return -1;
  if (!componentResource->AcceptsList(&builtInComponents) || !componentResource->AcceptsList(&dynamicComponents))
    return -1;
  if (componentResource->index == -1) {
    const int32_t index = NextComponentIndex();
    if (index < 0) return -1;
    componentResource->index = index;
  }
  dynamicComponents.Add(componentResource);
  if (LinksResolved()) componentResource->ResolveLinks(GetLibrary(), this);
  return 0;
}

HRESULT TKZEntityResource::RemoveComponentResource(TKZEComponentR* componentResource) {
  if (!componentResource) return 0;
  TERef keep(componentResource);
  if (LinksResolved()) componentResource->ReleaseLinks();
  dynamicComponents.Remove(componentResource);
  return 0;
}

bool TKZEntityResource::AuxiliaryResourceQuery() { return true; }

int32_t TKZEntityResource::NextComponentIndex() {
  // The index comes from outside data: it never wraps past the largest index.
  for (;;) {
    if (lastComponentIndex == INT32_MAX) return -1;
    ++lastComponentIndex;
    bool taken = false;
    for (int32_t i = 0; i < dynamicComponents.GetCount() && !taken; ++i) {
      const TKZEComponentR* item = dynamicComponents.GetComponent(i);
      taken = item && item->index == lastComponentIndex;
    }
    if (!taken) return lastComponentIndex;
  }
}

bool FindComponentResourceOfClass(const TEObjectList* list, uint32_t classId) {
  if (!list) return false;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (TEObject* item = list->GetItem(i); item && item->IsKindOf(classId)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Local entity resource.

TKZLocalEntityResourceRSC::TKZLocalEntityResourceRSC() {
  for (const char* name : {"OnSimStart", "OnCreation", "OnDestruction", "OnEnabled", "OnDisabled"})
    AddTrigger(name);
}

void TKZLocalEntityResourceRWHelper::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&userData, this, 30);
  stream->SerializeEmbedded(&simulationStartScript, this, 31);
  stream->SerializeEmbedded(&creationScript, this, 32);
  stream->SerializeEmbedded(&destructionScript, this, 33);
  stream->SerializeEmbedded(&scripts, this, 34);
  stream->SerializeEmbedded(&scriptControl, this, 35);
  stream->SerializeEnumDefault(&viewRegionKind, 4, 127, 36);
}

void TKZLocalEntityResource::SerializeFields(TEStorageStream* stream) {
  TKZEntityResource::SerializeFields(stream);
  stream->SerializeEmbedded(&helper, this, 10);
}

void TKZLocalEntityResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("OnSimulationStart Script", "", kPropertyTypeScriptData, &helper.simulationStartScript);
  answer.Member("OnEntityCreation Script", "", kPropertyTypeScriptData, &helper.creationScript);
  answer.Member("OnEntityDestruction Script", "", kPropertyTypeScriptData, &helper.destructionScript);
  answer.Member("Resource Scripts", "", kPropertyTypeScriptControl, &helper.scriptControl);
  if (answer.Declare("Visibility Range", "", kPropertyTypeViewRegionKind)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(helper.viewRegionKind));
    else
      helper.viewRegionKind = IntFromPropertyWord(answer.Word());
    answer.Answered();
  }
}

HRESULT TKZLocalEntityResource::ResolveLinks() {
  const HRESULT result = TKZEntityResource::ResolveLinks();
  helper.userData.AttachAll();
  helper.scriptControl.Bind(&helper.scripts);
  return result;
}

namespace {

// Every script that the trigger's links reach, to one dispatcher.
void DispatchTriggerScripts(TKZResourceScriptTrigger* trigger, TKZWorld* world, TKZScriptDispatcher dispatcher,
                            TKZEntity* entity) {
  if (!trigger) return;
  for (int32_t i = 0; i < trigger->links.GetCount(); ++i) {
    TEObject* item = trigger->links.GetItem(i);
    if (!item || !item->IsKindOf(TKZResourceScriptLink::kClassId)) continue;
    auto* link = static_cast<TKZResourceScriptLink*>(item);
    if (auto* script = link->script.As<TKZResourceScript>()) DispatchEntityScript(world, dispatcher, entity, &script->data);
  }
}

}  // namespace

void TKZLocalEntityResource::DispatchActivationScripts(TKZWorld* world, TKZEntity* entity) {
  if (IsEngineEditingMode()) return;
  DispatchEntityScript(world, kDispatchSimulationStart, entity, &helper.simulationStartScript);
  DispatchEntityScript(world, kDispatchCreation, entity, &helper.creationScript);
  DispatchTriggerScripts(helper.scriptControl.triggers.FindTrigger("OnSimStart"), world, kDispatchSimulationStart,
                         entity);
  DispatchTriggerScripts(helper.scriptControl.triggers.FindTrigger("OnCreation"), world, kDispatchCreation, entity);
}

void TKZLocalEntityResource::DispatchDeactivationScripts(TKZWorld* world, TKZEntity* entity) {
  DispatchEntityScript(world, kDispatchDestruction, entity, &helper.destructionScript);
}

HRESULT TKZLocalEntityResource::ReleaseLinks() {
  helper.userData.DetachAll();
  return TKZEntityResource::ReleaseLinks();
}

void RegisterEntityResourceClasses() {
  RegisterObjectClass<TKZEntityResource>();
  RegisterObjectClass<TKZLocalEntityResource>();
  RegisterObjectClass<TKZLocalEntityResourceRWHelper>();
  RegisterObjectClass<TKZLocalEntityResourceRSC>();
  RegisterObjectClass<TKZPreviewInfo>();
  RegisterObjectClass<TKZEComponentPreviewInfo>();
}
