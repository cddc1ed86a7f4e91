/*
 * Answers spatial questions about a world and deals damage over an area. DealAreaDamage takes
 * candidates from the entity octree, tests each against the sphere, asks the event's filter and
 * CanInflictAreaDamage, and then notifies the victims one after another with a single shared
 * message. The two filtered collectors hand the octree a common callback, CollectIfInside, with a
 * Collector that carries their arguments. The player queries walk the world's player list and
 * compare squared distances. The respawn choice shuffles the gates and searches around each for
 * hostile avatars.
 */
#include "game/World/AreaDamage.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"

namespace {

// Stays squared to save the root, so a caller must square its range before comparing: an offset of
// (3, 4, 0) gives 25.
float DistanceSq(const TEVector3& a, const TEVector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

// The map's heap is the thread's heap while a victim handles the message:
// what it creates belongs to the map.
class MapHeapScope {
 public:
  // A missing map or a map without a heap is stored as null, so the destructor pops only what was
  // pushed here.
  explicit MapHeapScope(TKZMap* map) : map_(map && map->GetMapHeap() ? map : nullptr) {
    if (map_) map_->PushHeap(map_->GetMapHeap());
  }
  ~MapHeapScope() {
    if (map_) map_->PopHeap();
  }
  // A copy would pop the heap a second time.
  MapHeapScope(const MapHeapScope&) = delete;
  MapHeapScope& operator=(const MapHeapScope&) = delete;

 private:
  TKZMap* map_;
};

bool IsLocalEntity(const TKZEntity* entity) { return entity && entity->IsKindOf(TLocalEntity::kClassId); }

// What a filtered visit collects: the shape, the filter, the excluded entity.
struct Collector {
  TEObjectList* list;
  TEntityFilter* filter;
  TKZEntity* excluded;
  // One of the two shapes is set and the other null; the callback takes the capsule when the
  // sphere is null.
  const TRESphere* sphere;
  const TRECapsule* capsule;
};

// Called by the octree for each entity it visits. The class, exclusion, filter and pause tests
// come first so that the shape test runs only for entities that could be added.
void CollectIfInside(TKZLocalEntity* entity, void* user, bool*) {
  auto* c = static_cast<Collector*>(user);
  if (!IsLocalEntity(entity) || entity == c->excluded) return;
  if (c->filter && !c->filter->Accepts(entity)) return;
  if (!entity->IsNotPaused(0)) return;
  int32_t error = 0;
  const bool inside = c->sphere ? entity->IntersectsSphere(*c->sphere, &error) : entity->ModelsIntersectCapsule(*c->capsule);
  if (inside) c->list->Add(entity);
}

}  // namespace

// Decides in stages: the entity must be a local one with life left, anything that is not a
// character may then be hurt, and a character is judged by group or side.
bool CanInflictAreaDamage(TKZEntity* entity, const TDamageEvent* event) {
  if (!event || !IsLocalEntity(entity)) return false;
  auto* local = static_cast<TLocalEntity*>(entity);
  TLifeTrackerE* tracker = local->GetLifeTracker();
  // Written as a negation so that a NaN life counts as not alive.
  if (!tracker || !(tracker->life > 0.0f)) return false;
  if (!entity->IsCharacter() || !entity->IsKindOf(TCharacterE::kClassId)) return true;
  auto* character = static_cast<TCharacterE*>(entity);
  if (character->IsDead()) return false;
  // Without an attacking side the sides play no part: every living character may be hurt except
  // members of the spared group, and -1 means that no group is spared.
  auto* attacking = event->attackingSide.As<TSideE>();
  if (!attacking) {
    auto* group = character->group.As<TGroupE>();
    return !(event->sparedGroupId != -1 && group && group->groupId == event->sparedGroupId);
  }
  TSideE* side = character->GetSide();
  // A character without a side has no relation to look up; it is reported and may be hurt.
  if (!side) {
    TEString description;
    character->Describe(description);
    DebugPrintf("TWorld::CanInflictAreaDamage(): Character '%s' has no side!", kDebugWarning, description.CStr());
    return true;
  }
  uint8_t relation;
  // While the source character still belongs to the attacking side, the victim's hostility towards
  // that very character decides. Otherwise the sides decide: the same side, by object or by id, is
  // friendly, and any other is looked up in the victim's own relations.
  auto* source = event->source.As<TCharacterE>();
  if (source && source->GetSide() == attacking) {
    relation = character->GetHostility(source);
  } else if (attacking == side || attacking->id == side->id) {
    relation = TSideRelationList::kFriendly;
  } else {
    relation = side->relations.GetRelation(attacking->id);
  }
  // Only a friendly relation protects; every other value lets the damage through.
  return relation != TSideRelationList::kFriendly;
}

// Writes to the event: the hit point and direction are set anew for each victim and keep the last
// victim's values afterwards.
int32_t DealAreaDamage(TWorld* world, const TRESphere* sphere, TDamageEvent* event) {
  if (!world || !sphere || !event || world->IsPassive()) return 0;
  auto* source = event->source.As<TKZLocalEntity>();
  TKZLocalEntityList candidates;
  // The source is left out of the candidates unless the event includes it; null excludes nobody.
  world->GetEntityManager().GetEntityOctree().CollectSphere(*sphere, &candidates, event->includeSource ? nullptr : source);

  // One message serves all victims. Its words point at the event and at a record on this stack, so
  // a receiver must copy what it wants to keep beyond its Notify call.
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = event->source.Get();
  message.code = kNotifyAreaDamage;
  message.words[1] = reinterpret_cast<intptr_t>(event);
  // The life tracker takes an area hit from the record in word 0.
  TAreaDamageRecord area;
  area.creator = source;
  area.values = event->damage;
  area.centre = sphere->centre;
  area.hitOwnCreator = event->includeSource;
  area.driveBack = event->driveBack;
  area.flagged = event->flagged;
  area.source = event->sourceObject;
  message.words[0] = reinterpret_cast<intptr_t>(&area);

  int32_t victims = 0;
  for (int32_t i = 0; i < candidates.GetCount(); ++i) {
    // Holds the entity while it handles the hit, as the handling may lead to its removal.
    TERef held(candidates.GetItem(i));
    auto* entity = held.As<TKZLocalEntity>();
    if (!entity) continue;
    int32_t error = 0;
    // The octree may yield entities that are merely near the sphere, so the exact test is repeated
    // here.
    if (!entity->IntersectsSphere(*sphere, &error)) continue;
    // Only the answer 1 rules an entity out; any other value leaves the decision to the world's
    // rule.
    const int32_t filtered = event->victimFilter ? event->victimFilter(entity, event->filterData) : 0;
    if (filtered == 1 || !CanInflictAreaDamage(entity, event)) continue;
    const TEVector3& position = entity->GetWorldTransform().position;
    // The hit point lies halfway between the centre and the victim's position: a centre at x 0 and
    // a victim at x 4 give 2. The direction points from the centre outwards.
    event->hitPoint = {(position.x + sphere->centre.x) * 0.5f, (position.y + sphere->centre.y) * 0.5f,
                       (position.z + sphere->centre.z) * 0.5f};
    NormalizeVector3Into({position.x - sphere->centre.x, position.y - sphere->centre.y, position.z - sphere->centre.z},
                         &event->hitDirection);
    {
      MapHeapScope heap(world->GetMap());
      entity->Notify(&message);
    }
    // Counts entities notified, whatever they made of the damage.
    ++victims;
  }
  return victims;
}

int32_t CollectEntitiesInSphere(TEObjectList* list, const TRESphere* sphere, TWorld* world, TEntityFilter* filter,
                                TKZEntity* excluded) {
  // Emptied before the other arguments are checked, so a failed call does not leave old entries
  // behind. A missing world is no error: the list stays empty and the answer is 0.
  if (list) list->SetCount(0);
  if (!list || !sphere) return -1;
  if (!world) return 0;
  Collector collector{list, filter, excluded, sphere, nullptr};
  world->GetEntityManager().GetEntityOctree().VisitSphere(*sphere, TKZEOctreeHandler{&CollectIfInside, &collector});
  return 0;
}

int32_t CollectEntitiesInCapsule(TWorld* world, const TQueryCapsule* capsule, TEntityFilter* filter,
                                 TEObjectList* list, TKZEntity* excluded) {
  if (list) list->SetCount(0);
  if (!list || !capsule) return -1;
  if (!world) return 0;
  // The query gives a start and a full segment, while the render capsule wants its middle and half
  // the segment. A start at x 2 with a segment of 6 gives a half of 3 and a centre at 5.
  const TEVector3 half = {capsule->segment.x * 0.5f, capsule->segment.y * 0.5f, capsule->segment.z * 0.5f};
  const TRECapsule shape = {{capsule->start.x + half.x, capsule->start.y + half.y, capsule->start.z + half.z}, half,
                            capsule->radius};
  Collector collector{list, filter, excluded, nullptr, &shape};
  world->GetEntityManager().GetEntityOctree().VisitCapsule(shape, TKZEOctreeHandler{&CollectIfInside, &collector});
  return 0;
}

int32_t CollectCharactersInSphere(TEObjectList* list, const TRESphere* sphere, TWorld* world) {
  if (!list || !sphere || !world) return 0;
  // Unlike the two collectors above, this tests neither the exact shape nor a pause, so characters
  // slightly outside the sphere can be added. The list itself travels as the callback's user
  // pointer.
  world->GetEntityManager().GetEntityOctree().VisitSphere(
      *sphere, TKZEOctreeHandler{[](TKZLocalEntity* entity, void* user, bool*) {
                                   if (entity && entity->IsCharacter()) static_cast<TEObjectList*>(user)->Add(entity);
                                 },
                                 list});
  return 0;
}

TCharacterE* FindNearestPlayerCharacter(const TEVector3* point, TWorld* world) {
  if (!point || !world) return nullptr;
  TCharacterE* best = nullptr;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TCharacterE* character = player ? player->GetMainCharacter() : nullptr;
    if (!character) continue;
    const float distance = DistanceSq(character->GetWorldTransform().position, *point);
    // The first character found is taken at any distance; after that only a strictly smaller one
    // replaces it, so a tie stays with the lower player index.
    if (!best || distance < bestDistance) {
      best = character;
      bestDistance = distance;
    }
  }
  return best;
}

