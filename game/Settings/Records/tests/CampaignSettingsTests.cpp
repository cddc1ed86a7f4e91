// The campaign's settings records: loading hints, domains, maps, gates,
// quests, tasks and buyables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Core/KZPropertyList.h"
#include "testsupport/ArchiveIO.h"

namespace {

// The records the lists create by class id.
class CampaignRecordClasses : public ::testing::Environment {
 public:
  // The test framework runs this once before the first test, so every test here can let a list
  // create its records without registering anything itself.
  void SetUp() override {
    RegisterObjectClass<TLoadingHintSettings>();
    RegisterObjectClass<TLoadingScreenSettings>();
    RegisterObjectClass<TLoadingSoundSettings>();
    RegisterObjectClass<TMapSettings>();
    RegisterObjectClass<TGateSettings>();
    RegisterObjectClass<TDomainSettings>();
    RegisterObjectClass<TQuestSettings>();
    RegisterObjectClass<TTaskSettings>();
    RegisterObjectClass<TBuyableSettings>();
    RegisterObjectClass<TMetaInt>();
    RegisterObjectClass<TMetaBool>();
  }
};
// The initialiser runs before main, early enough for the environment to be in place when the tests
// start. The framework takes ownership of the object, so nothing here deletes it.
const auto* const kRecordClasses = ::testing::AddGlobalTestEnvironment(new CampaignRecordClasses);

// The return type follows the pointer class that the list's GetSettings gives. The null list
// pointer sits inside decltype, which is never evaluated, so nothing is dereferenced. Callers that
// need fields of the concrete record cast the result down.
template <class List>
typename std::remove_pointer<decltype(static_cast<List*>(nullptr)->GetSettings(0))>::type* AddNamed(
    List& list, const char* name) {
  // This reference goes away when the function returns, while callers go on using the raw pointer.
  // The pointer is therefore good only as long as the list holds the item.
  TERef made;
  list.CreateItem(made);
  auto* item = made.template As<TESettings>();
  // A null name keeps the one CreateItem gave. The fade test below relies on that when it expects
  // "LoadingHint1".
  if (name) item->name = name;
  list.AddItem(item);
  return item;
}

// The cast down is valid because the tips list creates TLoadingHintSettings records. The hint is
// returned so that a test can set further fields on it.
TLoadingHintSettings* AddHint(TLoadingWindowSettings& window, bool enabled, bool towerOnly) {
  auto* hint = static_cast<TLoadingHintSettings*>(AddNamed(window.tips, nullptr));
  hint->defaultEnabled = enabled;
  hint->towerOnly = towerOnly;
  return hint;
}

}  // namespace

TEST(LoadingHints, OnlyEligibleHintsArePickedAndTwoAreAlwaysDifferent) {
  // The thread's generator, as base-library start-up gives it (another test
  // may have shut the library down).
  ASSERT_TRUE(AllocRandomSlot());
  TLoadingWindowSettings window;
  AddHint(window, true, true);    // tower maps only: never
  AddHint(window, false, false);  // not enabled: never
  TLoadingHintSettings* only = AddHint(window, true, false);
  // The address of a hint that is in no list tells an output left untouched apart from one set to
  // null or to a listed hint.
  TLoadingHintSettings sentinel;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    // Seeding before each pick makes every pass repeatable, so a failing seed fails again on the
    // next run.
    SeedRandom(seed);
    TLoadingHintSettings* first = &sentinel;
    TLoadingHintSettings* second = &sentinel;
    PickLoadingHints(&window, &first, &second);
    EXPECT_EQ(only, first);
    EXPECT_EQ(&sentinel, second) << "with one eligible hint the second output keeps the caller's value";
  }
  // From here two hints qualify, so both outputs must be filled, in either order, and never with
  // the same hint twice.
  TLoadingHintSettings* other = AddHint(window, true, false);
  std::set<TLoadingHintSettings*> firsts;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    SeedRandom(seed);
    TLoadingHintSettings* first = nullptr;
    TLoadingHintSettings* second = nullptr;
    PickLoadingHints(&window, &first, &second);
    ASSERT_TRUE((first == only && second == other) || (first == other && second == only)) << seed;
    // The set keeps each distinct first pick, so a size of 2 after 39 seeds proves that both
    // orders came up.
    firsts.insert(first);
  }
  EXPECT_EQ(2u, firsts.size()) << "either hint may come first";

  TLoadingWindowSettings empty;
  // The window's single hint is for tower maps only, so it holds a hint and yet none that
  // qualifies. The second output is passed as null here.
  AddHint(empty, true, true);
  TLoadingHintSettings* first = &sentinel;
  PickLoadingHints(&empty, &first, nullptr);
  EXPECT_EQ(&sentinel, first) << "no eligible hint leaves the outputs alone";
}

