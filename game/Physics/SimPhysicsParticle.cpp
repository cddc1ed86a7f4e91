/*
 * Drives a piece of debris from a physics actor through an entity, a view and an image.
 * InitFromDesc gives the actor its shapes and starting motion, and Update then copies the actor's
 * pose back into the entity, watches for rest, water and age, and runs the fade. Contacts come in
 * through the reporter embedded in the entity and draw on the same effect budget as the splash.
 * The view takes a snapshot of the entity with the fade already turned into an alpha and hands it
 * to the image, while effects travel separately as image commands. The actor belongs to the
 * physics world, so it must be given back through ReleaseActor.
 */
#include "game/Physics/SimPhysicsParticle.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/Math/EMatrix.h"
#include "base/System/EHooks.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "physics/ObjCollision.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsResources.h"
#include "render/Models/REModelResource.h"

namespace {

// One source serves all game worlds. While it is null GetGamePhysicsWorld returns null, and
// InitFromDesc then refuses to build a particle.
TGamePhysicsWorldSource g_physicsWorldSource = nullptr;
VT_HOOK("SetGamePhysicsWorldSource", g_physicsWorldSource != nullptr)

TEVector3 BoxCentre(const TREAABBox& box) {
  return {(box.minimum_.x + box.maximum_.x) * 0.5f, (box.minimum_.y + box.maximum_.y) * 0.5f,
          (box.minimum_.z + box.maximum_.z) * 0.5f};
}

float BoxDiagonal(const TREAABBox& box) {
  const float dx = box.maximum_.x - box.minimum_.x;
  const float dy = box.maximum_.y - box.minimum_.y;
  const float dz = box.maximum_.z - box.minimum_.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Takes a point from the particle's own space to the space of the given pose. Bounds are kept
// unrotated in model space, so their centre has to pass through here before it is compared with
// anything in the world.
TEVector3 Carry(const TEVector3& point, const TEVector3& position, const TEQuaternion& rotation) {
  TEMatrix4x4 m;
  MatrixFromQuaternionTranslation(rotation, position, &m);
  TEVector3 out;
  TransformPoint(m, point, &out);
  return out;
}

// Grows an empty-or-filled box over a point; `first` starts it.
void Grow(TREAABBox* box, const TEVector3& p, bool first) {
  // The first point overwrites whatever the box held, so callers need not clear it.
  if (first) {
    box->minimum_ = box->maximum_ = p;
    return;
  }
  box->minimum_ = {std::fmin(box->minimum_.x, p.x), std::fmin(box->minimum_.y, p.y), std::fmin(box->minimum_.z, p.z)};
  box->maximum_ = {std::fmax(box->maximum_.x, p.x), std::fmax(box->maximum_.y, p.y), std::fmax(box->maximum_.z, p.z)};
}

// The eight corners of an oriented box.
void GrowOverBox(const TREOrientedBox& box, TREAABBox* bounds) {
  for (int32_t i = 0; i < 8; ++i) {
    TEVector3 p = box.centre;
    for (int32_t a = 0; a < 3; ++a) {
      // Bit a of i picks the side along axis a: i = 5 (binary 101) gives the corner at +x, -y, +z
      // of the box's own axes.
      const float s = ((i >> a) & 1) ? box.extents[a] : -box.extents[a];
      p.x += box.axes[a].x * s;
      p.y += box.axes[a].y * s;
      p.z += box.axes[a].z * s;
    }
    Grow(bounds, p, i == 0);
  }
}

}  // namespace

void SetGamePhysicsWorldSource(TGamePhysicsWorldSource source) { g_physicsWorldSource = source; }

TPXCWorld* GetGamePhysicsWorld(TKZWorld* world) {
  return world && g_physicsWorldSource ? g_physicsWorldSource(world) : nullptr;
}

// Minus infinity lets callers compare without a special case: the splash test "water > height" is
// then false for any finite height.
float GetWorldWaterLevel(TKZWorld* world) {
  const TKZTerrainData* data = world ? world->GetTerrainObject().GetData() : nullptr;
  return data ? data->waterLevel : -std::numeric_limits<float>::infinity();
}

void InitSimPhysicsParticleDesc(TSimPhysicsParticleDesc* desc) { *desc = TSimPhysicsParticleDesc(); }

// A remaining time of -1 (not fading) gives full opacity, and the duration check also prevents a
// division by zero. With a duration of 1000000, 250000 left gives 0.25 and 0 left gives 0.
float ParticleFadeAlpha(int64_t remaining, int64_t duration) {
  if (remaining < 0 || remaining > duration || duration <= 0) return 1.0f;
  return static_cast<float>(static_cast<double>(remaining) / static_cast<double>(duration));
}

// ---------------------------------------------------------------------------
// The contact reporter.

void TSimPhysicsParticleContactReporter::OnContactPoint(TPXCActor*, void* otherEntity, uint32_t, const TEVector3&,
                                                        const TEVector3& point) {
  // The effect and the sound are independent: the effect is limited by the particle's budget, the
  // sound is not. The sound also needs an entity on the other side, so a contact without one stays
  // silent.
  if (!particle) return;
  if (contactEffect) particle->PostContactEffect(contactEffect, point);
  if (surface && otherEntity) {
    TPXCActor* own = particle->GetActor();
    PlayPhysicsImpactSound(static_cast<TEObject*>(otherEntity), surface, own ? own->GetMass() : 0.0f, point,
                           particle->GetEntityWorld());
  }
}

// ---------------------------------------------------------------------------
// The entity.

TSimPhysicsParticleE::TSimPhysicsParticleE() { contactReporter.particle = this; }

TSimPhysicsParticleE::~TSimPhysicsParticleE() { ReleaseActor(); }

void TSimPhysicsParticleE::CreateView(TERef& out) { TECreateObject<TSimPhysicsParticleV>(out); }

// Refills the idle timer so that the rest period is counted from entering the world.
void TSimPhysicsParticleE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  ScheduleNow();
  idleTimer = kIdleTime;
}

