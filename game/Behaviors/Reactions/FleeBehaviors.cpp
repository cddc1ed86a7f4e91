/*
 * Chooses the spot a fleeing character heads for; the move base does the walking. A typical plan
 * reads the resource's distances, takes the direction from the danger's node to the character's,
 * projects a flee node along it in cells and lets PickReachable draw a reachable node near that
 * point. Panic skips the direction and draws around the character itself. Ranges are measured
 * between world positions, directions between grid nodes. A plan returns false when something it
 * needs is missing, such as a danger in range or a reachable node, and the output node is then
 * left unwritten.
 */
#include "game/Behaviors/Reactions/FleeBehaviors.h"

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Items/Explosives.h"
#include "game/Machines/WorkObjects.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kFleePi = 3.14159265358979f;

float Distance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The horizontal node difference from `from` to `to`, normalised; zero
// stays zero.
void NodeDirection(const TKZNode& to, const TKZNode& from, float* dx, float* dz) {
  *dx = static_cast<float>(static_cast<double>(to.x) - static_cast<double>(from.x));
  *dz = static_cast<float>(static_cast<double>(to.z) - static_cast<double>(from.z));
  // The differences above are taken in double because two int32 coordinates far apart could
  // overflow an int32 subtraction. When both nodes share a cell the length is 0, and the check
  // below avoids dividing by it, so the flee node later falls on the character's own node.
  const float length = std::sqrt(*dx * *dx + *dz * *dz);
  if (length > 0.0f) {
    *dx /= length;
    *dz /= length;
  } else {
    *dx = 0.0f;
    *dz = 0.0f;
  }
}

// One of the nodes reachable from `from` within the step window, drawn with
// the simulation's generator; false when there is none (a node outside the
// map reaches nothing).
bool PickReachable(TCharacterE* character, const TKZNode& from, int32_t fewest, int32_t most, TKZNode* out) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!moves) return false;
  TKZMoveSystem::ReachParams reach;
  // WalkDistance 2 with a spread of 3 gives bounds -1 and 5; the lower one is raised to 0 here,
  // the upper one is passed on as it is.
  reach.innerRings = fewest < 0 ? 0 : fewest;
  reach.steps = most;
  std::vector<TKZNode> nodes;
  moves->CollectReachableNodes(from, &nodes, reach);
  // The draw below needs at least one node to index, so an empty list ends the plan before it.
  if (nodes.empty()) return false;
  *out = nodes[static_cast<size_t>(RandomIndex(static_cast<int32_t>(nodes.size())))];
  return true;
}

// The node `cells` away from the character's node along the direction.
TKZNode OffsetNode(const TKZNode& at, float cellsX, float cellsZ) {
  // The layer is kept, so the projected node is only a point to search around; PickReachable
  // decides what can really be walked to.
  return {AddCells(at.x, FleeCells(cellsX)), AddCells(at.z, FleeCells(cellsZ)), at.layer};
}

}  // namespace

