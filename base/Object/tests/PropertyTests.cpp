#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

namespace {

// Embedded member that answers its own properties.
class PropPart : public TEObject {
  TE_CLASS_INFO(PropPart, TEObject, 0x7F5101)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {
    TEPropertyAnswer answer(request, value);
    answer.Int("Size", "", &size);
  }
  int32_t size = 0;
};

class PropBase : public TEObject {
  TE_CLASS_INFO(PropBase, TEObject, 0x7F5102)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {
    TEPropertyAnswer answer(request, value);
    answer.Int("Count", "How many", &count);
    answer.IntInRange("Iterations (1-5)", nullptr, &iterations, 1, 5);
    answer.Float("Speed", "", &speed);
    answer.Text("Name", "", &name);
    answer.Bool("Visible", "", &visible);
    answer.Bool("Flag", "", &flag);
    answer.Color("Colour", "", &colour);
    answer.Strings("Items", "", &items);
    answer.Vector2("Offset", "", &offset);
    answer.Vector3("Position", "", &position);
    answer.Object("Part", "", &part);
    answer.ObjectList("Children", "", &children);
    answer.Member("Link", "", kPropertyTypeSettingsLink, &linkStandIn);
    answer.Information("Timing Mode", "This multimedia only fires once.");
  }

  int32_t count = 0;
  int32_t iterations = 1;
  float speed = 0.0f;
  TEString name;
  bool visible = false;
  uint8_t flag = 0;
  uint32_t colour = 0;
  TEStringList items;
  TEVector2 offset{};
  TEVector3 position{};
  PropPart part;
  TEObjectList children;
  int32_t linkStandIn = 0;
};

class PropDerived : public PropBase {
  TE_CLASS_INFO(PropDerived, PropBase, 0x7F5103)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {
    PropBase::AccessProperty(request, value);
    TEPropertyAnswer answer(request, value);
    answer.Int("Depth", "", &depth);
    answer.Text("Name", "own name", &ownName);  // also known to the base
    answer.NonNegativeFloat("Reach", "", &reach);
  }
  int32_t depth = 0;
  TEString ownName;
  float reach = 1.0f;
};

std::vector<std::string> Names(const TEPropertyInfoList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
  return names;
}

// Runs one request and returns the record.
TEPropertyValue Access(TEObject& object, int32_t operation, const char* name, uintptr_t word = 0) {
  TEPropertyRequest request{operation, name};
  TEPropertyValue value;
  value.value = word;
  object.AccessProperty(&request, &value);
  return value;
}

}  // namespace

TEST(PropertyInfoList, GrowsByTheListRuleAndStoresDescriptors) {
  TEPropertyInfoList list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 30; ++i) {
    list.Add("p", nullptr, 7);
    if (capacities.empty() || capacities.back() != list.capacity) capacities.push_back(list.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44}));
  EXPECT_EQ(list.count, 30);
  EXPECT_STREQ(list.items[29].description, "");
  EXPECT_EQ(list.items[29].type, 7u);
  list.Clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);
}

TEST(PropertyAccess, EnumerationListsBaseFirstInDeclarationOrderAndAppends) {
  PropDerived object;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&object, &list);
  const std::vector<std::string> once = {
      "Count",  "Iterations (1-5)", "Speed", "Name",     "Visible", "Flag",        "Colour", "Items",
      "Offset", "Position",         "Part",  "Children", "Link",    "Timing Mode", "Depth",  "Name",
      "Reach"};
  EXPECT_EQ(Names(list), once);
  EXPECT_STREQ(list.items[0].description, "How many");
  EXPECT_STREQ(list.items[1].description, "");  // null description
  EXPECT_EQ(list.items[0].type, kPropertyTypeInt);
  EXPECT_EQ(list.items[2].type, kPropertyTypeFloat);
  EXPECT_EQ(list.items[3].type, kPropertyTypeText);
  EXPECT_EQ(list.items[10].type, kPropertyTypeObject);
  EXPECT_EQ(list.items[11].type, kPropertyTypeObjectList);
  EXPECT_EQ(list.items[12].type, kPropertyTypeSettingsLink);
  EXPECT_EQ(list.items[13].type, kPropertyTypeInformation);
  EXPECT_STREQ(list.items[13].description, "This multimedia only fires once.");
  EXPECT_STREQ(list.items[15].description, "own name");

  EnumerateObjectProperties(&object, &list);
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Names(list), twice);
}

