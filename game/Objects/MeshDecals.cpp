#include "game/Objects/MeshDecals.h"

#include <string_view>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

// A microsecond time edited in seconds: above 0 as microseconds, else 0.
void SecondsProperty(TEPropertyAnswer& answer, const char* name, const char* description, int64_t* field) {
  if (!answer.Declare(name, description, 0x400201)) return;
  if (answer.IsSet()) {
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
  if (answer.IsSet() && request->name && std::string_view(request->name) == "Sink Distance" &&
      !(sinkDistance > 0.0f))
    sinkDistance = 0.0f;
}

int32_t TMeshDecalOInfo::Spawn(TKZWorld* world, const TKZTransform& transform, const TKZNode& node) {
  const char* reference = model.GetReference().CStr();
  if (!world || !reference || !*reference) return -1;
  TERef made;
  made.Adopt(new TMeshDecalOE);
  auto* decal = made.As<TMeshDecalOE>();
  if (!decal) return -1;
  decal->timeToLive = timeToLive;
  decal->fadeTime = fadeTime;
  decal->fadeMode = fadeMode;
  decal->sinkDistance = sinkDistance;
  decal->SetWorldTransform(transform, true);
  decal->SetNode(node);
  return world->GetEntityManager().GetRoot().AddEntity(decal) < 0 ? -1 : 0;
}

void RegisterMeshDecalClasses() {
  RegisterObjectClass<TMeshDecalOE>();
  RegisterObjectClass<TMeshDecalOInfo>();
}
