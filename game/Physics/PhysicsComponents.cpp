/*
 * Turns a resource's settings into bodies in the physics world and keeps those bodies and their
 * entity in step. A trigger leads through CreatePresence to CreateActors, which builds the shapes,
 * lets each kind set up its bodies in ConfigureActors, and then posts a record to the render side.
 * The moving kind pushes the entity's pose to its bodies, while the driver reads the pose back on
 * scheduled ticks and turns contacts into sounds and script events. The actor list is the shared
 * state: the release, pose and contact paths all work from it, and LeaveWorld empties it.
 */
#include "game/Physics/PhysicsComponents.h"

#include <cmath>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Components/WaterFloater.h"
#include "game/Objects/CustomObject.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"

namespace {

// Null until a source is installed. GetPresencePoseBatch then answers null and the pose updates
// below skip the render side.
TPresencePoseBatchSource g_poseBatchSource = nullptr;
VT_HOOK("SetPresencePoseBatchSource", g_poseBatchSource != nullptr)

TEResourceManager* ManagerOf(TELibrary* library) { return library ? library->GetManager() : nullptr; }

// Position and rotation are all that a body takes from the entity's transform.
PhysicsPose PoseOf(const TKZTransform& at) {
  PhysicsPose pose;
  pose.position = at.position;
  pose.rotation = at.rotation;
  return pose;
}

bool Finite(float v) { return std::isfinite(v); }

// Whether the list holds a component resource of the class other than `self`.
bool ListHolds(const TEObject* list, uint32_t classId, const TEObject* self) {
  // A missing list, or an object that is not a list, counts as holding no conflict.
  if (!list || !list->IsKindOf(TEObjectList::kClassId)) return false;
  const auto* components = static_cast<const TEObjectList*>(list);
  for (int32_t i = 0; i < components->GetCount(); ++i) {
    TEObject* item = components->GetItem(i);
    // Skipping self lets a component that is already in the list be checked again without refusing
    // itself.
    if (item && item != self && item->IsKindOf(classId)) return true;
  }
  return false;
}

}  // namespace

void SetPresencePoseBatchSource(TPresencePoseBatchSource source) { g_poseBatchSource = source; }

PresencePoseBatch* GetPresencePoseBatch(TKZWorld* world) {
  return world && g_poseBatchSource ? g_poseBatchSource(world) : nullptr;
}

// --- The actor component resource ------------------------------------------------

TPhysicsActorComponentR::TPhysicsActorComponentR() { triggerType = kTriggerOnActivate; }

// The base fields go first and the kinds number theirs from 60 up, clear of 50 to 52. The defaults
// 2 and true repeat the member initialisers, so change both places together.
void TPhysicsActorComponentR::SerializeFields(TEStorageStream* stream) {
  TTriggerableComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&material, this, 50);
  stream->SerializeIntDefault(collisionType, 2, 51);
  stream->SerializeBoolDefault(renderPresence, true, 52);
}

void TPhysicsActorComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Material", "Defines the bounciness, density and friction of the object", 0x410801, &material);
  if (answer.Declare("Collision Type", "How the collision model of the object is defined",
                     kPropertyTypeCollisionType)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(collisionType));
    } else {
      // An out-of-range choice leaves the old value in place, yet the request still counts as
      // answered. With collisionType 2, setting 7 leaves 2 and setting 4 stores 4.
      const int32_t chosen = IntFromPropertyWord(answer.Word());
      if (chosen >= 0 && chosen <= kMaxCollisionType) collisionType = chosen;
    }
    answer.Answered();
  }
  answer.Bool("Create Render Side Presence", "Does the collision model also appear in the application side too?",
              &renderPresence);
}

HRESULT TPhysicsActorComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TPhysicsActorComponentE);
  return out ? 0 : -1;
}

void TPhysicsActorComponentR::GetTypeText(TEString& out) { out = ""; }

HRESULT TPhysicsActorComponentR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TTriggerableComponentR::ResolveLinks(library, owner);
  // The link is attached even when the base reports a failure, and the base's result is what the
  // caller sees. Without a library the manager passed is null.
  material.Attach(owner, ManagerOf(library), library);
  return result;
}

