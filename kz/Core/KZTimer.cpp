#include "kz/Core/KZTimer.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZCore.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

TKZTimerSC::TKZTimerSC() : onTick(this, "OnTick") { AddTrigger(&onTick); }

TKZTimerSC::~TKZTimerSC() { GetTriggers().Remove(&onTick); }

void TKZTimerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onTick, this, 30);
}

void TKZTimerSC::CreateInstance(TERef& out) { TECreateObject<TKZTimerSC>(out); }

void TKZTimer::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeByte(critical, 20);
  stream->SerializeByte(enabled, 21);
  stream->SerializeInt(intervalWholeSeconds, 22);
  stream->SerializeEmbedded(&scripts, this, 23);
  stream->SerializeByteDefault(loops, 1, 24);
  // Absent means the whole-second interval: timers archived before the float
  // interval existed carry whole seconds only. Using it as the default on both
  // sides also keeps an interval of 0.0 (which a plain float field would omit)
  // from reading back as the whole seconds.
  stream->SerializeFloatDefault(intervalSeconds, static_cast<float>(intervalWholeSeconds), 25);
}

void TKZTimer::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Critical", "", &critical);
  answer.Bool("Enabled", "", &enabled);
  answer.Float("Interval(sec)", "", &intervalSeconds);
  answer.Member("Scripts", "", kPropertyTypeTimerScripts, &scripts);
  answer.Bool("Loops", "", &loops);
}

TKZScriptManager* GetWorldScriptManager(TKZWorld* world) {
  if (!world) return nullptr;
  if (TKZScriptManager* manager = world->GetScriptManager()) return manager;
  // A world that no map has been attached to yet has no manager of its own.
  TKZCore* core = world->GetCore();
  return core ? core->GetScriptManager() : nullptr;
}

void TKZTimer::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  if (TKZScriptManager* manager = GetWorldScriptManager(world)) TKZScriptControl::Attach(manager, &scripts, world);
}

void TKZTimer::Deactivate() {
  TKZEntity::Deactivate();
  if (scripts.GetScriptManager()) scripts.Detach();
}

void RegisterTimerClasses() {
  RegisterObjectClass<TKZTimerSC>();
  RegisterObjectClass<TKZTimer>();
}
