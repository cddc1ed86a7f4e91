// A widget for the window tests' trees: named, sized and shown, owned by its
// parent, or kept in the test's roots when it has none.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "ui/Widgets/Component.h"

namespace menustest {

template <class T>
T* MakeWidget(const char* name, TintComponent* parent, std::vector<TERef>* roots, int32_t width = 100,
              int32_t height = 50) {
  auto* component = new T;
  component->SetName(name);
  component->SetWidth(width);
  component->SetHeight(height);
  component->SetVisible(true);
  if (parent) {
    component->SetOwner(parent);
    component->Release();
  } else {
    TERef ref;
    ref.Adopt(component);
    roots->push_back(ref);
  }
  return component;
}

}  // namespace menustest