HRESULT TPhysicsActorComponentR::ReleaseLinks() {
  // Undoes ResolveLinks in reverse: the material link goes before the base lets go of its own
  // links.
  material.Detach();
  return TTriggerableComponentR::ReleaseLinks();
}

bool TPhysicsActorComponentR::AcceptsResource(TKZEntityResource* resource) {
  // The null test has to stay first. The kinds' overrides call this method before they use the
  // resource, so they rely on it to stop a null.
  return resource && resource->IsKindOf(TLocalEntityResource::kClassId) &&
         TTriggerableComponentR::AcceptsResource(resource);
}

bool TPhysicsActorComponentR::AcceptsComponentList(TEObject* list) {
  // Holds an entity to one component of this family, whichever kind it is, because the test is
  // against the shared base class.
  if (ListHolds(list, TPhysicsActorComponentR::kClassId, this)) return false;
  return !(RefusesWaterFloater() && ListHolds(list, TWaterFloaterCR::kClassId, this));
}

TPhysicsMaterialR* TPhysicsActorComponentR::GetMaterial() {
  TEResource* target = material.GetResource();
  // The link can lead to a resource of another class, so the class is checked before the cast.
  // Callers must expect null.
  return target && target->IsKindOf(TPhysicsMaterialR::kClassId) ? static_cast<TPhysicsMaterialR*>(target) : nullptr;
}

float TPhysicsActorComponentR::GetDensity() {
  TPhysicsMaterialR* m = GetMaterial();
  return m ? m->density : 1000.0f;
}

// --- The actor component ---------------------------------------------------------

TPhysicsActorComponentE::~TPhysicsActorComponentE() = default;

TPhysicsActorComponentR* TPhysicsActorComponentE::GetActorResource() const {
  // Null for a missing resource as well as one of the wrong class, which is why the callers test
  // the result before reading settings.
  return resource && resource->IsKindOf(TPhysicsActorComponentR::kClassId)
             ? static_cast<TPhysicsActorComponentR*>(resource)
             : nullptr;
}

TLocalEntity* TPhysicsActorComponentE::GetOwner() const {
  return entity && entity->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(entity) : nullptr;
}

TPXCWorld* TPhysicsActorComponentE::GetPhysicsWorld() const {
  return entity ? GetGamePhysicsWorld(entity->GetEntityWorld()) : nullptr;
}

void TPhysicsActorComponentE::Execute() { CreatePresence(); }

// Every condition that rules out a presence is tested before any body is made, so an early return
// leaves nothing to undo.
void TPhysicsActorComponentE::CreatePresence() {
  // Lock-step stations share no physics world.
  if (IsNetworkGame()) return;
  // Triggering again while actors are held does nothing. Code that wants new bodies must call
  // ReleaseActors first, as the static kind's rebuild does.
  if (!actors.empty()) return;
  TPhysicsActorComponentR* r = GetActorResource();
  TLocalEntity* owner = GetOwner();
  if (!r || !owner) return;
  if ((owner->flags & kEntityFlagNoPersistentPresence) && r->IsPersistent()) return;
  TREModelResource* model = owner->GetActorModel();
  if (!model) return;
  // The add message is posted only after the bodies exist, so a failed creation announces nothing
  // to the render side.
  if (CreateActors(model) < 0 || !r->renderPresence) return;
  TKZWorld* world = owner->GetEntityWorld();
  TKZCore* core = world ? world->GetCore() : nullptr;
  if (!core) return;
  TPresenceAddRecord record;
  // The entity id is the key on the render side: the remove message and the pose batch use the
  // same id to name this presence.
  record.entityId = owner->id;
  record.collisionType = static_cast<uint8_t>(r->collisionType);
  record.materialIndex = static_cast<uint16_t>(r->material.GetMaterialIndex());
  // The bits come from the resource's virtual queries. A static presence that outlives its entity
  // sends persistent and static, one that dies with it sends static alone, and a driver sends
  // dynamic alone.
  record.flags = static_cast<uint8_t>((r->IsPersistent() ? TPresenceAddRecord::kPersistent : 0) |
                                      (r->IsDynamic() ? TPresenceAddRecord::kDynamic : 0) |
                                      (r->IsStatic() ? TPresenceAddRecord::kStatic : 0));
  record.model = model;
  const TKZTransform& at = owner->GetWorldTransform();
  record.position[0] = at.position.x;
  record.position[1] = at.position.y;
  record.position[2] = at.position.z;
  record.rotation[0] = at.rotation.x;
  record.rotation[1] = at.rotation.y;
  record.rotation[2] = at.rotation.z;
  record.rotation[3] = at.rotation.w;
  core->PostViewMessage(kMessageAddPresence, &record, static_cast<int32_t>(sizeof record));
}

