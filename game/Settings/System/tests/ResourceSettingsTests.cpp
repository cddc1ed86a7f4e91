/*
 * Tests settings classes whose fields are described by rows of a static table. The small classes
 * below tie a member to a property name, an archive id, a starting value and a clamp, and their
 * constructors hand the table to InitSettingsFields. The tests then reach the same rows in two
 * ways: by property name, where clamps apply, and through archives, where fields are matched by id
 * and values pass unclamped. Two classes with equal ids but different defaults or row orders show
 * what an archive really holds. The last class with behaviour of its own only logs calls, to pin
 * the order in which a settings list resolves and releases.
 */
#include "game/Settings/System/ResourceSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ArchiveIO.h"

namespace {

class TTestGroup : public TSettingsGroup {
  VT_SETTINGS_CLASS(TTestGroup, TSettingsGroup, 0x46fff1)

 public:
  // The member initialisers run first and leave zeros; the table then stores the starting values,
  // so count ends as 3.
  TTestGroup() { InitSettingsFields(this, kFields); }

  float speed = 0.0f;
  int32_t count = 0;
};
const TSettingsField TTestGroup::kFieldRows[] = {
    VT_SETTING_FLOAT(TTestGroup, speed, "Speed", "", 1, 2.0, NoClamp()),
    VT_SETTING_INT(TTestGroup, count, "Count (>=1)", "", 20, 3, AtLeast(1)),
};
VT_SETTINGS_TABLE(TTestGroup);

// Has a row of each kind the tests need, plus two nested groups. The position of a row matters: it
// is the index passed to OnSettingSet and the place in the enumerated list.
class TTestRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TTestRS, TResourceSettings, 0x46fff0)

 public:
  TTestRS() {
    SetDisplayName("Test");
    InitSettingsFields(this, kFields);
  }

  float fade = 0.0f;
  float restitution = 0.0f;
  int32_t level = 0;
  uint8_t mode = 0;
  uint8_t icon = 0;
  uint8_t chance = 0;
  bool enabled = false;
  uint16_t shortEnum = 0;
  uint32_t colour = 0;
  TEString song;
  TTestGroup groups[2];
  // Starts at -2 so that a hook call with -1 can be told from no call at all.
  int32_t lastSetRow = -2;

 protected:
  void OnSettingSet(int32_t row) override { lastSetRow = row; }
};
// VT_SETTING_FLOAT0 gives restitution a start of 0.5 but no archive default, so in archives it is
// compared with 0 and falls back to 0. The plain rows use one number for both purposes.
const TSettingsField TTestRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TTestRS, fade, "Death Fade Moment (>=0.0 Sec)", "When the body fades", 40, 1.5, AtLeast(0)),
    VT_SETTING_FLOAT0(TTestRS, restitution, "Restitution", "", 41, 0.5, NoClamp()),
    VT_SETTING_INT(TTestRS, level, "Level (1-10)", "", 42, 7, Between(1, 10)),
    VT_SETTING_BYTE(TTestRS, mode, "Mode (0-3)", "", 43, 0, Between(0, 3)),
    VT_SETTING_BYTE(TTestRS, icon, "Icon Particle", "", 44, 0, NoClamp()),
    VT_SETTING_BYTE(TTestRS, chance, "Chance (%)", "", 45, 50, BytePercent()),
    VT_SETTING_BOOL(TTestRS, enabled, "Enabled", "", 46, 1),
    VT_SETTING_ENUM(TTestRS, shortEnum, "Kind", "", 0x46bb13, 47, 2, 1),
    VT_SETTING_COLOR(TTestRS, colour, "Colour", "", 48, 0xFF0000FFu),
    VT_SETTING_STRING(TTestRS, song, "Song", "", 0x46600F, 49),
    VT_SETTING_OBJECT(TTestRS, groups[0], "Group 1", "", kPropertyTypeObject, 50),
    VT_SETTING_OBJECT(TTestRS, groups[1], "Group 2", "", kPropertyTypeObject, 51),
};
VT_SETTINGS_TABLE(TTestRS);

