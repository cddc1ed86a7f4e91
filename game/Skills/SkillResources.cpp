#include "game/Skills/SkillResources.h"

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

void RegisterSkillResourceClasses() {
  RegisterObjectClass<TCSkillResource>();
  RegisterObjectClass<TCSkill>();
  RegisterObjectClass<TCSkillManager>();
  RegisterObjectClass<TCSkillList>();
  RegisterObjectClass<TCGlobalSR>();
  RegisterObjectClass<TCGlobalS>();
  RegisterObjectClass<TCShockwaveSR>();
  RegisterObjectClass<TCShockwaveS>();
  RegisterObjectClass<TCTouchSR>();
  RegisterObjectClass<TCTouchS>();
}
