// Entity filters over real characters and groups: the kind tests, the two
// operators and inversion, alias and resource-name lists, the editor's
// properties and presets, and the older stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Settings/Maps/Sides.h"
#include "testsupport/DebugCapture.h"

namespace {

constexpr uint32_t kMinionClassId = 0x464026;
constexpr uint32_t kPushableClassId = 0x463047;

// A minion: a character of the minion class.
class MinionE : public TCharacterE {
 public:
  // The base class answers every other id, so the object still passes as a character wherever the
  // filter asks for one.
  bool IsKindOf(uint32_t id) const override { return id == kMinionClassId || TCharacterE::IsKindOf(id); }
};
class PushableE : public TLocalEntity {
 public:
  bool IsKindOf(uint32_t id) const override { return id == kPushableClassId || TLocalEntity::IsKindOf(id); }
};

// The filter's archive as an older version wrote it.
class OldFilterForm : public TEObject {
  TE_CLASS_INFO(OldFilterForm, TEObject, 0x463039)

 public:
  // Each field is optional, because an archive that lacks a field is a different case from one
  // that holds zero. The numbers 17, 10 and 11 are the field tags under which the values are
  // stored.
  void SerializeFields(TEStorageStream* stream) override {
    TEObject::SerializeFields(stream);
    if (version >= 0) stream->SerializeInt(version, 17);
    if (hasWord) stream->SerializeInt(word, 10);
    if (!alias.IsEmpty()) stream->SerializeString(alias, 11);
  }
  int32_t version = -1;  // -1: not written
  bool hasWord = false;
  int32_t word = 0;
  TEString alias;
};

class EntityFilterTest : public ::testing::Test {
 protected:
  // The four resources get the colours 1, 2, 4 and 8, so Minion(4) binds colours[2]. The classes
  // are registered before any test builds an object.
  void SetUp() override {
    RegisterCharacterClasses();
    for (int32_t i = 0; i < 4; ++i) colours[i].minionColour = 1 << i;
  }

  // A minion of the colour (1, 2, 4, 8) in the group, or without one.
  TCharacterE* Minion(int32_t colour, TERef group = TERef()) {
    // The reference into the vector is good only until the next emplace_back, which may move the
    // elements. Callers therefore get the object's own pointer, which does not depend on the slot.
    TERef& ref = owned.emplace_back();
    ref.Adopt(new MinionE);
    auto* minion = static_cast<MinionE*>(ref.Get());
    // Binding is by pointer to the fixture's resource, so a change made to it later is seen
    // through the minion. A colour outside 1, 2, 4 and 8 would leave the minion unbound.
    for (TCharacterR& resource : colours)
      if (resource.minionColour == colour) minion->BindResource(&resource);
    minion->group = group;
    return minion;
  }
  // Takes over a newly made object and keeps it until the fixture ends. The cast is unchecked, so
  // the object must really be a TKZEntity.
  TKZEntity* Entity(TEObject* object) {
    TERef& ref = owned.emplace_back();
    ref.Adopt(object);
    return static_cast<TKZEntity*>(object);
  }
  // The group is held by the caller's reference, not by owned. TearDown therefore never sees it,
  // and a test that sets a leader or a side has to release it itself.
  TGroupE* Group(TERef* out) {
    out->Adopt(new TGroupE);
    return static_cast<TGroupE*>(out->Get());
  }
  void TearDown() override {
    // Characters let go of their resource while colours still exists, and of their group, which
    // may outlive the test body only because its members refer to it. Objects that are not
    // characters give null here and are passed over.
    for (TERef& ref : owned)
      if (auto* character = ref.As<TCharacterE>()) {
        character->UnbindResource();
        character->group.ReleaseRef();
      }
  }

