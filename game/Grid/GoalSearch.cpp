/*
 * Decides which goal-graph edges a mover may use, adds jump links to the meta graph before the
 * engine's start, and runs queued searches for a transportable. A search context combines a
 * refusal mask, a size, node masks and a pair of collection hooks. The begin hook stamps nearby
 * footprints through the world's footprint controller and the end hook wipes them, so the two must
 * run as a pair. Hooks and queued requests keep raw addresses of context members, so a context
 * must stay in place while either is in use.
 */
#include "game/Grid/GoalSearch.h"

#include <algorithm>
#include <new>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/Footprint.h"
#include "game/Grid/GoalNodes.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Keeps each node's own reach beside it, so that the pair loop can take the smaller of two without
// finding the components again.
struct AutoLinkEnd {
  TKZGoalBaseMetaNode* node;
  float distance;
};

// A meta node linked to a live goal node component whose resource has an
// auto link distance above 0.
bool QualifiesForAutoLink(TKZGoalBaseMetaNode* node, TKZWorld* world, float* distance) {
  auto* extra = node->extraData.As<TGoalMetaNodeExtraData>();
  if (!extra || !extra->IsKindOf(TGoalMetaNodeExtraData::kClassId) || !extra->linked || !node->enabled) return false;
  // Each lookup yields null when the one before it did, so a missing world, entity, component or
  // resource all end at the one test below.
  TKZEntity* entity = world ? world->GetEntityManager().FindEntityById(extra->entityId) : nullptr;
  TKZEComponentE* component = entity ? entity->FindComponentById(extra->componentId, extra->componentFlag != 0) : nullptr;
  TEObject* resource = component ? component->resource : nullptr;
  if (!resource || !resource->IsKindOf(TGoalNodeComponentR::kClassId)) return false;
  *distance = static_cast<TGoalNodeComponentR*>(resource)->autoLinkDistance;
  return *distance > 0.0f;
}

}  // namespace

void AddAutomaticJumpLinks(TKZGoalMetaGraph* meta, TKZWorld* world) {
  if (!meta) return;
  std::vector<AutoLinkEnd> ends;
  for (int32_t i = 0; i < meta->nodeFactory.GetCount(); ++i) {
    TEObject* item = meta->nodeFactory.GetItem(i);
    if (!item || !item->IsKindOf(TKZGoalBaseMetaNode::kClassId)) continue;
    auto* node = static_cast<TKZGoalBaseMetaNode*>(item);
    float distance = 0.0f;
    if (QualifiesForAutoLink(node, world, &distance)) ends.push_back({node, distance});
  }
  for (size_t i = 0; i < ends.size(); ++i) {
    // Starting at i + 1 visits each unordered pair once and never pairs a node with itself: 4 ends
    // give 6 pairs.
    for (size_t j = i + 1; j < ends.size(); ++j) {
      TKZGoalBaseMetaNode* a = ends[i].node;
      TKZGoalBaseMetaNode* b = ends[j].node;
      if (!a->enabled || !b->enabled) continue;
      // At least one end must be on layer 128 or above. Layers 3 and 5 are skipped here, 130 and
      // 130 by the next test, while 3 and 130 or 130 and 131 go on.
      if (a->anchor.layer < 128 && b->anchor.layer < 128) continue;
      if (a->anchor.layer == b->anchor.layer) continue;
      if (meta->FindEdgeBetween(a->id, b->id)) continue;
      auto* edge = static_cast<TGoalMetaEdge*>(meta->edgeFactory.CreateMetaObject(TGoalMetaEdge::kClassId));
      // A failed creation ends the whole pass; links made for earlier pairs stay in the graph.
      if (!edge) return;
      edge->SetJumpOnly(true);
      edge->link.maxCreatureSize = 4;
      edge->link.enabled = 1;
      // The link must suit both ends: reaches of 6 and 10 give 6.
      const float distance = std::min(ends[i].distance, ends[j].distance);
      edge->link.maxDistance = distance > 0.0f ? distance : __builtin_huge_valf();
      edge->type = 0;
      edge->firstId = a->id;
      edge->secondId = b->id;
      edge->SetOwner(meta);
    }
  }
}