// After this the particle has no actor, so Update no longer tests its speed or moves it until
// InitFromDesc builds a new one.
void TSimPhysicsParticleE::Deactivate() {
  // The placed object's deactivation leaves the spawner.
  TObjectE::Deactivate();
  ReleaseActor();
}

// The reporter is a member of this entity, so it is detached before the actor is handed back,
// leaving the actor no pointer into a dying object. Clearing actor_ makes repeated calls harmless,
// which matters because deactivation, destruction and InitFromDesc all come through here.
void TSimPhysicsParticleE::ReleaseActor() {
  if (actor_ && physicsWorld_) {
    actor_->SetContactReporter(nullptr);
    physicsWorld_->ReleaseActor(actor_);
  }
  actor_ = nullptr;
}

TEVector3 TSimPhysicsParticleE::GetWorldCentre() {
  const TKZTransform& at = GetWorldTransform();
  return Carry(BoxCentre(bounds), at.position, at.rotation);
}

// Uses the layer transform where GetWorldCentre uses the world transform; the bounds are the same.
TEVector3 TSimPhysicsParticleE::GetLayerCentre() {
  return Carry(BoxCentre(bounds), layerTransform.position, layerTransform.rotation);
}

void TSimPhysicsParticleE::UpdateBoundingSphere() {
  TRESphere sphere;
  sphere.centre = GetWorldCentre();
  sphere.radius = BoxDiagonal(bounds) * 0.5f;
  SetBoundingSphere(sphere);
}

