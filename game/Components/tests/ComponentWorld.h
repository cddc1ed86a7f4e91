// The component suites' entities in a running test world: a component
// resource listed on an entity resource, the live component of a kind on an
// entity, and an entity taken out of the world and unbound.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace componentworld {

template <class R>
R* ListComponent(TLocalEntityResource& resource, int32_t index) {
  auto* component = new R;
  component->index = index;
  resource.dynamicComponents.Add(component);
  component->Release();
  return component;
}

template <class E>
E* FindComponent(TKZEntity* entity) {
  for (TKZEComponentE* c = entity ? entity->GetFirstComponent() : nullptr; c; c = c->GetNext())
    if (c->IsKindOf(E::kClassId)) return static_cast<E*>(c);
  return nullptr;
}

// Out of the world if in it, unbound, and let go.
inline void TakeOut(TKZWorld& world, TERef& held) {
  if (auto* entity = held.As<TLocalEntity>()) {
    if (entity->manager) world.GetEntityManager().GetRoot().RemoveEntity(entity);
    entity->UnbindResource();
  }
  held.ReleaseRef();
}

}  // namespace componentworld
