/*
 * Makes one dynamic body per placed object and carries its motion through to the drawn model.
 * Activate has CreateActor build the actor from the resource and puts it to sleep, and Update
 * copies the actor's pose into the entity's world transform. The image side shares nothing with
 * the actor: it keeps its own world matrix, rebuilt when its transform changes, and Render draws
 * the linked model with it. Deactivate drops the actor pointer, after which Update leaves the
 * transform alone.
 */
#include "game/Physics/PXObject.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "kz/World/KZWorld.h"
#include "physics/ObjCollision.h"
#include "physics/PhysicsActor.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"

namespace {

// A link that is empty or leads to another class of resource gives null, so callers test for null
// and nothing else.
TREModelResource* ModelOf(TEResourceLink& link) {
  TEResource* target = link.GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

}  // namespace

// --- Resource ----------------------------------------------------------------------------

void TPXObjectR::SerializeFields(TEStorageStream* stream) {
  TObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&modelLink, this, 30);
  stream->SerializeString(objFileName, 31);
  stream->SerializeStringList(objGroups, 32);
}

void TPXObjectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "Model for the object", kPropertyTypeResourceLink, &modelLink);
  answer.Text("OBJ Filename", "Optional OBJ file to load shape definitions from", &objFileName);
  answer.Strings("OBJ Groups", "Names of groups in the OBJ file to use in the object", &objGroups);
}

// A link that finds no model does not fail the call; model just stays null, and CreateActor and
// Render each check for that.
HRESULT TPXObjectR::ResolveLinks() {
  const HRESULT result = TObjectR::ResolveLinks();
  modelLink.Attach(this, ResourceManagerOf(this), nullptr);
  model = ModelOf(modelLink);
  return result;
}

HRESULT TPXObjectR::ReleaseLinks() {
  const HRESULT result = TObjectR::ReleaseLinks();
  modelLink.Detach();
  // Cleared together with the link, so that CreateActor cannot reach a model the link no longer
  // holds.
  model = nullptr;
  return result;
}

HRESULT TPXObjectR::CreateEntity(TERef& out) {
  TECreateObject<TPXObjectE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Entity ------------------------------------------------------------------------------

TPXObjectR* TPXObjectE::GetPXResource() {
  TKZEntityResource* r = GetResource();
  return r && r->IsKindOf(TPXObjectR::kClassId) ? static_cast<TPXObjectR*>(r) : nullptr;
}

void TPXObjectE::CreateView(TERef& out) { TECreateObject<TPXObjectV>(out); }

void TPXObjectE::Update(int64_t time, int64_t elapsed) {
  TObjectE::Update(time, elapsed);
  // Asked for again on each update and before the early return, so an object without an actor
  // keeps its schedule too.
  ScheduleNow();
  if (!actor_) return;
  const PhysicsPose pose = actor_->GetPose();
  TKZTransform at;
  at.position = pose.position;
  at.rotation = pose.rotation;
  SetWorldTransform(at, true);
}

void TPXObjectE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  ScheduleNow();
  // The body rests at its placed pose until something wakes it. CreateActor returns null in
  // several ordinary cases, hence the test.
  if (TPXCActor* actor = CreateActor(world)) actor->Sleep();
}

void TPXObjectE::Deactivate() {
  // The body stays; other bodies' contacts must no longer name this object.
  if (actor_)
    if (TPXCWorld* physics = GetGamePhysicsWorld(GetEntityWorld())) physics->ForgetEntity(this);
  actor_ = nullptr;
  TObjectE::Deactivate();
}

TPXCActor* TPXObjectE::CreateActor(TKZWorld* world) {
  TPXCWorld* physics = GetGamePhysicsWorld(world);
  // One return for two cases: an actor made earlier is handed back, and without a physics world
  // the pointer is still null if none was made.
  if (actor_ || !physics) return actor_;
  TPXObjectR* r = GetPXResource();
  if (!r) return nullptr;
  // Checked before anything is created: the box form reads the model.
  const int32_t groups = r->objGroups.GetCount();
  if (groups == 0 && !r->GetModel()) {
    if (!r->reportedNoModel)
      DebugPrintf("PX object \"%s\" has neither OBJ groups nor a model: no actor\n", kDebugWarning,
                  r->GetName().CStr());
    r->reportedNoModel = true;
    return nullptr;
  }
  TPXCActor* actor = physics->CreateActor();
  if (!actor) return nullptr;
  actor->MakeDynamic(kDensity, false);
  actor->SetReadBackFlags(TPXCActor::kReadPose);
  actor->SetName("PXObject");
  // This is the back reference that Deactivate has the physics world forget.
  actor->SetEntity(this);
  if (groups > 0) {
    // All groups or none: an object with a missing piece would collide
    // unlike what it draws.
    TXObjDataStore* store = GetObjDataStore();
    for (int32_t i = 0; i < groups; ++i) {
      const TEString* group = r->objGroups.GetItem(i);
      // With two groups of which the second fails, the actor is released along with the first
      // group's shape. The member actor_ is not set yet, so it stays null and a later call starts
      // afresh.
      if (!store || !group || Failed(store->AddGroupShape(r->objFileName.CStr(), group->CStr(), actor))) {
        physics->ReleaseActor(actor);
        return nullptr;
      }
    }
  } else {
    // Reached only with no groups, where the check above has already returned if the model was
    // null.
    AddBoxRecordShape(r->GetModel()->box, actor, "Box");
  }
  const TKZTransform& at = GetWorldTransform();
  PhysicsPose pose;
  pose.position = at.position;
  pose.rotation = at.rotation;
  actor->SetInitialPose(pose);
  // Stored last, once shapes and pose are in place, so Update never follows a half-built actor.
  actor_ = actor;
  return actor_;
}

// --- View and image ----------------------------------------------------------------------

void TPXObjectV::CreateImage(TERef& out) { TECreateObject<TPXObjectI>(out); }

void TPXObjectI::SetResource(TKZEntityResource* newResource) {
  // The base call comes first because the sphere's centre is read after it; only the radius is
  // then replaced, by 30.
  TObjectI::SetResource(newResource);
  SetBoundingSphere(boundingSphere.centre, kCullRadius);
}

void TPXObjectI::SetTransform(const Transform& newTransform) {
  TObjectI::SetTransform(newTransform);
  // Built from the stored transform, not from the argument, so it must follow the base call.
  if (visibility & kTransformChanged) MatrixFromQuaternionTranslation(transform.rotation, transform.position, &worldMatrix);
}

void TPXObjectI::Render(void* argument) {
  auto* r = resource && resource->IsKindOf(TPXObjectR::kClassId) ? static_cast<TPXObjectR*>(resource) : nullptr;
  TREModelResource* model = r ? ModelOf(r->modelLink) : nullptr;
  if (!model) return;
  const TREModelPose pose = PlacedModelPose(worldMatrix, 1.0f);
  auto* renderer = static_cast<TRERenderer*>(argument);
  TImageRenderRecord record;
  record.flags = 3;
  record.alpha = 1.0f;
  record.model = model;
  // The record only points at the local pose, which therefore has to live until RenderModel
  // returns.
  record.pose = &pose;
  record.list = renderer ? &renderer->GetRenderList() : nullptr;
  RenderModel(&record);
}

// RegisterPhysicsModuleClasses calls this before it walks its table, and these classes have no
// rows there.
void RegisterPXObjectClasses() {
  RegisterObjectClass<TPXObjectR>();
  RegisterObjectClass<TPXObjectE>();
  RegisterObjectClass<TPXObjectV>();
  RegisterObjectClass<TPXObjectI>();
}