float GetNearestViewDistanceSq(TKZLocalEntity* entity, TWorld* world) {
  // Infinity makes a caller's "nearer than" test fail by itself when no player has a view.
  float nearest = std::numeric_limits<float>::infinity();
  if (!entity || !world) return nearest;
  const TEVector3& position = entity->GetWorldTransform().position;
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TKZLocalEntity* view = player ? player->GetViewEntity() : nullptr;
    if (!view) continue;
    const float distance = DistanceSq(view->GetWorldTransform().position, position);
    if (distance < nearest) nearest = distance;
  }
  return nearest;
}

// Needs one player for whom both tests pass: the entity's position within the view range for its
// size class, then its bounding sphere against the frustum.
bool IsVisibleToAnyPlayer(TKZLocalEntity* entity, TWorld* world) {
  if (!entity || !world) return false;
  const TEVector3& position = entity->GetWorldTransform().position;
  const int32_t sizeClass = entity->GetSizeClass();
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TKZLocalEntity* view = player ? player->GetViewEntity() : nullptr;
    if (!view) continue;
    const float range = player->GetViewRange(sizeClass);
    // The limit is exclusive: with a range of 10, a squared distance of 100 is already out of
    // view. This cheap test spares the frustum test for distant entities.
    if (!(DistanceSq(view->GetWorldTransform().position, position) < range * range)) continue;
    const TRESphere& bounds = entity->GetEntityBoundingSphere();
    if (ViewFrustumTestSphere(player->frustum, bounds.centre, bounds.radius)) return true;
  }
  return false;
}