int32_t FleeCells(float cells) {
  // NaN fails both comparisons below and would reach the cast, where converting it to an integer
  // is undefined behaviour.
  if (std::isnan(cells)) return 0;
  // As a float this constant is 2147483648, one above INT32_MAX, so >= catches each value the cast
  // could not hold. In between the cast truncates toward zero: 2.7 gives 2 and -1.7 gives -1.
  if (cells >= 2147483647.0f) return INT32_MAX;
  if (cells <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(cells);
}

int32_t AddCells(int32_t coordinate, int32_t cells) {
  // The sum is formed in 64 bits, where two int32 values cannot overflow, and clamped afterwards:
  // INT32_MAX plus 1 stays INT32_MAX.
  const int64_t sum = static_cast<int64_t>(coordinate) + cells;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// ---------------------------------------------------------------------------
// Panic.

void TPanicBR::CreateBehavior(TERef& out) { TECreateObject<TPanicB>(out); }

bool TPanicB::PlanMove(TKZNode* out) {
  const TMoveBehaviorR* own = GetMoveResource();
  if (!own || !character) return false;
  // The spread is applied in full on both sides and each bound is truncated on its own:
  // WalkDistance 5.5 with spread 2 gives 3.5 and 7.5, so 3 and 7.
  const int32_t fewest = FleeCells(own->walkDistance - own->walkDistanceSpread);
  const int32_t most = FleeCells(own->walkDistance + own->walkDistanceSpread);
  return PickReachable(character, character->GetNode(), fewest, most, out);
}

int32_t TPanicB::Start(TCharacterE* owner) {
  // The base has to accept the start first; a refused start neither alerts the group nor cuts off
  // speech.
  if (TMoveBehavior::Start(owner) < 0) return -1;
  const int64_t now = GetCurrentTime();
  // The gap runs from the last stop, not the last start, and in microseconds: a restart 150000
  // after a stop stays quiet, one 300000 after it alerts the group again. A negative time means it
  // has not stopped yet, so the first panic is announced.
  if (lastStopTime < 0 || now - lastStopTime > kPanicRepeat)
    if (TGroupE* group = character->GetGroup())
      if (const auto panic = GetBehaviorFormationServices().addMemberPanic) panic(group, character);
  if (IsCharacterSpeaking(character)) StopSpeechOf(character);
  return 0;
}

void TPanicB::Stop() {
  TMoveBehavior::Stop();
  // Start measures its repeat gap from this stamp.
  lastStopTime = GetCurrentTime();
}

// ---------------------------------------------------------------------------
// Avoid.

void TAvoidBR::SerializeFields(TEStorageStream* stream) {
  TMoveBehaviorR::SerializeFields(stream);
  // The defaults 10 and 3 repeat the members' initial values in the header; change them together.
  stream->SerializeFloatDefault(avoidRange, 10.0f, 130);
  stream->SerializeIntDefault(priorityMode, 3, 131);
}

void TAvoidBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMoveBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("AvoidRange (m)", "How close an enemy must be before this Behavior will be picked", &avoidRange);
  answer.Enum("Priority Mode", "The priority mode with which the Behavior will be running.",
              kPropertyTypePriorityMode, &priorityMode);
}

void TAvoidBR::CreateBehavior(TERef& out) { TECreateObject<TAvoidB>(out); }

int32_t AvoidPriorityOfMode(int32_t mode) {
  static constexpr int32_t kPriorities[] = {32, 64, 80, 81, 87, 88};
  // The range check guards the table index. The default mode 3 gives 81, while a behaviour without
  // its resource uses 80, the value of mode 2.
  return mode >= 0 && mode < 6 ? kPriorities[mode] : 16;
}

const TAvoidBR* TAvoidB::GetAvoidResource() const {
  // The class check makes the cast valid. A resource of another kind counts as none, and callers
  // then fall back to their own defaults, such as a range of 10.
  return resource && resource->IsKindOf(TAvoidBR::kClassId) ? static_cast<const TAvoidBR*>(resource) : nullptr;
}

int32_t TAvoidB::GetMovePriority() {
  const TAvoidBR* own = GetAvoidResource();
  return own ? AvoidPriorityOfMode(own->priorityMode) : kNoResourcePriority;
}

float TAvoidB::GetAvoidRange() const {
  const TAvoidBR* own = GetAvoidResource();
  return own ? own->avoidRange : 10.0f;
}

void TAvoidVorthaneBR::SerializeFields(TEStorageStream* stream) {
  TAvoidBR::SerializeFields(stream);
  // A bool: any non-zero byte reads as set.
  bool set = scared != 0;
  // The trip through the bool leaves the byte as 0 or 1, whatever non-zero value it held before.
  stream->SerializeBoolDefault(set, true, 180);
  scared = set ? 1 : 0;
}

void TAvoidVorthaneBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAvoidBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Scared", "", &scared);
}

void TAvoidVorthaneBR::CreateBehavior(TERef& out) { TECreateObject<TAvoidVorthaneB>(out); }

