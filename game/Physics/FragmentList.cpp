/*
 * Turns a stored description of fragments into live physics pieces, some held together by joints.
 * The info side loads fields, attaches links and builds the mesh file's path; the live list
 * borrows that info and never owns it. Bind loads the mesh file, Collapse spawns sleeping pieces,
 * joins the linked ones that touch and then wakes them, and Tick counts down until the joints may
 * break. The particles and their infos sit in two parallel arrays, which must stay in step.
 * Release hands the joints back and empties both.
 */
#include "game/Physics/FragmentList.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "physics/ObjCollision.h"
#include "render/Models/REModelResource.h"

namespace {

// Takes a point from the list's own space into the world by rotating, then translating. With no
// rotation and a position of (10, 0, 5), the point (1, 2, 0) lands at (11, 2, 5).
TEVector3 Carry(const TEVector3& point, const PhysicsPose& pose) {
  TEMatrix4x4 m;
  MatrixFromQuaternionTranslation(pose.rotation, pose.position, &m);
  TEVector3 out;
  TransformPoint(m, point, &out);
  return out;
}

// Touching counts: no axis has one box's maximum below the other's minimum.
bool BoxesTouch(const TREAABBox& a, const TREAABBox& b) {
  return !(a.maximum_.x < b.minimum_.x || b.maximum_.x < a.minimum_.x || a.maximum_.y < b.minimum_.y ||
           b.maximum_.y < a.minimum_.y || a.maximum_.z < b.minimum_.z || b.maximum_.z < a.minimum_.z);
}

// The files and groups already reported as matching nothing.
std::set<std::pair<std::string, std::string>>& ReportedPieces() {
  // Lives as long as the process, so a list that collapses many times, or is used by many
  // entities, reports a piece once.
  static std::set<std::pair<std::string, std::string>> reported;
  return reported;
}

void ReportUnbuiltPiece(const TEString& file, const TEString& group) {
  // The insert fails for a pair already in the set, which is what silences repeats.
  if (!ReportedPieces().insert({file.CStr(), group.CStr()}).second) return;
  // A warning, not the physics channel's trace: a list whose groups match
  // nothing would otherwise lose its pieces unseen.
  DebugPrintf("Fragment piece \"%s\" of \"%s\" has no collision shape: left out\n", kDebugWarning, group.CStr(),
              file.CStr());
}

// Effects are found by id through the manager alone, so no library is needed here, unlike for the
// model and material links.
void AttachEffect(TKZFXLink& link, TEObject* owner, TEResourceManager* manager) {
  link.effect.AttachById(owner, manager);
}

}  // namespace

// The library's manager is preferred. A resource without one falls back to its owner, if that
// owner is itself a manager; otherwise the answer is null.
TEResourceManager* ResourceManagerOf(TEResource* resource) {
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

// ---------------------------------------------------------------------------
// One piece.

void TFragmentInfo::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&model, this, 10);
  stream->SerializeString(collisionMeshName, 12);
  stream->SerializeBoolDefault(linked, false, 13);
  stream->SerializeBoolDefault(becomesBreakable, false, 14);
  stream->SerializeIntDefault(collisionType, kFragmentSolid, 15);
  stream->SerializeEmbedded(&breakableModel, this, 16);
  stream->SerializeBoolDefault(overrideLife, false, 17);
  stream->SerializeEmbedded(&life, this, 18);
  stream->SerializeEmbedded(&collisionModel, this, 19);
  stream->SerializeFloatDefault(minSpeed, 0.0f, 20);
  stream->SerializeFloatDefault(maxSpeed, 0.0f, 21);
  stream->SerializeFloatDefault(minSpin, 0.0f, 22);
  stream->SerializeFloatDefault(maxSpin, 0.0f, 23);
  stream->SerializeBoolDefault(waterReflection, false, 24);
}

void TFragmentInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "Model for the object", kPropertyTypeResourceLink, &model);
  answer.Text("Collision Mesh Name", "Name of the mesh in the OBJ file to use for collision", &collisionMeshName);
  answer.Bool("Linked", "Does the object link to other pieces", &linked);
  answer.Bool("Becomes Breakable",
              "Should the fragment become breakable after becoming idle? Otherwise fragment will fade and vanish.",
              &becomesBreakable);
  answer.Enum("Collision Type",
              "Solid collides with self and semi solid, Semi-Solid collides with solid, Not Solid doesn't collide with "
              "anything",
              kPropertyTypeFragmentCollision, &collisionType);
  answer.Member("Breakable Model",
                "Breakable model to use when object is destroyed (overrides setting in the breakable resource)",
                kPropertyTypeResourceLink, &breakableModel);
  answer.Bool("Override Life (Breakable)",
              "If true then the life-tracker properties will be overriden (for breakables only).", &overrideLife);
  answer.Object("Life (Breakable)", "The override life information (for breakables only).", &life);
  answer.Member("Collision Model", "Model to use for object collision", kPropertyTypeResourceLink, &collisionModel);
  answer.NonNegativeFloat("Min. Speed", "Minimum speed the fragment will travel at", &minSpeed);
  answer.NonNegativeFloat("Max. Speed", "Maximum speed the fragment will travel at", &maxSpeed);
  answer.NonNegativeFloat("Min. Spin Speed", "Minimum speed the fragment will spin at", &minSpin);
  answer.NonNegativeFloat("Max. Spin Speed", "Maximum speed the fragment will spin at", &maxSpin);
  answer.Bool("Water Reflection", "Should reflections of the fragment be visible in the water?", &waterReflection);
}

void TFragmentInfo::ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  model.Attach(owner, manager, library);
  breakableModel.Attach(owner, manager, library);
  collisionModel.Attach(owner, manager, library);
}

void TFragmentInfo::ReleaseLinks() {
  model.Detach();
  breakableModel.Detach();
  collisionModel.Detach();
}

// ---------------------------------------------------------------------------
// The list info.

TFragmentInfo* TFragmentListInfo::GetPiece(int32_t i) const {
  // The list is a general object list, so an item may be of another class. Such an item comes back
  // as null, and the loops over pieces skip it.
  TEObject* item = GetItem(i);
  return item && item->IsKindOf(TFragmentInfo::kClassId) ? static_cast<TFragmentInfo*>(item) : nullptr;
}

void TFragmentListInfo::SerializeFields(TEStorageStream* stream) {
  TEObjectList::SerializeFields(stream);
  stream->SerializeString(objFileName, 10);
  // Stored and loaded, but it does not set the fade: SpawnFragments uses kFadeDuration.
  stream->SerializeFloatDefault(fadeTime, 0.5f, 11);
  stream->SerializeEmbedded(&groundContactEffect, this, 12);
  stream->SerializeFloatDefault(maxLinkForce, 15000.0f, 13);
  stream->SerializeFloatDefault(maxLinkTorque, 15000.0f, 14);
  stream->SerializeFloatDefault(linkBreakTime, 0.4f, 15);
  stream->SerializeEmbedded(&linkBreakEffect, this, 16);
  stream->SerializeIntDefault(maxGroundContactEffects, 4, 17);
  stream->SerializeEmbedded(&linkBreakExplosion, this, 18);
  stream->SerializeEmbedded(&breakableResource, this, 19);
  stream->SerializeEmbedded(&material, this, 20);
  const TEVector3 origin = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(blastCentreOffset, &origin, 21);
  stream->SerializeEmbedded(&splashEffect, this, 22);
  stream->SerializeEmbedded(&splashSound, this, 23);
  stream->SerializeIntDefault(visibilityRange, 127, 24);
}

void TFragmentListInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObjectList::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Obj Data Filename (from Resources dir)",
              "Name of the OBJ filename to load collision mesh data from, relative to the 'resources' dir",
              &objFileName);
  if (answer.Declare("Physics Fragment Fade Time (>= 0.0) (seconds)",
                     "Amount of time it takes for each Fragment to fade (big Fragments fade when they go idle)",
                     kPropertyTypeFloat)) {
    // Fragments always fade over half a second.
    if (answer.IsGet()) answer.SetWord(PropertyWordFromFloat(0.5f));
    // A set is answered as well, so the request counts as handled, but its value is dropped.
    answer.Answered();
  }
  answer.Object("Fragment Ground Contact Effect", "Particle effect to play when a Fragment hits the ground",
                &groundContactEffect);
  answer.Int("Max Ground Contact FX Per Fragment",
             "Maximum number of ground particle effects a Fragment can trigger when it hits the ground",
             &maxGroundContactEffects);
  answer.Object("Link Break Effect", "Particle effect to play the link between two Fragments breaks", &linkBreakEffect);
  answer.Object("Link Break Breakable", "Data on the particle explosion to play when a fragment link breaks",
                &linkBreakExplosion);
  answer.Object("Breakable Resource", "Resource/configuration for breakable fragments", &breakableResource);
  answer.Object("Splash Particle Effect", "Particle effect to play when a fragment hits the water", &splashEffect);
  answer.Object("Splash Sound Effect", "Sound effect to play when a fragment hits the water", &splashSound);
  answer.Float("Max Link Force", "Max amount of force a link can take before it breaks", &maxLinkForce);
  answer.Float("Max Link Torque", "Max amount of torque a link can take before it breaks", &maxLinkTorque);
  answer.Float("Link Break Time (seconds)", "Time to wait after collapse begins before allowing links to break",
               &linkBreakTime);
  answer.Member("Material", "The material defines the fragment's density, bounciness and friction",
                kPropertyTypeResourceLink, &material);
  answer.Vector3("Blast Center Offset",
                 "Offset of where force radiates from when we apply starting velocity to the objects",
                 &blastCentreOffset);
  answer.Enum("Visibility Range", "Defines the disatnce from whcih the fragments can be seen",
              kPropertyTypeVisibilityRange, &visibilityRange);
}

void TFragmentListInfo::ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  // Emptied first, so that resolving without a library does not keep the folder of an earlier one.
  resourceFolder = "";
  if (library) {
    const TEString& path = library->GetPath();
    std::string folder = path.CStr();
    const size_t cut = folder.find_last_of("/\\");
    // Keeps the trailing separator, so a file name can be appended directly: "data/town/list.lib"
    // gives "data/town/". A path with no separator of either kind gives an empty folder.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    resourceFolder = folder.c_str();
  }
  AttachEffect(groundContactEffect, owner, manager);
  linkBreakExplosion.ResolveLinks(owner, manager, library);
  AttachEffect(linkBreakEffect, owner, manager);
  breakableResource.ResolveOwnLinks(owner, manager, library);
  material.Attach(owner, manager, library);
  AttachEffect(splashEffect, owner, manager);
  splashSound.settings.AttachById(owner, manager);
  // The pieces attach under the same owner as the list, not under the list itself.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TFragmentInfo* piece = GetPiece(i)) piece->ResolveLinks(owner, manager, library);
}

// Lets go of everything ResolveLinks attached, pieces included. A link added to one has to be
// added to the other. The resource folder is kept until the next resolve.
void TFragmentListInfo::ReleaseLinks() {
  groundContactEffect.effect.Detach();
  linkBreakExplosion.ReleaseLinks();
  linkBreakEffect.effect.Detach();
  breakableResource.ReleaseOwnLinks();
  material.Detach();
  splashEffect.effect.Detach();
  splashSound.settings.Detach();
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TFragmentInfo* piece = GetPiece(i)) piece->ReleaseLinks();
}

// Bind loads the mesh file under this path and SpawnFragments gives the same path to the pieces,
// so both have to get it from here. With no file name the path is empty, not the bare folder.
TEString TFragmentListInfo::GetObjPath() const {
  TEString path;
  if (objFileName.IsEmpty()) return path;
  path = resourceFolder;
  path.AppendCString(objFileName.CStr());
  return path;
}

// ---------------------------------------------------------------------------
// The resource and its link.

void TFragmentListInfoResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEmbedded(&info, this, 25);
}

void TFragmentListInfoResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TREResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Fragment List", "Define properties for the fragment list", &info);
}

