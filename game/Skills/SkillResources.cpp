#include "game/Skills/SkillResources.h"

#include <cmath>

#include "base/Storage/EStorageStream.h"

void TCGlobalSR::CreateSkill(TERef& out) { TECreateObject<TCGlobalS>(out); }

void TCShockwaveSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeFloatDefault(attachStart, 0.0f, 51);
  stream->SerializeFloatDefault(attachEnd, 1.0f, 52);
  stream->SerializeIntDefault(level, 0, 57);
}

void TCShockwaveSR::CreateSkill(TERef& out) { TECreateObject<TCShockwaveS>(out); }

void TCTouchSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  stream->SerializeFloatDefault(startAngle, -0.7853982f, 60);
  stream->SerializeFloatDefault(endAngle, 0.7853982f, 61);
  stream->SerializeFloatDefault(rotation, 0.0f, 62);
  stream->SerializeFloatDefault(heightMin, 0.5f, 63);
  stream->SerializeFloatDefault(heightMax, 1.0f, 64);
  stream->SerializeFloatDefault(damageStart, 0.25f, 65);
  stream->SerializeFloatDefault(damageEnd, 0.75f, 66);
  stream->SerializeIntDefault(maxTargets, 1, 67);
  stream->SerializeFloatDefault(rangeMin, 2.0f, 68);
  stream->SerializeFloatDefault(rangeMax, 3.0f, 69);
}

void TCTouchSR::CreateSkill(TERef& out) { TECreateObject<TCTouchS>(out); }

void TCRangedSExtendedR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(minRange, -1.0f, 40);
  stream->SerializeFloatDefault(maxRange, -1.0f, 41);
}

void TCRangedSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(triggerSource, &zero, 64);
  stream->SerializeVector3Default(triggerDestination, &zero, 65);
  stream->SerializeBoolDefault(useWeapon, true, 66);
  stream->SerializeIntDefault(level, 0, 67);
  stream->SerializeEmbedded(&attachedModel, this, 68);
  stream->SerializeFloatDefault(attachedStart, 0.0f, 60);
  stream->SerializeFloatDefault(attachedEnd, 100.0f, 61);
  stream->SerializeIntDefault(attachedBone, -1, 62);
  stream->SerializeVector3Default(attachedOffset, &zero, 63);
  stream->SerializeEmbedded(&ranges, this, 69);
}

void TCRangedSR::CreateSkill(TERef& out) { TECreateObject<TCRangedS>(out); }

int32_t TCRangedSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  const int32_t result = TCSkillResource::ResolveLinks(newOwner, table);
  if (table) attachedModel.Attach(newOwner, table, nullptr);
  return result;
}

void TCRangedSR::ReleaseLinks() {
  attachedModel.Detach();
  TCSkillResource::ReleaseLinks();
}

float TCRangedS::GetMaxRange() const {
  const auto* kind = resource.As<TCRangedSR>();
  return kind ? kind->ranges.maxRange : -1.0f;
}

float TCRangedS::GetMinRange() const {
  const auto* kind = resource.As<TCRangedSR>();
  return kind ? kind->ranges.minRange : -1.0f;
}

bool TCRangedS::TestShot(const TEVector3& from, const TEVector3& aim, float* squaredDistance, float* range) const {
  const float dx = aim.x - from.x, dy = aim.y - from.y, dz = aim.z - from.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  const float most = GetMaxRange();
  const float least = GetMinRange();
  if (squaredDistance) *squaredDistance = d2;
  if (range) *range = most;
  if (!std::isfinite(d2)) return false;
  if (most > 0.0f && d2 > most * most) return false;
  return !(least > 0.0f && d2 < least * least);
}

void RegisterSkillResourceClasses() {
  RegisterObjectClass<TCGlobalSR>();
  RegisterObjectClass<TCGlobalS>();
  RegisterObjectClass<TCShockwaveSR>();
  RegisterObjectClass<TCShockwaveS>();
  RegisterObjectClass<TCTouchSR>();
  RegisterObjectClass<TCTouchS>();
  RegisterObjectClass<TCRangedSExtendedR>();
  RegisterObjectClass<TCRangedSR>();
  RegisterObjectClass<TCRangedS>();
}