int32_t TGoalGraphManager::Start(TKZGoalMetaGraph* meta, TKZWorld* world, const TKZGoalCollectionHooks& hooks) {
  // The links go in first so that the engine's start receives a meta graph that already holds
  // them.
  AddAutomaticJumpLinks(meta, world);
  return TKZGoalGraphManager::Start(meta, world, hooks);
}

int32_t CreatePlainSearchContext(TGoalSearchContextHolder* holder) {
  if (!holder) return -2;
  holder->Release();
  // The old context is already gone here, so a failed allocation leaves the holder empty with kind
  // 0.
  holder->context.reset(new (std::nothrow) TGoalSearchSessionInfo);
  if (!holder->context) return -2;
  holder->kind = TGoalSearchContextHolder::kPlain;
  return 0;
}

// A set bit refuses the edges that carry it. Default traits with canJump true and canLongJump
// false give the fire, poison, deep water, long jump, tunnel and wall bits.
uint32_t ComputeCharacterIncapability(const TGoalSearchTraits& t, bool canJump, bool canLongJump) {
  const bool minion = t.minionType >= 0;
  // For type -1 or 8 the two water switches decide alone; type 3 gets both water bits even with
  // both switches on.
  const bool notBlue = minion && t.minionType != kBlueMinionType;
  uint32_t mask = 0;
  // Partial resistance does not help: 0.99 still blocks, 1.0 clears the bit.
  if (t.fireResistance < 1.0f) mask |= kGoalEdgeFireBlocked;
  if (t.poisonResistance < 1.0f) mask |= kGoalEdgePoisonBlocked;
  if (!t.movesInShallowWater || notBlue) mask |= kGoalEdgeShallowWaterBlocked;
  if (!t.movesInDeepWater || notBlue) mask |= kGoalEdgeDeepWaterBlocked;
  if (!t.movesOnOpenGround) mask |= kGoalEdgeGroundBlocked;
  if (!canJump) mask |= kGoalEdgeJumpOnly;
  if (!canLongJump) mask |= kGoalEdgeLongJumpOnly;
  if (!t.canTunnel) mask |= kGoalEdgeTunnelOnly;
  if (!t.movesOnWalls) mask |= kGoalEdgeWall;
  return mask;
}

int32_t TCharacterGoalSearchSessionInfo::RefuseEdge(TKZGoalEdge* edge) {
  const int32_t code = TestEdge(edge);
  // A refusal by the capability test keeps its own code, and edges without a filter skip the walk
  // over the meta edges.
  if (code != 0 || !(edge->flags & kGoalEdgeHasEntityFilter)) return code;
  TKZGoalMetaEdge* metaEdge = nullptr;
  if (meta)
    for (int32_t i = 0; i < meta->edgeFactory.GetCount() && !metaEdge; ++i) {
      auto* item = static_cast<TKZGoalMetaEdge*>(meta->edgeFactory.GetItem(i));
      if (item && item->id == edge->metaId) metaEdge = item;
    }
  // A filter that cannot be found counts as a refusal: no meta graph, no meta edge with that id,
  // or one of another class gives 3.
  if (!metaEdge || !metaEdge->IsKindOf(TGoalMetaEdge::kClassId)) return 3;
  return static_cast<TGoalMetaEdge*>(metaEdge)->filter.Accepts(character) ? 0 : 3;
}

const char* TCharacterGoalSearchSessionInfo::GetSearcherName() {
  name.Assign("");
  if (character) character->Describe(name);
  // The pointer leads into the context's own name, which the next call rewrites; copy the text to
  // keep it longer.
  return name.CStr();
}