// Shapes come from the first source that applies: cooked convex meshes, then an OBJ group when
// both path and name are set, then the model's collider boxes, and last the model's single box. An
// OBJ lookup that fails ends the call rather than falling through to the model. The descriptive
// fields are already overwritten when a later step fails, but actor_ is set only on success.
int32_t TSimPhysicsParticleE::InitFromDesc(const TSimPhysicsParticleDesc& desc, TKZWorld* world) {
  TPXCWorld* physics = GetGamePhysicsWorld(world);
  if (!physics) return -1;
  model = desc.model;
  fadeWhenIdle = desc.fadeWhenIdle != 0;
  fadeDuration = desc.fadeDuration;
  fadeRemaining = -1;
  splashEffect = desc.splashEffect;
  splashSound = desc.splashSound;
  waterReflection = desc.waterReflection;
  visibilityRange = desc.visibilityRange;

  ReleaseActor();
  TPXCActor* actor = physics->CreateActor();
  if (!actor) return -1;
  // Until actor_ is assigned at the end, ReleaseActor does not know the new actor, so each failure
  // from here on must return it to the physics world itself.
  auto fail = [&]() {
    physics->ReleaseActor(actor);
    return -1;
  };

  TPhysicsModelResourceLink* cooked = desc.collisionModel;
  if (cooked && cooked->GetResource() && !cooked->convexMeshes.empty()) {
    for (plat::physics::ConvexMesh* mesh : cooked->convexMeshes) actor->AddConvexShape(mesh, PhysicsPose{}, "Convex");
    bounds = cooked->bounds;
  } else if (desc.objPath.Length() > 0 && desc.meshName.Length() > 0) {
    TXObjDataStore* store = GetObjDataStore();
    if (!store) return fail();
    if (desc.objShapesByPrefix) {
      if (Failed(store->AddGroupShapesByPrefix(desc.objPath.CStr(), desc.meshName.CStr(), actor, &bounds)))
        return fail();
    } else {
      if (Failed(store->AddGroupShape(desc.objPath.CStr(), desc.meshName.CStr(), actor)) ||
          Failed(store->GetGroupBounds(desc.objPath.CStr(), desc.meshName.CStr(), &bounds)))
        return fail();
    }
  } else {
    if (!model) return fail();
    // No usable collider boxes: the model's box record becomes the only shape, and its eight
    // corners give the bounds.
    if (AddColliderBoxesToActor(&model->collider, actor, &bounds) <= 0) {
      AddBoxRecordShape(model->box, actor, "Box");
      GrowOverBox(model->box, &bounds);
    }
  }

  // The centre is taken once, before either corner moves, so the box grows evenly by one percent:
  // a side from -1 to 1 becomes -1.01 to 1.01.
  const TEVector3 c = BoxCentre(bounds);
  auto scaled = [&](const TEVector3& corner) {
    return TEVector3{c.x + (corner.x - c.x) * 1.01f, c.y + (corner.y - c.y) * 1.01f, c.z + (corner.z - c.z) * 1.01f};
  };
  bounds.minimum_ = scaled(bounds.minimum_);
  bounds.maximum_ = scaled(bounds.maximum_);

  if (desc.density > 0.0f) actor->MakeDynamic(desc.density, false);
  TKZTransform at;
  at.position = desc.pose.position;
  at.rotation = desc.pose.rotation;
  SetWorldTransform(at, true);
  actor->SetInitialPose(desc.pose);
  actor->SetShapeGroup(static_cast<uint8_t>(desc.shapeGroup));
  actor->SetMaterialIndex(static_cast<uint16_t>(desc.material ? desc.material->GetMaterialIndex() : 0));
  actor->SetActorGroup(2);
  actor->SetInitialAngularVelocity(desc.spin);
  actor->SetReadBackFlags(TPXCActor::kReadPose | TPXCActor::kReadLinearVelocity | TPXCActor::kReadAngularVelocity);
  actor->SetEntity(this);
  // The push runs from the blast centre through the posed centre of the bounds, not the pose's
  // origin. With the centre 3, 0, 4 away from the blast and a speed of 10, the velocity is 6, 0,
  // 8. A particle exactly on the blast centre has no direction and starts at rest.
  if (desc.speed > 0.0f) {
    const TEVector3 from = Carry(BoxCentre(bounds), desc.pose.position, desc.pose.rotation);
    TEVector3 direction = {from.x - desc.blastCentre.x, from.y - desc.blastCentre.y, from.z - desc.blastCentre.z};
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
      direction = {0.0f, 0.0f, 0.0f};
    else
      SetVector3Length(&direction, desc.speed);
    actor->SetInitialLinearVelocity(direction);
  }
  TEResource* material = desc.material ? desc.material->GetResource() : nullptr;
  // The kind is checked before the cast; a resource of another kind counts as no surface, which
  // turns off impact sounds.
  TPhysicsMaterialR* surface = material && material->IsKindOf(TPhysicsMaterialR::kClassId)
                                   ? static_cast<TPhysicsMaterialR*>(material)
                                   : nullptr;
  // Without an effect or a surface there is nothing to report, so the actor gets no reporter.
  if (desc.contactEffect || surface) {
    contactReporter.contactEffect = desc.contactEffect;
    contactReporter.particle = this;
    contactReporter.surface = surface;
    actor->SetContactReporter(&contactReporter);
  }
  if (desc.startAsleep) actor->Sleep();
  actor_ = actor;
  physicsWorld_ = physics;
  contactEffectsLeft = desc.maxContactEffects;
  return 0;
}