HRESULT TFragmentListInfoResource::ResolveLinks() {
  // Refuses a second resolve, which would attach links that are already attached.
  if (GetFlags() & kFlagLinksResolved) return E_FAIL;
  TREResource::ResolveLinks();
  TELibrary* library = GetLibrary();
  // Runs after the base call. The resource itself becomes the owner of the links inside the info.
  info.ResolveLinks(this, ResourceManagerOf(this), library);
  return S_OK;
}

HRESULT TFragmentListInfoResource::ReleaseLinks() {
  // The counterpart of the check in ResolveLinks: links that were not resolved are not released.
  if (!(GetFlags() & kFlagLinksResolved)) return E_FAIL;
  info.ReleaseLinks();
  return TREResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// The live list.

void TFragmentList::Bind(TFragmentListInfo* info, TKZWorld* world) {
  // The world is taken even when there is no info. A null info leaves any earlier one in place.
  world_ = world;
  if (!info) return;
  info_ = info;
  if (info->objFileName.IsEmpty()) return;
  // Loading at bind time puts the cost at world entry instead of at the moment of collapse. The
  // store may be missing, in which case nothing is loaded.
  if (TXObjDataStore* store = GetObjDataStore()) store->LoadFile(info->GetObjPath().CStr(), false);
}

// The order matters: all the pieces and joints exist before the first piece is woken, so none
// drifts away before it is joined. The list counts as collapsed even if no piece could be built. A
// break time of 0.4 seconds sets the timer to 400000 microseconds.
void TFragmentList::Collapse(const PhysicsPose& pose) {
  if (!info_) return;
  SpawnFragments(pose);
  StartFragments();
  collapsed_ = true;
  linkBreakTimer_ = static_cast<int64_t>(info_->linkBreakTime * 1000000.0f);
}

void TFragmentList::Tick(int64_t elapsed) {
  // Once the timer has run out this returns early, so breaking is enabled only once per collapse.
  if (!info_ || !collapsed_ || linkBreakTimer_ <= 0) return;
  // May go below zero: 10000 left and 16000 elapsed gives -6000, which enables breaking on this
  // tick.
  linkBreakTimer_ -= elapsed;
  if (linkBreakTimer_ <= 0) EnableLinkBreaking();
}

// Picks a random piece and steps one unit from its centre in a random direction, so the point is
// near the debris but not necessarily inside a piece.
TEVector3 TFragmentList::GetRandomPoint() {
  const int32_t count = particles_.GetCount();
  // An empty list answers the origin, and the range below never gets a negative top.
  if (count == 0) return {0.0f, 0.0f, 0.0f};
  auto* piece = static_cast<TSimPhysicsParticleE*>(particles_.GetItem(RandomRange(0, count - 1)));
  TEVector3 centre = piece->GetWorldCentre();
  TEVector3 offset;
  RandomUnitVector3(&offset);
  return {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
}

// Joints go first, because each one refers to the actors of two pieces. The list then drops its
// own references to the pieces; it does not take them out of the entity manager.
void TFragmentList::Release() {
  if (world_) {
    if (TPXCWorld* physics = GetGamePhysicsWorld(world_))
      for (TPXCJoint* link : links_) physics->ReleaseJoint(link);
  }
  links_.clear();
  particles_.SetCount(0);
  // These are borrowed pointers into the info, so they are forgotten, not deleted.
  pieces_.clear();
}

// Fills one description with what all pieces share, then changes the per-piece part on each pass
// of the loop. Joints are made only after the loop, when the set of pieces that could be built is
// known.
void TFragmentList::SpawnFragments(const PhysicsPose& pose) {
  TPXCWorld* physics = GetGamePhysicsWorld(world_);
  if (!physics || !info_) return;
  // Reused for all the pieces, so a field that varies by piece must be written on every pass, or
  // it keeps the value from the piece before.
  TSimPhysicsParticleDesc desc;
  InitSimPhysicsParticleDesc(&desc);
  desc.objPath = info_->GetObjPath();
  desc.pose = pose;
  desc.fadeDuration = TFragmentListInfo::kFadeDuration;
  desc.objShapesByPrefix = 1;
  // The pieces must hold still until StartFragments: the joint anchors below are worked out from
  // the unmoved pose.
  desc.startAsleep = 1;
  desc.shapeGroup = 1;
  desc.material = &info_->material;
  TEResource* material = info_->material.GetResource();
  // Without a linked physics material the density falls back to 1000.
  desc.density = material && material->IsKindOf(TPhysicsMaterialR::kClassId)
                     ? static_cast<TPhysicsMaterialR*>(material)->density
                     : 1000.0f;
  desc.contactEffect = &info_->groundContactEffect;
  desc.maxContactEffects = info_->maxGroundContactEffects;
  desc.visibilityRange = info_->visibilityRange;
  desc.splashEffect = &info_->splashEffect;
  desc.splashSound = &info_->splashSound;
  // The offset is given in the list's space, so it turns and moves with the entity.
  desc.blastCentre = Carry(info_->blastCentreOffset, pose);

  for (int32_t i = 0; i < info_->GetCount(); ++i) {
    TFragmentInfo* piece = info_->GetPiece(i);
    if (!piece) continue;
    TEResource* model = piece->model.GetResource();
    // A link that is unset or leads to another class gives a null model, which also clears the
    // previous piece's.
    desc.model = model && model->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(model) : nullptr;
    desc.meshName = piece->collisionMeshName;
    desc.collisionModel = &piece->collisionModel;
    TEVector3 spin;
    RandomUnitVector3(&spin);
    const float spinSpeed = RandomRangeFloat(piece->minSpin, piece->maxSpin);
    // A random axis scaled by a random speed: axis (0, 1, 0) at speed 3 gives (0, 3, 0).
    desc.spin = {spin.x * spinSpeed, spin.y * spinSpeed, spin.z * spinSpeed};
    desc.speed = RandomRangeFloat(piece->minSpeed, piece->maxSpeed);
    desc.waterReflection = piece->waterReflection ? 1 : 0;
    // Holds the new piece for this pass only. One that fails to build is let go by the continue
    // below.
    TERef made;
    if (piece->becomesBreakable)
      CreateBreakableSimPhysicsParticle(made);
    else
      CreateSimPhysicsParticle(made);
    auto* particle = static_cast<TSimPhysicsParticleE*>(made.Get());
    // A failed piece is reported and left out, and the rest of the list still collapses.
    if (!particle || particle->InitFromDesc(desc, world_) < 0) {
      ReportUnbuiltPiece(desc.objPath, desc.meshName);
      continue;
    }
    if (piece->becomesBreakable) {
      // It stays where it settles, with the life the piece or the list
      // gives it.
      auto* breakable = static_cast<TBreakableSimPhysicsParticleE*>(particle);
      breakable->BindResource(&info_->breakableResource);
      breakable->lifeTracker.owner = breakable;
      breakable->lifeTracker.Bind(piece->overrideLife ? &piece->life : &info_->breakableResource.life);
      TEResource* burst = piece->breakableModel.GetResource();
      breakable->explosionModel =
          burst && burst->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(burst) : nullptr;
    } else {
      particle->SetFadeWhenIdle();
    }
    particles_.Add(particle);
    // Added together with the particle, never alone. Failed pieces leave gaps in the info's
    // numbering, so its indexes cannot be used later: if the second of three fails, particles 0
    // and 1 belong to info pieces 0 and 2.
    pieces_.push_back(piece);
  }

  const int32_t count = particles_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    if (!pieces_[i]->linked) continue;
    auto* a = static_cast<TSimPhysicsParticleE*>(particles_.GetItem(i));
    // Starting at i + 1 visits each pair once and never pairs a piece with itself. Four linked
    // pieces that all touch get six joints.
    for (int32_t j = i + 1; j < count; ++j) {
      if (!pieces_[j]->linked) continue;
      auto* b = static_cast<TSimPhysicsParticleE*>(particles_.GetItem(j));
      // Both pieces must be marked as linked, and their boxes must at least touch; distant pieces
      // stay free.
      if (!BoxesTouch(a->bounds, b->bounds)) continue;
      // The overlap of the two boxes runs from the larger minimum to the smaller maximum on each
      // axis, and the joint sits at its centre. Boxes spanning 0 to 2 and 1.5 to 4 in x overlap
      // from 1.5 to 2, so the anchor is at 1.75 before the pose is applied.
      const TEVector3 low = {std::max(a->bounds.minimum_.x, b->bounds.minimum_.x),
                             std::max(a->bounds.minimum_.y, b->bounds.minimum_.y),
                             std::max(a->bounds.minimum_.z, b->bounds.minimum_.z)};
      const TEVector3 high = {std::min(a->bounds.maximum_.x, b->bounds.maximum_.x),
                              std::min(a->bounds.maximum_.y, b->bounds.maximum_.y),
                              std::min(a->bounds.maximum_.z, b->bounds.maximum_.z)};
      const TEVector3 anchor =
          Carry({(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f}, pose);
      TPXCJoint* joint = physics->CreateJoint();
      // Without a joint the two pieces simply stay unconnected.
      if (!joint) continue;
      joint->DefineFixed(a->GetActor(), b->GetActor(), anchor);
      // The joint carries this list's address, so the list must stay where it is until Release has
      // handed the joints back.
      joint->SetUserValue(reinterpret_cast<uintptr_t>(this));
      links_.push_back(joint);
    }
  }
}

void TFragmentList::StartFragments() {
  // Without a world the pieces are still woken, but none is added as an entity.
  TKZEntityManagerRoot* root = world_ ? &world_->GetEntityManager().GetRoot() : nullptr;
  const int32_t count = particles_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    auto* particle = static_cast<TSimPhysicsParticleE*>(particles_.GetItem(i));
    TFragmentInfo* piece = i < static_cast<int32_t>(pieces_.size()) ? pieces_[i] : nullptr;
    TPXCActor* actor = particle->GetActor();
    if (piece && actor) {
      // The group is set before the wake, so a piece starts moving under its final collision
      // rules. The group numbers must match the table in DefineFragmentCollisionGroups. A type
      // outside the three is neither regrouped nor woken here.
      switch (piece->collisionType) {
        case kFragmentSolid: actor->ChangeCollisionGroup(6), actor->Wake(); break;
        case kFragmentSemiSolid: actor->ChangeCollisionGroup(5), actor->Wake(); break;
        case kFragmentNotSolid: actor->ChangeCollisionGroup(4), actor->Wake(); break;
        default: break;
      }
    }
    // Done for a piece without an actor too.
    if (root) root->AddEntity(particle);
  }
}

void TFragmentList::EnableLinkBreaking() {
  // Reads the info unchecked; Tick, which calls this, has already made sure there is one. All
  // joints get the same limits.
  for (TPXCJoint* link : links_) link->SetBreakable(info_->maxLinkForce, info_->maxLinkTorque);
}

void DefineFragmentCollisionGroups(TPXCWorld* world) {
  if (!world) return;
  // The listed pairs are the ones switched off; others keep the world's setting. Group 4 (not
  // solid) ignores 4, 5 and 6, and group 5 (semi-solid) ignores itself. The pairs 5 with 6 and 6
  // with 6 are absent, so solid pieces are not kept from hitting each other or semi-solid ones.
  static const uint8_t kPairs[][2] = {{4, 4}, {4, 5}, {4, 6}, {5, 5}, {4, 3}, {5, 3},
                                      {1, 0}, {1, 2}, {1, 4}, {1, 6}, {1, 3}};
  for (const auto& pair : kPairs) world->SetCollisionGroupFlag(pair[0], pair[1], false);
}

void RegisterFragmentListClasses() {
  RegisterObjectClass<TFragmentInfo>();
  RegisterObjectClass<TFragmentListInfo>();
  RegisterObjectClass<TFragmentList>();
  RegisterObjectClass<TFragmentListInfoResource>();
  RegisterObjectClass<TFragmentListInfoResourceLink>();
}
