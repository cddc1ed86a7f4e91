/*
 * Runs a component's action when the event its resource selects happens to the entity, and
 * supplies two such actions: playing an effect and playing a sound. Notify, EnterWorld and Trigger
 * each compare GetTriggerType with the types they serve and call the virtual Execute on a match.
 * ResolveLinks has to attach the linked effect or sound first, since Execute only reads what the
 * resource holds by then. Effects leave as an image command of the entity; sounds are filled in by
 * one function shared by the whole program and posted to the world.
 */
#include "game/Components/Triggerable.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalImage.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZWorld.h"

// --- Triggerable -------------------------------------------------------------

void TTriggerableComponentR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeIntDefault(triggerType, kTriggerOnTrigger, 40);
}

void TTriggerableComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Answered by hand because a set depends on the stored value as well as on the new one.
  if (!answer.Declare("Trigger Type", "What triggers the component to activate", kPropertyTypeTriggerType)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromInt(triggerType));
  } else {
    // 3 belongs to data: the editor neither chooses it nor changes it.
    const int32_t chosen = IntFromPropertyWord(answer.Word());
    // With 2 stored, choosing 4 stores 4 and choosing 3 leaves 2; with 3 stored, choosing 0 leaves
    // 3.
    if (chosen != kTriggerReserved && triggerType != kTriggerReserved) triggerType = chosen;
  }
  // Reached for a refused set too, so the request counts as handled although nothing changed.
  answer.Answered();
}

int32_t TTriggerableComponentE::GetTriggerType() const {
  // 3 matches none of the comparisons in the callbacks, so they need no check of their own for a
  // missing resource.
  if (!resource || !resource->IsKindOf(TTriggerableComponentR::kClassId)) return kTriggerReserved;
  return static_cast<const TTriggerableComponentR*>(resource)->triggerType;
}

void TTriggerableComponentE::Notify(TENotifyMessage* message) {
  // The base sees the message before the null check, and before Execute can run inside this same
  // call.
  TLocalEntityComponentE::Notify(message);
  if (!message) return;
  const int32_t type = GetTriggerType();
  if ((type == kTriggerOnDeath && message->code == TLifeTrackerE::kMessageDied) ||
      (type == kTriggerOnDamage && message->code == TLifeTrackerE::kMessageDamaged))
    Execute();
}

void TTriggerableComponentE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  if (GetTriggerType() == kTriggerOnActivate) Execute();
}

void TTriggerableComponentE::Trigger() {
  TLocalEntityComponentE::Trigger();
  if (GetTriggerType() == kTriggerOnTrigger) Execute();
}

// --- FX spawner --------------------------------------------------------------

namespace {

// A null library gives a null manager, which is handed to AttachById as it is.
TEResourceManager* ManagerOf(TELibrary* library) { return library ? library->GetManager() : nullptr; }

}  // namespace

TFXComponentR::TFXComponentR() { effect.SetOwner(this); }

void TFXComponentR::SerializeFields(TEStorageStream* stream) {
  TTriggerableComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&effect, this, 50);
}

void TFXComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("FX", "FX to spawn", &effect);
}

HRESULT TFXComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TFXComponentE);
  return out ? 0 : -1;
}

void TFXComponentR::GetTypeText(TEString& out) { out = "FX Spawner"; }

// The result is the base's alone: an absent or rejected effect is not reported as a failure, it
// only leaves reference 0 in the description.
HRESULT TFXComponentR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TTriggerableComponentR::ResolveLinks(library, owner);
  effect.effect.AttachById(owner, ManagerOf(library));
  TEResource* target = effect.effect.GetTarget();
  // The id in the data can name a resource of another class. Dropping the link here keeps that id
  // out of the play description.
  if (target && !target->IsKindOf(kEffectResourceClassId)) {
    effect.effect.Detach();
    effect.effect.SetTarget(nullptr);
    target = nullptr;
  }
  // The description is a snapshot taken at this point. Execute sends it unchanged, so a later edit
  // of the link's index or offset shows after the next ResolveLinks.
  playDescription.soundReference = target ? effect.effect.GetResourceId() : 0;
  playDescription.word = effect.index;
  playDescription.offset[0] = effect.offset.x;
  playDescription.offset[1] = effect.offset.y;
  playDescription.offset[2] = effect.offset.z;
  return result;
}

