// The sample's custom objects: a resource on the characters' crate model,
// their component resources and the names of packs' resources.
#pragma once
#include <cstdint>
#include <string>

#include "base/Object/EObject.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/CustomObject.h"
#include "kz/Core/KZResourcePack.h"
#include "testsupport/SampleCharacters.h"

namespace sample {

// "[library]NAME" of a resource of a pack's first library.
inline std::string PackResourceName(int32_t packNumber, const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], packNumber)) + "]" + name;
}

// Appends the component resource to the entity resource's list, which gives
// it the next index and holds it.
template <typename R>
R* AddComponent(TLocalEntityResource* owner, const char* name) {
  TERef made;
  made.Adopt(new R);
  auto* component = made.As<R>();
  component->SetName(name);
  if (Failed(owner->AddComponentResource(component))) return nullptr;
  return component;
}

// A custom object's resource with the crate's box for a model (a custom
// object binds only with one).
inline TERef NewCrateObject() {
  TERef held;
  held.Adopt(new TCustomOR);
  auto* object = held.As<TCustomOR>();
  object->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  object->dataVersion = TCustomOR::kDataVersion;
  return held;
}

}  // namespace sample
