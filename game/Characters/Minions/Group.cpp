// The group entity: membership, leader, side, alerts and threat counts.
#include <cstring>

#include "base/Math/EHash.h"
#include "base/Object/EProperty.h"
#include "base/System/EHooks.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/TroopFormation.h"
#include "game/Characters/Minions/GroupFormation.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr uint32_t kPropertyTypeSide = 0x466006;

// Filled in by SetGroupFormationCalls. Each call is tested before use, so ChangeGroupFormation
// also works while none are set.
TGroupFormationCalls g_formationCalls;

// Gives null both for a null object and for one of another kind, so callers need a single test
// before using the result.
TCharacterE* AsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

// The entry of the entity, or the place where an entry for it goes: after
// every entry of a smaller id (and of the same id, so entries of equal ids
// keep their order of arrival).
template <typename Entry>
typename std::vector<Entry>::iterator FindEntry(std::vector<Entry>& entries, const TKZEntity* entity,
                                                bool* found) {
  // For ids 3, 5, 5, 9 and a new entity of id 5, the walk passes both fives and stops at the 9, so
  // the entry goes in at index 3. The early stop relies on the order by id, so an entity's id must
  // not change while it is listed.
  auto at = entries.begin();
  for (; at != entries.end(); ++at) {
    if (at->entity.Get() == entity) {
      *found = true;
      return at;
    }
    if (static_cast<const TKZEntity*>(at->entity.Get())->id > entity->id) break;
  }
  *found = false;
  return at;
}

template <typename Entry>
bool HasEntry(const std::vector<Entry>& entries, const TKZEntity* entity) {
  for (const Entry& entry : entries)
    if (entry.entity.Get() == entity) return true;
  return false;
}

// Calls the function with every entity the member's hostility tracker
// lists that the manager still knows.
template <typename Function>
void ForEachTrackedHostile(TCharacterE* member, Function function) {
  auto* tracker = member->hostilityTracker.As<THostilityTrackerE>();
  if (!tracker || !member->manager) return;
  // A copy is walked, so the loop stays valid even if the function changes the tracker's records.
  const std::vector<THostilityTrackerE::Record> records = tracker->records;
  for (const THostilityTrackerE::Record& record : records) {
    auto* hostile = record.entity.As<TKZEntity>();
    // The id alone is not enough: the manager must give back this very object, not another that
    // now has the same id.
    if (hostile && member->manager->FindEntityById(hostile->id) == hostile) function(hostile);
  }
}

}  // namespace

void SetGroupFormationCalls(const TGroupFormationCalls& calls) { g_formationCalls = calls; }
VT_HOOK("SetGroupFormationCalls", IsSetRecord(g_formationCalls))

void ChangeGroupFormation(TGroupE* group, TEObject* previous, TEObject* next) {
  if (!group) return;
  // The old formation lets the group's members go before any of them is set up for the next one.
  if (previous && g_formationCalls.releaseMembers) g_formationCalls.releaseMembers(previous, group);
  for (int32_t i = 0; i < group->GetMemberCount(); ++i) {
    TCharacterE* member = group->GetMember(i);
    if (!member) continue;
    if (!next) {
      // With no next formation the combat stats are cleared first, so that life and defenses are
      // then worked out without what they held.
      member->combatStats.Reset();
      member->UpdateLifeAndDefenses();
    } else if (g_formationCalls.addFormationBehaviors) {
      g_formationCalls.addFormationBehaviors(next, member);
    }
  }
}

void TGroupE::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  // Side and leader are stored as ids only. MarkSimulating finds the side again from its id, and
  // Activate the leader.
  stream->SerializeString(name, 60);
  stream->SerializeInt(sideId, 61);
  stream->SerializeIntDefault(leaderId, -1, 62);
  stream->SerializeIntDefault(onDamageHostile, 0, 63);
  stream->SerializeIntDefault(onDeathHostile, 0, 64);
}

