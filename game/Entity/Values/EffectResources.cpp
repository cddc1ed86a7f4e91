#include "game/Entity/Values/EffectResources.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TCEffectR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(duration, 20);
}

void TCEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Duration (s)", "", &duration);
}

void TCEffectR::CreateEffect(TERef& out) {
  TERef made;
  if (CreateObjectByClassId(GetEffectClassId(), made) < 0 || !made.Get()) return;
  out = made;
}

void TCDamageEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeFloat(damage, 30);
}

void TCDamageEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Damage",
               "Does no damage, but adds to the counter of how much damage the character has taken, which triggers "
               "the Effect when > Threshold",
               &damage);
}

void TCSelfDestructEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 30);
  stream->SerializeFloatDefault(radius, 5.0f, 31);
  stream->SerializeByte(canCollapse, 33);
}

void TCSelfDestructEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Damage", "", 0x400203, &damage);
  answer.Float("Radius", "", &radius);
  answer.Bool("CanCollapse", "", &canCollapse);
}

void TCEffectRList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TCEffectR::kClassId, this, 1);
}

void TCEffectRList::ListEffectClasses(std::vector<std::pair<TEString, uint32_t>>* out) {
  if (!out) return;
  TEClassCreatorList classes;
  ListClassesDerivedFrom(&classes, TCEffectR::kClassId);
  for (int32_t i = 0; i < classes.count; ++i) {
    TERef made;
    if (CreateObjectByClassId(classes.items[i].classId, made) < 0) continue;
    const auto* resource = made.As<TCEffectR>();
    if (!resource || !*resource->GetDisplayName()) continue;
    out->emplace_back(TEString(resource->GetDisplayName()), classes.items[i].classId);
  }
}