bool TAvoidVorthaneB::PlanMove(TKZNode* out) {
  const TMoveBehaviorR* own = GetMoveResource();
  if (!own || !character) return false;
  const TEVector3 here = character->GetWorldTransform().position;
  float distance = -1.0f;
  TCharacterE* avatar = NearestPlayerAvatar(character->GetEntityWorld(), here, &distance);
  if (!avatar) return false;
  // Strictly closer than the range is required, so an avatar exactly at the range is ignored.
  // Written as a negated less-than, the test also rejects a NaN distance.
  if (!(Distance(here, avatar->GetWorldTransform().position) < GetAvoidRange())) return false;
  const TKZNode at = character->GetNode();
  float dx = 0.0f, dz = 0.0f;
  NodeDirection(at, avatar->GetNode(), &dx, &dz);
  // Half the spread is taken off here and a draw of up to the whole spread added back, which
  // centres the length on WalkDistance: 4 with spread 2 gives 3 to 5, doubled below to 6 to 10
  // cells.
  const float base = own->walkDistance - own->walkDistanceSpread * 0.5f;
  // Each axis gets its own draw, so the flight bends a little off the straight line away. Drawing
  // in separate statements fixes the order in which the generator is used; inside the call's
  // arguments it would be unspecified.
  const float r1 = RandomUnit();
  const float r2 = RandomUnit();
  const TKZNode flee = OffsetNode(at, (base + r1 * own->walkDistanceSpread) * 2.0f * dx,
                                  (base + r2 * own->walkDistanceSpread) * 2.0f * dz);
  const auto* avoid = GetAvoidResource();
  // Without a resource of the exact family the character counts as scared and gets the wider
  // choice of three steps. The kind check must come before the cast.
  const bool scared = !avoid || !avoid->IsKindOf(TAvoidVorthaneBR::kClassId) ||
                      static_cast<const TAvoidVorthaneBR*>(avoid)->scared;
  return PickReachable(character, flee, 0, scared ? 3 : 1, out);
}

// ---- The threat avoiders --------------------------------------------------------------

float TAvoidThreatB::RangeScore(TKZEntity* entity) const {
  auto* local = dynamic_cast<TKZLocalEntity*>(entity);
  if (!local || !character) return 0.0f;
  const float d = Distance(character->GetWorldTransform().position, local->GetWorldTransform().position);
  const float range = GetAvoidRange();
  // The range itself still counts here: with range 10, distance 10 scores 1, distance 4 scores 7
  // and anything beyond 10 scores 0. The added 1 keeps a threat at the very edge above the 0 that
  // means no threat.
  if (!(d <= range)) return 0.0f;
  return range + 1.0f - d;
}

float TAvoidThreatB::GetFleeLength(TKZEntity* threat) {
  (void)threat;
  const TMoveBehaviorR* own = GetMoveResource();
  return own ? own->walkDistance : 0.0f;
}

// Scans the character's interaction partners and keeps the highest score. It reads the character
// without a null check, so the caller must have made one, as PlanMove does.
TKZEntity* TAvoidThreatB::FindWorstThreat() {
  TKZEntity* worst = nullptr;
  float best = 0.0f;
  const uint32_t classId = GetThreatClassId();
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    // The order matters: the class test comes before IsThreat and GetThreatScore, because the
    // overrides cast the entity to that class unchecked.
    if (!entity || entity == character || !entity->IsKindOf(classId) || !IsThreat(entity)) continue;
    const float score = GetThreatScore(entity);
    // The strict comparison keeps the earlier partner on a tie and rejects scores of 0.
    if (score > best) {
      best = score;
      worst = entity;
    }
  }
  return worst;
}

bool TAvoidThreatB::PlanMove(TKZNode* out) {
  const TMoveBehaviorR* own = GetMoveResource();
  if (!own || !character) return false;
  TKZEntity* threat = FindWorstThreat();
  // A null threat stays null through the cast, so this one test covers both no threat and an
  // entity without a position.
  auto* local = dynamic_cast<TKZLocalEntity*>(threat);
  if (!local) return false;
  const TKZNode at = character->GetNode();
  float dx = 0.0f, dz = 0.0f;
  NodeDirection(at, local->GetNode(), &dx, &dz);
  // The angle lies between minus and plus a quarter turn, so the turned direction never points
  // back at the threat: at a full quarter turn (1, 0) becomes (0, 1), straight sideways.
  const float theta = RandomUnit() * kFleePi - kFleePi * 0.5f;
  const float c = std::cos(theta), s = std::sin(theta);
  float tx = c * dx - s * dz, tz = c * dz + s * dx;
  const float length = std::sqrt(tx * tx + tz * tz);
  if (length > 0.0f) {
    tx /= length;
    tz /= length;
  }
  // Runs after the turn, so a subclass that reverses the direction reverses the random angle with
  // it.
  AdjustDirection(&tx, &tz);
  const float flee = GetFleeLength(threat);
  // The flee length is in metres and the factor 2 turns it into cells: 5 metres along (1, 0) moves
  // the node 10 cells in x.
  const TKZNode node = OffsetNode(at, 2.0f * flee * tx, 2.0f * flee * tz);
  // The added step leaves some choice even with no spread: spread 0 searches 1 step around the
  // flee node, spread 2.7 searches 3.
  return PickReachable(character, node, 0, AddCells(FleeCells(own->walkDistanceSpread), 1), out);
}