int32_t TPhysicsActorComponentE::CreateActors(TREModelResource* model) {
  TPXCWorld* physics = GetPhysicsWorld();
  TPhysicsActorComponentR* r = GetActorResource();
  TLocalEntity* owner = GetOwner();
  if (!physics || !r || !owner || !model) return -1;
  bool made = false;
  // Only a static kind with type 2 takes this path, which may fill the list with several actors.
  // Other combinations, including a driver with type 2, get a single actor that carries all the
  // shapes.
  if (r->IsStatic() && r->collisionType == 2) {
    made = CreateColliderBoxActors(model, &actors, physics) >= 0;
  } else if (r->collisionType >= 0 && r->collisionType <= TPhysicsActorComponentR::kMaxCollisionType) {
    TPXCActor* actor = physics->CreateActor();
    if (actor) {
      // The actor joins the list before its shapes are added, so that ReleaseActors below finds it
      // if adding them fails.
      actors.push_back(actor);
      made = AddShapesByCollisionType(model, r->collisionType, actor) >= 0;
    }
  }
  // Success with an empty list is treated as failure too, so a result of 0 means at least one body
  // was made.
  if (!made || actors.empty()) {
    ReleaseActors();
    return -1;
  }
  std::string name = GetClassName();
  name += " ";
  name += owner->GetClassName();
  name += "(";
  // Appending a null pointer to a std::string is undefined behaviour, hence the test. An entity
  // without an alias gets empty brackets in the name.
  name += owner->alias ? owner->alias : "";
  name += ")";
  const PhysicsPose pose = PoseOf(owner->GetWorldTransform());
  for (TPXCActor* actor : actors) {
    actor->SetMaterialIndex(static_cast<uint16_t>(r->material.GetMaterialIndex()));
    // The pose is set before ConfigureActors, so a kind's setup works on bodies that already stand
    // where the entity is.
    actor->SetInitialPose(pose);
    actor->SetEntity(owner);
    actor->SetName(name.c_str());
  }
  // Must run before the list is cleared below, since the kinds reach their bodies through that
  // list.
  ConfigureActors();
  if (r->IsPersistent()) {
    // The physics world keeps these bodies after the entity goes.
    for (TPXCActor* actor : actors) actor->DetachAfterActivation();
    // With the list empty, a later ReleaseActors has no body to release, and that is what lets a
    // persistent presence outlive this component.
    actors.clear();
  }
  return 0;
}

int32_t TPhysicsActorComponentE::ReleaseActors() {
  TPXCWorld* physics = GetPhysicsWorld();
  for (TPXCActor* actor : actors) {
    // The driver's reporter is a member of the component itself, so the actor must drop its
    // pointer before the component can go away.
    actor->SetContactReporter(nullptr);
    if (physics) physics->ReleaseActor(actor);
  }
  actors.clear();
  TPhysicsActorComponentR* r = GetActorResource();
  TLocalEntity* owner = GetOwner();
  // A persistent presence stays on the render side just as its bodies stay in the physics world,
  // so no removal is posted for it.
  if (r && owner && r->renderPresence && !r->IsPersistent()) {
    TKZWorld* world = owner->GetEntityWorld();
    if (TKZCore* core = world ? world->GetCore() : nullptr) {
      const int32_t id = owner->id;
      core->PostViewMessage(kMessageRemovePresence, &id, static_cast<int32_t>(sizeof id));
    }
  }
  return 0;
}