TEST(PropertyAccess, NamesAreCaseSensitiveAndUnknownNamesLeaveTheRecord) {
  PropBase object;
  object.count = 9;
  for (const char* name : {"count", "Count ", "COUNT", "Cou", "", "Timing Mode"}) {
    SCOPED_TRACE(name);
    TEPropertyValue get = Access(object, kPropertyGet, name, 0x55);
    EXPECT_EQ(get.status, kPropertyNotAnswered);
    EXPECT_EQ(get.value, 0x55u);
    TEPropertyValue set = Access(object, kPropertySet, name, 3);
    EXPECT_EQ(set.status, kPropertyNotAnswered);
  }
  EXPECT_EQ(Access(object, kPropertyGet, nullptr).status, kPropertyNotAnswered);
  EXPECT_EQ(Access(object, 7, "Count").status, kPropertyNotAnswered);  // no such operation
  EXPECT_EQ(object.count, 9);
  EXPECT_EQ(object.iterations, 1);
}

TEST(PropertyAccess, ScalarValuesTransferAsTheTypeSays) {
  PropBase object;
  EXPECT_TRUE(SetObjectProperty(&object, "Count", PropertyWordFromInt(-12)));
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&object, "Count", &word));
  EXPECT_EQ(IntFromPropertyWord(word), -12);
  EXPECT_EQ(object.count, -12);

  // Set clamps to the declared range.
  for (auto [given, kept] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {3, 3}, {9, 5}, {-7, 1}}) {
    SetObjectProperty(&object, "Iterations (1-5)", PropertyWordFromInt(given));
    EXPECT_EQ(object.iterations, kept) << given;
  }

  SetObjectProperty(&object, "Speed", PropertyWordFromFloat(2.5f));
  EXPECT_EQ(object.speed, 2.5f);
  GetObjectProperty(&object, "Speed", &word);
  EXPECT_EQ(word, 0x40200000u);

  SetObjectProperty(&object, "Colour", 0xFF102030u);
  EXPECT_EQ(object.colour, 0xFF102030u);

  // A non-negative float keeps values above 0 and stores 0 for the rest.
  PropDerived derived;
  for (auto [given, kept] : std::vector<std::pair<float, float>>{
           {2.5f, 2.5f}, {-1.0f, 0.0f}, {-0.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    derived.reach = 7.0f;
    SetObjectProperty(&derived, "Reach", PropertyWordFromFloat(given));
    EXPECT_EQ(derived.reach, kept) << given;
    EXPECT_FALSE(std::signbit(derived.reach)) << given;
    GetObjectProperty(&derived, "Reach", &word);
    EXPECT_EQ(FloatFromPropertyWord(word), kept) << given;
  }

  // Booleans store "not 0" and read back as 0 or 1.
  SetObjectProperty(&object, "Visible", 2);
  EXPECT_TRUE(object.visible);
  GetObjectProperty(&object, "Visible", &word);
  EXPECT_EQ(word, 1u);
  SetObjectProperty(&object, "Flag", uintptr_t{1} << 40);  // only high bits set: still not 0
  EXPECT_EQ(object.flag, 1);
  GetObjectProperty(&object, "Flag", &word);
  EXPECT_EQ(word, 1u);
  SetObjectProperty(&object, "Flag", 0);
  EXPECT_EQ(object.flag, 0);
}

TEST(PropertyAccess, TextGetsTheCharactersAndEmptySetsKeepTheBuffer) {
  PropBase object;
  uintptr_t word = 0x1;
  ASSERT_TRUE(GetObjectProperty(&object, "Name", &word));
  EXPECT_EQ(word, 0u);  // never allocated

  SetObjectProperty(&object, "Name", PropertyWordFromPointer("Render distance"));
  GetObjectProperty(&object, "Name", &word);
  EXPECT_EQ(reinterpret_cast<const char*>(word), object.name.GetCharacters());
  EXPECT_STREQ(object.name.CStr(), "Render distance");

  const char* buffer = object.name.GetCharacters();
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_TRUE(SetObjectProperty(&object, "Name", PropertyWordFromPointer(text)));
    EXPECT_TRUE(object.name.IsEmpty());
    EXPECT_EQ(object.name.GetCharacters(), buffer);
  }
  // The string's own characters assigned to it.
  object.name = "abc";
  SetObjectProperty(&object, "Name", PropertyWordFromPointer(object.name.GetCharacters()));
  EXPECT_STREQ(object.name.CStr(), "abc");
}

