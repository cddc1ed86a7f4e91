// The facial-animation kit as the game uses it: an actor made from the
// actor data held in memory, and its destruction. This stand-in keeps the
// block's size and records each call in the call log ("FaceActorCreate",
// "FaceActorDestroy").
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

struct FaceActor {
  size_t dataSize = 0;
};

// A new actor from the block; null for an empty block.
FaceActor* CreateFaceActor(const void* data, size_t size);
// Nothing for null.
void DestroyFaceActor(FaceActor* actor);

}  // namespace plat