void TPhysicsActorComponentE::LeaveWorld() {
  TTriggerableComponentE::LeaveWorld();
  ReleaseActors();
  TPhysicsActorComponentR* r = GetActorResource();
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  TPXCWorld* physics = GetPhysicsWorld();
  // Persistent bodies were given a pointer to the entity through SetEntity. The physics world must
  // drop it here because the entity may be destroyed next; during world shutdown this step is
  // skipped.
  if (r && r->IsPersistent() && world && !(world->GetFlags() & kWorldStateShuttingDown) && physics)
    physics->ForgetEntity(entity);
}

// --- Static presence -------------------------------------------------------------

void TPhysicsStaticPresenceComponentR::SerializeFields(TEStorageStream* stream) {
  TPhysicsActorComponentR::SerializeFields(stream);
  stream->SerializeBoolDefault(killWithEntity, false, 60);
}

bool TPhysicsStaticPresenceComponentR::OwnerIsState() const {
  // The classes are matched by name, so renaming either one would quietly change this answer.
  // Without an owner resource the answer is false.
  return ownerResource && (ownerResource->IsKindOfName("TStateBR") || ownerResource->IsKindOfName("TStateOR"));
}

void TPhysicsStaticPresenceComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TPhysicsActorComponentR::AccessProperty(request, value);
  // For these owners IsPersistent is false whatever killWithEntity holds, so the property would
  // have no effect and is not offered. The field is still serialized.
  if (OwnerIsState()) return;
  TEPropertyAnswer answer(request, value);
  answer.Bool("Kill Presence With Entity", "Should the physics collision be deleted when the object is destroyed?",
              &killWithEntity);
}

HRESULT TPhysicsStaticPresenceComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TPhysicsStaticPresenceComponentE);
  return out ? 0 : -1;
}

void TPhysicsStaticPresenceComponentR::GetTypeText(TEString& out) { out = "Physics Static Presence"; }

bool TPhysicsStaticPresenceComponentR::AcceptsResource(TKZEntityResource* resource) {
  return TPhysicsActorComponentR::AcceptsResource(resource) && !resource->IsKindOfName("TCharacterR");
}

// A state owner gives false, any other owner with killWithEntity set gives false, and any other
// owner without it gives true. Default settings on an ordinary object therefore leave the
// collision behind.
bool TPhysicsStaticPresenceComponentR::IsPersistent() const { return !OwnerIsState() && !killWithEntity; }

void TPhysicsStaticPresenceComponentE::ConfigureActors() {
  for (TPXCActor* actor : actors) {
    actor->SetShapeGroup(2);
    actor->SetActorGroup(1);
  }
}

void TPhysicsStaticPresenceComponentE::Notify(TENotifyMessage* message) {
  TPhysicsActorComponentE::Notify(message);
  // The release has to come first, because CreatePresence returns at once while the list still
  // holds actors.
  if (message && message->code == kMessageRebuild && ReleaseActors() >= 0) CreatePresence();
}

// --- Moving presence -------------------------------------------------------------

HRESULT TPhysicsMovingPresenceComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TPhysicsMovingPresenceComponentE);
  return out ? 0 : -1;
}

void TPhysicsMovingPresenceComponentR::GetTypeText(TEString& out) { out = "Physics Moving Presence"; }

bool TPhysicsMovingPresenceComponentR::AcceptsResource(TKZEntityResource* resource) {
  return TPhysicsActorComponentR::AcceptsResource(resource) && !resource->IsKindOfName("TBlockR");
}

void TPhysicsMovingPresenceComponentE::ConfigureActors() {
  TPhysicsActorComponentR* r = GetActorResource();
  const float density = r ? r->GetDensity() : 1000.0f;
  for (TPXCActor* actor : actors) {
    // The second argument asks for a kinematic body, one that is moved by SetGlobalPose and not by
    // forces. The driver passes false here.
    actor->MakeDynamic(density, true);
    actor->SetActorGroup(4);
  }
}

// Control runs from entity to body here, the reverse of the driver, whose Update writes the body's
// pose into the entity.
void TPhysicsMovingPresenceComponentE::OnTransformChanged() {
  TPhysicsActorComponentE::OnTransformChanged();
  TLocalEntity* owner = GetOwner();
  if (!owner || actors.empty()) return;
  const PhysicsPose pose = PoseOf(owner->GetWorldTransform());
  for (TPXCActor* actor : actors) actor->SetGlobalPose(pose);
  TPhysicsActorComponentR* r = GetActorResource();
  if (r && r->renderPresence)
    if (PresencePoseBatch* batch = GetPresencePoseBatch(owner->GetEntityWorld())) batch->SetPose(owner->id, pose);
}

