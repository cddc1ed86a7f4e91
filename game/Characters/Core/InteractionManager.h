// The character's interaction manager: twice a second it gathers the
// entities near the character that offer it an interaction and that it
// perceives (omniscient or knowledge sphere, or view cone and line of
// sight), keeps them as its interaction partners and, for each interaction
// type its interaction behaviours use, the nearest partner component.
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "render/Geometry/REGeometry.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Entity/Core/Hostility.h"
#include "kz/Grid/KZDeferredJob.h"

class TCharacterE;
class TCharacterR;
class TEIntList;
class TGroupE;
class TKZEntity;
class TKZWorld;
class TLocalEntity;
struct InteractionMatch;

// The interaction behaviour's class (built with the behaviours), which walks
// to an interaction partner and uses it.
constexpr uint32_t kInteractionBehaviorClassId = 0x464164;
// The interaction types an interaction behaviour asks nearest partners for,
// appended to `types` (none when it takes no nearest partner). Installed by
// the behaviours; without it no behaviour asks.
using TInteractionTypesLookup = void (*)(TCBehavior* behavior, TEIntList* types);
void SetInteractionTypesLookup(TInteractionTypesLookup lookup);

// What the character's layers read of the subdued behaviour (built with
// the behaviours, class kSubduedBehaviorClassId): while its subdue word is
// set the character is held by it and takes no interactions.
constexpr uint32_t kSubduedBehaviorClassId = 0x46414a;
class TSubduedHoldB : public TCBehavior {
 public:
  int32_t subdueWord = 0;
};
// Whether the character's running behaviour is a subdued one holding it.
bool IsHeldBySubduedBehavior(const TCBehavior* running);

// Where the character's contact update hands its mode while the character
// has an enemy-spotted behaviour and no contact lock: installed by the
// behaviours. Without it (or without the behaviour) the mode is committed
// at once (TCharacterE::SetStance).
using TContactModeHandler = void (*)(TCharacterE* character, int32_t mode);
void SetContactModeHandler(TContactModeHandler handler);

// Plain characters' pull towards the minions a hostile player set to guard
// a spot. Every 0.15 s (the first check at a random moment within that
// period, so that many characters do not search in the same tick) it looks
// for a guarding minion; only while it found one (priority 73) may it run.
// The walk to the minion waits for the player tasks that hold the guard
// spots: until then no search finds one and a start is refused.
class TMinionMagnetB : public TCBehavior {
  TE_CLASS_INFO(TMinionMagnetB, TCBehavior, 0x46bc3b)

 public:
  static constexpr int32_t kIdlePriority = 16;
  static constexpr int32_t kFoundPriority = 73;
  static constexpr int64_t kCheckInterval = 150000;

  // The first check's moment drawn from the simulation's generator.
  TMinionMagnetB();
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool IsApplicable() override { return priority == kFoundPriority; }
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  ~TMinionMagnetB() override;
  // Refused (-1) unless a guarding minion is found; then the walk to it.
  int32_t Start(TCharacterE* owner) override;
  // The minion gone or dead: a stop. Moved 1 m or more: walked to again.
  // Idle without arriving (unreachable): put on the failure list (2.5 s)
  // and searched again at the next check; idle after arriving: walked to
  // again.
  void Update(int64_t now, int64_t elapsed) override;
  void Stop() override;
  // Ends at once.
  void RequestStop(TCBehavior* next) override;
  // The nearest guarding minion the character is drawn to, through the
  // interaction services (kept as the target); none without them.
  TKZEntity* FindMagnetTarget();
  void WalkToTarget();

  int32_t priority = kIdlePriority;
  int64_t checkTimer = 0;
  TERef target;  // the minion walked to
  TEVector3 targetPosition = {0.0f, 0.0f, 0.0f};
  THostilityLink hostilityLink;
};

// Hooks of later subsystems the manager asks through; each is installed by
// the subsystem that answers it. Without one, the manager's default is
// stated beside it.
struct TCInteractionServices {
  // The first entity a ray from the origin along the unit direction up to
  // the length hits in the world (entities and blocks), with the cast's flag
  // value; entities the pass-through test accepts do not block. None
  // installed: nothing blocks.
  using RayCast = TKZEntity* (*)(TKZWorld* world, const TEVector3& origin, const TEVector3& direction,
                                 float length, int32_t flag, bool (*passThrough)(TKZEntity*, void*), void* user);
  RayCast rayCast = nullptr;
  // A block's visibility sphere in the world: 0 or negative. None: -1.
  int32_t (*blockSphere)(TKZEntity* block, TEVector3* centre, float* radius) = nullptr;
  // An item's or object's line-of-sight settings for the observer: the mode
  // (0 the observer's own, 1 visible, 2 and 3 as line-of-sight modes 1 and
  // 2, above 3 visible) and the cores in model space; negative when the
  // candidate has none. None installed: none.
  int32_t (*objectLineOfSight)(TLocalEntity* candidate, TCharacterE* observer, int32_t* mode,
                               std::vector<TEVector3>* cores) = nullptr;
  // Whether a minion's resource asks for the reduced omniscient sphere
  // (its flag word's bit 0x4). None: never.
  bool (*usesReducedSphere)(TCharacterE* candidate) = nullptr;
  // Group knowledge: whether the group knows the entity, and recording a
  // sighting for the microseconds. None: the group's own alerts.
  bool (*groupKnows)(TKZEntity* group, TKZEntity* entity) = nullptr;
  void (*groupSighted)(TKZEntity* group, TKZEntity* entity, int64_t duration) = nullptr;
  // The minion magnet's search: of the guard tasks of the players whose
  // avatar is hostile to the character, the nearest whose spot lies closer
  // than "Minion Magnet Radius" plus the task's radius, and of its minions
  // the nearest alive one not on the character's failure list. None
  // installed: none.
  TKZEntity* (*guardingMinion)(TCharacterE* character) = nullptr;
};
void SetInteractionServices(const TCInteractionServices& services);
const TCInteractionServices& GetInteractionServices();