HRESULT TFXComponentR::ReleaseLinks() {
  effect.effect.Detach();
  // Clears the id so that the description no longer names the detached effect; index and offset
  // stay until the next ResolveLinks overwrites them.
  playDescription.soundReference = 0;
  return TTriggerableComponentR::ReleaseLinks();
}

void TFXComponentE::Execute() {
  if (!entity || !resource || !resource->IsKindOf(TFXComponentR::kClassId)) return;
  auto* fx = static_cast<TFXComponentR*>(resource);
  TMultimediaPlayRecord record;
  // For an entity of another class the position words keep what the record was constructed with.
  if (entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const TEVector3& at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
    // Copies the float's bits, not its rounded value: 1.5 arrives as 0x3FC00000, not as 1.
    std::memcpy(&record.words[0], &at.x, 4);
    std::memcpy(&record.words[1], &at.y, 4);
    std::memcpy(&record.words[2], &at.z, 4);
  }
  // The record carries a pointer into the resource, not a copy, so the resource has to outlive the
  // handling of the command.
  record.description = &fx->playDescription;
  // Refused (nothing posted) while the entity has no view and is not present.
  entity->SendImageCommand(TLocalImage::kCommandPlayEffect, &record, static_cast<int32_t>(sizeof(record)));
}

// --- SFX spawner -------------------------------------------------------------

namespace {
TSoundEventFill g_soundEventFill = nullptr;
}  // namespace
// The condition becomes true once a fill function has been set.
VT_HOOK("SetSoundEventFill", g_soundEventFill != nullptr)

void SetSoundEventFill(TSoundEventFill fill) { g_soundEventFill = fill; }
TSoundEventFill GetSoundEventFill() { return g_soundEventFill; }

TSFXComponentR::TSFXComponentR() { sound.SetOwner(this); }

void TSFXComponentR::SerializeFields(TEStorageStream* stream) {
  TTriggerableComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&sound, this, 50);
  stream->SerializeByteDefault(playIn3D, 1, 51);
}

void TSFXComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("SFX", "Sound effect to spawn", &sound);
  answer.Bool("Play In 3D", "Should the effect be played in 3D?", &playIn3D);
}

HRESULT TSFXComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TSFXComponentE);
  return out ? 0 : -1;
}

void TSFXComponentR::GetTypeText(TEString& out) { out = "SFX Spawner"; }

// Unlike the effect link, the target's class is not tested here; the fill function can still turn
// it down with a negative result.
HRESULT TSFXComponentR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TTriggerableComponentR::ResolveLinks(library, owner);
  sound.settings.AttachById(owner, ManagerOf(library));
  return result;
}

HRESULT TSFXComponentR::ReleaseLinks() {
  sound.settings.Detach();
  return TTriggerableComponentR::ReleaseLinks();
}

void TSFXComponentE::Execute() {
  if (!entity || !resource || !resource->IsKindOf(TSFXComponentR::kClassId)) return;
  auto* sfx = static_cast<TSFXComponentR*>(resource);
  TEResource* settings = sfx->sound.settings.GetTarget();
  TKZWorld* world = entity->GetEntityWorld();
  // No linked sound, no world or no fill function means silence, not an error.
  if (!settings || !world || !g_soundEventFill) return;
  TSESamplePlayInfo sample;
  if (g_soundEventFill(settings, &sample) < 0) return;
  // Written after the fill, so the resource's choice wins over whatever the fill function put
  // there.
  sample.positional = sfx->playIn3D ? 1 : 0;
  // A 2D sample skips the position. A 3D one on an entity without a world transform stays
  // positional, with the position the record already had.
  if (sfx->playIn3D && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const TEVector3& at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
    sample.position[0] = at.x;
    sample.position[1] = at.y;
    sample.position[2] = at.z;
  }
  world->PostPlaySample(sample);
}

void RegisterTriggerableComponentClasses() {
  RegisterObjectClass<TTriggerableComponentR>();
  RegisterObjectClass<TTriggerableComponentE>();
  RegisterObjectClass<TFXComponentR>();
  RegisterObjectClass<TFXComponentE>();
  RegisterObjectClass<TSFXComponentR>();
  RegisterObjectClass<TSFXComponentE>();
}