// --- Driver ----------------------------------------------------------------------

void TPhysicsDriverComponentR::SerializeFields(TEStorageStream* stream) {
  TPhysicsActorComponentR::SerializeFields(stream);
  stream->SerializeFloatDefault(linearDamping, 0.0f, 61);
  stream->SerializeFloatDefault(angularDamping, 0.0f, 62);
  stream->SerializeBoolDefault(playImpactSound, false, 63);
  // The default 0.2 repeats the member initialiser, like the other defaults here. The value is in
  // seconds, whereas the live timer counts microseconds.
  stream->SerializeFloatDefault(contactIgnoreTime, 0.2f, 64);
}

void TPhysicsDriverComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TPhysicsActorComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.NonNegativeFloat("Linear Damping", "Damping causes an object to slow down as it moves", &linearDamping);
  answer.NonNegativeFloat("Angular Damping", "Damping causes an object to slow down as it spins", &angularDamping);
  answer.Bool("Play Impact SFX", "Should this object play impact SFX from the material system", &playImpactSound);
  // Unlike the dampings, this value is not held at zero or above. A negative time gives a negative
  // timer in ConfigureActors, which HandleContact treats as already run out.
  answer.Float("Contact Ignore Time", "Time to ignore impact events after being activated", &contactIgnoreTime);
}

HRESULT TPhysicsDriverComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TPhysicsDriverComponentE);
  return out ? 0 : -1;
}

void TPhysicsDriverComponentR::GetTypeText(TEString& out) { out = "Physics Entity Driver"; }

bool TPhysicsDriverComponentR::AcceptsResource(TKZEntityResource* resource) {
  return TPhysicsActorComponentR::AcceptsResource(resource) && !resource->IsKindOfName("TBlockR");
}

void TPhysicsDriverComponentContactReporter::OnContactPoint(TPXCActor*, void* otherEntity, uint32_t,
                                                            const TEVector3& normal, const TEVector3& point) {
  if (owner && otherEntity) owner->HandleContact(static_cast<TEObject*>(otherEntity), normal, point);
}

TPhysicsDriverComponentE::TPhysicsDriverComponentE() { contactReporter.owner = this; }

void TPhysicsDriverComponentE::ConfigureActors() {
  // One actor is enough, since CreateActors makes several only for static kinds. Damping,
  // read-back and the reporter are set on this one alone.
  TPXCActor* actor = GetFirstActor();
  auto* r = resource && resource->IsKindOf(TPhysicsDriverComponentR::kClassId)
                ? static_cast<TPhysicsDriverComponentR*>(resource)
                : nullptr;
  if (!actor || !r) return;
  actor->MakeDynamic(r->GetDensity(), false);
  // Update depends on both flags: it copies the pose to the entity and judges rest by the linear
  // velocity.
  actor->SetReadBackFlags(TPXCActor::kReadPose | TPXCActor::kReadLinearVelocity);
  actor->SetLinearDamping(r->linearDamping);
  actor->SetAngularDamping(r->angularDamping);
  actor->SetActorGroup(3);
  contactReporter.owner = this;
  actor->SetContactReporter(&contactReporter);
  // Starting from the origin makes the first Update look for a node as soon as the body is more
  // than 0.5 away from the origin.
  lastNodePosition = {0.0f, 0.0f, 0.0f};
  // The scheduled flag guards against a second entry when the actors are built again. An entity
  // marked for no updates is not added to the scheduler here.
  if (entity && !(entity->flags & kEntityFlagNoUpdate) && !(flags & kFlagScheduled) && entity->manager) {
    entity->manager->GetComponentScheduler().AddComponent(this);
    // Starts the clock now, so the first tick measures from this moment and not from the -1 that
    // means no time yet.
    lastTickTime = entity->GetEntityWorldTime();
  }
  // Seconds become microseconds, the unit of the tick times: 0.2 gives 200000.
  contactIgnoreTimer = static_cast<int64_t>(r->contactIgnoreTime * 1000000.0f);
}