TEST(LoadingHints, TheWindowGroupFadesOverOneSecondUnlessTheArchiveSaysOtherwise) {
  TLoadingWindowSettings defaults;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(defaults);
  TLoadingWindowSettings read;
  // Seven is neither the default nor a stored value. Finding 1.0 afterwards shows that the read
  // sets the fields itself and does not just leave them as they were.
  read.fadeInDuration = read.fadeOutDuration = 7.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(1.0f, read.fadeInDuration);
  EXPECT_EQ(1.0f, read.fadeOutDuration);

  // Only the fade-in differs from the default here, so the fade-out must still read as one second
  // next to a stored 0.25.
  defaults.fadeInDuration = 0.25f;
  AddHint(defaults, true, false)->modelType = 3;
  // The same object is read into a second time, and its earlier state must not show in the result.
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(defaults)));
  EXPECT_EQ(0.25f, read.fadeInDuration);
  EXPECT_EQ(1.0f, read.fadeOutDuration);
  ASSERT_EQ(1, read.tips.GetCount());
  EXPECT_STREQ("LoadingHint1", read.tips.GetSettings(0)->GetName());
  EXPECT_EQ(3, static_cast<TLoadingHintSettings*>(read.tips.GetItem(0))->modelType);

  TEPropertyInfoList list;
  EnumerateObjectProperties(&read, &list);
  // The list and both durations are the whole property set, in this order. A new property on the
  // window has to be added here too.
  ASSERT_EQ(3, list.count);
  EXPECT_STREQ("Tips", list.items[0].name);
  EXPECT_STREQ("FadeInDuration", list.items[1].name);
  EXPECT_STREQ("FadeOutDuration", list.items[2].name);

  TLoadingScreenSettings screen;
  // The property word carries a pointer to the characters, and the setter turns it into the
  // record's own string field.
  EXPECT_TRUE(SetObjectProperty(&screen, "Image", PropertyWordFromPointer("Splash\\Tower.dds")));
  EXPECT_STREQ("Splash\\Tower.dds", screen.image.CStr());
  TLoadingSoundSettings sound;
  EXPECT_TRUE(SetObjectProperty(&sound, "Music file", PropertyWordFromPointer("Music\\Load.ogg")));
  EXPECT_STREQ("Music\\Load.ogg", sound.musicFile.CStr());
}

TEST(DomainSettings, MapsAndGatesAreFoundByNameIgnoringCaseAndByType) {
  TDomainSettings domain;
  // The first and third names differ only in case, so the lookup of "CASTLE" could match both;
  // index 0 shows that the lower one wins.
  for (const char* name : {"Castle", "Harbour", "castle"}) AddNamed(domain.maps, name);
  // Maps 1 and 2 share type 4, while map 0 keeps its default. Type 2 belongs to none of them and
  // must give null.
  static_cast<TMapSettings*>(domain.maps.GetItem(1))->type = 4;
  static_cast<TMapSettings*>(domain.maps.GetItem(2))->type = 4;
  EXPECT_EQ(0, domain.FindMapIndex("CASTLE"));
  EXPECT_EQ(1, domain.FindMapIndex("harbour"));
  EXPECT_EQ(-1, domain.FindMapIndex("Keep"));
  EXPECT_EQ(-1, domain.FindMapIndex(nullptr));
  EXPECT_EQ(domain.maps.GetItem(1), domain.FindMapByType(4)) << "the first map of the type";
  EXPECT_EQ(nullptr, domain.FindMapByType(2));

  TMapSettings* map = domain.GetMap(0);
  AddNamed(map->gates, "North Gate");
  AddNamed(map->gates, "South Gate");
  // Gates follow the same rule as maps: case is ignored, and a name that is not there gives -1.
  EXPECT_EQ(1, map->FindGateIndex("SOUTH gate"));
  EXPECT_EQ(-1, map->FindGateIndex("East Gate"));
}

