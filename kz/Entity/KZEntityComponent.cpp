/*
 * Carries components through the life of their entity and keeps entity links tied to registered
 * entities of an allowed class. The base life-cycle methods mostly set or clear bits in flags.
 * ApplyEntityState and WithdrawEntityState read those bits and the entity's own to choose which
 * steps to run, and Enable and Disable wrap the two around the enabled bit. A live component takes
 * its enabled default from a component resource through BindResource. A link holds both an ID and
 * a reference: Resolve turns the first into the second, SetTarget writes both, and GetTarget drops
 * a reference whose entity is no longer registered.
 */
#include "kz/Entity/KZEntityComponent.h"

#include <strings.h>

#include "base/System/EDebug.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

TEObject* NodeManagerOf(const TKZEntity* entity) {
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  return world ? world->GetNodeManager() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Live components.

void TKZEComponentE::SerializeFields(TEStorageStream* stream) {
  if (!IsBuiltIn()) stream->SerializeIntDefault(componentId, -1, 20);
}

void TKZEComponentE::EnterWorld() { flags |= kFlagInWorld; }

// The class count is released first, while the component still has its entity and siblings to
// walk. The scheduled bit is cleared even when no manager can be reached, so a second call does
// not turn to the scheduler again.
void TKZEComponentE::LeaveWorld() {
  ReleaseClassCount(this);
  if (flags & kFlagScheduled) {
    if (entity && entity->manager) entity->manager->GetScheduler().GetComponentScheduler().RemoveComponent(this);
    flags &= static_cast<uint8_t>(~kFlagScheduled);
  }
  flags &= static_cast<uint8_t>(~kFlagInWorld);
}

void TKZEComponentE::StartSimulation() { flags |= kFlagSimulating; }
void TKZEComponentE::StopSimulation() { flags &= static_cast<uint8_t>(~kFlagSimulating); }
void TKZEComponentE::Pause() { flags |= kFlagPaused; }
void TKZEComponentE::Unpause() { flags &= static_cast<uint8_t>(~kFlagPaused); }
void TKZEComponentE::Suspend() { flags |= kFlagSuspended; }
void TKZEComponentE::Resume() { flags &= static_cast<uint8_t>(~kFlagSuspended); }
void TKZEComponentE::AddToGrid(TEObject*) {}
void TKZEComponentE::RemoveFromGrid() {}
void TKZEComponentE::Register(TKZEntityManager*) { flags |= kFlagRegistered; }
void TKZEComponentE::Unregister() { flags &= static_cast<uint8_t>(~kFlagRegistered); }
void TKZEComponentE::Tick(int64_t, int64_t) {}
void TKZEComponentE::ScheduledTick(int64_t) {}

// Only the enabled bit changes here. No life-cycle step runs, so a component already on a live
// entity is neither brought in nor taken out by this call. A null resource is stored and leaves
// the bit as it was.
void TKZEComponentE::BindResource(TKZEComponentR* componentResource) {
  resource = componentResource;
  if (!componentResource) return;
  if (componentResource->enabled)
    flags |= kFlagEnabled;
  else
    flags &= static_cast<uint8_t>(~kFlagEnabled);
}

void TKZEComponentE::UnbindResource() {}
void TKZEComponentE::Trigger() {}

// An empty name also gives null, so a caller has to test only the pointer.
const char* TKZEComponentE::GetResourceName() const {
  if (!resource) return nullptr;
  const char* text = resource->name.GetCharacters();
  return text && *text ? text : nullptr;
}

void TKZLocalEntityComponentE::OnTransformChanged() {}
void TKZLocalEntityComponentE::OnLocalNotify(void*) {}

// Registration depends only on the entity being owned, so on a registered but inactive entity the
// replay ends after that step. On an active entity the rest follows as simulation, grid, world,
// suspension and pause.
void ApplyEntityState(TKZEComponentE* component) {
  TKZEntity* entity = component ? component->entity : nullptr;
  if (!entity) return;
  KZ_ASSERT_SIMULATION_THREAD();
  if (entity->IsOwned()) component->Register(entity->manager);
  if (!entity->IsActive()) return;
  component->StartSimulation();
  if (entity->flags & TKZEntity::kFlagInGrid) component->AddToGrid(NodeManagerOf(entity));
  component->EnterWorld();
  if (entity->flags & TKZEntity::kFlagSuspended) component->Suspend();
  if (entity->flags & TKZEntity::kFlagPaused) component->Pause();
}

// Goes by the component's own bits, so a step that was not applied is not undone. Pause and
// suspension go first and registration last, the reverse of how ApplyEntityState puts them on.
void WithdrawEntityState(TKZEComponentE* component) {
  if (!component) return;
  TKZEntity* entity = component->entity;
  if (component->flags & TKZEComponentE::kFlagPaused) component->Unpause();
  if (component->flags & TKZEComponentE::kFlagSuspended) component->Resume();
  // LeaveWorld clears this bit, so it is tested once for all three steps. Testing it again before
  // the grid or simulation step would skip them.
  if (component->flags & TKZEComponentE::kFlagInWorld) {
    component->LeaveWorld();
    if (entity && (entity->flags & TKZEntity::kFlagInGrid)) component->RemoveFromGrid();
    component->StopSimulation();
  }
  if (component->flags & TKZEComponentE::kFlagRegistered) component->Unregister();
}

// The bit is set before the replay, so the methods called from it already see an enabled
// component. The early return keeps the steps from being replayed on a component that is enabled
// already.
void Enable(TKZEComponentE* component) {
  if (!component || component->IsEnabled()) return;
  component->flags |= TKZEComponentE::kFlagEnabled;
  ApplyEntityState(component);
}

void Disable(TKZEComponentE* component) {
  if (!component || !component->IsEnabled()) return;
  // The resource can refuse: the component then stays enabled and nothing is withdrawn. Without a
  // resource there is nothing to refuse.
  if (component->resource && component->resource->IsAlwaysEnabled()) return;
  component->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagEnabled);
  WithdrawEntityState(component);
}