  // Declared before owned so that it is destroyed after it: the characters bound to these
  // resources go first.
  TCharacterR colours[4];
  std::vector<TERef> owned;
};

TEST_F(EntityFilterTest, ANewFilterAcceptsNothingUntilSetToAcceptAll) {
  TEntityFilter filter;
  TKZEntity* plain = Entity(new TLocalEntity);
  EXPECT_FALSE(filter.Accepts(plain));
  EXPECT_FALSE(filter.HasNoCriteria());
  // Resetting the cache must not turn an empty filter into one that accepts everything.
  filter.ResetCache();
  EXPECT_FALSE(filter.Accepts(plain));

  // A kind is set first to show that SetAcceptAll drops earlier criteria instead of adding to
  // them.
  filter.kindBits = TEntityFilter::kMachine;
  filter.SetAcceptAll();
  EXPECT_TRUE(filter.HasNoCriteria());
  EXPECT_TRUE(filter.IsUnrestricted());
  EXPECT_TRUE(filter.Accepts(plain));
  EXPECT_TRUE(filter.Accepts(nullptr)) << "inverted, nothing tested";
  filter.ResetCache();
  EXPECT_EQ(filter.acceptAll, 1);

  // With the any operator, having all kinds set restricts nothing. With the all operator the same
  // bits demand that one entity be every kind at once, so the filter counts as restricted.
  filter.modeFlags = 0;
  filter.kindBits = TEntityFilter::kKindMask;
  EXPECT_TRUE(filter.IsUnrestricted());
  filter.modeFlags = TEntityFilter::kModeAll;
  EXPECT_FALSE(filter.IsUnrestricted());
}

TEST_F(EntityFilterTest, OperatorsFoldTheKindsInTheirOrder) {
  TKZEntity* red = Minion(2);
  TKZEntity* green = Minion(4);
  TKZEntity* pushable = Entity(new PushableE);
  TEntityFilter any;
  // Under the any operator one matching kind is enough: the red minion passes by colour and the
  // pushable by class, while the green minion fails both tests.
  any.kindBits = TEntityFilter::kMinionRed | TEntityFilter::kPushable;
  EXPECT_EQ(any.Evaluate(red), TEntityFilter::kMatch);
  EXPECT_EQ(any.Evaluate(pushable), TEntityFilter::kMatch);
  EXPECT_EQ(any.Evaluate(green), TEntityFilter::kNoMatch);
  EXPECT_EQ(any.Evaluate(nullptr), TEntityFilter::kNoMatch);
  EXPECT_TRUE(any.Accepts(red));
  EXPECT_FALSE(any.Accepts(green));
  TEntityFilter none;
  // Without criteria the result is neither a match nor a mismatch, even for a real minion. The
  // separate value lets inversion and accept-all treat an empty filter differently from a failed
  // one.
  EXPECT_EQ(none.Evaluate(red), TEntityFilter::kNothingTested);

  // All: red and possessed, so only a red minion that leads its group.
  TERef groupRef;
  TGroupE* group = Group(&groupRef);
  TCharacterE* leader = Minion(2, groupRef);
  TCharacterE* follower = Minion(2, groupRef);
  TCharacterE* greenLeader = Minion(4, groupRef);
  group->leader = leader;
  TEntityFilter all;
  all.modeFlags = TEntityFilter::kModeAll;
  all.kindBits = TEntityFilter::kMinionRed | TEntityFilter::kPossessed;
  EXPECT_TRUE(all.Accepts(leader));
  EXPECT_FALSE(all.Accepts(follower));
  EXPECT_FALSE(all.Accepts(greenLeader));
  // The group refers to its leader and the leader to its group. Dropping this side breaks the
  // cycle before the test's own reference goes.
  group->leader.ReleaseRef();
}

// An entity of one class, for the kinds that are a class test.
class ClassE : public TLocalEntity {
 public:
  explicit ClassE(uint32_t id) : id_(id) {}
  bool IsKindOf(uint32_t id) const override { return id == id_ || TLocalEntity::IsKindOf(id); }

