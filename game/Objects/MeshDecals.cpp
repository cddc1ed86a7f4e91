/*
 * Places a model in the world for a set time, then removes it at once, fades it out or sinks it
 * into the ground. The settings object is what gets stored and edited; its Spawn copies the
 * settings into a new entity, places it and gives it to the root. Once active, the entity
 * reschedules itself on each update, counting down first its life and then its fade, until it
 * leaves the root. Mesh and alpha pass from entity to view to image, which draws them. Times are
 * held in microseconds.
 */
#include "game/Objects/MeshDecals.h"

#include <limits>
#include <string_view>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "game/Objects/Props/Flammable.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"

namespace {

// A microsecond time edited in seconds: above 0 as microseconds, else 0.
void SecondsProperty(TEPropertyAnswer& answer, const char* name, const char* description, int64_t* field) {
  if (!answer.Declare(name, description, 0x400201)) return;
  if (answer.IsSet()) {
    // 2.5 seconds is stored as 2500000; a NaN fails the comparison and becomes 0, like a negative
    // value.
    const float seconds = FloatFromPropertyWord(answer.Word());
    *field = seconds > 0.0f ? static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0) : 0;
  } else {
    answer.SetWord(PropertyWordFromFloat(static_cast<float>(static_cast<double>(*field) * 0.000001)));
  }
  answer.Answered();
}

}  // namespace

void TMeshDecalOInfo::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&model, this, 10);
  // The stream call works on an unsigned value, so each signed time goes through a local and is
  // copied back, which serves reading and writing alike.
  uint64_t live = static_cast<uint64_t>(timeToLive);
  stream->Serialize8BytesDefault(live, 5000000u, 0u, 11);
  timeToLive = static_cast<int64_t>(live);
  uint64_t fade = static_cast<uint64_t>(fadeTime);
  stream->Serialize8BytesDefault(fade, 1000000u, 0u, 12);
  fadeTime = static_cast<int64_t>(fade);
  stream->SerializeIntDefault(fadeMode, 0, 13);
  stream->SerializeFloatDefault(sinkDistance, 1.0f, 14);
}

void TMeshDecalOInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "Model to use as a decal", 0x410801, &model);
  SecondsProperty(answer, "Time To Live", "Time the decal will stay around for", &timeToLive);
  answer.Enum("Fade Mode", "Determines how the decal will faded out", 0x46bc6c, &fadeMode);
  SecondsProperty(answer, "Fade Time", "Time for the decal to fade/sink away", &fadeTime);
  answer.Float("Sink Distance", "Distance that the decal sinks into the ground in Sink Mode", &sinkDistance);
  // Runs after the value has been stored and corrects it. The negated test also catches NaN, and
  // the name is checked first because a string_view cannot be built from null.
  if (answer.IsSet() && request->name && std::string_view(request->name) == "Sink Distance" &&
      !(sinkDistance > 0.0f))
    sinkDistance = 0.0f;
}

int32_t TMeshDecalOInfo::Spawn(TKZWorld* world, const TKZTransform& transform, const TKZNode& node) {
  const char* reference = model.GetReference().CStr();
  if (!world || !reference || !*reference) return -1;
  TERef made;
  // The local reference owns the decal from here, so the early returns free it.
  made.Adopt(new TMeshDecalOE);
  auto* decal = made.As<TMeshDecalOE>();
  if (!decal || decal->Setup(*this) < 0) return -1;
  // Placed before it is added, so activation already finds the decal in position.
  decal->SetWorldTransform(transform, true);
  decal->SetNode(node);
  return world->GetEntityManager().GetRoot().AddEntity(decal) < 0 ? -1 : 0;
}

// --- Decal -------------------------------------------------------------------------------

int32_t TMeshDecalOE::Setup(const TMeshDecalOInfo& settings) {
  TEResource* target = const_cast<TREModelLink&>(settings.model).GetResource();
  // Checked before any field is written, so a refused model leaves the decal unchanged.
  if (!target || !target->IsKindOf(TREModelResource::kClassId)) return -1;
  mesh = target;
  fadeMode = settings.fadeMode;
  timeToLive = settings.timeToLive;
  fadeTime = settings.fadeTime;
  sinkDistance = settings.sinkDistance;
  remaining = fadeTime;
  return 0;
}

