/*
 * Checks how multimedia items and their lists are archived, what they show and accept as editor
 * properties, which item kinds a list offers, and when firing or repeating lets an item start. The
 * helpers drive AccessProperty the way an editor does, and small test classes supply item kinds
 * with known names and ids. Storage tests write an object, read it into a fresh one and compare
 * fields or the bytes of a second write. The fixture registers the classes first, because lists
 * make items from class ids both on request and when read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/Object/EProperty.h"
#include "sound/Multimedia.h"
#include "base/Math/ERandom.h"
#include "sound/SoundResources.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

// The object adds its descriptors to the list in display order, and the tests compare that order
// too. The names are copied because the list ends with this function.
std::vector<std::string> PropertyNames(TEObject& object) {
  TEPropertyInfoList list;
  TEPropertyRequest request;
  request.operation = kPropertyEnumerate;
  TEPropertyValue value;
  value.descriptors = &list;
  object.AccessProperty(&request, &value);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
  return names;
}

void SetFloat(TEObject& object, const char* name, float v) {
  TEPropertyRequest request;
  request.operation = kPropertySet;
  request.name = name;
  TEPropertyValue value;
  // Floats travel as property words, so the value is converted first. The status check makes a
  // refused or misspelt name fail here rather than in a later comparison.
  value.value = PropertyWordFromFloat(v);
  object.AccessProperty(&request, &value);
  EXPECT_EQ(value.status, 0) << name;
}

// Keeps the calls in order, with duplicates, so that tests can check position and count.
struct KindMenu : TMultimediaKindMenu {
  void AddKind(const char* word, uint32_t classId) override { kinds.emplace_back(word, classId); }
  std::vector<std::pair<std::string, uint32_t>> kinds;
};

// An item kind with a word, and one inside the characters' family.
class TTestNamedItem : public TMultimediaItemR {
  TE_CLASS_INFO_WITH_BASE_ID(TTestNamedItem, TMultimediaItemR, 0x7f0001, TMultimediaItemR::kClassId)

 public:
  // The word under which the kind menus list this class; kinds without a word are left out.
  const char* GetKindName() const override { return "Named"; }
  const char* GetItemName() const override { return "Untitled"; }
};
// A kind timed in seconds from its start.
class TTestTimedItem : public TMultimediaItemR {
  TE_CLASS_INFO_WITH_BASE_ID(TTestTimedItem, TMultimediaItemR, 0x7f0003, TMultimediaItemR::kClassId)

 public:
  TTestTimedItem() { timingMode = kTimingTimed; }
};
// Has no word of its own and serves as the root of the family: the plain list must leave out what
// derives from it, and the character list must offer it.
class TTestCharacterFamily : public TMultimediaItemR {
  TE_CLASS_INFO_WITH_BASE_ID(TTestCharacterFamily, TMultimediaItemR, kCharacterMultimediaItemFamily,
                             TMultimediaItemR::kClassId)
};
class TTestCharacterItem : public TTestCharacterFamily {
  TE_CLASS_INFO(TTestCharacterItem, TTestCharacterFamily, 0x7f0002)

 public:
  const char* GetKindName() const override { return "Character only"; }
};

// Creating an item by class id works for registered classes only, so tests that use ids build on
// this fixture.
struct MultimediaResources : ::testing::Test {
  void SetUp() override {
    RegisterSoundResourceClasses();
    // The program's class table registers the kinds; here the ones used.
    RegisterObjectClass<TMultimediaItemR>();
    RegisterObjectClass<TTestTimedItem>();
    RegisterObjectClass<TTestNamedItem>();
    RegisterObjectClass<TTestCharacterFamily>();
    RegisterObjectClass<TTestCharacterItem>();
  }
};

TEST_F(MultimediaResources, ATriggerForcesTriggeredTimingOnRead) {
  struct Case {
    int32_t trigger;
    int32_t storedMode;
    int32_t readMode;
  };
  // Trigger 0 counts as a trigger and turns the stored mode 1 into 2; only -1 leaves the mode as
  // stored.
  for (const Case& c : {Case{5, 0, 2}, Case{0, 1, 2}, Case{-1, 0, 0}, Case{-1, 1, 1}}) {
    TMultimediaItemR item;
    item.triggerId = c.trigger;
    item.timingMode = c.storedMode;
    TMultimediaItemR read;
    ASSERT_TRUE(ReadArchive(read, WriteArchive(item)));
    EXPECT_EQ(read.timingMode, c.readMode) << c.trigger;
    EXPECT_EQ(read.triggerId, c.trigger);
  }
}

TEST_F(MultimediaResources, EditorShowsTimingByTheListFlagAndClampsTheSkipChance) {
  TMultimediaR list;
  TMultimediaItemR item;
  // The item finds the flags through its owner list, so it needs one before its properties are
  // listed.
  item.SetOwner(nullptr, &list);
  const std::vector<std::string> full = {"Timing Mode",      "Start Time",       "Stop Time",
                                         "RepeatDelay(s)",   "Start Time (+-)",  "Stop Time (+-)",
                                         "RepeatDelay (+-)", "Skip Chance",      "Condition Value"};
  EXPECT_EQ(PropertyNames(item), full);
  // 6 lacks the lowest bit, which the 7 used further down has; without it the time, delay and
  // variation properties disappear.
  list.flags = 6;
  EXPECT_EQ(PropertyNames(item), (std::vector<std::string>{"Timing Mode", "Skip Chance", "Condition Value"}));
  for (auto [set, stored] : {std::pair{1.5f, 1.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.25f, 0.25f}}) {
    SetFloat(item, "Skip Chance", set);
    // An exact comparison works: 0, 1 and 0.25 have exact float forms.
    EXPECT_EQ(item.skipChance, stored) << set;
  }
  // Other values are stored as given, the start time through the accessor.
  list.flags = 7;
  SetFloat(item, "Condition Value", 7.5f);
  SetFloat(item, "Start Time", 3.0f);
  EXPECT_EQ(item.conditionValue, 7.5f);
  EXPECT_EQ(item.GetStartTime(), 3.0f);
}

TEST_F(MultimediaResources, DisplayNamesAndTheKindMenu) {
  TMultimediaItemR base;
  // The base item has an empty kind word, so the name begins with the separator.
  EXPECT_STREQ(base.GetDisplayName().CStr(), " : Failure");
  TTestNamedItem named;
  EXPECT_STREQ(named.GetDisplayName().CStr(), "Named : Untitled");

  KindMenu plain;
  TMultimediaR list;
  list.ListItemKinds(&plain);
  KindMenu character;
  TCMultimediaR characterList;
  characterList.ListItemKinds(&character);
  const std::pair<std::string, uint32_t> namedKind{"Named", TTestNamedItem::kClassId};
  const std::pair<std::string, uint32_t> characterKind{"Character only", TTestCharacterItem::kClassId};
  for (const auto& kind : plain.kinds) EXPECT_FALSE(kind.first.empty());
  // A count of exactly one also catches a kind that is listed twice.
  EXPECT_EQ(std::count(plain.kinds.begin(), plain.kinds.end(), namedKind), 1);
  EXPECT_EQ(std::count(plain.kinds.begin(), plain.kinds.end(), characterKind), 0);
  // Stops the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(character.kinds.empty());
  EXPECT_EQ(character.kinds.back(), characterKind) << "character kinds come last";
  EXPECT_EQ(std::count(character.kinds.begin(), character.kinds.end(), namedKind), 1);
}

TEST_F(MultimediaResources, ListsResolveTheirItemsAndCreateOwnedOnes) {
  TMultimediaR list;
  TEObject owner, context;
  TERef made;
  ASSERT_EQ(list.CreateItem(TTestNamedItem::kClassId, made), 0);
  list.Add(made.Get());
  EXPECT_EQ(static_cast<TMultimediaItemR*>(made.Get())->GetOwnerList(), &list);
  TMultimediaR other;
  // Points the item at the wrong list on purpose, to show that ResolveLinks sets the owner again.
  static_cast<TMultimediaItemR*>(made.Get())->SetOwner(nullptr, &other);
  list.ResolveLinks(&owner, &context);
  EXPECT_EQ(list.ownerResource, &owner);
  EXPECT_EQ(list.resolutionContext, &context);
  EXPECT_EQ(list.ItemAt(0)->GetOwnerList(), &list);
  list.ReleaseLinks();
  EXPECT_EQ(list.resolutionContext, nullptr);
  // This id is not among the classes registered in SetUp.
  EXPECT_NE(list.CreateItem(0x7f00ff, made), 0) << "an unknown class";
  EXPECT_EQ(TTestNamedItem().timingMode, 1) << "kinds are timed by progress";
}

// Fields 20-33 (floats, the text, the 4-byte timing mode, the trigger) in
// their table order; absent ones take their defaults.
TEST_F(MultimediaResources, StoredFormOfTheItemFields) {
  // The header is the count 11 followed by pairs of id and offset, with offsets counted from the
  // end of the header. The text at 8 takes a 4-byte length and 3 characters, so the next field,
  // 25, starts at 8 + 7 = 15; the others are 4 bytes each, which puts the last one at 43.
  const testsupport::ByteFixture fixture =
      testsupport::ByteFixture{11, 20, 0, 21, 4, 22, 8, 25, 15, 26, 19, 28, 23, 29, 27, 30, 31, 31, 35, 32, 39, 33, 43}
          .F32(0.5f)
          .F32(2.0f)
          .I32(3)
          .Tag("hit")
          .I32(2)
          .F32(1.0f)
          .I32(40)
          .F32(0.25f)
          .F32(0.1f)
          .F32(0.2f)
          .F32(0.3f)
          .F32(5.0f);
  TMultimediaItemR item;
  item.startTime = 0.5f;
  item.stopTime = 2.0f;
  item.text = "hit";
  item.timingMode = 2;
  item.repeatDelay = 1.0f;
  item.triggerId = 40;
  item.skipChance = 0.25f;
  item.startVariation = 0.1f;
  item.stopVariation = 0.2f;
  item.repeatVariation = 0.3f;
  item.conditionValue = 5.0f;
  EXPECT_EQ(WriteArchive(item), fixture.Vector());
  TMultimediaItemR read;
  ASSERT_TRUE(ReadArchive(read, fixture.Vector()));
  // Writing the object again shows that each field was read, without comparing them one by one.
  EXPECT_EQ(WriteArchive(read), fixture.Vector());
  // Only the timing mode when everything is at its default.
  TMultimediaItemR plain;
  // One field, id 25 at offset 0, then the mode 1 as four bytes with the lowest first.
  EXPECT_EQ(WriteArchive(plain), (std::vector<uint8_t>{1, 25, 0, 1, 0, 0, 0}));
  // Tries every shorter prefix. The result of the read is left open; what counts is that it
  // returns and that the text never grows past the three stored characters.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TMultimediaItemR partial;
    ReadArchive(partial, fixture.data(), cut);
    EXPECT_LE(partial.text.Length(), 3) << cut;
  }
}

// A list keeps its items by class id and makes them again when read.
TEST_F(MultimediaResources, ListsArchiveTheirItemsByClass) {
  TCMultimediaR list;
  for (uint32_t classId : {TTestNamedItem::kClassId, TTestTimedItem::kClassId}) {
    TERef made;
    ASSERT_EQ(list.CreateItem(classId, made), 0);
    // A trigger makes reading force the mode to 2, which the checks below rely on.
    static_cast<TMultimediaItemR*>(made.Get())->triggerId = 42;
    list.Add(made.Get());
  }
  const std::vector<uint8_t> stored = WriteArchive(list);
  for (int32_t i = 0; i < 2; ++i) {
    // Writing has left the live items' modes alone, so the change belongs to reading.
    EXPECT_NE(list.ItemAt(i)->timingMode, 2);
    list.ItemAt(i)->timingMode = 2;
  }
  // Taken after the modes were set to 2 by hand, so these bytes are what the list read from the
  // earlier ones has to write.
  const std::vector<uint8_t> bytes = WriteArchive(list);
  TCMultimediaR read;
  ASSERT_TRUE(ReadArchive(read, stored));
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read.GetItem(0)->GetClassId(), TTestNamedItem::kClassId);
  EXPECT_EQ(read.GetItem(1)->GetClassId(), TTestTimedItem::kClassId);
  EXPECT_EQ(read.ItemAt(1)->triggerId, 42);
  EXPECT_EQ(read.ItemAt(1)->timingMode, 2);
  EXPECT_EQ(WriteArchive(read), bytes);
}

}  // namespace

namespace {

TEST(MultimediaDraws, SkipChanceRule) {
  struct Case {
    float chance;
    float r;
    bool starts;
  };
  // The threshold lies slightly below the chance: at 0.5 a draw of 0.4951 starts and 0.49 does
  // not, and at 1 a draw of 0.9950001 still starts. Chance 0 starts even on a draw of 0.
  const Case cases[] = {
      {0.0f, 0.0f, true},         {0.0f, 0.999f, true},        {1.0f, 0.9950001f, true},
      {1.0f, 0.99f, false},       {1.0f, 0.0f, false},         {0.5f, 0.4951f, true},
      {0.5f, 0.49f, false},       {0.5f, 0.75f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMultimediaE::SkipChanceAllowsStart(c.chance, c.r), c.starts) << c.chance << " " << c.r;
}

// Firing draws from multimedia's own generator, never the simulation's:
// what a station sees must not move the simulation's sequence.
TEST(MultimediaDraws, FiringSkipsBySkipChanceWithItsOwnGenerator) {
  TMultimediaR list;
  for (float chance : {0.0f, 1.0f, 0.5f}) {
    TERef item;
    // Adopt takes over the reference that comes with new. The list has to hold its own, since this
    // one ends with the loop body.
    item.Adopt(new TMultimediaItemR);
    static_cast<TMultimediaItemR*>(item.Get())->skipChance = chance;
    list.Add(item.Get());
  }
  // True when no slot was held before, so that the end of the test frees only a slot it took
  // itself.
  const bool ownSlot = GetRandomSlotIndex() < 0;
  ASSERT_TRUE(AllocRandomSlot());
  // A marker value: any draw from the simulation's generator would change it.
  SeedRandom(77);
  // A fixed start makes the count below the same on each run.
  TMultimediaE::presentationRandomState = 1;
  TMultimediaE media;
  media.Start(&list, nullptr, 0);
  for (int32_t i = 0; i < 400; ++i) media.Fire(&list);
  const int32_t fired = media.firedCount;
  EXPECT_EQ(GetRandomState(), 77u) << "the simulation's generator was drawn";
  if (ownSlot) FreeRandomSlot();
  // The state has moved, so the draws did come from the multimedia generator.
  EXPECT_NE(TMultimediaE::presentationRandomState, 1u);
  // The first item always; the second about once in 200; the third about half.
  EXPECT_GT(fired, 400 + 150);
  // With a threshold 0.005 below the chance, about 400 + 2 + 202 = 604 starts are expected, well
  // inside the limits of 550 and 660.
  EXPECT_LT(fired, 400 + 260);
}

}  // namespace

namespace {

std::vector<int32_t> ArchivedFieldIds(const std::vector<uint8_t>& bytes) {
  // The header: the field count, then (id, offset) byte pairs.
  std::vector<int32_t> ids;
  // Ids sit at bytes 1, 3, 5 and so on, each followed by its offset. The bytes 1, 25, 0 and then
  // data give the single id 25.
  for (int32_t i = 0; i < bytes[0]; ++i) ids.push_back(bytes[1 + 2 * i]);
  return ids;
}

TEST(MultimediaSoundItems, FieldsPropertiesAndNames) {
  TMultimediaSFXSetItem set;
  EXPECT_EQ(set.enabled, 1);
  EXPECT_STREQ(set.GetDisplayName().CStr(), "SFX Set : Untitled");
  set.loopSample = 1;
  set.enabled = 0;
  set.timingMode = 0;
  const std::vector<uint8_t> bytes = WriteArchive(set);
  // The enabled byte appears among the ids because 0 is not its default; the footstep item below,
  // left at 1, does not write it.
  EXPECT_EQ(ArchivedFieldIds(bytes), (std::vector<int32_t>{25, 40, 41, 42}));
  TMultimediaSFXSetItem read;
  ASSERT_TRUE(ReadArchive(read, bytes));
  EXPECT_EQ(read.loopSample, 1);
  EXPECT_EQ(read.enabled, 0);
  EXPECT_EQ(WriteArchive(read), bytes);
  // Nothing is compared: a read of cut data only has to return.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TMultimediaSFXSetItem partial;
    ReadArchive(partial, bytes.data(), cut);
  }

  TMultimediaSFXFootstepItem footstep;
  EXPECT_STREQ(footstep.GetDisplayName().CStr(), "Footstep SFX : Untitled");
  std::vector<int32_t> ids = ArchivedFieldIds(WriteArchive(footstep));
  // The links are always written; the enabled byte at its default is not.
  std::vector<int32_t> expected = {40};
  // 20 ids without 70 leave 19, one for each of the conditions 00 to 18.
  for (int32_t id = 60; id <= 79; ++id)
    if (id != 70) expected.push_back(id);
  std::vector<int32_t> linkIds;
  // Leaves out the fields below 40, which come from the common item.
  for (int32_t id : ids)
    if (id >= 40) linkIds.push_back(id);
  EXPECT_EQ(linkIds, expected);
  const std::vector<std::string> names = PropertyNames(footstep);
  // Guards the indexing from the end. The last 22 names are three sound properties and 19
  // conditions, so the conditions begin 19 from the end.
  ASSERT_GE(names.size(), 22u);
  EXPECT_EQ(names[names.size() - 22], "Sound");
  EXPECT_EQ(names[names.size() - 19], "SFX Condition 00");
  EXPECT_EQ(names.back(), "SFX Condition 18");
  EXPECT_EQ(footstep.GetPlayLink(TMultimediaSFXFootstepItem::kSurfaceWater), &footstep.conditions[5]);
  // 19 is one past the last condition, and both ends give null rather than a neighbouring link.
  EXPECT_EQ(footstep.GetPlayLink(19), nullptr);
  EXPECT_EQ(footstep.GetPlayLink(-1), nullptr);
  // The plain set has a single sound and returns it whatever the index is.
  EXPECT_EQ(set.GetPlayLink(5), &set.sound);
}

TEST(MultimediaSoundItems, SurfaceTypesOfMaterials) {
  // Indexed by material kind. Kinds 0 and 8 and the negative one below all give surface 0.
  const int32_t expected[] = {0, 3, 8, 15, 6, 16, 17, 18, 0};
  for (int32_t kind = 0; kind <= 8; ++kind) EXPECT_EQ(SurfaceTypeOfMaterial(kind), expected[kind]) << kind;
  EXPECT_EQ(SurfaceTypeOfMaterial(-1), 0);
}

// Repeats compare the whole microsecond counts: past 2^32 microseconds (71.6
// minutes) a repeat keeps its time.
TEST(MultimediaSoundItems, RepeatsStayOnTimeAfterSeventyTwoMinutes) {
  const int64_t wrap = int64_t{1} << 32;
  struct Case {
    int64_t last;
    int64_t now;
    bool due;
  };
  // 4320000000 microseconds, just above 2^32 = 4294967296.
  const int64_t minutes72 = int64_t{72} * 60 * 1000000;
  // With a repeat of one second, 900000 is too early and 1100000 is due. The third case crosses
  // 2^32 with 1100000 elapsed; the low 32 bits alone would put now before last and miss the
  // repeat.
  for (const Case& c : {Case{0, 900000, false}, Case{0, 1100000, true}, Case{wrap - 500000, wrap + 600000, true},
                        Case{minutes72, minutes72 + 1100000, true}, Case{minutes72, minutes72 + 900000, false}})
    EXPECT_EQ(TMultimediaSFXSetItem::RepeatIsDue(c.last, 1.0f, c.now), c.due) << c.last << " " << c.now;
}

}  // namespace