 private:
  uint32_t id_;
};

// Each row is checked with a matching entity and with a plain character. kRallyFlag has two rows
// because either of two classes satisfies it.
TEST_F(EntityFilterTest, EachClassKindMatchesItsClassAloneUnderBothOperators) {
  const struct {
    uint32_t bit;
    uint32_t classId;
  } kinds[] = {{TEntityFilter::kPushable, 0x463047},       {TEntityFilter::kTransportable, 0x463058},
               {TEntityFilter::kRallyFlag, 0x464651},      {TEntityFilter::kRallyFlag, 0x462047},
               {TEntityFilter::kDamageObject, 0x463015},   {TEntityFilter::kDamageBlock, 0x465017},
               {TEntityFilter::kMachine, 0x4600EF},        {TEntityFilter::kMountableCharacter, 0x464119},
               {TEntityFilter::kExplosiveItem, 0x46203E},  {TEntityFilter::kVorthane, 0x46401A}};
  TKZEntity* character = Entity(new TCharacterE);
  for (const auto& kind : kinds) {
    TKZEntity* entity = Entity(new ClassE(kind.classId));
    // With a single kind set, both operators must agree, since one result is both the first and
    // the last.
    for (uint32_t mode : {0u, TEntityFilter::kModeAll}) {
      TEntityFilter filter;
      filter.modeFlags = mode;
      filter.kindBits = kind.bit;
      EXPECT_EQ(filter.Evaluate(entity), TEntityFilter::kMatch) << std::hex << kind.classId;
      EXPECT_EQ(filter.Evaluate(character), TEntityFilter::kNoMatch) << std::hex << kind.classId;
      // With "Character (Any)" added the operators part ways.
      filter.kindBits |= TEntityFilter::kAnyCharacter;
      // Under any, each object passes by one of the two kinds. Under all, both fail: the entity is
      // no character, and the character is not of the listed class.
      EXPECT_EQ(filter.Evaluate(entity), mode ? TEntityFilter::kNoMatch : TEntityFilter::kMatch);
      EXPECT_EQ(filter.Evaluate(character), mode ? TEntityFilter::kNoMatch : TEntityFilter::kMatch);
    }
  }
}

// The function returns whether testing should go on and updates the verdict in place. Result 0
// leaves the verdict alone. Under any, a 1 settles it and a 2 is only provisional; under all, a 2
// settles it and a 1 is provisional. Values outside 0 to 2, here 3 and -1, stop with verdict 2
// under either operator.
TEST(CombineFilterVerdict, FoldsResultsByTheOperator) {
  const struct {
    int32_t result;
    bool all;
    int32_t before;
    bool goesOn;
    int32_t after;
  } cases[] = {
      {0, false, 0, true, 0}, {0, true, 1, true, 1},  {1, false, 0, false, 1}, {2, false, 0, true, 2},
      {2, false, 2, true, 2}, {1, true, 0, true, 1},  {1, true, 1, true, 1},   {2, true, 1, false, 2},
      {3, false, 0, false, 2}, {-1, true, 1, false, 2},
  };
  for (const auto& c : cases) {
    int32_t verdict = c.before;
    // For example, result 2 under any with verdict 0 gives verdict 2 and goes on, so a later 1 can
    // still win. Result 2 under all with verdict 1 gives 2 and stops.
    EXPECT_EQ(CombineFilterVerdict(c.result, c.all, &verdict), c.goesOn) << c.result << c.all;
    EXPECT_EQ(verdict, c.after) << c.result << c.all;
  }
}

TEST_F(EntityFilterTest, PossessGroupNeedsALeaderThatIsNeitherTheMinionNorTheAvatar) {
  TERef groupRef;
  TGroupE* group = Group(&groupRef);
  TCharacterE* minion = Minion(1, groupRef);
  TEntityFilter possessed;
  possessed.kindBits = TEntityFilter::kPossessed;
  TEntityFilter possessGroup;
  possessGroup.kindBits = TEntityFilter::kPossessGroup;
  EXPECT_FALSE(possessed.Accepts(minion)) << "no leader";
  EXPECT_FALSE(possessGroup.Accepts(minion));

  TKZEntity* avatar = Entity(new TAvatarE);
  // Having a leader is not enough: when the avatar leads, the group does not count as possessed.
  group->leader = avatar;
  EXPECT_FALSE(possessGroup.Accepts(minion)) << "led by the player's character";
  TCharacterE* possessedMinion = Minion(8, groupRef);
  group->leader = possessedMinion;
  EXPECT_TRUE(possessGroup.Accepts(minion));
  // The leader itself is left out of this kind and is matched by kPossessed instead, so the two
  // kinds split the group between them.
  EXPECT_FALSE(possessGroup.Accepts(possessedMinion));
  EXPECT_TRUE(possessed.Accepts(possessedMinion));

  // Riding: a minion with a ridden mount is a mounted character.
  TEntityFilter mounted;
  mounted.kindBits = TEntityFilter::kMountedCharacter;
  EXPECT_FALSE(mounted.Accepts(minion));
  // The avatar serves here only as something to ride; setting the reference is what turns the
  // minion into a match.
  minion->riddenCharacter = avatar;
  EXPECT_TRUE(mounted.Accepts(minion));
  minion->riddenCharacter.ReleaseRef();
  group->leader.ReleaseRef();
}

TEST_F(EntityFilterTest, AliasListsMatchTheEntityItsGroupAndItsSide) {
  TKZEntity* joe = Entity(new TLocalEntity);
  SetAliasText(joe->alias, "JOE");
  TKZEntity* jim = Entity(new TLocalEntity);
  SetAliasText(jim->alias, "JIM");
  TKZEntity* nameless = Entity(new TLocalEntity);
  TEntityFilter inverted;
  // The lower-case text still matches the alias JOE, because alias lists put their names in upper
  // case. The property word carries a pointer to the text.
  ASSERT_TRUE(SetObjectProperty(&inverted, "Entity Aliases", PropertyWordFromPointer("joe")));
  ASSERT_TRUE(SetObjectProperty(&inverted, "Mode: Invert", 1));
  EXPECT_FALSE(inverted.Accepts(joe));
  EXPECT_TRUE(inverted.Accepts(jim));
  EXPECT_TRUE(inverted.Accepts(nameless));

  TSideE side;
  SetAliasText(side.alias, "BANDITS");
  TERef groupRef;
  TGroupE* group = Group(&groupRef);
  SetAliasText(group->alias, "PATROL");
  // The side is a local object, while the group lives on through its members until TearDown. The
  // reference is therefore released before this test returns.
  group->side = &side;
  TCharacterE* member = Minion(2, groupRef);
  TCharacterE* loner = Minion(2);
  TEntityFilter byGroup;
  byGroup.groupAliases.SetAliasListText("PATROL; GUARDS");
  // The filter reaches the group alias through the character's group, and the side alias one step
  // further through that group's side. A minion without a group thus fails both.
  EXPECT_TRUE(byGroup.Accepts(member));
  EXPECT_FALSE(byGroup.Accepts(loner));
  EXPECT_FALSE(byGroup.Accepts(joe)) << "no character";
  TEntityFilter bySide;
  bySide.sideAliases.SetAliasListText("BANDITS");
  EXPECT_TRUE(bySide.Accepts(member));
  EXPECT_FALSE(bySide.Accepts(loner));
  group->side.ReleaseRef();
  SetAliasText(side.alias, nullptr);
}

TEST_F(EntityFilterTest, ResourceUserNamesAreCaseSensitiveAndBadTextsChangeNothing) {
  TCharacterE* guard = Minion(1);
  colours[0].SetSecondName("GUARD");
  TEntityFilter filter;
  // Blanks around names are trimmed, one trailing separator is allowed, and the stored text is
  // rebuilt with "; " between names.
  EXPECT_EQ(filter.SetResourceUserNames(" Guard ;Archer;"), 0);
  EXPECT_STREQ(filter.resourceUserNamesText.CStr(), "Guard; Archer");
  EXPECT_FALSE(filter.Accepts(guard));
  EXPECT_EQ(filter.SetResourceUserNames("GUARD"), 0);
  EXPECT_TRUE(filter.Accepts(guard));

  testsupport::DebugCapture capture;
  EXPECT_EQ(filter.SetResourceUserNames("A;;B"), -1);
  EXPECT_TRUE(capture.Contains(kDebugError, "Empty name found at position 2!\n"));
  EXPECT_EQ(filter.SetResourceUserNames("A; \t;B"), -1) << "blank is empty";
  EXPECT_EQ(filter.SetResourceUserNames(";A"), -1);
  EXPECT_TRUE(capture.Contains(kDebugError, "String started with a separator and not a name!\n"));
  // The three refused texts left both the text and the parsed list as the last good call set them,
  // so the two stay in step.
  EXPECT_STREQ(filter.resourceUserNamesText.CStr(), "GUARD");
  EXPECT_EQ(filter.resourceUserNames.GetCount(), 1);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&filter, "Resource User Names", &word));
  EXPECT_STREQ(reinterpret_cast<const char*>(word), "GUARD");
}

