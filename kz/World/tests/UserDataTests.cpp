// User data: variables with their identifiers, comparisons and archives, the
// list's numbering, the live copies the world's manager keeps per entity,
// conditions and resource links, and a local entity resource resolving them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/World/KZUserData.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using testsupport::DebugCapture;

namespace {

// Expected wording for an identifier with a bad character or a leading digit. The test puts the
// level in front, as in "1:" plus this text, so the captured message has to match it exactly.
constexpr const char* kInvalid =
    "Invalid Identifier. Identifiers must be alpha-numeric and can not start with a number.";

// Writes the identifier straight into the field, so none of SetIdentifier's checks or upper-casing
// apply. The Release gives up the reference that came with new, which makes the returned pointer a
// borrowed one, good only while the list holds the variable. An index of 0 means not numbered yet;
// attaching assigns one.
template <typename T>
T* Add(TKZUserDataList& list, const char* identifier, int32_t index = 0) {
  auto* variable = new T;
  variable->identifier = identifier;
  variable->index = index;
  list.Add(variable);
  variable->Release();
  return variable;
}

// The parameter type comes from T's own value field, so T cannot be deduced and must be named, and
// a plain literal converts to whatever that field holds. The returned reference keeps the object
// alive.
template <typename T>
TERef Make(decltype(T::value) value) {
  TERef ref;
  TECreateObject<T>(ref);
  ref.As<T>()->value = value;
  return ref;
}

// Borrows the pointer without taking a reference, so the TERef must outlive its use.
TKZUserDataVariable* V(const TERef& ref) { return ref.As<TKZUserDataVariable>(); }

class UserDataTest : public ::testing::Test {
 protected:
  // Runs before each test in the same process, so the registration is repeated many times.
  void SetUp() override { RegisterUserDataClasses(); }
};

}  // namespace

// --- Variables -----------------------------------------------------------------

TEST_F(UserDataTest, IdentifiersAreCheckedAndUpperCased) {
  TKZUserDataList list;
  TKZUserDataString* variable = Add<TKZUserDataString>(list, "");
  Add<TKZUserDataFloat>(list, "TAKEN");
  // Attaching gives both variables their owner, which ties them to one list before the clash
  // between "taken" and TAKEN is tried.
  list.AttachAll();
  // The rows run in order on one variable, so each expected text depends on the rows before it.
  // After "abc" stores ABC, the four refused texts leave ABC in place; then the empty text clears
  // it without a message, and "q" stores Q.
  struct Case {
    const char* text;
    const char* stored;
    const char* message;  // level 1, or null for none
  } cases[] = {{"_A1", "_A1", nullptr},      {"@B", "@B", nullptr},  {"abc", "ABC", nullptr},
               {"1ABC", "ABC", kInvalid},     {"A-B", "ABC", kInvalid}, {"A B", "ABC", kInvalid},
               {"taken", "ABC", "Identifier is already used"},
               {"", "", nullptr},            {"q", "Q", nullptr}};
  for (const Case& c : cases) {
    // A new capture for each row keeps messages of earlier rows out of the count.
    DebugCapture capture;
    variable->SetIdentifier(c.text);
    EXPECT_STREQ(variable->identifier.CStr(), c.stored) << c.text;
    const std::vector<std::string> messages = capture.Messages();
    if (c.message) {
      // Has to be an ASSERT, because the next line reads the first element.
      ASSERT_EQ(messages.size(), 1u) << c.text;
      EXPECT_EQ(messages[0], std::string("1:") + c.message);
    } else {
      EXPECT_TRUE(messages.empty()) << c.text;
    }
  }
  // A rename to its own identifier in another case is no clash.
  variable->SetIdentifier("q");
  EXPECT_STREQ(variable->identifier.CStr(), "Q");
  // The editor's property goes through the same checks.
  EXPECT_TRUE(SetObjectProperty(variable, "Identifier", PropertyWordFromPointer("9x")));
  // The property call returned true although "9x" starts with a digit and Q stayed. Its result
  // tells that the property was handled, not that the text was accepted.
  EXPECT_STREQ(variable->identifier.CStr(), "Q");
  EXPECT_TRUE(SetObjectProperty(variable, "Identifier", PropertyWordFromPointer("z9")));
  // The word carries a character pointer, not a copy of the text, so it is read at once while the
  // variable is unchanged.
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(variable, "Identifier", &word));
  EXPECT_STREQ(reinterpret_cast<const char*>(word), "Z9");
}