// The same ids with other defaults: what it reads shows whether a field was
// written.
class TProbeRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TProbeRS, TResourceSettings, 0x46fff2)

 public:
  TProbeRS() { InitSettingsFields(this, kFields); }
  float fade = 0.0f;
  int32_t level = 0;
  uint8_t chance = 0;
};
// Ids 40, 42 and 45 are those of fade, level and chance in TTestRS, while the property names
// differ: archives match by id alone. The default 99 is not a TTestRS default, so it can't be
// mistaken for a value that was written.
const TSettingsField TProbeRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TProbeRS, fade, "f", "", 40, 99.0, NoClamp()),
    VT_SETTING_INT(TProbeRS, level, "l", "", 42, 99, NoClamp()),
    VT_SETTING_BYTE(TProbeRS, chance, "c", "", 45, 99, NoClamp()),
};
VT_SETTINGS_TABLE(TProbeRS);

// A property word carries no type, so the caller must pick the helper that fits the row: this one
// for integer, byte and bool rows, the next for floats.
bool ResourceSettingsSetInt(TEObject& object, const char* name, int32_t v) {
  return SetObjectProperty(&object, name, PropertyWordFromInt(v));
}
bool ResourceSettingsSetFloat(TEObject& object, const char* name, float v) {
  return SetObjectProperty(&object, name, PropertyWordFromFloat(v));
}

// Class names are compared without regard to case, unlike property names. The count of 3 in
// groups[1] shows that nested groups fill themselves from their own table.
TEST(ResourceSettings, ConstructorStoresStartingValues) {
  TTestRS s;
  EXPECT_STREQ(s.GetDisplayName().CStr(), "Test");
  EXPECT_FLOAT_EQ(s.fade, 1.5f);
  EXPECT_FLOAT_EQ(s.restitution, 0.5f);
  EXPECT_EQ(s.level, 7);
  EXPECT_EQ(s.chance, 50);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.shortEnum, 1);
  EXPECT_EQ(s.colour, 0xFF0000FFu);
  EXPECT_EQ(s.groups[1].count, 3);
  EXPECT_TRUE(s.IsKindOf(TResourceSettings::kClassId));
  EXPECT_TRUE(s.IsKindOfName("tresourcesettings"));
}

TEST(ResourceSettings, SetAppliesClampsAndNarrowsBytes) {
  TTestRS s;
  struct Case {
    const char* name;
    int32_t in;
    int32_t expected;
  };
  // Integers kept in bytes are clamped whole, then narrowed; an unclamped
  // byte keeps the low 8 bits.
  const Case cases[] = {
      {"Level (1-10)", -5, 1},  {"Level (1-10)", 11, 10}, {"Level (1-10)", 4, 4},
      {"Mode (0-3)", 256, 3},   {"Mode (0-3)", -1, 0},    {"Mode (0-3)", 2, 2},
      {"Icon Particle", -1, 255}, {"Icon Particle", 258, 2},
      {"Chance (%)", 150, 100}, {"Chance (%)", -1, 0},    {"Chance (%)", 356, 100},
      {"Enabled", 7, 1},        {"Enabled", 0, 0},
  };
  // Clamping before narrowing shows in Mode: 256 becomes 3, whereas its low byte would be 0.
  // Chance set to -1 gives 0; narrowed first it would be 255 and clamp to 100. The unclamped icon
  // turns 258 into 2.
  for (const Case& c : cases) {
    ASSERT_TRUE(ResourceSettingsSetInt(s, c.name, c.in)) << c.name;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&s, c.name, &word));
    EXPECT_EQ(IntFromPropertyWord(word), c.expected) << c.name << " set to " << c.in;
  }

  ASSERT_TRUE(ResourceSettingsSetFloat(s, "Death Fade Moment (>=0.0 Sec)", -1.0f));
  EXPECT_EQ(s.fade, 0.0f);
  ASSERT_TRUE(ResourceSettingsSetFloat(s, "Death Fade Moment (>=0.0 Sec)", 2.5f));
  EXPECT_EQ(s.fade, 2.5f);
  // Fade is the first row of the table, hence index 0.
  EXPECT_EQ(s.lastSetRow, 0);
}

