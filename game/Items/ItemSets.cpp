/*
 * Reads and writes item sets and turns a member's stored id into a resource. Both member kinds use
 * the same lookup and differ only in the class they demand.
 */
#include "game/Items/ItemSets.h"

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageKeep.h"
#include "game/Items/Item.h"

void TSetMemberRecord::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 20);
  SerializeIntKeep(stream, id, -1, 21);
}

void TItemObjectSet::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 21);
}

namespace {

// A resource of another kind is answered like a missing one, which is what makes the cast in
// GetItemResource valid.
TEResource* FindOfKind(TEResourceManager* resources, int32_t id, uint32_t classId) {
  if (id == -1 || !resources) return nullptr;
  TEResource* found = resources->FindResourceById(id);
  return found && found->IsKindOf(classId) ? found : nullptr;
}

}  // namespace

TItemR* TItemSetItem::GetItemResource(TEResourceManager* resources) const {
  return static_cast<TItemR*>(FindOfKind(resources, id, TItemR::kClassId));
}

TEResource* TObjectSetItem::GetObjectResource(TEResourceManager* resources) const {
  return FindOfKind(resources, id, kObjectResourceClassId);
}

// The list ends with kFilterEnd and is static because the caller gets a bare pointer.
const uint32_t* TItemSetLink::GetClassFilter() {
  static const uint32_t kFilter[] = {TItemObjectSet::kClassId, kFilterEnd};
  return kFilter;
}