// Raises the count of each sibling that is of this component's class or derived from it, not its
// own count. With three components of one class on an entity, each ends with sameClassCount 2 once
// all three have been counted. Bit 0 keeps a component from being counted twice.
void AcquireClassCount(TKZEComponentE* component) {
  if (!component || (component->classCountByte & 1) || !component->entity) return;
  const uint32_t classId = component->GetClassId();
  for (TKZEComponentE* other = component->entity->GetFirstComponent(); other; other = other->GetNext())
    if (other != component && other->IsKindOf(classId)) ++other->sameClassCount;
  component->classCountByte |= 1;
}

// Must run while the component still has its entity: without one the mark is cleared and -1
// returned, but no sibling's count goes down. A second call finds the mark gone and returns 0.
int32_t ReleaseClassCount(TKZEComponentE* component) {
  if (!component || !(component->classCountByte & 1)) return 0;
  if (component->entity) {
    const uint32_t classId = component->GetClassId();
    for (TKZEComponentE* other = component->entity->GetFirstComponent(); other; other = other->GetNext())
      if (other != component && other->IsKindOf(classId) && other->sameClassCount > 0) --other->sameClassCount;
  }
  component->classCountByte &= static_cast<uint8_t>(~1u);
  return -1;
}

int64_t GetComponentWorldTime(const TKZEComponentE* component) {
  return component && component->entity ? component->entity->GetEntityWorldTime() : 0;
}

// ---------------------------------------------------------------------------
// Component resources.

void TKZEComponentR::SerializeFields(TEStorageStream* stream) {
  if (!builtIn) {
    stream->SerializeInt(index, 20);
    stream->SerializeString(name, 21);
    // Names read from a stream are made upper case like those given to SetName. The copy supplies
    // the source text while name itself is rewritten.
    if (stream->HasMode(kStorageModeRead) && name.GetCharacters()) {
      const TEString read = name;
      name.AssignUpper(read.GetCharacters());
    }
  }
  stream->SerializeByteDefault(enabled, 1, 22);
}

void TKZEComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!builtIn && answer.Declare("Name", "", kPropertyTypeText)) {
    // The name travels as a character pointer in the property word, in both directions.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(name.GetCharacters()));
    else
      SetName(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  // The virtual test comes before Declare, so an always enabled resource does not declare the
  // property. When it is written, a nonzero word is stored as 1.
  if (!IsAlwaysEnabled() &&
      answer.Declare("Enabled", "Defines if this component is enabled by default when the entity is activated",
                     kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(enabled);
    else
      enabled = IsAlwaysEnabled() ? 1 : (answer.Word() != 0 ? 1 : 0);
    answer.Answered();
  }
}

bool TKZEComponentR::IsAlwaysEnabled() { return false; }
HRESULT TKZEComponentR::CreateComponent(TERef&) { return -1; }
void TKZEComponentR::GetTypeText(TEString& out) { out.Clear(); }

HRESULT TKZEComponentR::ResolveLinks(TELibrary*, TKZEntityResource* owner) {
  ownerResource = owner;
  return 0;
}

// ResolveLinks only stores the owner in this class, and ownerResource keeps its value here.
HRESULT TKZEComponentR::ReleaseLinks() { return 0; }
void TKZEComponentR::ReservedHook1() {}
void TKZEComponentR::ReservedHook2() {}

// A null entity resource is refused before AcceptsList is asked; a subclass can narrow the choice
// by overriding AcceptsList alone.
bool TKZEComponentR::AcceptsResource(TKZEntityResource* entityResource) {
  return entityResource && AcceptsList(&entityResource->builtInComponents);
}

bool TKZEComponentR::AcceptsList(TEObjectList*) { return true; }

// Entries of another kind come back as null and are skipped. An item's result is ignored, so one
// failure does not keep later items from being resolved.
void TKZEComponentListR::ResolveAll(TELibrary* library, TKZEntityResource* owner) {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZEComponentR* item = GetComponent(i))
      item->ResolveLinks(library, owner);
}

void TKZEComponentListR::ReleaseAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZEComponentR* item = GetComponent(i))
      item->ReleaseLinks();
}