void TPhysicsDriverComponentE::LeaveWorld() {
  // Leaves the scheduler while entity and manager can still be reached, and before the base
  // releases the actor that the tick would use.
  if ((flags & kFlagScheduled) && entity && entity->manager) {
    entity->manager->GetComponentScheduler().RemoveComponent(this);
    flags &= static_cast<uint8_t>(~kFlagScheduled);
  }
  TPhysicsActorComponentE::LeaveWorld();
}

void TPhysicsDriverComponentE::ScheduledTick(int64_t time) {
  TPhysicsActorComponentE::ScheduledTick(time);
  // Time never runs backwards for Update. From 1000000 to 1016000 the elapsed time is 16000; from
  // 1000000 to 900000 it is 0, and counting resumes from 900000.
  const int64_t elapsed = lastTickTime >= 0 && time > lastTickTime ? time - lastTickTime : 0;
  lastTickTime = time;
  Update(elapsed);
}

void TPhysicsDriverComponentE::Update(int64_t elapsed) {
  TPXCActor* actor = GetFirstActor();
  TLocalEntity* owner = GetOwner();
  if (!actor || !owner) return;
  const PhysicsPose pose = actor->GetPose();
  TKZTransform at;
  at.position = pose.position;
  at.rotation = pose.rotation;
  owner->SetWorldTransform(at, true);
  // Counts down until it drops below zero, and zero itself still ignores contacts. From 200000
  // with ticks of 16000, 8000 is left after 12 ticks and the 13th makes it -8000, which opens
  // HandleContact.
  if (contactIgnoreTimer >= 0) contactIgnoreTimer -= elapsed;

  const float dx = pose.position.x - lastNodePosition.x, dy = pose.position.y - lastNodePosition.y,
              dz = pose.position.z - lastNodePosition.z;
  // Compares squares to save a root: 0.25 stands for a distance of 0.5. Moving exactly 0.5 along
  // one axis does not pass; slightly more does, and the node search and render pose update run
  // only then.
  if (dx * dx + dy * dy + dz * dz > kNodeSearchDistanceSquared) {
    lastNodePosition = pose.position;
    TKZWorld* world = owner->GetEntityWorld();
    TKZNode node;
    if (world) {
      TKZNodeSphereQuery query;
      query.point = pose.position;
      TREModelResource* model = owner->GetModel();
      TEVector3 centre = {0.0f, 0.0f, 0.0f};
      float radius = 0.0f;
      if (model) model->GetBoundingSphere(&centre, &radius);
      query.radius = radius;
      // A failed search resets the node to an empty one, which SetNode then hands to the entity in
      // place of its previous node.
      if (world->GetNodeManagerObject().SearchNearestNode(query, &node) < 0) node = TKZNode{};
    }
    owner->SetNode(node);
    TPhysicsActorComponentR* r = GetActorResource();
    if (r && r->renderPresence)
      if (PresencePoseBatch* batch = GetPresencePoseBatch(world)) batch->SetPose(owner->id, pose);
  }

  const TEVector3 v = actor->GetLinearVelocity();
  // The limit is a squared speed, so a body slower than about 0.1 counts as resting.
  const bool atRest = v.x * v.x + v.y * v.y + v.z * v.z < kRestSpeedSquared;
  // Fires once per stop. The flag starts false, so a body that never moves raises nothing; moving
  // at speed 1 arms it, the first slow tick raises the event and disarms it, and it stays quiet
  // until the body moves again.
  if (restArmed && atRest) {
    restArmed = false;
    // A custom object raises it through its script event path.
    if (owner->IsKindOf(TCustomOE::kClassId)) owner->RaiseScriptEvent(kEventAtRest, nullptr);
  } else if (!restArmed && !atRest) {
    restArmed = true;
  }
}

int32_t TPhysicsDriverComponentE::ContactEvent(TEObject* other, const TEVector3& normal) {
  // The absolute value lets floors and ceilings count alike. For a unit normal, 0.77 is about 40
  // degrees from vertical: (0, 1, 0) is a ground hit, (0.8, 0.6, 0) a wall hit.
  if (other && (other->IsKindOf(TKZTerrain::kClassId) || other->IsKindOf(kBlockEntityClassId)))
    return std::fabs(normal.y) > kGroundNormalY ? kEventGroundHit : kEventWallHit;
  if (other && other->IsKindOf(kCharacterEntityClassId)) return kEventCharacterHit;
  return kEventOtherHit;
}

