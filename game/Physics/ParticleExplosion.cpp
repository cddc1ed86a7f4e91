/*
 * Turns the description of a debris burst into a single message for the main thread.
 * PostParticleExplosion has FillParticleExplosion write the record, then posts it through the
 * world's core; HandleFragmentLinkBreak enters the same path with the anchor of a broken joint.
 * Model and material are read through the info's links, so the owner must have called ResolveLinks
 * for them to count. Times stay in microseconds throughout, and only the property access converts
 * them to and from seconds.
 */
#include "game/Physics/ParticleExplosion.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Physics/FragmentList.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "sound/Multimedia.h"

namespace {

// A link to a resource of another class counts as no material and gets the fallback density as
// well.
float DensityOf(TPhysicsMaterialRLink& link) {
  TEResource* material = link.GetResource();
  return material && material->IsKindOf(TPhysicsMaterialR::kClassId) ? static_cast<TPhysicsMaterialR*>(material)->density
                                                                      : 1000.0f;
}

}  // namespace

void TPhysicsParticleExplosionInfo::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(minSpeed, 5.0f, 10);
  stream->SerializeFloatDefault(maxSpeed, 10.0f, 11);
  stream->SerializeFloatDefault(minSpin, 5.0f, 12);
  stream->SerializeFloatDefault(maxSpin, 10.0f, 13);
  stream->SerializeEmbedded(&model, this, 14);
  // The stream call works on an unsigned value, so each signed time passes through a local and is
  // copied back afterwards. The defaults equal the members' initial values, 8 s and 0.6 s; keep
  // the two in step.
  uint64_t solid = static_cast<uint64_t>(solidLifetime);
  stream->Serialize8BytesDefault(solid, 8000000u, 0u, 15);
  solidLifetime = static_cast<int64_t>(solid);
  uint64_t fade = static_cast<uint64_t>(fadeTime);
  stream->Serialize8BytesDefault(fade, 600000u, 0u, 16);
  fadeTime = static_cast<int64_t>(fade);
  stream->SerializeEmbedded(&material, this, 17);
}

void TPhysicsParticleExplosionInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "Model to explode", kPropertyTypeResourceLink, &model);
  answer.Member("Material", "Material to apply to all generated particles", kPropertyTypeResourceLink, &material);
  answer.NonNegativeFloat("Particle Min. Speed", "Minimum speed a particle will travel at", &minSpeed);
  answer.NonNegativeFloat("Particle Max. Speed", "Maximum speed a particle will travel at", &maxSpeed);
  answer.NonNegativeFloat("Particle Min. Spin Speed", "Minimum speed a particle will spin at", &minSpin);
  answer.NonNegativeFloat("Particle Max. Spin Speed", "Maximum speed a particle will spin at", &maxSpin);
  struct Time {
    const char* name;
    const char* description;
    int64_t* field;
  };
  const Time times[] = {
      {"Particle Solid Lifetime (sec)", "Amount of time before particle starts to fade", &solidLifetime},
      {"Particle Fade Time (sec)", "Amount of time it takes for the particle to fade", &fadeTime}};
  // Each row points at its field, so one body serves both times. A set of 2.5 stores 2500000 and a
  // get of 600000 answers about 0.6. A negative value or a NaN fails the comparison and stores 0.
  for (const Time& t : times) {
    if (!answer.Declare(t.name, t.description, kPropertyTypeFloat)) continue;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(static_cast<float>(*t.field) * 0.000001f));
    } else {
      const float seconds = FloatFromPropertyWord(answer.Word());
      *t.field = seconds > 0.0f ? static_cast<int64_t>(seconds * 1000000.0f) : 0;
    }
    answer.Answered();
  }
}

void TPhysicsParticleExplosionInfo::ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  model.Attach(owner, manager, library);
  material.Attach(owner, manager, library);
}

void TPhysicsParticleExplosionInfo::ReleaseLinks() {
  model.Detach();
  material.Detach();
}

bool FillParticleExplosion(TREModelResource* model, const PhysicsPose& pose, TPhysicsParticleExplosionInfo* info,
                           float scale, TGibSpawnRecord* out) {
  if (!info || !out) return false;
  // A model passed in wins; the info's own link is only looked at when the caller gives null, as
  // the link break does.
  if (!model) {
    TEResource* linked = info->model.GetResource();
    model = linked && linked->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(linked) : nullptr;
  }
  // The failing exits all lie above the reset of the record, so an answer of false leaves out
  // untouched.
  if (!model) return false;
  *out = TGibSpawnRecord();
  out->resource = model;
  // Index 0 holds the minimum and index 1 the maximum; no speed is picked here.
  out->linearSpeed[0] = info->minSpeed;
  out->linearSpeed[1] = info->maxSpeed;
  out->angularSpeed[0] = info->minSpin;
  out->angularSpeed[1] = info->maxSpin;
  out->position = pose.position;
  out->rotation = pose.rotation;
  out->lifetime = info->solidLifetime;
  out->fadeTime = info->fadeTime;
  out->group = static_cast<int16_t>(info->material.GetMaterialIndex());
  // The mass field carries the material's density, not a mass worked out from the model's size or
  // the scale.
  out->mass = DensityOf(info->material);
  out->scale = scale;
  out->push = {0.0f, 0.0f, 0.0f};
  return true;
}

int32_t PostParticleExplosion(TKZWorld* world, TREModelResource* model, const PhysicsPose& pose,
                              TPhysicsParticleExplosionInfo* info, float scale) {
  TGibSpawnRecord record;
  if (!FillParticleExplosion(model, pose, info, scale, &record)) return -1;
  TKZCore* core = world ? world->GetCore() : nullptr;
  if (!core) return -1;
  // The tick's effect count, which the multimedia effect items read.
  TMultimediaE::CountImageMessage();
  return Succeeded(core->PostViewMessage(TPhysicsParticleExplosionInfo::kMessageSpawnDebris, &record,
                                         static_cast<int32_t>(sizeof record)))
             ? 0
             : -1;
}

bool HandleFragmentLinkBreak(TPXCJoint* joint, const TEVector3& globalAnchor) {
  // The user value must be zero or a pointer to a live TEObject, because IsKindOf is called
  // through it before the class is known.
  auto* owner = joint ? reinterpret_cast<TEObject*>(joint->GetUserValue()) : nullptr;
  if (!owner || !owner->IsKindOf(TFragmentList::kClassId)) return false;
  auto* list = static_cast<TFragmentList*>(owner);
  // A list that was unbound has no info, and its joints then break without debris.
  if (TFragmentListInfo* info = list->GetInfo()) {
    PhysicsPose at;
    at.position = globalAnchor;
    // The pose has only its position set. The result is ignored: an explosion without a model
    // simply shows nothing.
    PostParticleExplosion(list->GetWorld(), nullptr, at, &info->linkBreakExplosion, 1.0f);
  }
  return false;
}

// The same class has a row in kRows, through which RegisterPhysicsModuleClasses registers it
// without calling this function.
void RegisterParticleExplosionClasses() { RegisterObjectClass<TPhysicsParticleExplosionInfo>(); }