// Each call restarts the fade from its full length, so Update guards it with the settled flag. The
// fade choice is read here only: setting fadeWhenIdle after settling starts nothing.
void TSimPhysicsParticleE::Settle() {
  settled = true;
  if (fadeWhenIdle) fadeRemaining = fadeDuration;
}

// The budget is spent before the check for someone to show the effect to, so contacts nobody sees
// still use it up. Splashes pass through here too: with a budget of 1, an earlier ground contact
// leaves none for the water.
void TSimPhysicsParticleE::PostContactEffect(const TKZFXLink* effect, const TEVector3& point) {
  if (contactEffectsLeft <= 0) return;
  --contactEffectsLeft;
  if (!view.Get() && (GetPresenceFlags() & 3u) != 2u) return;
  TParticleEffectCommand command{effect, {point.x, point.y, point.z}};
  SendImageCommand(kCommandEffect, &command, static_cast<int32_t>(sizeof command));
}

void TSimPhysicsParticleE::Update(int64_t time, int64_t elapsed) {
  TObjectE::Update(time, elapsed);
  age += elapsed;
  if (!settled && actor_) {
    const TEVector3 v = actor_->GetLinearVelocity();
    // Compares squared speeds to avoid a root. The slow time must be unbroken, since one faster
    // update refills the timer. The test is strictly below zero: with steps of 100000 the timer
    // reads 0 after three slow updates and the particle settles on the fourth.
    if (v.x * v.x + v.y * v.y + v.z * v.z < kIdleSpeedSquared) {
      idleTimer -= elapsed;
      if (idleTimer < 0) Settle();
    } else {
      idleTimer = kIdleTime;
    }
  }
  TKZWorld* world = GetEntityWorld();
  // Tested once per update until it first succeeds, whether or not the particle has settled, and
  // marked done even when no effect or sound is set.
  if (!splashed) {
    const TEVector3 c = GetWorldCentre();
    const float d = BoxDiagonal(bounds);
    const float water = GetWorldWaterLevel(world);
    // The splash comes when water rises above a point a quarter of the diagonal below the centre.
    // With the centre at height 10 and a diagonal of 2, that is any level over 9.5. The effect is
    // placed on the water surface, not at the particle.
    if (water > c.y - d * 0.25f) {
      const TEVector3 at = {c.x, water, c.z};
      if (splashEffect) PostContactEffect(splashEffect, at);
      TEResource* sound = splashSound ? splashSound->settings.GetTarget() : nullptr;
      if (sound && world) PlaySoundSettingsAt(world, sound, at);
      splashed = true;
    }
  }
  // Catches particles that never come to rest, and those without an actor, whose speed is not
  // tested.
  if (!settled && age > kMaxAge) Settle();
  // Runs after both settling checks, so the update that settles a particle already takes its
  // elapsed time off the fade. A value of -1 fails the test and the particle stays.
  if (fadeRemaining > 0) {
    fadeRemaining -= elapsed;
    if (fadeRemaining <= 0) {
      fadeRemaining = 0;
      if (world && IsActive()) {
        world->GetEntityManager().GetRoot().RemoveEntity(this);
        // Once removed, the particle must not move, queue its view or schedule itself again.
        return;
      }
    }
  }
  if (actor_) {
    const PhysicsPose pose = actor_->GetPose();
    TKZTransform at;
    at.position = pose.position;
    at.rotation = pose.rotation;
    SetWorldTransform(at, true);
  }
  if (view.Get() && world) QueueEntityView();
  ScheduleNow();
}

