// A new object of the class, held by its only counted reference.
#pragma once
#include "base/Object/EObject.h"

namespace testsupport {

template <class T>
TERef Make() {
  TERef ref;
  ref.Adopt(new T);
  return ref;
}

}  // namespace testsupport
