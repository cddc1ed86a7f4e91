/*
 * Decides which grid nodes a search may use when some lie on walk planes, numbered from layer 128
 * up. Setup or SetupForCharacter chooses the mode, BeginSearch forgets the verdicts of the last
 * search, and AcceptNode then answers node by node. Only the no-walls mode looks at the planes,
 * judging each layer once and remembering the answer. Reset leaves the verdict table alone, so
 * after a Setup with another world or threshold BeginSearch has to run before AcceptNode.
 */
#include "game/Grid/WalkPlaneFilters.h"

#include <algorithm>

#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

bool IsWallPlaneNode(const TKZNode& node, TKZWorld* world, float threshold) {
  if (node.layer <= 127 || !world) return false;
  const TKZDynamicWalkPlane* plane = world->GetDynamicWalkPlanes().FindPlane(node.layer);
  if (!plane) return false;
  switch (plane->surfaceType) {
    case 0:
      // The comparison is strict: with a threshold of 0.7 an up y of 0.5 is a wall and one of
      // exactly 0.7 is not.
      return threshold > plane->GetUpVector().y;
    case 1:
      return true;
    default:
      return false;
  }
}

void TWalkPlaneNodeFilter::Reset() {
  mode = kAcceptAll;
  reference = {-1, -1, -1};
  world = nullptr;
  refusedLayers.clear();
  acceptedLayers.clear();
}

void TWalkPlaneNodeFilter::Setup(const TKZNode* referenceNode, int32_t newMode, TKZWorld* newWorld,
                                 float threshold) {
  Reset();
  mode = newMode;
  world = newWorld;
  wallThreshold = threshold;
  if (referenceNode) reference = *referenceNode;
}

int32_t TWalkPlaneNodeFilter::BeginSearch() {
  TKZWalkPlaneNodeFilter::BeginSearch();
  std::fill(std::begin(verdicts), std::end(verdicts), uint8_t{0});
  refusedLayers.clear();
  acceptedLayers.clear();
  return 0;
}

int32_t TWalkPlaneNodeFilter::EndSearch() {
  TKZWalkPlaneNodeFilter::EndSearch();
  refusedLayers.clear();
  acceptedLayers.clear();
  return 0;
}

bool TWalkPlaneNodeFilter::AcceptNode(const TKZNode& node) {
  switch (mode) {
    case kAcceptAll:
      return true;
    case kSameKind:
      return node.layer == reference.layer || ((node.layer < 128) == (reference.layer < 128));
    case kNoWalls:
      return AcceptWallCheck(node);
    default:
      return false;
  }
}

bool TWalkPlaneNodeFilter::AcceptWallCheck(const TKZNode& node) {
  if (node.layer < 128) return true;
  // Layer 383 uses the last table slot, 255; layer 384 is the first that goes to the lists.
  const bool cached = node.layer < 128 + kCacheLayers;
  if (cached) {
    const uint8_t verdict = verdicts[node.layer - 128];
    if (verdict) return verdict == 1;
  } else {
    if (std::find(refusedLayers.begin(), refusedLayers.end(), node.layer) != refusedLayers.end()) return false;
    if (std::find(acceptedLayers.begin(), acceptedLayers.end(), node.layer) != acceptedLayers.end()) return true;
  }
  ++judgements;
  const bool accepted = !IsWallPlaneNode(node, world, wallThreshold);
  if (cached) {
    verdicts[node.layer - 128] = accepted ? 1 : 2;
  } else {
    (accepted ? acceptedLayers : refusedLayers).push_back(node.layer);
  }
  return accepted;
}

int32_t TCharacterWalkPlaneNodeFilter::SetupForCharacter(TLocalEntity* newCharacter, TKZWorld* newWorld,
                                                         float threshold) {
  // A failed setup leaves mode 0, which accepts every node, so the caller has to check for -1.
  // Without a resource the character pointer stays set all the same.
  character = nullptr;
  Reset();
  if (!newCharacter) return -1;
  character = newCharacter;
  if (!newCharacter->GetResource()) return -1;
  Setup(nullptr, newCharacter->CanMoveOnWalls() ? kAcceptAll : kNoWalls, newWorld, threshold);
  return 0;
}
