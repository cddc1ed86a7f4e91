// The game world's services on node addresses: the level block that owns a
// node's block field, whether a node lies in water or on an active forced
// slide, and area damage dealt to the entities standing on a list of nodes.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "kz/Grid/KZNodeManager.h"

class TKZEntity;
class TKZLocalEntity;
class TKZNodeList;
class TWorld;
struct TDamageEvent;
struct TKZEntityRayFilter;

// Class id of the level blocks.
constexpr uint32_t kBlockEntityClassIdOfNodes = 0x461030;

// The level block owning the block field of the node's layer; null off the
// map, for layers outside 0..100 or when the owner is not a block.
TKZEntity* FindBlockAtNode(const TKZNode& node, const TKZNodeManager* nodes);
// The node's cell has the shallow- or deep-water bit; false for layer -1.
bool IsWaterNode(const TKZNode& node, const TKZNodeManager* nodes);
// The node lies on a dynamic walk plane (layer 128 or above) owned by an
// active forced slide (mode not 6, strength above 0).
bool IsOnActiveForcedSlide(const TKZNode& node, TWorld* world);
// Area damage to every entity covering a node of the list, by the event's
// victim filter and the entities' targeting test: the number of victims.
int32_t DealAreaDamageOnNodes(const TKZNodeList& nodes, TWorld* world, TDamageEvent* event);

// A footprint session around the node for the entity: the request names the
// entity (owner bits classified), the sphere is the node's position with the
// radius, and the world's footprint controller stamps the entities in it;
// with `finish` the controller clears the marks again. 0, or -1 without a
// world, for a node without a position or a radius not above 0.
int32_t LeaveFootprint(TWorld* world, const TKZNode& node, TKZLocalEntity* entity, bool finish, float radius);

// The nearest character along the ray that its own targeting test accepts
// (other entities are refused), by the world's entity pick with the
// filter's exclusions, refusals and distance setting.
TKZLocalEntity* PickCharacterAlongRay(TWorld* world, const TEVector3& direction, const TEVector3& origin,
                                      float maxLength, TKZEntityRayFilter* filter, TKZLocalEntity* target);
