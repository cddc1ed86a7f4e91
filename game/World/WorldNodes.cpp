/*
 * Answers questions about single nodes (block, water, active slide) and carries out actions that
 * start from nodes or a ray: area damage, footprints and character picking. The node questions
 * answer null or false when their manager or world is missing. Area damage and picking both leave
 * the last word to the entity's own targeting test; damage describes the attack in the query,
 * while picking leaves the query as initialised.
 */
#include "game/World/WorldNodes.h"

#include "game/Characters/Core/Character.h"
#include "game/Components/ForcedSlide.h"
#include "game/Grid/Footprint.h"
#include "kz/Grid/KZFootprintSession.h"
#include "game/Entity/Values/Damage.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZEntityPick.h"

TKZEntity* FindBlockAtNode(const TKZNode& node, const TKZNodeManager* nodes) {
  // Layers 0 to 100 pass, both ends included; -1 and 101 give null before a field key is built.
  if (!nodes || !nodes->IsOnMap(node.x, node.z) || node.layer < 0 || node.layer > 100) return nullptr;
  const TKZBlockField* field = nodes->GetBlockFields()->GetBlockField(NodeFieldKey(node));
  TKZEntity* owner = field ? field->owner : nullptr;
  // A field can belong to another kind of entity, which does not count as a block.
  return owner && owner->IsKindOf(kBlockEntityClassIdOfNodes) ? owner : nullptr;
}

bool IsWaterNode(const TKZNode& node, const TKZNodeManager* nodes) {
  if (!nodes || node.layer == -1) return false;
  return (nodes->GetMoveSystem()->GetCellBits(node) & (kCellShallowWater | kCellDeepWater)) != 0;
}

bool IsOnActiveForcedSlide(const TKZNode& node, TWorld* world) {
  // Layers below the first walk plane layer cannot carry a slide, so no plane is looked up for
  // them.
  if (!world || node.layer < TKZNodeManager::kFirstWalkPlaneLayer) return false;
  const TForcedSlideDWPCE* slide = FindForcedSlide(world->GetDynamicWalkPlanes().FindPlane(node.layer));
  return slide && slide->IsActive();
}

int32_t DealAreaDamageOnNodes(const TKZNodeList& nodes, TWorld* world, TDamageEvent* event) {
  if (!world || !event) return 0;
  TERef listRef;
  listRef.Adopt(new TKZEntityList);
  auto* entities = listRef.As<TKZEntityList>();
  world->GetNodeManagerObject().CollectEntitiesOnNodes(nodes, entities);
  // Characters do not enter the node fields (their footprints are marked in
  // the footprint sessions): those whose node is on the list stand on it
  // too, in the world's order of characters.
  const int32_t registered = entities->GetCount();
  for (int32_t i = 0; i < world->characters.GetCount(); ++i) {
    TKZEntity* character = world->characters.GetEntity(i);
    if (!character || !character->IsKindOf(TKZLocalEntity::kClassId)) continue;
    const TKZNode at = static_cast<TKZLocalEntity*>(character)->GetNode();
    if (at.layer == -1 || nodes.Find(at) < 0) continue;
    bool listed = false;
    // Only the entries gathered from the node fields are compared: with 3 of them, a character
    // appended as the fourth is not scanned for the next one. This relies on the selection holding
    // each character once.
    for (int32_t j = 0; j < registered && !listed; ++j) listed = entities->GetEntity(j) == character;
    if (!listed) entities->Add(character);
  }

  DamageQuery query;
  InitDamageQuery(&query);
  query.asker = event->source.As<TLocalEntity>();
  query.askerSide = event->attackingSide.As<TKZEntity>();
  query.damage = event->damage;

  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = event->source.Get();
  message.code = kNotifyAreaDamage;
  // The message carries the addresses of the event and of a local record, valid only while this
  // function runs, so a receiver must copy what it wants to keep. All victims get the same message
  // object.
  message.words[1] = reinterpret_cast<intptr_t>(event);
  TAreaDamageRecord area;
  area.creator = event->source.As<TKZEntity>();
  area.values = event->damage;
  area.hitOwnCreator = event->includeSource;
  message.words[0] = reinterpret_cast<intptr_t>(&area);

  int32_t victims = 0;
  for (int32_t i = 0; i < entities->GetCount(); ++i) {
    // The reference keeps the entity alive through its own notification, even if that removes it
    // from the world.
    TERef held(entities->GetEntity(i));
    TKZEntity* entity = held.As<TKZEntity>();
    if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) continue;
    // Only an answer of exactly 1 skips the entity; any other value, or no filter at all, lets it
    // through to the tests below.
    const int32_t filtered = event->victimFilter ? event->victimFilter(entity, event->filterData) : 0;
    if (filtered == 1) continue;
    if (!event->includeSource && entity == event->source.Get()) continue;
    if (static_cast<TLocalEntity*>(entity)->removalTime > 0) continue;
    // Every local entity answers its own targeting test (plain ones refuse).
    if (!static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query)) continue;
    entity->Notify(&message);
    // Counts entities notified, whatever they make of the damage: of five listed, with one
    // filtered out and one the excluded source, the result is 3.
    ++victims;
  }
  return victims;
}

int32_t LeaveFootprint(TWorld* world, const TKZNode& node, TKZLocalEntity* entity, bool finish, float radius) {
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!world || !(radius > 0.0f)) return -1;
  TEVector3 centre;
  if (world->GetNodeManagerObject().GetNodePosition(node, &centre) < 0) return -1;
  TKZFootprintRequest request;
  request.entity = entity;
  ClassifyFootprintOwner(&request);
  TKZFootPrintSessionControler& controller = world->GetFootprints();
  controller.ApplyFootprintSession(TRESphere{centre, radius}, request);
  // Without finish the node marks stay set for whatever footprint call follows.
  if (finish) controller.ClearFootprintNodeMarks();
  return 0;
}

TKZLocalEntity* PickCharacterAlongRay(TWorld* world, const TEVector3& direction, const TEVector3& origin,
                                      float maxLength, TKZEntityRayFilter* filter, TKZLocalEntity* target) {
  TKZEntityRayFilter characters;
  if (filter) {
    characters.excluded = filter->excluded;
    characters.storeDistance = filter->storeDistance;
  }
  characters.user = filter;
  // True refuses the entity. The caller's own filter is asked first, with its own user pointer,
  // and the kind test must stay ahead of the cast in the targeting test.
  characters.reject = [](TKZLocalEntity* entity, void* user) {
    const auto* own = static_cast<const TKZEntityRayFilter*>(user);
    if (own && own->reject && own->reject(entity, own->user)) return true;
    if (!entity->IsKindOf(TCharacterE::kClassId)) return true;
    DamageQuery query;
    InitDamageQuery(&query);
    return !static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query);
  };
  TKZLocalEntity* hit = PickEntityAlongRay(world, direction, origin, maxLength, &characters, target);
  // The pick worked on the local filter, so its ray has to be copied back for the caller to see
  // it.
  if (filter) filter->ray = characters.ray;
  return hit;
}