void TAvoidEnemyBR::CreateBehavior(TERef& out) { TECreateObject<TAvoidEnemyB>(out); }

uint32_t TAvoidEnemyB::GetThreatClassId() const { return TCharacterE::kClassId; }

bool TAvoidEnemyB::IsThreat(TKZEntity* entity) {
  auto* enemy = static_cast<TCharacterE*>(entity);
  // The hostility asked for is the other character's toward this one, not the reverse.
  if (!enemy->IsAlive() || enemy->GetHostility(character) != 2) return false;
  // Both conditions must hold to dismiss the enemy: it is lured and this character carries the
  // warning effect. A lured enemy still frightens a character without it.
  return !enemy->behaviorManager.IsCurrentMode("LURED") ||
         !character->effects.FindExact(TCPoisonWarningEffect::kClassId);
}

void TAvoidEnemyB::AdjustDirection(float* dx, float* dz) {
  // With the flag cleared the direction is negated and the character tries to get past the threat,
  // which can free it when the way back is blocked.
  if (fleeAway) return;
  *dx = -*dx;
  *dz = -*dz;
}

void TAvoidEnemyB::OnMoveActionCompleted(const TCBehaviorEvent& event) {
  TAvoidThreatB::OnMoveActionCompleted(event);
  fleeAway = 1;
}

void TAvoidEnemyB::OnMoveActionFailed(const TCBehaviorEvent& event) {
  (void)event;
  // Ends the move itself instead of calling the base handler. The flag flips on each failure, so
  // two failures in a row lead back to fleeing away.
  moveActionId = -1;
  phase = kPhaseFailed;
  RequestStop(nullptr);
  fleeAway = fleeAway ? 0 : 1;
}

void TAvoidBombBR::CreateBehavior(TERef& out) { TECreateObject<TAvoidBombB>(out); }

uint32_t TAvoidBombB::GetThreatClassId() const { return TExplosiveIE::kClassId; }

bool TAvoidBombB::IsThreat(TKZEntity* entity) { return static_cast<TExplosiveIE*>(entity)->lit != 0; }

namespace {

float DamageRadius(TKZEntity* bomb) {
  const TExplosiveIR* own = bomb ? static_cast<TExplosiveIE*>(bomb)->GetExplosiveResource() : nullptr;
  return own ? own->damageRadius : 0.0f;
}

}  // namespace

float TAvoidBombB::GetThreatScore(TKZEntity* entity) {
  auto* bomb = static_cast<TExplosiveIE*>(entity);
  // AvoidRange plays no part here. With touch range 1 and damage radius 4 the reach is 7, so a
  // bomb at distance 5 scores 3; at equal distance the bomb with the larger radius wins.
  const float reach = character->GetTouchRange() + DamageRadius(entity) + 2.0f;
  const float d = Distance(character->GetWorldTransform().position, bomb->GetWorldTransform().position);
  if (!(d <= reach)) return 0.0f;
  return reach + 1.0f - d;
}

float TAvoidBombB::GetFleeLength(TKZEntity* threat) {
  // Damage radius 4, touch range 1 and WalkDistance 5 give 11 metres, which PlanMove turns into 22
  // cells.
  return DamageRadius(threat) + character->GetTouchRange() + TAvoidThreatB::GetFleeLength(threat) + 1.0f;
}

void TAvoidPushableBR::CreateBehavior(TERef& out) { TECreateObject<TAvoidPushableB>(out); }

