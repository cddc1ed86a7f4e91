// Groups joining sides and the hostility that spreads through them: members
// made hostile by group or by side, and what a relation change makes them
// forget.
#include <gtest/gtest.h>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Settings/Maps/Sides.h"

namespace {

// Runs a two-member group through side changes and hostility against an enemy whose group belongs
// to a second side. The fixture links characters, groups and sides by hand, and each test then
// drives the group or its side and reads the result back from the members. The sides are plain
// fixture members, so teardown drops the links to them and to the targets before anything is
// destroyed.
class SideHostility : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCharacterClasses();
    RegisterSideClasses();
    own.id = 10;
    other.id = 20;
    group.Adopt(new TGroupE);
    for (TERef& member : members) {
      member.Adopt(new TCharacterE);
      Member(member)->group = group;
      Group()->members.members.Add(member.Get());
    }
    enemy.Adopt(new TCharacterE);
    enemyGroup.Adopt(new TGroupE);
    As(enemy)->group = enemyGroup;
    // Assigned directly, not through SetSide, so this group never enters other.groups and the
    // tests can expect that list to be empty.
    static_cast<TGroupE*>(enemyGroup.Get())->side = &other;
  }
  void TearDown() override {
    Group()->SetSide(nullptr);
    Group()->members.members.SetCount(0);
    static_cast<TGroupE*>(enemyGroup.Get())->side.ReleaseRef();
    for (TERef& member : members) Member(member)->currentTarget.ReleaseRef();
  }
  TGroupE* Group() { return static_cast<TGroupE*>(group.Get()); }
  static TCharacterE* As(TERef& ref) { return static_cast<TCharacterE*>(ref.Get()); }
  static TCharacterE* Member(TERef& ref) { return As(ref); }

  TSideE own;
  TSideE other;
  TERef group;
  TERef members[2];
  TERef enemy;
  TERef enemyGroup;
};

TEST_F(SideHostility, AnActiveGroupMovesBetweenTheSidesGroupLists) {
  Group()->SetSide(&own);
  EXPECT_EQ(Group()->sideId, 10);
  EXPECT_EQ(own.groups.GetCount(), 0) << "an inactive group joins no list";
  Group()->Activate(nullptr);
  // Own to other and back must leave one entry in own.groups and none in other.groups.
  Group()->SetSide(&other);
  Group()->SetSide(&own);
  EXPECT_EQ(own.groups.GetCount(), 1);
  EXPECT_EQ(other.groups.GetCount(), 0);
  EXPECT_EQ(As(members[0])->GetSide(), &own);
  Group()->SetSide(nullptr);
  EXPECT_EQ(Group()->sideId, -1);
  EXPECT_EQ(own.groups.GetCount(), 0);
  Group()->SetSide(&own);
  Group()->Deactivate();
  EXPECT_EQ(own.groups.GetCount(), 0);
}

TEST_F(SideHostility, HostilitySpreadsToMembersAndRelationChangesClearIt) {
  Group()->Activate(nullptr);
  Group()->SetSide(&own);
  own.relations.SetRelation(20, TSideRelationList::kFriendly);
  other.relations.SetRelation(10, TSideRelationList::kFriendly);
  EXPECT_EQ(As(members[0])->GetHostility(As(enemy)), TCharacterE::kFriendly);

  own.MakeGroupsHostile(&other);
  // The second call names a side the members already list; AddHostileSide skips an id it finds, so
  // each count stays 1.
  Group()->MakeMembersHostile(&other);
  for (TERef& member : members) EXPECT_EQ(Member(member)->hostileSides.GetCount(), 1);
  EXPECT_EQ(As(members[0])->GetHostility(As(enemy)), TCharacterE::kHostile);
  // The enemy lists no hostile side itself; the answer comes from the entry for side 20 held by
  // members[1].
  EXPECT_EQ(As(enemy)->GetHostility(As(members[1])), TCharacterE::kHostile) << "either list decides";

  // Neutral to friendly: entries go, targets stay.
  Member(members[0])->currentTarget = enemy;
  own.NotifyRelationChanged(20, TSideRelationList::kNeutral, TSideRelationList::kFriendly);
  EXPECT_EQ(Member(members[0])->hostileSides.GetCount(), 0);
  EXPECT_EQ(Member(members[0])->currentTarget.Get(), enemy.Get());
  // Hostile to friendly: a target of that side is dropped too.
  own.MakeGroupsHostile(&other);
  // ForgetHostileSide judges by the codes passed here. Hostile to friendly gets past its early
  // return, and the target's side id, 20, matches, so the target is released.
  own.NotifyRelationChanged(20, TSideRelationList::kHostile, TSideRelationList::kFriendly);
  EXPECT_EQ(Member(members[0])->currentTarget.Get(), nullptr);
  EXPECT_EQ(Member(members[1])->hostileSides.GetCount(), 0);
  EXPECT_EQ(As(members[0])->GetHostility(As(enemy)), TCharacterE::kFriendly);
  Group()->Deactivate();
}

}  // namespace