void TGroupE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
  if (answer.Declare("Side", "", kPropertyTypeSide)) {
    if (answer.IsSet()) {
      // The word carries an object pointer. An object that is no side counts as null and so clears
      // the group's side.
      auto* given = reinterpret_cast<TEObject*>(answer.Word());
      SetSide(given && given->IsKindOf(TSideE::kClassId) ? static_cast<TSideE*>(given) : nullptr);
    } else {
      answer.SetWord(PropertyWordFromPointer(side.Get()));
    }
    answer.Answered();
  }
  answer.Enum("OnDamageHostile", "Sets who becomes bostile when a character is hurt",
              TSideE::kPropertyTypeHostileScope, &onDamageHostile);
  answer.Enum("OnDeathHostile", "Sets who becomes bostile when a character is killed",
              TSideE::kPropertyTypeHostileScope, &onDeathHostile);
}

TSideE* TGroupE::GetSide() const { return side.As<TSideE>(); }

TCharacterE* TGroupE::GetLeader() const { return leader.As<TCharacterE>(); }

TCharacterE* TGroupE::GetMember(int32_t index) const {
  if (index < 0 || index >= members.members.GetCount()) return nullptr;
  return AsCharacter(members.members.GetItem(index));
}

void TGroupE::SetSide(TSideE* newSide) {
  TSideE* old = GetSide();
  TERef keep(this);  // the old side's list may hold the last other reference
  // Only an active group is entered in its side's list. For an inactive one just the reference and
  // the id are stored, and MarkSimulating does the listing later.
  if (IsActive()) {
    if (old) old->groups.Remove(this);
    if (newSide && newSide->groups.IndexOf(this) < 0) newSide->groups.Add(this);
  }
  side = newSide;
  sideId = newSide ? newSide->id : -1;
}

void TGroupE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  playerNumber = 0;
  // An alias of "PLAYER3" matches at index 2 and gives number 3. The number stays 0 for other
  // groups and for aliases not in the table.
  if (IsPlayerGroup() && alias) {
    static const char* const kPlayers[] = {"PLAYER1", "PLAYER2", "PLAYER3", "PLAYER4"};
    for (int32_t i = 0; i < 4 && playerNumber == 0; ++i)
      if (std::strcmp(alias, kPlayers[i]) == 0) playerNumber = i + 1;
  }
  // The leader is looked for among the listed members only. If the stored id belongs to none of
  // them it is dropped, so a member added later does not become leader through it.
  if (leaderId != -1) {
    TCharacterE* found = AsCharacter(FindEntityInListById(&members.members, leaderId));
    if (found)
      SetLeader(found);
    else
      leaderId = -1;
  }
  // A side assigned directly, not through SetSide, leaves sideId at -1. The id is filled in here
  // because MarkSimulating and the sync value work from it.
  if (TSideE* own = GetSide(); own && sideId == -1) sideId = own->id;
  alerts.clear();
  // -1 means that no sweep countdown is running; UpdateAlerts starts one when it next finds a live
  // alert.
  alertSweep = -1;
}

void TGroupE::Deactivate() {
  if (TSideE* own = GetSide()) own->groups.Remove(this);
  alerts.clear();
  alertSweep = -1;
  threats.clear();
  // leaderId is left alone, so the next Activate can find the same leader again.
  leader = nullptr;
  // A formation of this run lets the group go: its shared target and
  // layout must not reach the next run's members.
  if (troopFormation) troopFormation->OnGroupLeaving(this);
  // The reference is tested again in case OnGroupLeaving has cleared it.
  if (troopFormation) troopFormation->ForgetRun();
  troopFormation = nullptr;
  TKZEntity::Deactivate();
}

void TGroupE::MarkSimulating(TKZWorld* world) {
  TKZEntity::MarkSimulating(world);
  if (sideId == -1 || !manager) return;
  TKZEntity* found = manager->FindEntityById(sideId);
  if (!found || !found->IsKindOf(TSideE::kClassId)) return;
  auto* own = static_cast<TSideE*>(found);
  side = own;
  // SetSide may have listed the group already; the test keeps it from being listed twice.
  if (own->groups.IndexOf(this) < 0) own->groups.Add(this);
}

void TGroupE::ClearSimulating() {
  TKZEntity::ClearSimulating();
  // sideId stays, so the next MarkSimulating can find the side again. Deactivate reaches the
  // side's list through this reference, so clearing it first would leave the group listed there.
  side = nullptr;
}

