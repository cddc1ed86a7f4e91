/*
 * Gives an entry marker two links that are stored and edited with it and resolved while it is
 * active. Creation goes down a chain in which each class makes the next: resource, entity, view,
 * image. Activate fills the links through an entity manager and Deactivate empties them again, so
 * their targets are held between those two calls.
 */
#include "game/Objects/Markers/EntryPointMarkers.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int32_t kCameraSequenceField = 70;
constexpr int32_t kCutSceneField = 71;
constexpr uint32_t kEntryLinkType = 0x40000a8;

// Touches the target and the manager and nothing else in the link, so a later Activate can resolve
// it again.
void ReleaseEntryLink(TKZELink& link) {
  link.target.ReleaseRef();
  link.manager = nullptr;
}

}  // namespace

HRESULT TEntryPointMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TEntryPointMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TEntryPointMarkerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeEmbedded(&cameraSequence, this, kCameraSequenceField);
  stream->SerializeEmbedded(&cutScene, this, kCutSceneField);
}

void TEntryPointMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("(old) Camera sequence", "If no Cutscene has been specified, the game will use this Camera Sequence.",
                kEntryLinkType, &cameraSequence);
  answer.Member("Entry CutScene", "The game will play this cutscene when the player enters.", kEntryLinkType,
                &cutScene);
}

void TEntryPointMarkerOE::CreateView(TERef& out) { TECreateObject<TEntryPointMarkerOV>(out); }

void TEntryPointMarkerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  // With no world given, the marker's own manager serves for the lookup.
  TKZEntityManager* entities = world ? &world->GetEntityManager() : manager;
  cameraSequence.Resolve(entities);
  cutScene.Resolve(entities);
}

// Mirrors Activate in reverse: the links are let go before the base class deactivates.
void TEntryPointMarkerOE::Deactivate() {
  ReleaseEntryLink(cameraSequence);
  ReleaseEntryLink(cutScene);
  TMarkerObjectE::Deactivate();
}

void TEntryPointMarkerOV::CreateImage(TERef& out) { TECreateObject<TEntryPointMarkerOI>(out); }

void RegisterEntryPointMarkerClasses() {
  RegisterObjectClass<TEntryPointMarkerOR>();
  RegisterObjectClass<TEntryPointMarkerOE>();
}

void RegisterEntryPointMarkerSupportClasses() {
  RegisterObjectClass<TEntryPointMarkerOV>();
  RegisterObjectClass<TEntryPointMarkerOI>();
}