const char* TTransportableGoalSearchSessionInfo::GetSearcherName() {
  name.Assign("");
  if (transportable) transportable->Describe(name);
  return name.CStr();
}

int32_t CreateCharacterSearchContext(TLocalEntity* character, const TGoalSearchTraits& traits,
                                     TKZGoalMetaGraph* meta, TGoalSearchContextHolder* holder) {
  if (!holder) return -2;
  holder->Release();
  // Checked after the release, so a null character still empties the holder.
  if (!character) return -1;
  auto* context = new (std::nothrow) TCharacterGoalSearchSessionInfo;
  if (!context) return -2;
  holder->context.reset(context);
  holder->kind = TGoalSearchContextHolder::kCharacter;
  context->character = character;
  context->meta = meta;
  context->size = traits.nodeRadius;
  // Jump abilities and traits are read once here; when they change, the context must be created
  // again. Only the state word is followed live, through its pointer.
  context->incapable = ComputeCharacterIncapability(traits, character->CanJump(), character->CanLongJump());
  context->excludeMask = traits.excludeMask;
  context->includeMask = traits.includeMask;
  context->hookData.mover = character;
  context->hookData.stateFlags = traits.stateFlags;
  context->hooks = MakeMoverHooks(&context->hookData);
  return 0;
}

void SetupTransportableSearchContext(TTransportableGoalSearchSessionInfo* context, TKZLocalEntity* transportable,
                                     int32_t goalGraphNodeRadius, int32_t nodeRadius) {
  if (!context) return;
  context->transportable = transportable;
  // Radius 0 is a real value and only a negative one falls back: 0 and 3 give 0, -1 and 3 give 3.
  context->size = goalGraphNodeRadius >= 0 ? goalGraphNodeRadius : nodeRadius;
  context->incapable = kGoalEdgeDeepWaterBlocked | kGoalEdgeTransportablesBlocked | kGoalEdgeTunnelOnly |
                       kGoalEdgeWall | kGoalEdgeLongJumpOnly;
  context->excludeMask = 0x40;
  context->includeMask = 0x10;
  context->hookData.mover = transportable;
  // Without a state word the hooks only stamp and wipe footprints.
  context->hookData.stateFlags = nullptr;
  context->hooks = MakeMoverHooks(&context->hookData);
}

namespace {

constexpr uint32_t kCollectingBit = 0x400000;

void MoverBegin(const TKZNode& node, float radius, void* data) {
  auto* hook = static_cast<TGoalMoverHookData*>(data);
  if (!hook || !hook->mover) return;
  // Records whether this call raised the bit. If the word already had it, setBit stays 0 and the
  // end hook leaves the bit to whoever set it.
  hook->setBit = 0;
  if (hook->stateFlags && !(*hook->stateFlags & kCollectingBit)) {
    *hook->stateFlags |= kCollectingBit;
    hook->setBit = 1;
  }
  TKZWorld* world = hook->mover->GetEntityWorld();
  TKZFootPrintSessionControler* controller = world ? world->GetFootprintController() : nullptr;
  if (!controller) return;
  TEVector3 centre;
  // No footprints are stamped without a position, but the state bit may be set by now, so the end
  // hook is still needed.
  if (world->GetNodeManagerObject().GetNodePosition(node, &centre) != 0) return;
  TKZFootprintRequest request;
  request.entity = hook->mover;
  ClassifyFootprintOwner(&request);
  controller->ApplyFootprintSession(TRESphere{centre, radius}, request);
}

void MoverEnd(void* data) {
  auto* hook = static_cast<TGoalMoverHookData*>(data);
  if (!hook || !hook->mover) return;
  TKZWorld* world = hook->mover->GetEntityWorld();
  if (TKZFootPrintSessionControler* controller = world ? world->GetFootprintController() : nullptr)
    controller->ClearFootprintNodeMarks();
  if (hook->setBit && hook->stateFlags) *hook->stateFlags &= ~kCollectingBit;
  hook->setBit = 0;
}

void WorldBuildBegin(const TKZNode& node, float radius, void* data) {
  auto* world = static_cast<TKZWorld*>(data);
  TKZFootPrintSessionControler* controller = world ? world->GetFootprintController() : nullptr;
  if (!controller) return;
  TEVector3 centre;
  if (world->GetNodeManagerObject().GetNodePosition(node, &centre) != 0) return;
  // Static, so the address put in the request stays valid after this call returns.
  static const TKZFootprintOwnerFilter kNoFilter;
  TKZFootprintRequest request;
  request.costlyMarks = 0;
  request.reserved2 = 1;
  request.filter = &kNoFilter;
  controller->ApplyFootprintSession(TRESphere{centre, radius}, request);
}

void WorldBuildEnd(void* data) {
  auto* world = static_cast<TKZWorld*>(data);
  if (TKZFootPrintSessionControler* controller = world ? world->GetFootprintController() : nullptr)
    controller->ClearFootprintNodeMarks();
}

}  // namespace