void TMeshDecalOE::CreateView(TERef& out) { TECreateObject<TMeshDecalOV>(out); }

void TMeshDecalOE::Activate(TKZWorld* world) {
  TLocalEntity::Activate(world);
  ScheduleNow();
}

float TMeshDecalOE::GetAlpha() const {
  // Testing the fade time also guards the division below; 250000 left of 1000000 gives 0.25.
  if (fadeMode != kModeFade || timeToLive > 0 || fadeTime <= 0) return 1.0f;
  const float alpha = static_cast<float>(static_cast<double>(remaining) / static_cast<double>(fadeTime));
  return alpha > 0.0f ? alpha : 0.0f;
}

void TMeshDecalOE::Update(int64_t time, int64_t elapsed) {
  // Leaving the root may drop the last reference; the update goes on.
  TERef self(this);
  TLocalEntity::Update(time, elapsed);
  const int64_t step = elapsed > 0 ? elapsed : 0;
  if (timeToLive > 0) {
    // Overshoot is dropped: with 30000 left, a step of 50000 gives 0, and the fade starts in full
    // on the next update.
    timeToLive = step > timeToLive ? 0 : timeToLive - step;
    ScheduleNow();
    return;
  }
  // Stops at the lowest value, because subtracting past it would overflow. The sum in the test
  // cannot overflow, as step is never negative.
  remaining = remaining < std::numeric_limits<int64_t>::min() + step ? std::numeric_limits<int64_t>::min()
                                                                     : remaining - step;
  // A fade time of 0 has nothing to fade: the decal goes at once.
  if (fadeMode == kModeVanish || remaining < 0 || fadeTime <= 0) {
    if (manager) manager->GetRoot().RemoveEntity(this);
    return;
  }
  if (fadeMode == kModeSink) {
    // Each update sinks by its share of the fade: a step of 250000 in 1000000 with a distance of 2
    // lowers the decal by 0.5.
    const double share = static_cast<double>(step) / static_cast<double>(fadeTime);
    TKZTransform at = GetWorldTransform();
    at.position.y -= static_cast<float>(static_cast<double>(sinkDistance) * share);
    SetWorldTransform(at, true);
  }
  // Alpha is copied only when the view is refreshed, so each fade step has to queue it.
  if (view && GetEntityWorld()) QueueEntityView();
  ScheduleNow();
}

void TMeshDecalOV::CreateImage(TERef& out) { TECreateObject<TMeshDecalOI>(out); }

void TMeshDecalOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TObjectV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TMeshDecalOE::kClassId)) return;
  auto* decal = static_cast<TMeshDecalOE*>(entity);
  mesh = decal->mesh.Get();
  alpha = decal->GetAlpha();
}

void TMeshDecalOV::ApplyToImage(int32_t update, TKZImage* image) {
  TObjectV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TMeshDecalOI::kClassId)) return;
  auto* decal = static_cast<TMeshDecalOI*>(image);
  decal->alpha = alpha;
  decal->mesh = mesh.Get();
}

void TMeshDecalOI::Render(void* argument) {
  TObjectI::Render(argument);
  auto* model = mesh.As<TREModelResource>();
  if (!model) return;
  TEMatrix4x4 world;
  GetMatrix(&world);
  const TREModelPose pose = PlacedModelPose(world, 1.0f);
  auto* renderer = static_cast<TRERenderer*>(argument);
  TImageRenderRecord record;
  record.flags = 0x1;
  record.alpha = alpha;
  record.model = model;
  // Points to a local, so the record is valid only during this call.
  record.pose = &pose;
  record.list = renderer ? &renderer->GetRenderList() : nullptr;
  RenderModel(&record);
}

void RegisterMeshDecalClasses() {
  RegisterObjectClass<TMeshDecalOE>();
  RegisterObjectClass<TMeshDecalOInfo>();
}