// The four names lack the suffix, differ in case, end in a space or are empty. AccessProperty is
// called directly because the checks need the status and value of an unmatched request.
TEST(ResourceSettings, NamesMatchExactly) {
  TTestRS s;
  for (const char* name : {"Death Fade Moment", "death fade moment (>=0.0 Sec)", "Death Fade Moment (>=0.0 Sec) ",
                           ""}) {
    TEPropertyRequest request{kPropertySet, name};
    TEPropertyValue value;
    value.value = PropertyWordFromFloat(9.0f);
    // An arbitrary marker: an unmatched get or set must leave both the status and the value as
    // they were.
    value.status = 12345;
    s.AccessProperty(&request, &value);
    EXPECT_EQ(value.status, 12345) << name;
    EXPECT_EQ(value.value, PropertyWordFromFloat(9.0f)) << name;
    request.operation = kPropertyGet;
    s.AccessProperty(&request, &value);
    EXPECT_EQ(value.status, 12345) << name;
    EXPECT_EQ(value.value, PropertyWordFromFloat(9.0f)) << name;
  }
  EXPECT_EQ(s.fade, 1.5f);
  // The hook did run for unmatched names, with -1 in place of a row, so an override must not use
  // the row as an index unchecked.
  EXPECT_EQ(s.lastSetRow, -1);
}

TEST(ResourceSettings, EnumeratesInTableOrderAndGroupsAreGetOnly) {
  TTestRS s;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&s, &list);
  // Twelve rows give twelve entries: a group counts once and its own properties are not listed
  // here.
  ASSERT_EQ(list.count, 12);
  EXPECT_STREQ(list.items[0].name, "Death Fade Moment (>=0.0 Sec)");
  EXPECT_STREQ(list.items[0].description, "When the body fades");
  EXPECT_EQ(list.items[7].type, 0x46bb13u);
  EXPECT_EQ(list.items[8].type, kPropertyTypeColor);
  EXPECT_STREQ(list.items[11].name, "Group 2");
  EXPECT_EQ(list.items[11].type, kPropertyTypeObject);

  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&s, "Group 2", &word));
  // The word is the address of the member inside s, so it is valid only while s lives.
  EXPECT_EQ(word, PropertyWordFromPointer(&s.groups[1]));
  EXPECT_FALSE(SetObjectProperty(&s, "Group 2", 0));
  // The group answers its own properties, with its own clamps.
  ASSERT_TRUE(ResourceSettingsSetInt(s.groups[1], "Count (>=1)", 0));
  EXPECT_EQ(s.groups[1].count, 1);

  ASSERT_TRUE(SetObjectProperty(&s, "Song", PropertyWordFromPointer("victory.mp3")));
  EXPECT_STREQ(s.song.CStr(), "victory.mp3");
}

TEST(ResourceSettings, DefaultsAreNotWrittenAndAbsentFieldsReadDefaults) {
  TTestRS at;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(at);
  TProbeRS probe;
  // Zeroed first, so that 99 after the read can't be left over from the constructor.
  probe.fade = probe.chance = 0;
  probe.level = 0;
  ASSERT_TRUE(testsupport::ReadArchive(probe, bytes));
  EXPECT_EQ(probe.fade, 99.0f);  // not written
  EXPECT_EQ(probe.level, 99);
  EXPECT_EQ(probe.chance, 99);

  // Read back into changed values: the defaults return.
  TTestRS back;
  back.fade = 7.0f;
  back.level = 3;
  back.chance = 1;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.fade, 1.5f);
  EXPECT_EQ(back.level, 7);
  EXPECT_EQ(back.chance, 50);
  EXPECT_EQ(back.restitution, 0.5f);  // written: it differs from 0

  // A field without a default that the archive lacks reads 0, not its start.
  TTestRS fresh;
  // The probe stands at its defaults and has no row 41, so this archive supplies neither fade nor
  // restitution.
  ASSERT_TRUE(testsupport::ReadArchive(fresh, testsupport::WriteArchive(probe)));
  EXPECT_EQ(fresh.restitution, 0.0f);
  EXPECT_EQ(fresh.fade, 1.5f);
}

// Direct assignment skips the clamps, which lets fade go below 0 and level above 10. A clamp in
// the read path would turn 55 into 10 and lose data.
TEST(ResourceSettings, ValuesRoundTripAsFoundWithoutClamps) {
  TTestRS s;
  s.fade = -4.0f;  // archives take values as found
  s.level = 55;
  s.restitution = 0.25f;
  s.shortEnum = 0xBEEF;
  s.colour = 0x12345678u;
  s.enabled = false;
  s.song = "Defeat";
  s.groups[0].speed = 8.0f;
  s.groups[1].count = -2;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(s);
  TTestRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.fade, -4.0f);
  EXPECT_EQ(back.level, 55);
  EXPECT_EQ(back.restitution, 0.25f);
  EXPECT_EQ(back.shortEnum, 0xBEEF);
  EXPECT_EQ(back.colour, 0x12345678u);
  EXPECT_FALSE(back.enabled);
  EXPECT_STREQ(back.song.CStr(), "Defeat");
  EXPECT_EQ(back.groups[0].speed, 8.0f);
  EXPECT_EQ(back.groups[1].count, -2);
  EXPECT_EQ(testsupport::WriteArchive(back), bytes);

  // Truncated archives never crash and leave a readable object.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TTestRS partial;
    testsupport::ReadArchive(partial, bytes.data(), n);
  }
}