TEST_F(EntityFilterTest, PropertiesAndPresetsSetKindsAndModes) {
  TEntityFilter filter;
  // Any value other than zero switches the kind on; the 5 itself is not stored in the bits.
  ASSERT_TRUE(SetObjectProperty(&filter, "Pushable", 5));
  ASSERT_TRUE(SetObjectProperty(&filter, "Explosive Item", 1));
  EXPECT_EQ(filter.kindBits, TEntityFilter::kPushable | TEntityFilter::kExplosiveItem);
  ASSERT_TRUE(SetObjectProperty(&filter, "Pushable", 0));
  EXPECT_EQ(filter.kindBits, TEntityFilter::kExplosiveItem);
  // Starts at a value that is neither operator, so the 1 below must come from the getter.
  uintptr_t word = 9;
  ASSERT_TRUE(GetObjectProperty(&filter, "Mode: Operator", &word));
  EXPECT_EQ(word, 1u) << "any";
  // The property runs opposite to the flag: 0 selects all and sets kModeAll, while 1 stands for
  // any.
  ASSERT_TRUE(SetObjectProperty(&filter, "Mode: Operator", 0));
  EXPECT_EQ(filter.modeFlags, TEntityFilter::kModeAll);
  ASSERT_TRUE(SetObjectProperty(&filter, "Mode: Operator", 7));
  EXPECT_EQ(filter.modeFlags, TEntityFilter::kModeAll) << "other values are ignored";

  testsupport::DebugCapture capture;
  const struct {
    int32_t preset;
    uint32_t kinds;
    const char* log;
  } presets[] = {{1, 0x1E, "Any Minion."},       {2, 0x1F, "Any Minion or Vorthane."},
                 {3, 0x01, "Vorthane only."},    {4, 0, "Player Group 1."},
                 {5, 0, "Clear all."},           {6, TEntityFilter::kKindMask, "Set all."}};
  for (const auto& p : presets) {
    // Every round starts with both modes and an alias set, so a preset that merely added its kinds
    // would fail. The group alias left by preset 4 must likewise be gone after preset 5.
    filter.modeFlags = TEntityFilter::kModeAll | TEntityFilter::kModeInvert;
    filter.entityAliases.SetAliasListText("X");
    ASSERT_TRUE(SetObjectProperty(&filter, "Quick Selection (Editor only)", static_cast<uintptr_t>(p.preset)));
    EXPECT_EQ(filter.kindBits, p.kinds) << p.preset;
    EXPECT_EQ(filter.modeFlags, 0u) << p.preset;
    EXPECT_EQ(filter.entityAliases.GetCount(), 0) << p.preset;
    EXPECT_EQ(filter.groupAliases.GetCount(), p.preset == 4 ? 1 : 0) << p.preset;
    EXPECT_TRUE(capture.Contains(kDebugInfo, (std::string("Filter quick selection: ") + p.log).c_str()));
  }
  filter.ApplyQuickSelection(7);
  EXPECT_TRUE(filter.HasNoCriteria());
  filter.ApplyQuickSelection(8);
  EXPECT_TRUE(filter.HasNoCriteria());
  ASSERT_TRUE(GetObjectProperty(&filter, "Quick Selection (Editor only)", &word));
  // The property acts as a command: reading it gives 0, not the last preset chosen.
  EXPECT_EQ(word, 0u);
}

