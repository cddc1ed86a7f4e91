/*
 * Connects triggers to the debris code: one component collapses a fragment list, the other posts a
 * particle burst. The resource halves store and resolve the links, and the entity halves read them
 * through a class-checked cast of their resource. A fragment list is bound on world entry,
 * collapsed by Execute, ticked from the component scheduler until it stops being busy, then
 * released and unbound on leaving. The explosion half keeps no state and asks for no ticks; its
 * posts go through one function pointer shared by the whole process.
 */
#include "game/Physics/DebrisComponents.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorld.h"

namespace {

TEResourceManager* DebrisLibraryManager(TELibrary* library) { return library ? library->GetManager() : nullptr; }

// Shared by all explosion components. SetPost swaps in the default for null, so Execute can call
// through it without a check.
TParticleExplosionComponentE::PostFn g_post = &PostParticleExplosion;

// Only a local entity has a world transform to read. For null or another kind of entity the result
// is a default-constructed pose.
PhysicsPose EntityPose(TKZEntity* entity) {
  PhysicsPose pose;
  if (entity && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const TKZTransform& at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform();
    pose.position = at.position;
    pose.rotation = at.rotation;
  }
  return pose;
}

}  // namespace

// --- Fragments -------------------------------------------------------------------

TPhysicsFragmentsComponentR::TPhysicsFragmentsComponentR() { triggerType = kTriggerOnTrigger; }

void TPhysicsFragmentsComponentR::SerializeFields(TEStorageStream* stream) {
  TTriggerableComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&fragmentList, this, 50);
}

void TPhysicsFragmentsComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Fragment List", "Link to the fragment list to release.", kPropertyTypeResourceLink, &fragmentList);
}

HRESULT TPhysicsFragmentsComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TPhysicsFragmentsComponentE);
  return out ? 0 : -1;
}

void TPhysicsFragmentsComponentR::GetTypeText(TEString& out) { out = "Physics Fragment List"; }

HRESULT TPhysicsFragmentsComponentR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TTriggerableComponentR::ResolveLinks(library, owner);
  // The attach runs whatever the base call returned; the caller gets the base's result only.
  fragmentList.Attach(owner, DebrisLibraryManager(library), library);
  return result;
}

HRESULT TPhysicsFragmentsComponentR::ReleaseLinks() {
  fragmentList.Detach();
  return TTriggerableComponentR::ReleaseLinks();
}

// The pointer leads into the linked resource, not to a copy, so it is good only while that
// resource stays loaded.
TFragmentListInfo* TPhysicsFragmentsComponentR::GetListInfo() {
  TEResource* target = fragmentList.GetResource();
  return target && target->IsKindOf(TFragmentListInfoResource::kClassId)
             ? &static_cast<TFragmentListInfoResource*>(target)->info
             : nullptr;
}

void TPhysicsFragmentsComponentE::EnterWorld() {
  auto* r = resource && resource->IsKindOf(TPhysicsFragmentsComponentR::kClassId)
                ? static_cast<TPhysicsFragmentsComponentR*>(resource)
                : nullptr;
  // Binding comes before the base activation, so the list and its mesh file are in place by the
  // time the triggerable starts. Without an info the list stays unbound and a later Collapse does
  // nothing.
  if (TFragmentListInfo* info = r ? r->GetListInfo() : nullptr)
    fragments.Bind(info, entity ? entity->GetEntityWorld() : nullptr);
  TTriggerableComponentE::EnterWorld();
}

void TPhysicsFragmentsComponentE::LeaveWorld() {
  TTriggerableComponentE::LeaveWorld();
  // Taken off the scheduler before the list is emptied, so no tick can reach a component that has
  // left the world.
  if ((flags & kFlagScheduled) && entity && entity->manager) {
    entity->manager->GetComponentScheduler().RemoveComponent(this);
    flags &= static_cast<uint8_t>(~kFlagScheduled);
  }
  // Release needs the bound world to hand its joints back, so it has to run before Unbind.
  fragments.Release();
  fragments.Unbind();
}

void TPhysicsFragmentsComponentE::Execute() {
  // Lock-step stations share no physics world; a list collapses once.
  if (IsNetworkGame() || fragments.IsCollapsed()) return;
  fragments.Collapse(EntityPose(entity));
  // The list has collapsed by now; this only decides whether it gets ticks. An entity marked as
  // not updating is left off the scheduler, and the flag test keeps a component already listed
  // from being added twice.
  if (entity && !(entity->flags & kEntityFlagNoUpdate) && !(flags & kFlagScheduled) && entity->manager) {
    entity->manager->GetComponentScheduler().AddComponent(this);
    // The countdown to breakable links starts from the moment of collapse, so the first tick
    // measures from here.
    lastTickTime = entity->GetEntityWorldTime();
  }
}

void TPhysicsFragmentsComponentE::ScheduledTick(int64_t time) {
  TTriggerableComponentE::ScheduledTick(time);
  // Times are in microseconds: a last tick at 2000000 and a time of 2016000 give 16000. With no
  // earlier tick (-1), or a clock that stood still or went back, nothing has elapsed.
  const int64_t elapsed = lastTickTime >= 0 && time > lastTickTime ? time - lastTickTime : 0;
  lastTickTime = time;
  fragments.Tick(elapsed);
  // A list with no info counts as finished, so a component triggered without a valid link drops
  // off the scheduler at its first tick.
  if (fragments.GetInfo() && fragments.IsBusy()) return;
  if ((flags & kFlagScheduled) && entity && entity->manager) {
    entity->manager->GetComponentScheduler().RemoveComponent(this);
    flags &= static_cast<uint8_t>(~kFlagScheduled);
  }
}

// --- Particle explosion ----------------------------------------------------------

TParticleExplosionComponentR::TParticleExplosionComponentR() { triggerType = kTriggerOnTrigger; }

void TParticleExplosionComponentR::SerializeFields(TEStorageStream* stream) {
  TTriggerableComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&explosion, this, 50);
}

void TParticleExplosionComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Explosion Info", "Defines the explosion made by the component", &explosion);
}

HRESULT TParticleExplosionComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TParticleExplosionComponentE);
  return out ? 0 : -1;
}

void TParticleExplosionComponentR::GetTypeText(TEString& out) { out = "Physics Particle Explosion"; }

HRESULT TParticleExplosionComponentR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TTriggerableComponentR::ResolveLinks(library, owner);
  explosion.ResolveLinks(owner, DebrisLibraryManager(library), library);
  return result;
}

HRESULT TParticleExplosionComponentR::ReleaseLinks() {
  // The embedded info lets go of its links before the base does, the reverse of the order in
  // ResolveLinks.
  explosion.ReleaseLinks();
  return TTriggerableComponentR::ReleaseLinks();
}

// Null puts the real post function back. The change reaches all explosion components at once.
void TParticleExplosionComponentE::SetPost(PostFn post) { g_post = post ? post : &PostParticleExplosion; }

void TParticleExplosionComponentE::Execute() {
  auto* r = resource && resource->IsKindOf(TParticleExplosionComponentR::kClassId)
                ? static_cast<TParticleExplosionComponentR*>(resource)
                : nullptr;
  // An entity that isn't local gives no burst at all, rather than one at the default pose that
  // EntityPose would return.
  if (!r || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  auto* local = static_cast<TKZLocalEntity*>(entity);
  // No model is passed, and the info is handed over as a pointer into the resource. Nothing here
  // remembers an earlier trigger, so each Execute posts another burst.
  g_post(entity->GetEntityWorld(), nullptr, EntityPose(entity), &r->explosion, local->GetScale());
}