TEST_F(UserDataTest, CompareByKindAndOperator) {
  TERef minusOne = Make<TKZUserDataFloat>(-1.0f), alsoMinusOne = Make<TKZUserDataFloat>(-1.0f);
  TERef two = Make<TKZUserDataFloat>(2.0f);
  TERef text = Make<TKZUserDataString>("b"), lower = Make<TKZUserDataString>("a");
  // The byte 0xE9 is 233 unsigned and ranks above "b" (98); as a signed char it would be -23 and
  // rank below. The null and the empty string are made to show that they compare as equal.
  TERef high = Make<TKZUserDataString>("\xE9"), none = Make<TKZUserDataString>(nullptr),
        empty = Make<TKZUserDataString>("");
  TERef yes = Make<TKZUserDataBool>(1), no = Make<TKZUserDataBool>(0);
  struct Case {
    const TERef& left;
    const TERef& right;
    // By position: equal, not equal, less, greater, less or equal, greater or equal, with the left
    // variable as the left operand. For -1 against 2 that gives true at 1, 2 and 4. Variables of
    // different kinds give false throughout, even for "not equal".
    bool results[6];  // operators 0-5
  } cases[] = {
      {minusOne, alsoMinusOne, {true, false, false, false, true, true}},
      {minusOne, two, {false, true, true, false, true, false}},
      {text, lower, {false, true, false, true, false, true}},
      {high, text, {false, true, false, true, false, true}},  // unsigned bytes
      {none, empty, {true, false, false, false, true, true}},
      {yes, no, {false, true, false, true, false, true}},
      {text, two, {false, false, false, false, false, false}},  // across kinds
      {yes, minusOne, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases)
    for (int32_t op = 0; op < 6; ++op)
      EXPECT_EQ(V(c.left)->Compare(V(c.right), op), c.results[op]) << &c - cases << " op " << op;
  // Operators outside 0 to 5 give false even for two equal values.
  for (int32_t op : {-1, 6, 100}) EXPECT_FALSE(V(minusOne)->Compare(V(alsoMinusOne), op));
  EXPECT_FALSE(V(minusOne)->Compare(nullptr, 0));
  // The base class holds no value to compare, so even a comparison with itself is false.
  TKZUserDataVariable plain;
  EXPECT_FALSE(plain.Compare(&plain, 0));
}

TEST_F(UserDataTest, TextFormsAndEquality) {
  TEString out;
  const struct {
    TERef variable;
    const char* text;
  } cases[] = {{Make<TKZUserDataBool>(1), "TRUE"},
               {Make<TKZUserDataBool>(0), "FALSE"},
               {Make<TKZUserDataFloat>(-1.0f), "-1.000000"},
               {Make<TKZUserDataString>("Some text"), "Some text"}};
  for (const auto& c : cases) {
    V(c.variable)->ToText(out);
    EXPECT_STREQ(out.CStr(), c.text);
  }
  // A variable of the base class still yields a text, so callers need not check the kind first.
  TKZUserDataVariable plain;
  plain.ToText(out);
  EXPECT_STREQ(out.CStr(), "Unknown Type");

  TERef a = Make<TKZUserDataFloat>(0.5f), b = Make<TKZUserDataFloat>(0.5f), c = Make<TKZUserDataString>("x");
  EXPECT_FALSE(V(a)->Equals(V(b))) << "missing identifiers are unequal";
  // An object equals itself even without an identifier, while two separate objects need matching
  // identifiers, kinds and values.
  EXPECT_TRUE(V(a)->Equals(V(a)));
  V(a)->identifier = "X";
  V(b)->identifier = "X";
  V(c)->identifier = "X";
  EXPECT_TRUE(V(a)->Equals(V(b)));
  EXPECT_FALSE(V(a)->Equals(V(c)));
  // Identifier and kind still match here, so only 0.5 against 0.25 can make the two unequal.
  b.As<TKZUserDataFloat>()->value = 0.25f;
  EXPECT_FALSE(V(a)->Equals(V(b)));
  EXPECT_FALSE(V(a)->Equals(nullptr));
}

TEST_F(UserDataTest, CreateVariablesByClassAndCopyThem) {
  TERef slot = Make<TKZUserDataString>("kept");
  // The base class is refused as a kind, and a failed call must leave the slot's earlier object in
  // place, as the next check shows.
  EXPECT_EQ(CreateUserDataVariable(slot, TKZUserDataVariable::kClassId), E_FAIL);
  EXPECT_STREQ(slot.As<TKZUserDataString>()->value.CStr(), "kept");
  ASSERT_EQ(CreateUserDataVariable(slot, TKZUserDataFloat::kClassId), S_OK);
  // A newly created float starts at -1, not 0; a bool starts at 0.
  EXPECT_EQ(slot.As<TKZUserDataFloat>()->value, -1.0f);
  ASSERT_EQ(CreateUserDataVariable(slot, TKZUserDataBool::kClassId), S_OK);
  EXPECT_EQ(slot.As<TKZUserDataBool>()->value, 0);

  TKZUserDataList list;
  TKZUserDataFloat* source = Add<TKZUserDataFloat>(list, "SPEED", 4);
  source->value = 3.5f;
  // The index is already 4, so attaching sets the owner and keeps the number. The copy then takes
  // over identifier, index, value and owner alike.
  source->Attach(&list);
  TKZUserDataFloat copy;
  copy.AssignFrom(source);
  EXPECT_STREQ(copy.identifier.CStr(), "SPEED");
  EXPECT_EQ(copy.index, 4);
  EXPECT_EQ(copy.value, 3.5f);
  EXPECT_EQ(copy.owner, &list);
  TKZUserDataBool other;
  other.AssignFrom(source);  // another class: nothing
  EXPECT_TRUE(other.identifier.IsEmpty());
}

TEST_F(UserDataTest, BoolValuePropertyStoresOneOrZero) {
  TKZUserDataBool flag;
  // Any non-zero word is stored as 1, which keeps the value usable in comparisons with other
  // bools.
  EXPECT_TRUE(SetObjectProperty(&flag, "Value", 7));
  EXPECT_EQ(flag.value, 1);
  EXPECT_TRUE(SetObjectProperty(&flag, "Value", 0));
  EXPECT_EQ(flag.value, 0);
  TKZUserDataFloat number;
  // A float travels inside the integer property word, so it has to be packed with the helper;
  // passing 2.5f directly would convert it to 2.
  EXPECT_TRUE(SetObjectProperty(&number, "Value", PropertyWordFromFloat(2.5f)));
  EXPECT_EQ(number.value, 2.5f);
}

TEST_F(UserDataTest, AttachAllNumbersNewVariablesAndRaisesTheNextIndex) {
  TKZUserDataList fresh;
  for (const char* name : {"A", "B", "C"}) Add<TKZUserDataBool>(fresh, name);
  // The variables come in with index 0 and receive 1, 2 and 3 in list order, leaving 4 as the next
  // free number.
  fresh.AttachAll();
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fresh.GetVariable(i)->index, i + 1);
    EXPECT_EQ(fresh.GetVariable(i)->owner, &fresh);
  }
  EXPECT_EQ(fresh.nextIndex, 4);

  TKZUserDataList loaded;
  // The counter is behind on purpose: B already uses 3. Attaching keeps B's index and lifts the
  // counter to 4, so that a later variable does not get 3 again.
  loaded.nextIndex = 3;
  Add<TKZUserDataBool>(loaded, "A", 1);
  Add<TKZUserDataBool>(loaded, "B", 3);
  loaded.AttachAll();
  EXPECT_EQ(loaded.GetVariable(1)->index, 3);
  EXPECT_EQ(loaded.nextIndex, 4);
  loaded.DetachAll();
  EXPECT_EQ(loaded.GetVariable(0)->owner, nullptr);

  TKZUserDataList extreme;
  // Moving the counter past this index would overflow a signed 32-bit integer, so it stays at its
  // starting value of 1.
  Add<TKZUserDataBool>(extreme, "A", INT32_MAX);
  extreme.AttachAll();
  EXPECT_EQ(extreme.nextIndex, 1) << "the largest index cannot be passed";
  extreme.nextIndex = INT32_MAX;  // as a damaged archive may hold it
  // B takes the last possible number, and the counter stays there instead of wrapping round.
  Add<TKZUserDataBool>(extreme, "B")->Attach(&extreme);
  EXPECT_EQ(extreme.GetVariable(1)->index, INT32_MAX);
  EXPECT_EQ(extreme.nextIndex, INT32_MAX);
}