TEST(PropertyAccess, MembersAreReachedThroughTheirAddress) {
  PropBase object;
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&object, "Part", &word));
  ASSERT_EQ(word, PropertyWordFromPointer(&object.part));
  EXPECT_TRUE(SetObjectProperty(reinterpret_cast<TEObject*>(word), "Size", 44));
  EXPECT_EQ(object.part.size, 44);

  ASSERT_TRUE(GetObjectProperty(&object, "Children", &word));
  EXPECT_EQ(word, PropertyWordFromPointer(&object.children));
  ASSERT_TRUE(GetObjectProperty(&object, "Link", &word));
  EXPECT_EQ(word, PropertyWordFromPointer(&object.linkStandIn));

  // Get-only types ignore a set and leave the status alone.
  for (const char* name : {"Part", "Children", "Link"}) {
    TEPropertyValue set = Access(object, kPropertySet, name, 0x1234);
    EXPECT_EQ(set.status, kPropertyNotAnswered) << name;
  }
}

TEST(PropertyAccess, VectorsCopyFromAndPointToTheirComponents) {
  PropBase object;
  const TEVector2 v2{1.5f, -2.0f};
  const TEVector3 v3{3.0f, 4.0f, 5.0f};
  EXPECT_TRUE(SetObjectProperty(&object, "Offset", PropertyWordFromPointer(&v2)));
  EXPECT_TRUE(SetObjectProperty(&object, "Position", PropertyWordFromPointer(&v3)));
  EXPECT_EQ(object.offset.y, -2.0f);
  EXPECT_EQ(object.position.z, 5.0f);
  uintptr_t word = 0;
  GetObjectProperty(&object, "Position", &word);
  EXPECT_EQ(word, PropertyWordFromPointer(&object.position));
  // A null source is not applied.
  EXPECT_FALSE(SetObjectProperty(&object, "Offset", 0));
  EXPECT_FALSE(SetObjectProperty(&object, "Position", 0));
  EXPECT_EQ(object.offset.x, 1.5f);
  EXPECT_EQ(object.position.x, 3.0f);
}

TEST(PropertyAccess, StringListSetReplacesWithACopy) {
  PropBase object;
  object.items.Add("old", 1);
  TEStringList source;
  source.Add("a", 10);
  source.Add(nullptr, 20);
  source.Add("c", 30);
  ASSERT_TRUE(SetObjectProperty(&object, "Items", PropertyWordFromPointer(&source)));
  ASSERT_EQ(object.items.GetCount(), 3);
  EXPECT_STREQ(object.items.GetItem(0)->CStr(), "a");
  EXPECT_STREQ(object.items.GetItem(1)->CStr(), "");
  EXPECT_EQ(object.items.GetValue(2), 30);
  source.SetText(0, "changed");
  EXPECT_STREQ(object.items.GetItem(0)->CStr(), "a");

  // Set to itself keeps the items; a null source is refused.
  uintptr_t word = 0;
  GetObjectProperty(&object, "Items", &word);
  EXPECT_EQ(word, PropertyWordFromPointer(&object.items));
  EXPECT_TRUE(SetObjectProperty(&object, "Items", word));
  EXPECT_FALSE(SetObjectProperty(&object, "Items", 0));
  EXPECT_EQ(object.items.GetCount(), 3);
}

TEST(PropertyAccess, ANameKnownToBaseAndDerivedIsAnsweredByBoth) {
  PropDerived object;
  object.name = "base";
  object.ownName = "derived";
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&object, "Name", &word));
  EXPECT_STREQ(reinterpret_cast<const char*>(word), "derived");  // the derived class answers last
  SetObjectProperty(&object, "Name", PropertyWordFromPointer("both"));
  EXPECT_STREQ(object.name.CStr(), "both");
  EXPECT_STREQ(object.ownName.CStr(), "both");
  EXPECT_TRUE(SetObjectProperty(&object, "Count", 4));  // base property through the derived class
  EXPECT_EQ(object.count, 4);
}

TEST(PropertyAccess, EnumerationWithoutAListAndTheRootAnswerNothing) {
  PropBase object;
  TEPropertyRequest request{kPropertyEnumerate, nullptr};
  TEPropertyValue value;  // no descriptor list
  object.AccessProperty(&request, &value);
  EXPECT_EQ(value.status, kPropertyNotAnswered);

  TEObject root;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&root, &list);
  EXPECT_EQ(list.count, 0);
  EXPECT_FALSE(GetObjectProperty(&root, "Count", nullptr));
  EXPECT_FALSE(GetObjectProperty(nullptr, "Count", nullptr));
}