bool TGroupE::IsValidMember(TCharacterE* member) {
  return member && member->IsActive() && !(member->stateFlags & TCharacterE::kStateDeathFade);
}

void TGroupE::PurgeMembers() {
  // Members are gathered first and removed afterwards, because RemoveMember changes the list being
  // walked. The references keep them alive until each has been dealt with.
  std::vector<TERef> leaving;
  for (int32_t i = members.members.GetCount() - 1; i >= 0; --i) {
    TCharacterE* member = AsCharacter(members.members.GetItem(i));
    if (member && !IsValidMember(member)) leaving.emplace_back(member);
  }
  // A member listed twice leaves once per entry; one that left meanwhile
  // (from inside another's removal) is no member any more and changes
  // nothing.
  for (TERef& member : leaving) RemoveMember(member.As<TCharacterE>());
}

void TGroupE::AddMember(TCharacterE* member) {
  if (!member) return;
  // Listed, not owned: a member keeps its own place in the scheduler (an
  // owned entity ticks only through its owner, and the group ticks nobody)
  // and stays with whoever carries it, such as the rider of a mount.
  members.members.Add(member);
  member->group = this;
  member->groupId = id;
  // A member whose id is still stored as the leader's takes the lead on joining, which also
  // restores a leader that had left.
  if (member->id == leaderId) SetLeader(member);
  // Each hostile the member tracks adds one to the group's threat count; RemoveMember takes one
  // off again for each it tracks then.
  ForEachTrackedHostile(member, [this](TKZEntity* hostile) { AddThreat(hostile); });
  if (troopFormation) troopFormation->OnMemberAdded(member);
}

void TGroupE::RemoveMember(TCharacterE* member) {
  if (!member || !ListContainsEntity(&members.members, member)) return;
  // The list may hold the last other reference, and the member is still used after its entry is
  // gone.
  TERef keep(member);
  // The formation is told while the member is still listed and still has its group.
  if (troopFormation) troopFormation->OnMemberRemoving(member);
  if (!ListContainsEntity(&members.members, member)) return;  // the formation's reply removed it
  auto* own = member->group.As<TGroupE>();
  // The id of the group the member belonged to outlasts the reference cleared next; it becomes -1
  // only if there was no group.
  member->groupId = own ? own->id : -1;
  member->group = nullptr;
  TEObjectList& list = members.members;
  const int32_t at = list.IndexOf(member);
  list.RemoveAt(at);
  // One call takes out one entry, so a member listed twice is still in the list and the change is
  // not reported until its last entry goes.
  if (!ListContainsEntity(&list, member)) OnMembersChanged();
  if (leader.Get() == member) SetLeader(nullptr);
  ForEachTrackedHostile(member, [this](TKZEntity* hostile) { RemoveThreat(hostile); });
}

void TGroupE::SetLeader(TCharacterE* member) {
  leader = member;
  // Clearing the leader keeps the id on purpose of a return: if leader 7 is removed, leaderId
  // stays 7, and AddMember makes 7 the leader again.
  if (member) leaderId = member->id;
}

void TGroupE::MakeMembersHostile(TSideE* hostileSide) { MakeGroupMembersHostile(this, hostileSide); }

void TGroupE::UpdateGroup(int64_t elapsed) {
  // Purging comes first, so the recorded sync value covers only the members that remain, with
  // alert times already counted down.
  PurgeMembers();
  UpdateAlerts(elapsed);
  if (const TKZNetValueRecorder recorder = GetNetValueRecorder(); recorder && GetNetworkedFlag())
    recorder(id, GetClassId(), GetSyncStateValue());
}

int32_t TGroupE::GetSyncStateValue() const {
  // Members, leader, side id, alerts and threats go in one fixed order, and a missing entity
  // counts as -1. Changing the order or the contents changes the value for an unchanged group. The
  // sweep countdown is not part of it.
  TSyncDigest hash;
  const auto mix = [&hash](int64_t value) { hash.Mix64(static_cast<uint64_t>(value)); };
  const auto idOf = [](const TERef& ref) {
    const auto* entity = ref.As<TKZEntity>();
    return entity ? entity->id : -1;
  };
  for (int32_t i = 0; i < members.members.GetCount(); ++i) {
    const auto* member = static_cast<const TKZEntity*>(members.members.GetItem(i));
    mix(member ? member->id : -1);
  }
  mix(idOf(leader));
  mix(sideId);
  for (const AlertEntry& alert : alerts) {
    mix(idOf(alert.entity));
    mix(alert.time);
  }
  for (const ThreatEntry& threat : threats) {
    mix(idOf(threat.entity));
    mix(threat.count);
  }
  return static_cast<int32_t>(hash.Value());
}

