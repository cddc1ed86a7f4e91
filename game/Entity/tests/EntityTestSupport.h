// Helpers the game entity tests share.
#pragma once
#include "base/Object/EObject.h"

// A counted reference that takes over a new object's first reference.
inline TERef Adopted(TEObject* object) {
  TERef ref;
  ref.Adopt(object);
  return ref;
}
