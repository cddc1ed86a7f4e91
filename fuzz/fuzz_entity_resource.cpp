// Entity resources over hostile bytes: a local entity resource read from any
// archive resolves its links, spawns an entity that builds its component
// chain, writes again, and its copy reads back the same components and
// scripts. The same bytes read as an entity (whose archive carries its
// components) must write and read back the same chain, and read as a local
// entity it must keep its placement fields through a second round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

bool SameComponents(const TKZEComponentListR& a, const TKZEComponentListR& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (int32_t i = 0; i < a.GetCount(); ++i) {
    const TKZEComponentR* x = a.GetComponent(i);
    const TKZEComponentR* y = b.GetComponent(i);
    if (!x || !y) return x == y;
    if (x->index != y->index || x->enabled != y->enabled || std::strcmp(x->name.CStr(), y->name.CStr()) != 0)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;

  TKZLocalEntityResource resource;
  ReadObjectFromMemory(&resource, data, static_cast<int32_t>(size));
  for (int32_t i = 0; i < resource.dynamicComponents.GetCount(); ++i)
    if (!resource.dynamicComponents.GetItem(i)->IsKindOf(TKZEComponentR::kClassId)) abort();
  if (resource.helper.creationScript.GetChunkSize() > static_cast<int32_t>(size)) abort();

  resource.ResolveLinks();
  TERef spawned;
  if (Succeeded(resource.SpawnEntity(spawned))) {
    auto* entity = static_cast<TKZEntity*>(spawned.Get());
    if (entity->GetResource() != &resource) abort();
    // Every dynamic component resource with a distinct index may make a
    // component; none is made twice for one index.
    int32_t components = 0;
    for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) ++components;
    if (components > resource.dynamicComponents.GetCount()) abort();
    entity->UnbindResource();
  }
  resource.ReleaseLinks();

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&resource, &stream))) abort();
  TKZLocalEntityResource copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (!SameComponents(copy.dynamicComponents, resource.dynamicComponents)) abort();
  if (copy.stamp != resource.stamp || copy.helper.viewRegionKind != resource.helper.viewRegionKind) abort();
  if (copy.helper.creationScript.GetChunkSize() != resource.helper.creationScript.GetChunkSize()) abort();
  if (copy.helper.scripts.GetCount() != resource.helper.scripts.GetCount()) abort();

  TKZEntity entity;
  ReadObjectFromMemory(&entity, data, static_cast<int32_t>(size));
  TEMemoryStream entityStream;
  if (Failed(WriteObjectToStream(&entity, &entityStream))) abort();
  TKZEntity entityCopy;
  if (Failed(ReadObjectFromMemory(&entityCopy, entityStream.GetBuffer(), entityStream.GetSize()))) abort();
  const TKZEComponentE* a = entity.GetFirstComponent();
  const TKZEComponentE* b = entityCopy.GetFirstComponent();
  for (; a && b; a = a->GetNext(), b = b->GetNext())
    if (a->GetClassId() != b->GetClassId() || a->componentId != b->componentId || b->entity != &entityCopy) abort();
  if (a || b || entity.id != entityCopy.id || entity.resourceStamp != entityCopy.resourceStamp) abort();

  TKZLocalEntity local;
  ReadObjectFromMemory(&local, data, static_cast<int32_t>(size));
  TEMemoryStream localStream;
  if (Failed(WriteObjectToStream(&local, &localStream))) abort();
  TKZLocalEntity localCopy;
  if (Failed(ReadObjectFromMemory(&localCopy, localStream.GetBuffer(), localStream.GetSize()))) abort();
  if (localCopy.GetNode() != local.GetNode() || localCopy.editLocked != local.editLocked) abort();
  if (std::memcmp(&localCopy.worldTransform, &local.worldTransform, sizeof local.worldTransform) != 0 ||
      std::memcmp(&localCopy.layerTransform, &local.layerTransform, sizeof local.layerTransform) != 0)
    abort();
  return 0;
}