TEST_F(EntityFilterTest, FiltersReadBackAndOlderFormsAreConverted) {
  TEntityFilter written;
  written.kindBits = TEntityFilter::kMachine | TEntityFilter::kMinionBlue;
  written.modeFlags = TEntityFilter::kModeInvert;
  written.entityAliases.SetAliasListText("a;b");
  written.sideAliases.SetAliasListText("SIDE");
  written.SetResourceUserNames("Guard; Archer");
  TEntityFilter read;
  ASSERT_GE(CopyObject(&read, &written), 0);
  EXPECT_EQ(read.kindBits, written.kindBits);
  EXPECT_EQ(read.modeFlags, written.modeFlags);
  EXPECT_STREQ(read.entityAliases.GetText().CStr(), "A; B");
  EXPECT_EQ(read.sideAliases.GetCount(), 1);
  EXPECT_EQ(read.resourceUserNames.GetCount(), 2);

  // Writes the old form and reads the bytes into a filter, which runs the conversion. A failed
  // ASSERT leaves only this lambda, not the test around it.
  const auto readOld = [](OldFilterForm& form, TEntityFilter* out) {
    TEMemoryStream stream;
    ASSERT_EQ(WriteObjectToStream(&form, &stream), S_OK);
    ASSERT_EQ(ReadObjectFromMemory(out, stream.GetBuffer(), stream.GetSize()), S_OK);
  };
  OldFilterForm patrol;
  patrol.version = 0;
  patrol.hasWord = true;
  // The word has bits 31 and 5 set. After conversion neither remains as a kind, and the single
  // alias lands in the group list instead of the entity list.
  patrol.word = static_cast<int32_t>(0x80000020u);
  patrol.alias = "PATROL";
  TEntityFilter fromPatrol;
  // Set beforehand to show that reading replaces the operator instead of keeping what the filter
  // held.
  fromPatrol.modeFlags = TEntityFilter::kModeAll;
  readOld(patrol, &fromPatrol);
  EXPECT_STREQ(fromPatrol.groupAliases.GetText().CStr(), "PATROL");
  EXPECT_EQ(fromPatrol.entityAliases.GetCount(), 0);
  EXPECT_EQ(fromPatrol.kindBits, 0u);
  EXPECT_EQ(fromPatrol.modeFlags, 0u) << "the any operator";

  // With no version, word or alias written, the filter falls back to every kind except explosive
  // items.
  OldFilterForm bare;
  TEntityFilter fromBare;
  readOld(bare, &fromBare);
  EXPECT_EQ(fromBare.kindBits, TEntityFilter::kKindMask & ~TEntityFilter::kExplosiveItem);

  OldFilterForm versionOne;
  versionOne.version = 1;
  versionOne.hasWord = true;
  // Bits 0 to 14 are set. In version 1 they carry over as kinds, apart from the old group alias
  // bit, which is removed.
  versionOne.word = 0x7FFF;
  TEntityFilter fromOne;
  readOld(versionOne, &fromOne);
  EXPECT_EQ(fromOne.kindBits, 0x7FFFu & ~TEntityFilter::kOldGroupAlias);
}

}  // namespace