TEST_F(UserDataTest, ListsArchiveTheirVariablesAndNextIndex) {
  TKZUserDataList list;
  Add<TKZUserDataString>(list, "NAME", 2)->value = "Gate";
  Add<TKZUserDataBool>(list, "OPEN", 5)->value = 1;
  Add<TKZUserDataFloat>(list, "SPEED", 7)->value = 0.25f;
  list.nextIndex = 8;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(list);
  TKZUserDataList read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  ASSERT_EQ(read.GetCount(), 3);
  // Nothing has attached the list since reading, so the 8 can only come from the archive and not
  // from renumbering.
  EXPECT_EQ(read.nextIndex, 8);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(read.GetVariable(i)->Equals(list.GetVariable(i))) << i;
  EXPECT_EQ(read.GetVariable(2)->index, 7);

  // Every cut of the archive reads without harm.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TKZUserDataList partial;
    // The result is ignored because a cut may or may not count as a failure. Whatever was read is
    // then attached, so a half-filled list goes through numbering too.
    testsupport::ReadArchive(partial, bytes.data(), cut);
    partial.AttachAll();
  }
}

// --- Live copies ------------------------------------------------------------------

namespace {

class UserDataManagerTest : public UserDataTest {
 protected:
  void SetUp() override {
    // The override replaces the base SetUp, so the user data classes are registered only if it is
    // called here.
    UserDataTest::SetUp();
    RegisterEntityClasses();
    Add<TKZUserDataFloat>(resource.helper.userData, "HEALTH")->value = 10.0f;
    Add<TKZUserDataString>(resource.helper.userData, "");  // never copied
    Add<TKZUserDataBool>(resource.helper.userData, "ARMED")->value = 1;
    // Must follow the Add calls: it numbers the variables, HEALTH 1, the unnamed one 2 and ARMED
    // 3, and the links in later tests look them up by these numbers.
    resource.ResolveLinks();
    for (int32_t i = 0; i < 2; ++i) {
      entities[i].id = 100 + i;
      EXPECT_EQ(entities[i].BindResource(&resource), 0);
    }
  }
  void TearDown() override {
    // The entities let go of the resource before its links are released.
    for (TKZEntity& entity : entities) entity.UnbindResource();
    resource.ReleaseLinks();
  }
  // Takes the position in the entities array, not the id: 1 stands for id 101. The cast relies on
  // the lookup asking for the float kind; a miss stays null.
  TKZUserDataFloat* Health(int32_t entity) {
    return static_cast<TKZUserDataFloat*>(manager.FindVariableOfKind(100 + entity, "HEALTH", kUserDataKindFloat));
  }

