/*
 * Relays view commands to the scene: the entity's view makes the image, and the image passes
 * command, data and length unchanged to TKZScene::HandleMessage.
 */
#include "kz/World/KZSceneDispatcher.h"

#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"

void TKZSceneDispatcherE::CreateView(TERef& out) { CreateObjectByClassId(TKZSceneDispatcherV::kClassId, out); }

void TKZSceneDispatcherE::Update(int64_t, int64_t) {
  QueueEntityView();
  ScheduleNow();
}

void TKZSceneDispatcherE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  if (world) world->SetSceneDispatcher(this);
  ScheduleNow();
}

void TKZSceneDispatcherE::Deactivate() {
  // The slot is cleared only while it still holds this entity, so a dispatcher that registered
  // later stays in place.
  if (TKZWorld* world = GetEntityWorld(); world && world->GetSceneDispatcher() == this)
    world->SetSceneDispatcher(nullptr);
  TKZEntity::Deactivate();
}

void TKZSceneDispatcherV::CreateImage(TERef& out) { CreateObjectByClassId(TKZSceneDispatcherI::kClassId, out); }

// The scene is looked up again for each command, and a command that finds no manager or scene is
// dropped.
void TKZSceneDispatcherI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  if (scene) scene->HandleMessage(command, data, length);
}

void RegisterSceneDispatcherClasses() {
  RegisterObjectClass<TKZSceneDispatcherE>();
  RegisterObjectClass<TKZSceneDispatcherV>();
  RegisterObjectClass<TKZSceneDispatcherI>();
}