uint32_t TAvoidPushableB::GetThreatClassId() const { return TPushableOE::kClassId; }

bool TAvoidPushableB::IsThreat(TKZEntity* entity) {
  const auto* pushable = static_cast<TPushableOE*>(entity);
  // Movement on one axis is enough, and its direction is not compared with the character's
  // position.
  const bool moving = pushable->velocity.x != 0.0f || pushable->velocity.y != 0.0f || pushable->velocity.z != 0.0f;
  return moving && pushable->maximumCrushDamage > 0.0f;
}

// ---------------------------------------------------------------------------
// Pee.

void TPeeBR::SerializeFields(TEStorageStream* stream) {
  TMoveBehaviorR::SerializeFields(stream);
  stream->SerializeFloatDefault(peeDelay, 0.0f, 40);
  stream->SerializeFloatDefault(peeDelaySpread, 0.0f, 41);
}

void TPeeBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMoveBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("PeeDelay (s)", "How long to wait before peeing once the character is ready", &peeDelay);
  answer.Float("dPeeDelay (+-)", "Random +- to add to PeeDelay", &peeDelaySpread);
}

void TPeeBR::CreateBehavior(TERef& out) { TECreateObject<TPeeB>(out); }

const TPeeBR* TPeeB::GetPeeResource() const {
  return resource && resource->IsKindOf(TPeeBR::kClassId) ? static_cast<const TPeeBR*>(resource) : nullptr;
}

bool TPeeB::CanStart() {
  if (!TMoveBehavior::CanStart()) return false;
  const TPeeBR* own = GetPeeResource();
  // Starts at once if a wait was already drawn or none is configured. The negated comparisons make
  // a NaN time count as no delay.
  if (peeDelayArmed || !own || (!(own->peeDelay > 0.0f) && !(own->peeDelaySpread > 0.0f))) return true;
  // The wait: PeeDelay - dPeeDelay + a draw below twice dPeeDelay, each
  // converted saturating (NaN 0).
  const int64_t base = MicrosecondsFromSeconds(own->peeDelay);
  // With PeeDelay 2 and spread 0.5 the base is 2000000, the half 500000 and the span 1000000, so
  // the wait falls between 1.5 and just under 2.5 seconds.
  const int64_t half = MicrosecondsFromSeconds(own->peeDelaySpread);
  const int64_t span = MicrosecondsFromSeconds(own->peeDelaySpread * 2.0f);
  // The draw takes an int32 bound, so the span is clamped before the cast. The next step likewise
  // guards the negation, since INT64_MIN has no positive counterpart.
  const int64_t bound = span < 0 ? 0 : (span > INT32_MAX ? INT32_MAX : span);
  const int64_t draw = RandomIndex(static_cast<int32_t>(bound));
  delay = AddMicrosecondsSaturated(AddMicrosecondsSaturated(base, half == INT64_MIN ? INT64_MAX : -half), draw);
  // The call that draws the wait refuses the start; the flag keeps later calls from drawing again
  // and restarting it.
  peeDelayArmed = 1;
  return false;
}

void TPeeB::Stop() {
  // Disarming makes the next round draw a fresh wait.
  peeDelayArmed = 0;
  TMoveBehavior::Stop();
}

bool TPeeB::PlanMove(TKZNode* out) {
  const TMoveBehaviorR* own = GetMoveResource();
  if (!own || !character || !character->effects.FindExact(TCDrunkEffect::kClassId)) return false;
  TCharacterE* avatar = FirstPlayerAvatar(character->GetEntityWorld());
  if (!avatar) return false;
  const TKZNode at = character->GetNode();
  float dx = 0.0f, dz = 0.0f;
  NodeDirection(at, avatar->GetNode(), &dx, &dz);
  // One draw serves both axes, so the direction stays straight. WalkDistance 4 with spread 2 gives
  // 3 to 5, halved to 1.5 to 2.5 cells and truncated to 1 or 2 along an axis.
  const float l = own->walkDistance - own->walkDistanceSpread * 0.5f + RandomUnit() * own->walkDistanceSpread;
  return PickReachable(character, OffsetNode(at, l * 0.5f * dx, l * 0.5f * dz), 0, 1, out);
}