  TKZLocalEntityResource resource;
  TKZEntity entities[2];
  TKZUserDataManager manager;
};

}  // namespace

TEST_F(UserDataManagerTest, EveryEntityHoldsItsOwnCopies) {
  manager.AddEntityVariables(&entities[0]);
  manager.AddEntityVariables(&entities[1]);
  // Two entities with two named variables each make 4; the unnamed one is left out.
  EXPECT_EQ(manager.GetMap().GetCount(), 4);
  ASSERT_NE(Health(0), nullptr);
  ASSERT_NE(Health(1), nullptr);
  EXPECT_NE(Health(0), Health(1));
  Health(0)->value = 3.0f;
  EXPECT_EQ(Health(1)->value, 10.0f);
  EXPECT_EQ(static_cast<TKZUserDataFloat*>(resource.helper.userData.GetVariable(0))->value, 10.0f);

  // Exact identifier, and the kind asked for.
  const int32_t id = entities[0].id;
  EXPECT_EQ(manager.FindVariableOfKind(id, "health", kUserDataKindFloat), nullptr);
  // The hash is that of the stored "HEALTH" while the text is "health", so the key matches and
  // only the text comparison can refuse it.
  EXPECT_EQ(manager.GetMap().FindUserData("health", id, HashStringDjb2("HEALTH")), nullptr);
  EXPECT_EQ(manager.FindVariableOfKind(id, "HEALTH", kUserDataKindBool), nullptr);
  EXPECT_EQ(manager.FindVariableOfKind(id, "HEALTH", 4), nullptr);
  EXPECT_NE(manager.FindVariableOfKind(id, "ARMED", kUserDataKindBool), nullptr);
  EXPECT_EQ(manager.FindVariableOfKind(999, "ARMED", kUserDataKindBool), nullptr);

  // Deactivating drops the copies; activating again starts from the resource.
  manager.RemoveEntityVariables(&entities[0]);
  EXPECT_EQ(Health(0), nullptr);
  EXPECT_NE(Health(1), nullptr);
  EXPECT_EQ(manager.GetMap().GetCount(), 2);
  // The earlier copy held 3; the new one is made from the resource and holds 10 again.
  manager.AddEntityVariables(&entities[0]);
  EXPECT_EQ(Health(0)->value, 10.0f);

  TKZEntity plain;  // no local entity resource: nothing
  TKZEntityResource other;
  plain.id = 7;
  plain.BindResource(&other);
  manager.AddEntityVariables(&plain);
  manager.RemoveEntityVariables(&plain);
  EXPECT_EQ(manager.GetMap().GetCount(), 4);
  // The locals are destroyed in reverse order, so the resource goes before the entity; the binding
  // must end here.
  plain.UnbindResource();
}