// ---------------------------------------------------------------------------
// Entity links.

void TKZELink::SerializeFields(TEStorageStream* stream) { stream->SerializeIntDefault(targetId, -1, 10); }

// The array is static, so the returned pointer stays valid after the call. Subclasses return their
// own list, which must end with kFilterEnd because the loops over it have no other bound.
const uint32_t* TKZELink::GetClassFilter() {
  static const uint32_t kAnyEntity[] = {TKZEntity::kClassId, kFilterEnd};
  return kAnyEntity;
}

// The manager is the one stored by Resolve; while it is null, the list is left untouched.
void TKZELink::CollectCandidates(TEObjectList* list) {
  if (manager && list) manager->CollectEntitiesOfClasses(GetClassFilter(), list);
}

// One matching entry is enough, and derived classes match too. A null filter accepts nothing.
bool TKZELink::Accepts(const TKZEntity* entity) {
  if (!entity) return false;
  for (const uint32_t* id = GetClassFilter(); id && *id != kFilterEnd; ++id)
    if (entity->IsKindOf(*id)) return true;
  return false;
}

HRESULT TKZELink::Resolve(TKZEntityManager* owner) {
  manager = owner;
  if (targetId == -1) {
    target.ReleaseRef();
    return 0;
  }
  TKZEntity* found = owner ? owner->FindEntityById(targetId) : nullptr;
  // Stored before the checks, so a failed lookup also clears an earlier target.
  target = found;
  if (found && Accepts(found)) return 0;
  TEString text;
  if (found) {
    text.Format("Invalid entity link: entity with ID %d has class ID %u but filter only allows: ", targetId,
                found->GetClassId());
    bool first = true;
    for (const uint32_t* id = GetClassFilter(); id && *id != kFilterEnd; ++id) {
      if (!first) text.AppendCString(", ");
      TEString number;
      number.Format("%u", *id);
      text.Append(number);
      first = false;
    }
    DebugWrite(kDebugWarning, text.CStr());
    DebugWrite(kDebugWarning, "Applying auto-fix!");
    // The ID is dropped along with the reference, so the next Resolve takes the -1 path and
    // returns 0 instead of warning again.
    targetId = -1;
    target.ReleaseRef();
    return -1;
  }
  // This lookup only picks the message. targetId is kept: if ID 12 is missing now, a later Resolve
  // looks for 12 again.
  if (owner && FindLayerEntityById(owner->GetWorld(), targetId))
    text.Format("Invalid entity link! Entity ID %d is located in a deactivated layer!", targetId);
  else
    text.Format("Broken entity link! Cannot find entity ID in any layer: %d", targetId);
  DebugWrite(kDebugWarning, text.CStr());
  return -1;
}

// An entity that is not owned is treated as null, so the link ends up empty with ID -1.
void TKZELink::SetTarget(TKZEntity* entity) {
  if (entity && !entity->IsOwned()) entity = nullptr;
  const bool changed = target.Get() != entity;
  target = entity;
  targetId = entity ? entity->id : -1;
  // The listener is told only after target and targetId are stored, so it reads the new values.
  // Setting the same target again sends nothing. The notifying byte is 1 just for the length of
  // the call.
  if (changed && listener) {
    notifying = 1;
    TENotifyMessage message;
    message.sender = nullptr;
    message.code = kTargetChangedCode;
    listener->Notify(&message);
    notifying = 0;
  }
}

// Only the reference is dropped; targetId stays, so Resolve can find the entity by ID again.
TKZEntity* TKZELink::GetTarget() {
  auto* entity = static_cast<TKZEntity*>(target.Get());
  if (entity && !entity->IsOwned()) {
    target.ReleaseRef();
    return nullptr;
  }
  return entity;
}

void RegisterEntityComponentClasses() {
  RegisterObjectClass<TKZEComponentE>();
  RegisterObjectClass<TKZLocalEntityComponentE>();
  RegisterObjectClass<TKZEComponentR>();
  RegisterObjectClass<TKZLocalEntityComponentR>();
  RegisterObjectClass<TKZEComponentListR>();
  RegisterObjectClass<TKZELink>();
}