void TPhysicsDriverComponentE::HandleContact(TEObject* other, const TEVector3& normal, const TEVector3& point) {
  TPXCActor* actor = GetFirstActor();
  // A timer of zero still blocks, so only a negative value lets contacts through. This keeps a
  // fresh body from reporting the touches of its first moments.
  if (!actor || contactIgnoreTimer >= 0) return;
  TLocalEntity* owner = GetOwner();
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  auto* r = resource && resource->IsKindOf(TPhysicsDriverComponentR::kClassId)
                ? static_cast<TPhysicsDriverComponentR*>(resource)
                : nullptr;
  // The sound comes before the custom object test, so any kind of entity can make impact sounds
  // while only custom objects get the script event.
  if (r && r->playImpactSound)
    if (TPhysicsMaterialR* m = r->GetMaterial()) PlayPhysicsImpactSound(other, m, actor->GetMass(), point, world);
  if (!owner || !owner->IsKindOf(TCustomOE::kClassId)) return;
  // The other party may be an object that is not an entity. The script then receives null for it,
  // though the object still decides which event is raised.
  TKZEntity* otherEntity = other && other->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(other) : nullptr;
  // The contact arrives inside the physics step: what the script makes
  // belongs to the world's heap.
  TEHeapScopeGuard heap(world ? world->GetCreationHeap() : GetThreadHeap());
  owner->RaiseScriptEvent(ContactEvent(other, normal), otherEntity);
}

int32_t TPhysicsDriverComponentE::SetContactIgnoreTime(int64_t microseconds) {
  // Replaces what was left of the old time. Passing -1 admits contacts at once, while 0 still
  // blocks them until a tick with elapsed time.
  contactIgnoreTimer = microseconds;
  return GetFirstActor() ? 0 : -1;
}

int32_t TPhysicsDriverComponentE::ApplyForce(float x, float y, float z) {
  TPXCActor* actor = GetFirstActor();
  if (!actor) return -1;
  // Script numbers: nothing that is not finite reaches the physics world.
  if (!Finite(x) || !Finite(y) || !Finite(z)) return -1;
  actor->ApplyForce({x, y, z});
  return 0;
}

int32_t TPhysicsDriverComponentE::KickForwards(float strength, bool flat) {
  TLocalEntity* owner = GetOwner();
  if (!GetFirstActor() || !owner) return -1;
  if (!Finite(strength)) return -1;
  const TEQuaternion& q = owner->GetWorldTransform().rotation;
  // This is the local z axis turned by the rotation. No rotation (0, 0, 0, 1) gives (0, 0, 1); a
  // quarter turn about y, with y and w near 0.7071, gives (1, 0, 0).
  TEVector3 force = {2.0f * q.x * q.z + 2.0f * q.y * q.w, 2.0f * q.y * q.z - 2.0f * q.x * q.w,
                     1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y};
  // Dropping y before the length is set means a tilted entity still gets the full strength, all of
  // it horizontal.
  if (flat) force.y = 0.0f;
  // A zero vector has no direction to stretch. This happens when a flat kick is asked of an entity
  // whose forward axis points straight up or down.
  if (strength == 0.0f || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
    force = {0.0f, 0.0f, 0.0f};
  else
    SetVector3Length(&force, strength);
  // Goes through ApplyForce so the computed vector passes the same finite test as a force given by
  // script.
  return ApplyForce(force.x, force.y, force.z);
}

TPhysicsDriverComponentE* FindPhysicsDriver(TKZEntity* entity) {
  // Walks the component chain in order and stops at the first match. A null entity gives an empty
  // walk and a null result.
  for (TKZEComponentE* c = entity ? entity->GetFirstComponent() : nullptr; c; c = c->GetNext())
    if (c->IsKindOf(TPhysicsDriverComponentE::kClassId)) return static_cast<TPhysicsDriverComponentE*>(c);
  return nullptr;
}