TEST_F(UserDataManagerTest, CollidingHashesAreToldApartByText) {
  // "Ab" and "BA" share their djb2 hash.
  ASSERT_EQ(HashStringDjb2("Ab"), HashStringDjb2("BA"));
  TKZUserDataMap map;
  TERef a = Make<TKZUserDataFloat>(1.0f), b = Make<TKZUserDataFloat>(2.0f);
  V(a)->identifier = "Ab";
  V(b)->identifier = "BA";
  map.Insert(5, HashStringDjb2("Ab"), V(a));
  map.Insert(5, HashStringDjb2("BA"), V(b));
  EXPECT_EQ(map.FindUserData("Ab", 5, HashStringDjb2("Ab")), V(a));
  EXPECT_EQ(map.FindUserData("BA", 5, HashStringDjb2("BA")), V(b));
  EXPECT_EQ(map.FindUserData("BA", 6, HashStringDjb2("BA")), nullptr);
  // Erasing takes no text, only the entity id and the hash, so it cannot tell the two variables
  // apart and removes both.
  EXPECT_TRUE(map.EraseKey(5, HashStringDjb2("Ab")));
  EXPECT_EQ(map.GetEntryCount(), 0u) << "both entries of the key go";
  EXPECT_FALSE(map.EraseKey(5, HashStringDjb2("Ab")));
}