void CreateSimPhysicsParticle(TERef& out) { TECreateObject<TSimPhysicsParticleE>(out); }

// ---------------------------------------------------------------------------
// View and image.

void TSimPhysicsParticleV::CreateImage(TERef& out) { TECreateObject<TSimPhysicsParticleI>(out); }

// The kind check guards the cast below. The fade is reduced to an alpha here, so the image never
// sees the timers.
void TSimPhysicsParticleV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TObjectV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TSimPhysicsParticleE::kClassId)) return;
  auto* particle = static_cast<TSimPhysicsParticleE*>(entity);
  model = particle->model;
  bounds = particle->bounds;
  waterReflection = particle->waterReflection;
  visibilityRange = particle->visibilityRange;
  alpha = ParticleFadeAlpha(particle->fadeRemaining, particle->fadeDuration);
}

void TSimPhysicsParticleV::ApplyToImage(int32_t update, TKZImage* image) {
  TObjectV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TSimPhysicsParticleI::kClassId)) return;
  auto* particle = static_cast<TSimPhysicsParticleI*>(image);
  particle->model = model;
  particle->bounds = bounds;
  particle->alpha = alpha;
  particle->waterReflection = waterReflection;
  particle->visibilityRange = visibilityRange;
}

void TSimPhysicsParticleI::UpdateBoundingSphere() {
  SetBoundingSphere(Carry(BoxCentre(bounds), transform.position, transform.rotation), BoxDiagonal(bounds) * 0.5f);
}

// Unpacks the particle's own command and passes it to the base class again as a play-effect
// command. A missing or short block, or a link with no loaded resource, is dropped silently.
void TSimPhysicsParticleI::HandleCommand(int32_t command, const void* data, int32_t length) {
  if (command != TSimPhysicsParticleE::kCommandEffect) return TObjectI::HandleCommand(command, data, length);
  if (!data || length < static_cast<int32_t>(sizeof(TParticleEffectCommand))) return;
  TParticleEffectCommand block;
  // Copied out because the incoming bytes carry no promise of alignment.
  std::memcpy(&block, data, sizeof block);
  // The link lives in the particle's resource, which outlives the command.
  auto* link = const_cast<TKZFXLink*>(block.effect);
  if (!link || !link->effect.GetResource()) return;
  TMultimediaPlayDescription description;
  description.soundReference = link->effect.GetResourceId();
  description.word = link->index;
  description.offset[0] = link->offset.x;
  description.offset[1] = link->offset.y;
  description.offset[2] = link->offset.z;
  TMultimediaPlayRecord record;
  // The coordinates are copied bit for bit into the record's words; an assignment could convert
  // the floats instead.
  std::memcpy(&record.words[0], &block.point[0], 4);
  std::memcpy(&record.words[1], &block.point[1], 4);
  std::memcpy(&record.words[2], &block.point[2], 4);
  // The record points at a local description, so both are valid only until this method returns.
  record.description = &description;
  TObjectI::HandleCommand(TLocalImage::kCommandPlayEffect, &record, static_cast<int32_t>(sizeof record));
}

void RegisterSimPhysicsParticleClasses() {
  RegisterObjectClass<TSimPhysicsParticleE>();
  RegisterObjectClass<TSimPhysicsParticleV>();
  RegisterObjectClass<TSimPhysicsParticleI>();
  RegisterObjectClass<TSimPhysicsParticleEList>();
}