class TCInteractionManager : public TEObject {
  TE_CLASS_INFO(TCInteractionManager, TEObject, 0x46402e)

 public:
  static constexpr int32_t kJobKind = 1250;
  static constexpr int64_t kDefaultInterval = 500000;
  // Perceived through the group's knowledge and sighted for the group.
  static constexpr uint32_t kOwnerSharesWithGroup = 0x8000000;

  struct Partner {
    TERef entity;
    int32_t interaction = 0;
  };
  // What a refresh perceives with, in the world.
  struct Volume {
    TEVector3 ownerPosition = {0.0f, 0.0f, 0.0f};
    float contactRadius = 0.0f;
    TEVector3 omniscientCentre = {0.0f, 0.0f, 0.0f};
    float omniscientRadius = 0.0f;
    float reducedRadius = 0.0f;
    float fieldOfView = 0.0f;  // radians
    uint8_t halfSpace = 0;
    float halfAngle = 0.0f;
    float cosHalfAngle = 0.0f;
    float sinHalfAngle = 0.0f;
    TEVector3 lookDirection = {0.0f, 0.0f, 0.0f};
    TEVector3 eyePoint = {0.0f, 0.0f, 0.0f};
    float knowledgeRadius = 0.0f;  // centred on the owner; 0 none
  };
  struct NearestEntry {
    int32_t type = 0;
    TERef component;  // TCharacterInteractionCE
    void* record = nullptr;
  };

  TCInteractionManager();
  TCInteractionManager(const TCInteractionManager&) = delete;
  TCInteractionManager& operator=(const TCInteractionManager&) = delete;
  // Clears and leaves the job queue.
  ~TCInteractionManager() override;

  // Set when the character is activated; null world and owner unbind.
  void Bind(TCharacterE* owner, TKZWorld* world);
  // Queues the refresh job on the world's deferred jobs when enabled and
  // more than the interval has passed since the last; a job still queued is
  // not queued again. The job runs Refresh, then the owner's enemy-spotted
  // step.
  void Tick(int64_t now);
  // Rebuilds the partners from the entities within the contact radius;
  // the last refresh time stays.
  void Refresh();
  // Partners released, last refresh time and volume cleared, nearest
  // partners emptied.
  void Clear();
  // The last partner entry of the entity, or -1.
  int32_t FindPartner(const TKZEntity* entity) const;
  // The nearest partner component of the type not taken by an interaction
  // behaviour (pair emptied first); false for type 0, no output or none.
  bool GetNearestPartnerFor(InteractionMatch* out, int32_t type);
  // The volume from the owner's perception settings; negative on failure.
  int32_t BuildVolume();
  // Whether the owner perceives the candidate with the current volume.
  bool Perceive(TLocalEntity* candidate);
  // What the volume alone says of a candidate, before any ray is cast:
  // unseen, perceived without a sighting (the owner itself, group
  // knowledge), perceived (omniscient or knowledge sphere), or inside the
  // view cone with the line of sight still to test. Changes nothing.
  enum class Sight { kUnseen, kKnown, kSeen, kInView };
  struct Glance {
    Sight sight = Sight::kUnseen;
    // A character's visibility sphere in its own frame (radius < 0: none).
    Sphere local = {{0.0f, 0.0f, 0.0f}, -1.0f};
  };
  Glance Look(TLocalEntity* candidate) const;
  // Ends perceiving a candidate the look did not rule out: the line of sight
  // when in view, then the group's sighting. Whether it is perceived.
  bool Conclude(TLocalEntity* candidate, const Glance& glance);
  void AddCandidate(TLocalEntity* candidate);
  void RebuildNearestPartners();
  // The owner's contact radius: its own, else the resource's.
  float GetContactRadius() const;
  bool IsRefreshQueued() const { return refreshJob.owner != nullptr; }

  TKZWorld* world = nullptr;  // not counted
  uint8_t enabled = 1;
  TCharacterE* owner = nullptr;  // not counted
  TKZDeferredJob refreshJob;
  int64_t lastRefreshTime = 0;
  int64_t refreshInterval = kDefaultInterval;
  std::vector<Partner> partners;
  Volume volume;
  std::vector<NearestEntry> nearestPartners;

 private:
  struct RefreshScope;
  static void RunRefreshJob(void* manager);
  // The owner's resource and group: those the running refresh looked up
  // once for all its candidates, else looked up now.
  TCharacterR* OwnerResource() const;
  TGroupE* OwnerGroup() const;
  // Look and the offers for a candidate whose kind (CandidateKind in the
  // source) the caller has found.
  Glance LookAs(TLocalEntity* candidate, int32_t kind) const;
  void AddOffering(TLocalEntity* candidate, int32_t kind, TEIntList* offered);
  bool CandidateSphere(TLocalEntity* candidate, int32_t kind, TEVector3* centre, float* radius, Sphere* local) const;
  bool InViewCone(const TEVector3& centre, float radius) const;
  bool HasLineOfSight(TLocalEntity* candidate, const Sphere& local);
  bool AnyCoreVisible(TLocalEntity* candidate, const std::vector<TEVector3>& cores, int32_t flag);

  bool refreshing_ = false;
  TCharacterR* refreshResource_ = nullptr;  // not counted; while refreshing_
  TGroupE* refreshGroup_ = nullptr;         // not counted; while refreshing_
};