void TGroupE::MoveLeaderTo(int32_t index) {
  TEObjectList& list = members.members;
  const int32_t at = leader ? list.IndexOf(leader.Get()) : -1;
  if (at < 0 || index < 0 || index >= list.GetCount() || at == index) return;
  // The two members swap places: with A, B, C and leader C, index 0 gives C, B, A. The displaced
  // member is held here because overwriting its slot may drop its last reference.
  TERef moved(list.GetItem(index));
  list.SetItem(index, leader.Get());
  list.SetItem(at, moved.Get());
}

void TGroupE::SetAlert(TKZEntity* entity, int64_t time, int32_t mode) {
  if (!entity) return;
  bool found = false;
  auto at = FindEntry(alerts, entity, &found);
  // A new entry starts at 0, meaning not alerted. Mode 1 therefore leaves it at 0 when given a
  // positive time, while mode 2 raises it.
  if (!found) at = alerts.insert(at, AlertEntry{TERef(entity), 0});
  int64_t& stored = at->time;
  // Mode 0 overwrites, mode 1 keeps the shorter time and mode 2 the longer. With 5000 stored and
  // 3000 given, they leave 3000, 3000 and 5000. In modes 1 and 2 a negative stored time gives way
  // to the new one; other modes change no time.
  switch (mode) {
    case 0:
      stored = time;
      break;
    case 1:
      if (stored < 0 || stored > time) stored = time;
      break;
    case 2:
      if (stored < 0 || stored < time) stored = time;
      break;
    default:
      break;
  }
}

bool TGroupE::IsAlertedTo(const TKZEntity* entity) const {
  // A negative time counts as alerted, since it never runs down. An entry at 0 may still be
  // listed, waiting for the sweep, but no longer counts.
  for (const AlertEntry& entry : alerts)
    if (entry.entity.Get() == entity) return entry.time != 0;
  return false;
}

void TGroupE::UpdateAlerts(int64_t elapsed) {
  bool anyAlerted = false;
  for (AlertEntry& entry : alerts) {
    if (entry.time >= 0) {
      entry.time -= elapsed;
      // Stopping at 0 matters: a time left below zero would be taken for an alert that never ends.
      if (entry.time < 0) entry.time = 0;
    }
    if (entry.time != 0) anyAlerted = true;
  }
  // Expired entries are removed in batches. With no live alert the sweep runs at once; otherwise a
  // countdown of kAlertSweepTime starts, and the sweep runs when it reaches 0.
  if (!anyAlerted) {
    alertSweep = 0;
  } else if (alertSweep < 0) {
    alertSweep = kAlertSweepTime;
  } else {
    alertSweep -= elapsed;
    if (alertSweep < 0) alertSweep = 0;
  }
  if (alertSweep != 0) return;
  alertSweep = -1;
  // Only entries at exactly 0 go; running and endless alerts stay.
  std::erase_if(alerts, [](const AlertEntry& entry) { return entry.time == 0; });
}

void TGroupE::AddThreat(TKZEntity* entity) {
  if (!entity) return;
  bool found = false;
  auto at = FindEntry(threats, entity, &found);
  // The count tells how many times the entity was reported. If two members track it the count is
  // 2, and when one leaves it is 1 and still a threat.
  if (found)
    ++at->count;
  else
    threats.insert(at, ThreatEntry{TERef(entity), 1});
}

void TGroupE::RemoveThreat(TKZEntity* entity) {
  if (!entity) return;
  bool found = false;
  auto at = FindEntry(threats, entity, &found);
  if (!found) return;
  // The entry goes with its last report, so being listed is all that IsThreat has to check.
  if (--at->count <= 0) threats.erase(at);
}

bool TGroupE::IsThreat(const TKZEntity* entity) const { return entity && HasEntry(threats, entity); }