TKZGoalCollectionHooks MakeMoverHooks(TGoalMoverHookData* data) {
  TKZGoalCollectionHooks hooks;
  hooks.begin = &MoverBegin;
  hooks.end = &MoverEnd;
  // Only the pointer is stored, so the hook data must outlive the hooks.
  hooks.data = data;
  return hooks;
}

TKZGoalCollectionHooks MakeWorldBuildHooks(TKZWorld* world) {
  TKZGoalCollectionHooks hooks;
  hooks.begin = &WorldBuildBegin;
  hooks.end = &WorldBuildEnd;
  hooks.data = world;
  return hooks;
}

void RegisterGameGoalSearchClasses() { RegisterObjectClass<TGoalGraphManager>(); }

// ---------------------------------------------------------------------------
// A transportable object's goal search.

TTransportableGoalSearch::~TTransportableGoalSearch() {
  // The queued request was given the addresses of this object's context, solution and avoided
  // list, so it has to be cancelled before they are destroyed.
  Cancel();
  solution.Reset();
}

void TTransportableGoalSearch::SetWorld(TKZWorld* value) {
  if (value == world_.Get()) return;
  // Cancel finds the manager through world_, so it must run before the change; afterwards the old
  // handle would go to the new world's manager.
  Cancel();
  world_ = value;
}

TKZGoalGraphManager* TTransportableGoalSearch::Manager() const {
  const auto* world = world_.As<TKZWorld>();
  return world ? world->GetGoalGraphManager() : nullptr;
}

void TTransportableGoalSearch::Cancel() {
  if (request == 0) return;
  if (TKZGoalGraphManager* manager = Manager()) manager->CancelRequest(request);
  // The handle is dropped even without a manager. A finished result stays readable, since done and
  // lastResult are not touched.
  request = 0;
}

int32_t TTransportableGoalSearch::StartGoalSearch(const TKZNode& start, const TKZNode& goal) {
  Cancel();
  done = 0;
  TKZGoalGraphManager* manager = Manager();
  if (!manager) return -1;
  request = manager->QueueRequest(start, goal, &context, &solution, &avoided);
  return request != 0 ? 0 : -1;
}

bool TTransportableGoalSearch::IsGoalSearchPending() const {
  const TKZGoalGraphManager* manager = Manager();
  return request != 0 && manager && manager->IsRequestPending(request);
}

int32_t TTransportableGoalSearch::GetGoalSearchResult() {
  if (done) return lastResult;
  TKZGoalGraphManager* manager = Manager();
  if (request == 0 || !manager) {
    // done stays 0 here, so the next call checks again instead of repeating a stored answer.
    lastResult = -1;
    return lastResult;
  }
  if (manager->IsRequestPending(request)) return 0;
  // The result is taken once; clearing the handle and setting done makes later calls answer from
  // lastResult.
  lastResult = manager->TakeResult(request);
  request = 0;
  done = 1;
  return lastResult;
}
