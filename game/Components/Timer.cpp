/*
 * Counts down from the time its entity enters the world and runs a script list once when the time
 * is up. The resource holds the time in seconds and the scripts; EnterWorld converts the time to
 * microseconds and joins the scheduler, and each tick passes the elapsed time to Advance.
 * ResolveLinks binds the scripts to the owner resource's own script helper, and ReleaseLinks
 * undoes that.
 */
#include "game/Components/Timer.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Components/ClampedProperty.h"
#include "game/Components/PackSeconds.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

// The trigger is added at construction so that it is there when SerializeFields looks it up to
// load into it.
TTimerCSC::TTimerCSC() { AddTrigger("On Timeout"); }

void TTimerCSC::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  if (TKZResourceScriptTrigger* trigger = GetTimeoutTrigger()) stream->SerializeEmbedded(trigger, this, 30);
}

void TTimerCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeFloatDefault(timeOut, 1.0f, 30);
  stream->SerializeEmbedded(&scripts, this, 31);
}

void TTimerCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  ClampedFloat(answer, "Time Out", "Time in seconds it takes for the timer to run out", &timeOut,
               [&](float typed) { timeOut = ZeroUnlessPositive(typed); });
  answer.Member("Scripts", "Scripts to fire when the timer runs out", kPropertyTypeScriptControl, &scripts);
}

HRESULT TTimerCR::CreateComponent(TERef& out) {
  out.Adopt(new TTimerCE);
  return out ? 0 : -1;
}

void TTimerCR::GetTypeText(TEString& out) { out = "Timer"; }

HRESULT TTimerCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TLocalEntityComponentR::ResolveLinks(library, owner);
  // An owner of another kind has no script helper, so the scripts stay unbound; the result is
  // still that of the base class.
  if (owner && owner->IsKindOf(TKZLocalEntityResource::kClassId))
    scripts.Bind(&static_cast<TKZLocalEntityResource*>(owner)->helper.scripts);
  return result;
}

HRESULT TTimerCR::ReleaseLinks() {
  // Unbound before the base class releases its links, the reverse of the order in ResolveLinks.
  scripts.Unbind();
  return TLocalEntityComponentR::ReleaseLinks();
}

int64_t TTimerCR::GetTimeOutMicroseconds() const { return PackSecondsToMicroseconds(timeOut); }

TTimerCR* TTimerCE::GetTimerResource() const {
  return resource && resource->IsKindOf(TTimerCR::kClassId) ? static_cast<TTimerCR*>(resource) : nullptr;
}

void TTimerCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  TTimerCR* r = GetTimerResource();
  remaining = r ? r->GetTimeOutMicroseconds() : 0;
  // Elapsed time counts from entry, so the first tick does not include the world's earlier time.
  lastTime = GetComponentWorldTime(this);
  if ((flags & kFlagScheduled) || !entity || !entity->manager || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  entity->manager->GetComponentScheduler().AddComponent(this);
}

void TTimerCE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  const int64_t elapsed = time - lastTime;
  lastTime = time;
  Advance(elapsed);
}

void TTimerCE::Advance(int64_t elapsed) {
  // A negative remainder marks a timer that has run out, so later ticks do nothing until
  // EnterWorld sets it again.
  if (remaining < 0) return;
  remaining -= elapsed;
  // Exactly 0 is not yet run out. From 1000000, two ticks of 600000 leave 400000 and then -200000,
  // and the second one fires.
  if (remaining >= 0) return;
  TTimerCR* r = GetTimerResource();
  TKZEntity* owner = entity;
  if (!owner) return;
  // Held: the scripts may take the owner out of the world.
  TERef held(owner);
  // Disabled before the scripts run, so a script that enables the timer again is not overruled
  // afterwards. This also happens when there is no script manager.
  Disable(this);
  TKZWorld* world = owner->GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (r && scripts) {
    uint8_t result = 0;
    scripts->ExecuteScriptList(r->scripts.GetTimeoutTrigger(), owner, nullptr, &result, nullptr);
  }
}

void RegisterTimerComponentClasses() {
  RegisterObjectClass<TTimerCR>();
  RegisterObjectClass<TTimerCE>();
  RegisterObjectClass<TTimerCSC>();
}