TKZEntity* ChooseRespawnGate(TWorld* world, TPlayerE* player) {
  if (!world) return nullptr;
  std::vector<TKZLocalEntity*> gates;
  for (int32_t i = 0; i < world->gates.GetCount(); ++i) {
    TKZEntity* gate = world->gates.GetEntity(i);
    if (gate && gate->IsKindOf(gameclass::kVorthaneGate)) gates.push_back(static_cast<TKZLocalEntity*>(gate));
  }
  const int32_t count = static_cast<int32_t>(gates.size());
  for (int32_t i = 0; i < count; ++i) {
    // Scales the random integer by 2 to the power of 31 and clamps it to 0..1 before it becomes an
    // index. With 4 gates, 0.6 gives 2.4 and so index 2, while 1.0 would give 4 and is pulled back
    // to 3.
    double unit = static_cast<double>(RandomInt()) / 2147483648.0;
    unit = unit < 0.0 ? 0.0 : (unit > 1.0 ? 1.0 : unit);
    int32_t j = static_cast<int32_t>(unit * count);
    if (j <= 0) j = 0;
    if (j >= count) j = count - 1;
    std::swap(gates[i], gates[j]);
  }
  TCharacterE* mainCharacter = player ? player->GetMainCharacter() : nullptr;
  const float range = GetGameSettings().gateSpawnSafeRange;
  TKZLocalEntityList nearby;
  for (TKZLocalEntity* gate : gates) {
    const TRESphere around = {gate->GetWorldTransform().position, range};
    world->GetEntityManager().GetEntityOctree().CollectSphere(around, &nearby, nullptr);
    bool safe = true;
    // Ends at the first hostile avatar, since one is enough to reject the gate. Hostility is asked
    // of the avatar towards the player's main character, and entities of other classes are
    // ignored.
    for (int32_t k = 0; k < nearby.GetCount() && safe; ++k) {
      TEObject* item = nearby.GetItem(k);
      if (item && item->IsKindOf(TAvatarE::kClassId) &&
          static_cast<TAvatarE*>(item)->GetHostility(mainCharacter) == TCharacterE::kHostile)
        safe = false;
    }
    if (safe) return gate;
  }
  return count > 0 ? gates[0] : nullptr;
}