// Logs "+name" on resolve and "-name" on release. The log is not owned and must outlive the
// object.
class TOrderRS : public TResourceSettings {
 public:
  TOrderRS(std::vector<std::string>* log, const char* name) : log_(log) { SetDisplayName(name); }
  int32_t ResolveLinks(TResourceManager*) override {
    log_->push_back(std::string("+") + GetDisplayName().CStr());
    return 0;
  }
  int32_t ReleaseLinks() override {
    log_->push_back(std::string("-") + GetDisplayName().CStr());
    return 0;
  }

 private:
  std::vector<std::string>* log_;
};

// Adding B, A, C separates list order from both name and declaration order. A second ResolveAll
// calls the items again, and ReleaseAll also runs front to back, not in reverse.
TEST(ResourceSettings, ListResolvesAndReleasesInListOrder) {
  std::vector<std::string> log;
  TOrderRS a(&log, "A"), b(&log, "B"), c(&log, "C");
  TResourceSettingsList list;
  list.Add(&b);
  list.Add(&a);
  list.Add(&c);
  list.ResolveAll(nullptr);
  list.ResolveAll(nullptr);
  list.ReleaseAll();
  EXPECT_EQ(log, (std::vector<std::string>{"+B", "+A", "+C", "+B", "+A", "+C", "-B", "-A", "-C"}));
  EXPECT_EQ(a.GetRefCount(), 1);  // the list holds no references
}

}  // namespace

namespace {

// The same three fields, listed in another order: by ascending id the
// archives agree byte for byte.
class TMixedOrderRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TMixedOrderRS, TResourceSettings, 0x46fff3)

 public:
  TMixedOrderRS() { InitSettingsFields(this, kFields); }
  float a = 0.0f;
  int32_t b = 0;
  float c = 0.0f;
};
const TSettingsField TMixedOrderRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TMixedOrderRS, c, "C", "", 44, 1.0, NoClamp()),
    VT_SETTING_FLOAT(TMixedOrderRS, a, "A", "", 40, 1.0, NoClamp()),
    VT_SETTING_INT(TMixedOrderRS, b, "B", "", 42, 1, NoClamp()),
};
// This macro makes the archive follow ids 40, 42, 44 while enumeration keeps the row order C, A,
// B.
VT_SETTINGS_TABLE_BY_ID(TMixedOrderRS);

// Shares the class id and the field ids of TMixedOrderRS, so row order and table macro are what
// the comparison tests.
class TSortedOrderRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TSortedOrderRS, TResourceSettings, 0x46fff3)

 public:
  TSortedOrderRS() { InitSettingsFields(this, kFields); }
  float a = 0.0f;
  int32_t b = 0;
  float c = 0.0f;
};
const TSettingsField TSortedOrderRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TSortedOrderRS, a, "A", "", 40, 1.0, NoClamp()),
    VT_SETTING_INT(TSortedOrderRS, b, "B", "", 42, 1, NoClamp()),
    VT_SETTING_FLOAT(TSortedOrderRS, c, "C", "", 44, 1.0, NoClamp()),
};
VT_SETTINGS_TABLE(TSortedOrderRS);

TEST(ResourceSettings, TablesArchivedByIdWriteAscendingIdsWhateverTheEditorOrder) {
  TMixedOrderRS mixed;
  TSortedOrderRS sorted;
  // The values must differ from the default 1: fields at their default are not written, and two
  // archives without fields would match in any order.
  mixed.a = sorted.a = 2.0f;
  mixed.b = sorted.b = 3;
  mixed.c = sorted.c = 4.0f;
  EXPECT_EQ(testsupport::WriteArchive(mixed), testsupport::WriteArchive(sorted));
  TEPropertyInfoList list;
  EnumerateObjectProperties(&mixed, &list);
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(list.items[0].name, "C");
}

}  // namespace
