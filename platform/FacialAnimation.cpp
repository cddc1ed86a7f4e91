/*
 * Creates and frees face actors that hold just the size of their data.
 */
#include "platform/FacialAnimation.h"

#include "platform/CallLog.h"

namespace plat {

FaceActor* CreateFaceActor(const void* data, size_t size) {
  // Logged before the check, so a refused block is recorded too.
  CallLogAdd("FaceActorCreate");
  if (!data || size == 0) return nullptr;
  auto* actor = new FaceActor;
  actor->dataSize = size;
  return actor;
}

void DestroyFaceActor(FaceActor* actor) {
  if (!actor) return;
  CallLogAdd("FaceActorDestroy");
  delete actor;
}

}  // namespace plat
