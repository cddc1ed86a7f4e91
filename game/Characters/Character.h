// Characters: the live character and its resource, so far the least that
// the world's resource changes ask of them: a resource change that honours
// the request's keep-life, take-resists and keep-mana options, the
// recomputation of maximum life and resists, the maximum mana and the
// dismount step.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Entity/LifeTracker.h"
#include "game/Entity/LocalEntity.h"
#include "game/Settings/PriorityCharacter.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZAnnouncement.h"

struct TKZResourceChangeRequest;
class TCharacterE;
class TSideE;

// One way a kind of character looks: its id and its name, so far.
class TCAppearance : public TEObject {
  TE_CLASS_INFO(TCAppearance, TEObject, 0x464010)

 public:
  TCAppearance() = default;

  int32_t id = -1;
  TEString name;
};

class TCAppearanceList : public TEObjectList {
  TE_CLASS_INFO(TCAppearanceList, TEObjectList, 0x464011)

 public:
  TCAppearance* GetAppearance(int32_t index) const;
};

class TCharacterR : public TPriorityCharacterR {
  TE_CLASS_INFO(TCharacterR, TKZLocalEntityResource, 0x464019)

 public:
  TCharacterR() = default;

  // The appearance with that id, searched from the end; null when absent.
  TCAppearance* FindAppearance(int32_t appearanceId) const;
  // The index of the last appearance named exactly so (case included), or -1.
  int32_t FindAppearanceByName(const char* name) const;

  // A new character bound to this resource into `out`, with the appearance
  // (kept, not interpreted yet); -1 without an appearance.
  virtual int32_t SpawnWithAppearance(TEObject* appearance, TERef& out);

  TLifeTrackerR lifeValues;  // "Defenses (Life)"
  float mana = 0.0f;         // "Mana": maximum mana
  TCAppearanceList appearances;
};

// A group of characters: its group id and the side it fights for.
class TGroupE : public TKZEntity {
  TE_CLASS_INFO(TGroupE, TKZEntity, 0x460013)

 public:
  TGroupE() = default;

  TKZEntityMemberList* GetMemberList() override { return &members; }
  // Leaves its side's group list.
  void Deactivate() override;
  TSideE* GetSide() const;
  // Keeps the side (null: none) and its id; while the group is active it
  // leaves the old side's group list and joins the new side's.
  void SetSide(TSideE* newSide);
  // Every member adds the side to its personal hostile sides.
  void MakeMembersHostile(TSideE* hostileSide);
  // Whether the group holds a target lock on the entity (a player whose
  // control has locked on it); plain groups lock nothing.
  virtual bool HoldsTargetLockOn(const TKZEntity* entity) const {
    (void)entity;
    return false;
  }

  int32_t groupId = -1;
  TERef side;  // TSideE
  int32_t sideId = -1;
  TERef leader;  // TCharacterE, or none
  TKZEntityMemberList members{this};
};

// What a targeting test is asked with: the attacker, the attacking side and
// the damage the attack carries.
struct TDamageQuery {
  TKZEntity* attacker = nullptr;
  TKZEntity* attackingSide = nullptr;
  TDamageValues damage;
  uint8_t flags[5] = {};
};
void InitDamageQuery(TDamageQuery* query);

// What a rider keeps while mounted: its resource from before mounting.
class TCDismountContext : public TEObject {
  TE_CLASS_INFO(TCDismountContext, TEObject, 0x464128)

 public:
  TCDismountContext() = default;

  TERef resource;  // TCharacterR
};

class TCharacterE : public TPriorityCharacterE {
  TE_CLASS_INFO(TCharacterE, TLocalEntity, 0x464016)

 public:
  // Hostility answers.
  static constexpr uint8_t kNeutral = 0;
  static constexpr uint8_t kFriendly = 1;
  static constexpr uint8_t kHostile = 2;

  TCharacterE() = default;

  bool IsCharacter() override { return true; }
  TLifeTrackerE* GetLifeTracker() override { return &lifeTracker; }
  // Dead when marked so or without life left.
  virtual bool IsDead();
  // The character's standing towards the other: on one side friendly
  // unless either keeps the other's side as personally hostile; else what
  // this side's relations keep for the other's side; neutral when either has
  // no side.
  virtual uint8_t GetHostility(TKZEntity* other);
  // Whether an attack described by the query may aim at this character:
  // not when dead.
  virtual bool CanBeTargetedBy(const TDamageQuery* query);
  // The side of the group of the character's top parent, or null.
  TSideE* GetSide();
  // The outermost parent character (the character itself without one).
  TCharacterE* GetTopParent();
  // Personal hostility: the side joins the list unless a side of its id is
  // listed; forgetting drops every entry of the id and, from hostile to
  // friendly, a current target of that side.
  void AddHostileSide(TKZEntity* hostileSide) override;
  void ForgetHostileSide(int32_t hostileSideId, uint8_t oldCode, uint8_t newCode) override;
  bool IsHostileSide(int32_t hostileSideId) const;
  // While a knock-back runs (so far the knock-back flag; the behaviours
  // set it).
  bool IsKnockedBack() const { return knockedBack != 0; }

  uint32_t GetResourceClassId() override { return TCharacterR::kClassId; }
  // The entity's change (a failure is answered unchanged), then life and
  // defences recomputed and the request's options applied in the order
  // take-resists, keep-life, keep-mana.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override;

  // Maximum life from the defences (at least 1.0), current life lowered to
  // it, resists from the defences.
  void UpdateLifeAndDefenses();
  // The resource's "Mana" plus the mana bonus.
  float GetMaxMana();
  // Back to the resource kept in the dismount context, with a "Dismounting"
  // request that sets all three options; -1 without a dismount context.
  // The context and the ridden mount are released afterwards.
  int32_t PerformDismount(TKZWorld* world);

  TCharacterR* GetCharacterResource() const;

  TLifeTrackerE lifeTracker;
  float mana = 0.0f;
  float manaBonus = 0.0f;
  TERef dismountContext;  // TCDismountContext
  TCharacterE* parentCharacter = nullptr;  // the character this one rides on or belongs to; not counted
  TERef group;                             // TGroupE
  uint8_t dead = 0;
  TERef appearance;
  TKZAnnouncementSetLinkListE announcementSets;  // the sets the character picks lines from
  TKZEntityList hostileSides;                    // sides this character is personally hostile to
  TERef currentTarget;                           // what the character attacks, or none
  // What target priorities read of a character (riddenCharacter,
  // weakenedLock, blinkTime, knockedBack, playerControlled and the priority
  // overrides) is kept in TPriorityCharacterE.
};

// The player's own character.
class TAvatarE : public TCharacterE {
  TE_CLASS_INFO(TAvatarE, TCharacterE, 0x46401A)

 public:
  TAvatarE() = default;
};

// Registers the character classes and gives the resource manager its
// appearance lookup and spawning.
void RegisterCharacterClasses();
