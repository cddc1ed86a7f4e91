/*
 * Keeps how factions regard one another and passes changes in hostility down to their characters.
 * A relation list stores what differs from hostile: lookups search it from the end, and a side
 * that is not found reads as hostile. A side reaches its characters through its groups, whose
 * member lists are walked and whose local entities get the call. The player link is saved with the
 * side and resolved against the entity manager on activation.
 */
#include "game/Settings/Maps/Sides.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"

namespace {
TSideRelationItem* RelationItem(const TEObjectList& list, int32_t index) {
  // An empty slot or an object of another class gives null, so searches pass over it instead of
  // casting it wrongly.
  TEObject* item = list.GetItem(index);
  return item && item->IsKindOf(TSideRelationItem::kClassId) ? static_cast<TSideRelationItem*>(item) : nullptr;
}

int32_t LastRelationIndex(const TEObjectList& list, int32_t sideId) {
  // Searching from the end lets the newest item win: with neutral and then friendly stored for
  // side 5, the result is index 1, friendly.
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    const TSideRelationItem* item = RelationItem(list, i);
    if (item && item->sideId == sideId) return i;
  }
  return -1;
}

// Calls the function on every local entity among the group's members.
template <typename Function>
void ForEachMember(TKZEntity* group, Function function) {
  TKZEntityMemberList* members = group ? group->GetMemberList() : nullptr;
  if (!members) return;
  for (int32_t i = 0; i < members->members.GetCount(); ++i) {
    TEObject* member = members->members.GetItem(i);
    if (member && member->IsKindOf(TLocalEntity::kClassId)) function(static_cast<TLocalEntity*>(member));
  }
}
}  // namespace

uint8_t TSideRelationList::GetRelation(int32_t sideId) const {
  const int32_t index = LastRelationIndex(*this, sideId);
  // The item needs no null check, since an index from the search has already passed the class
  // test.
  return index >= 0 ? RelationItem(*this, index)->relation : kHostile;
}

void TSideRelationList::SetRelation(int32_t sideId, uint8_t code) {
  const int32_t index = LastRelationIndex(*this, sideId);
  if (index >= 0) {
    // Hostile is expressed by absence, so the item is removed rather than rewritten.
    if (code == kHostile)
      RemoveAt(index);
    else
      RelationItem(*this, index)->relation = code;
  } else if (code != kHostile) {
    AddRelation(sideId, code);
  }
}

void TSideRelationList::AddRelation(int32_t sideId, uint8_t code) {
  auto* item = new TSideRelationItem;
  item->sideId = sideId;
  item->relation = code;
  Add(item);
  // Gives back the reference from new; the item lives on through the list.
  item->Release();
}

TSideE::TSideE() : name("noname") {}

void TSideE::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeString(name, 60);
  stream->SerializeEmbedded(&relations, this, 61);
  stream->SerializeEmbedded(&playerLink, this, 62);
  stream->SerializeIntDefault(onDamageHostile, 0, 63);
  stream->SerializeIntDefault(onDeathHostile, 0, 64);
}

void TSideE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", nullptr, &name);
  // Read only: a write leaves the status as it was, so the editor sees the
  // refusal.
  if (answer.Declare("Player Side", nullptr, kPropertyTypeBool) && answer.IsGet()) {
    answer.SetWord(IsPlayerSide() ? 1 : 0);
    answer.Answered();
  }
  answer.Enum("OnDamageHostile", "Sets who becomes bostile when a character is hurt", kPropertyTypeHostileScope,
              &onDamageHostile);
  answer.Enum("OnDeathHostile", "Sets who becomes bostile when a character is killed", kPropertyTypeHostileScope,
              &onDeathHostile);
}

void TSideE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  playerLink.Resolve(manager);
}

HRESULT TSideE::ChangeResource(const TKZResourceChangeRequest*, TKZWorld*, TKZEntityResource*) { return -1; }

bool TSideE::IsPlayerSide() { return GetPlayerEntity() != nullptr; }

TKZEntity* TSideE::GetPlayerEntity() { return playerLink.GetTarget(); }

void MakeGroupMembersHostile(TKZEntity* group, TKZEntity* side) {
  // Without this, members would be handed a null side to be hostile to.
  if (!side) return;
  ForEachMember(group, [side](TLocalEntity* member) { member->AddHostileSide(side); });
}

void TSideE::MakeGroupsHostile(TSideE* other) {
  for (int32_t i = 0; i < groups.GetCount(); ++i) MakeGroupMembersHostile(groups.GetEntity(i), other);
}

void TSideE::NotifyRelationChanged(int32_t otherSideId, uint8_t oldCode, uint8_t newCode) {
  // Informs the members only; the relation list is not changed here, which is why both codes are
  // passed in.
  for (int32_t i = 0; i < groups.GetCount(); ++i)
    ForEachMember(groups.GetEntity(i), [=](TLocalEntity* member) {
      member->ForgetHostileSide(otherSideId, oldCode, newCode);
    });
}

TGameSettings& GetGameSettings() {
  // Built on the first call and returned by reference, so a value written by one caller is seen by
  // all later ones.
  static TGameSettings settings;
  return settings;
}

void RegisterSideClasses() {
  RegisterObjectClass<TSideE>();
  RegisterObjectClass<TSideRelationList>();
  RegisterObjectClass<TSideRelationItem>();
  RegisterObjectClass<TGroupListE>();
}