TEST(MetaVariables, IntAndBoolFormatAndApplyTheirInitialValues) {
  TMetaInt number;
  number.name = "Kills";
  number.initialValue = -3;
  TMetaBool flag;
  flag.name = "Met";
  TEString text;
  // The same text object serves both calls: "false" replaces "-3", so FormatValue overwrites its
  // output where GetDescriptionText below appends.
  number.FormatValue(&text);
  EXPECT_STREQ("-3", text.CStr());
  flag.FormatValue(&text);
  EXPECT_STREQ("false", text.CStr());
  TKZPropertyList values;
  number.ApplyInitialValue(&values);
  // The value is filed under the variable's own name. The fallback of 0 differs from -3, so a
  // missing entry would fail.
  EXPECT_EQ(-3, values.GetInt("Kills", 0));
  // Any non-zero word counts as true for a bool property; 7 is used to show that it need not be 1.
  EXPECT_TRUE(SetObjectProperty(&flag, "Initial Value", 7));
  EXPECT_TRUE(flag.initialValue);
}

TEST(QuestSettings, DescriptionsByStateAreAppendedAndTasksFoundByExactName) {
  TQuestSettings quest;
  quest.description.SetWideText(u"In progress");
  quest.descriptionDone.SetWideText(u"Done");
  quest.descriptionDoneEvil.SetWideText(u"Done evilly");
  // States 3 and 0 both give the plain description, 2 the done text and 4 the evil one.
  const std::pair<int32_t, std::u16string> cases[] = {
      {3, u"In progress"}, {0, u"In progress"}, {2, u"Done"}, {4, u"Done evilly"}};
  for (const auto& [state, expected] : cases) {
    // A fresh text is needed on each pass, because GetDescriptionText adds to what the text
    // already holds.
    TELocalizedString text;
    quest.GetDescriptionText(&text, state);
    EXPECT_EQ(expected, std::u16string(text.GetWideText())) << state;
  }
  TELocalizedString text = TELocalizedString::FromWideText(u"Quest: ");
  quest.GetDescriptionText(&text, 2);
  EXPECT_EQ(u"Quest: Done", std::u16string(text.GetWideText()));

  // Two tasks may share a name. FindTask then returns the later one, and it compares case, unlike
  // the map and gate lookups above.
  TTaskSettings* first = static_cast<TTaskSettings*>(AddNamed(quest.tasks, "Find Key"));
  TTaskSettings* last = static_cast<TTaskSettings*>(AddNamed(quest.tasks, "Find Key"));
  EXPECT_NE(first, last);
  EXPECT_EQ(last, quest.FindTask("Find Key")) << "the last of that name";
  EXPECT_EQ(nullptr, quest.FindTask("find key")) << "case counts";
}

TEST(BuyableSettings, MinionCountsAbsentFromTheArchiveReadZero) {
  TBuyableSettings written;
  written.gold = 500;
  written.listType = 2;
  TBuyableSettings read;
  // The sevens must all be replaced by zero. A read that skipped absent counts would leave a sum
  // of 28.
  read.browns = read.reds = read.greens = read.blues = 7;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_EQ(0, read.GetBrowns() + read.GetReds() + read.GetGreens() + read.GetBlues());
  EXPECT_EQ(500, read.GetGold());
  EXPECT_EQ(2, read.listType);

  written.browns = 3;
  // A negative count comes back as stored, so neither the archive nor the getter limits it to
  // zero.
  written.blues = -1;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_EQ(3, read.GetBrowns());
  EXPECT_EQ(-1, read.GetBlues());

  TBuyableSettingsList list;
  TERef made;
  list.CreateItem(made);
  // The list is empty, so the name it generates ends in 1.
  EXPECT_STREQ("BUYABLE1", made.As<TESettings>()->GetName());
  EXPECT_EQ(nullptr, list.GetResourceManager()) << "a list never resolved creates without resolving";
}