TEST_F(UserDataManagerTest, ConditionsCompareTheLiveCopy) {
  manager.AddEntityVariables(&entities[0]);
  TKZUDConditionData condition;
  // A link names its variable by index. Attaching looks that index up in the resource and fills in
  // the identifier and hash that Test needs to find the live copy.
  condition.link.variableIndex = resource.helper.userData.GetVariable(0)->index;
  condition.AttachToResource(&resource);
  ASSERT_TRUE(condition.link.bound);
  EXPECT_STREQ(condition.link.identifier.CStr(), "HEALTH");
  condition.op = kUserDataLess;
  for (int32_t op = 0; op < 6; ++op) {
    condition.op = op;
    EXPECT_FALSE(condition.Test(manager, entities[0].id)) << "empty value list, op " << op;
  }
  TERef value = Make<TKZUserDataFloat>(5.0f);
  condition.values.Add(value.Get());
  condition.op = kUserDataGreater;
  // The live value is the left operand: 10 > 5 holds here, and after the change to 4 it no longer
  // does. The resource's own variable plays no part.
  EXPECT_TRUE(condition.Test(manager, entities[0].id));
  Health(0)->value = 4.0f;
  EXPECT_FALSE(condition.Test(manager, entities[0].id));
  EXPECT_FALSE(condition.Test(manager, entities[1].id)) << "no live copy";

  // Archive and properties.
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(condition);
  TKZUDConditionData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.op, kUserDataGreater);
  EXPECT_EQ(read.link.variableIndex, condition.link.variableIndex);
  EXPECT_STREQ(read.link.identifier.CStr(), "HEALTH");
  ASSERT_EQ(read.values.GetCount(), 1);
  EXPECT_EQ(read.values.limit, 1);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&read, "Value", &word));
  // The property hands out the address of the condition's own list, not a copy, so changes made
  // through it reach the condition.
  EXPECT_EQ(word, PropertyWordFromPointer(&read.values));
  EXPECT_TRUE(SetObjectProperty(&read, "Operator", 2));
  EXPECT_EQ(read.op, 2);
  condition.DetachFromResource();
  EXPECT_FALSE(condition.link.bound);
  EXPECT_EQ(condition.link.hash, 0u);
}

TEST_F(UserDataManagerTest, LinksFollowRenamesAndKeepTheirLastIdentifier) {
  TKZUserDataVariable* health = resource.helper.userData.GetVariable(0);
  TKZUserDataResourceLink link;
  link.variableIndex = health->index;
  link.AttachToResource(&resource);
  ASSERT_TRUE(link.bound);
  EXPECT_EQ(link.variable.Get(), health);
  health->SetIdentifier("VIGOUR");
  // The rename changes the name but not the index, so attaching again finds the same variable and
  // refreshes both identifier and hash.
  link.AttachToResource(&resource);
  EXPECT_STREQ(link.identifier.CStr(), "VIGOUR");
  EXPECT_EQ(link.hash, HashStringDjb2("VIGOUR"));

  resource.helper.userData.RemoveAt(0);  // the index is gone
  link.AttachToResource(&resource);
  EXPECT_FALSE(link.bound);
  EXPECT_FALSE(link.variable);
  EXPECT_STREQ(link.identifier.CStr(), "VIGOUR");

  // Index 0 means no variable is chosen, as numbering starts at 1. Resolving then clears the
  // identifier, unlike the missing index above, which keeps the last known name.
  link.variableIndex = 0;
  link.Resolve();
  EXPECT_TRUE(link.identifier.IsEmpty());
}

TEST_F(UserDataManagerTest, LocalResourcesResolveAndReleaseTheirUserData) {
  TKZLocalEntityResource fresh;
  Add<TKZUserDataBool>(fresh.helper.userData, "ONE");
  Add<TKZUserDataBool>(fresh.helper.userData, "TWO");
  fresh.ResolveLinks();
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fresh.helper.userData.GetVariable(i)->owner, &fresh.helper.userData);
    EXPECT_EQ(fresh.helper.userData.GetVariable(i)->index, i + 1);
  }
  // Releasing undoes only the owner pointers. The numbers must stay, because links store them and
  // would otherwise lose their variables on the next resolve.
  fresh.ReleaseLinks();
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(fresh.helper.userData.GetVariable(i)->owner, nullptr);
  EXPECT_EQ(fresh.helper.userData.GetVariable(1)->index, 2) << "indices survive";
}
