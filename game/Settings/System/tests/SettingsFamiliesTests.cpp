// The settings families of the system pack: tower objects and corruption
// titles, detail levels, icons and scanner, sound effects, multiplayer
// colours, interface, environment and the other small settings.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Text/EDictionary.h"
#include "kz/Core/KZLanguageLoad.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/SystemSettings.h"
#include "kz/Core/KZPropertyList.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Returns false when the object refuses the set, so callers wrap it in ASSERT_TRUE to catch a
// misspelt property name.
bool SettingsFamiliesSetInt(TEObject& object, const char* name, int32_t v) {
  return SetObjectProperty(&object, name, PropertyWordFromInt(v));
}
bool SettingsFamiliesSetFloat(TEObject& object, const char* name, float v) {
  return SetObjectProperty(&object, name, PropertyWordFromFloat(v));
}
// Uses EXPECT because ASSERT can't be used in a function that returns a value. An unknown name is
// recorded as a failure and the zero word is converted, so the caller still gets a number.
int32_t GetInt(TEObject& object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&object, name, &word)) << name;
  return IntFromPropertyWord(word);
}

// Copies the names in enumeration order. Tests compare the count and a few positions, so a row
// that is added, dropped or moved shows up as a shift.
std::vector<std::string> Names(TEObject& object) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(&object, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
  return names;
}

// Every property answers a get under its exact name and none under the name
// in lower case; the object survives its archive written and read back, and
// every truncation of it.
void ExpectWellFormed(TEObject& object, TEObject& fresh) {
  // The object passed as fresh should be of the same class as object; it ends up holding what was
  // read, and callers go on to check its fields.
  for (const std::string& name : Names(object)) {
    uintptr_t word = 0;
    EXPECT_TRUE(GetObjectProperty(&object, name.c_str(), &word)) << name;
    std::string lower;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A name without capitals equals its lower-case form and would rightly be found, so it is left
    // out.
    if (lower != name) {
      EXPECT_FALSE(GetObjectProperty(&object, lower.c_str(), &word)) << name;
    }
  }
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(object);
  // ASSERT leaves only this helper. The calling test goes on, and its checks on fresh then run on
  // an object that was not fully read.
  ASSERT_TRUE(testsupport::ReadArchive(fresh, bytes));
  EXPECT_EQ(testsupport::WriteArchive(fresh), bytes);
  // The step grows with the length to keep large archives quick: lengths up to 64 are tried one by
  // one, then 66, 68 and so on to 128, then 131.
  for (size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
    TERef partial;
    // The partial object is made from its class id, so the class must be registered. If creation
    // fails the truncation is skipped without a failure, which is why SetUp has to list the
    // classes tested here.
    if (CreateObjectByClassId(object.GetClassId(), partial) >= 0 && partial)
      testsupport::ReadArchive(*partial, bytes.data(), n);
  }
}

class SettingsFamilies : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test of the fixture, so the same classes are registered again
  // and again within one process.
  void SetUp() override {
    RegisterSystemSettingsClasses();
    RegisterObjectClass<TCorruptionTitle>();
    RegisterObjectClass<TCorruptionTitleList>();
    RegisterObjectClass<TLoadingWindowSettings>();
    RegisterObjectClass<TLoadingHintSettingsList>();
    RegisterObjectClass<TOcclusionFadingGradientR>();
    RegisterEffectLinkClasses();
  }
};

// --- Tower objects -----------------------------------------------------------------

TEST_F(SettingsFamilies, TowerObjectsNameTheirPropertiesAndClampTheMinionValues) {
  TForgeInfoRS forge;
  EXPECT_STREQ(forge.GetDisplayName().CStr(), "Tower Objects");
  const std::vector<std::string> names = Names(forge);
  // The two ends and some inner positions are pinned, along with the total. The graveyard is a
  // nested object: it takes one place here and lists its two costs itself.
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names[0], "Graveyard");
  EXPECT_EQ(names[4], "Forge Description");
  EXPECT_EQ(names[27], "Regen Rate Bonus Description");
  EXPECT_EQ(names[28], "Minion Cuttoff (>0)");
  EXPECT_EQ(names[29], "Minion Reduction (%)");
  EXPECT_EQ(Names(forge.graveyard), (std::vector<std::string>{"Cost (Base)", "Cost (per Level)"}));

  // The reduction is held between 0 and 100. The cutoff has a floor of 0, and 0 itself is
  // accepted. The weapon limit has no clamp, so -5 is stored unchanged.
  const struct {
    const char* name;
    int32_t in, out;
  } cases[] = {{"Minion Reduction (%)", 150, 100}, {"Minion Reduction (%)", -3, 0}, {"Minion Reduction (%)", 40, 40},
               {"Minion Cuttoff (>0)", 0, 0},      {"Minion Cuttoff (>0)", -1, 0},  {"Minion Cuttoff (>0)", 7, 7},
               {"Weapon Max Imbued Minions", -5, -5}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SettingsFamiliesSetInt(forge, c.name, c.in)) << c.name;
    EXPECT_EQ(GetInt(forge, c.name), c.out) << c.name << " " << c.in;
  }

  forge.weaponMaxImbued = 7;
  forge.armorMaxImbued = 8;
  forge.helmetMaxImbued = 9;
  // Kinds 1 to 3 share the weapon limit, 4 is armor and 5 is helmet. Kinds on either side, 0 and
  // 6, give 0 rather than an error.
  const int32_t expected[] = {0, 7, 7, 7, 8, 9, 0};
  for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(forge.GetMaxImbuedMinions(kind), expected[kind]) << kind;

  ASSERT_TRUE(SettingsFamiliesSetInt(forge.graveyard, "Cost (Base)", 5));
  ASSERT_TRUE(SettingsFamiliesSetInt(forge.graveyard, "Cost (per Level)", 4));
  // The argument is multiplied by the per-level cost and the base is added once: 3 * 4 + 5 = 17.
  EXPECT_EQ(forge.graveyard.GetResurrectionCost(3), 3 * 4 + 5);

  forge.texts[3].SetKey("FORGE_NEW");
  TForgeInfoRS read;
  ExpectWellFormed(forge, read);
  EXPECT_STREQ(read.texts[3].GetKey().CStr(), "FORGE_NEW");
  EXPECT_EQ(read.graveyard.baseCost, 5);
  EXPECT_EQ(read.weaponMaxImbued, 7);
  // The 7 is left from the last cutoff case in the table above, so reordering those cases changes
  // what is expected here.
  EXPECT_EQ(read.minionCutoff, 7);
}

// ResolveLinks does two jobs: it gives a text without a dictionary manager the core one, and it
// translates texts that are not yet resolved. A manager that was set beforehand must not be
// replaced. No resource manager is needed for this, hence nullptr.
TEST_F(SettingsFamilies, TowerObjectTextsAreBoundWhenUnboundAndTranslatedAgain) {
  // Declared before forge so that it is destroyed after it; a text in forge keeps a pointer to
  // this manager.
  TEDictionaryManager own;
  TForgeInfoRS forge;
  forge.texts[0].SetManager(&own);
  forge.texts[0].SetKey("forge");
  forge.texts[1].SetKey("total");
  forge.ResolveLinks(nullptr);
  EXPECT_EQ(forge.texts[0].GetManager(), &own);  // kept
  EXPECT_TRUE(forge.texts[0].IsResolved());
  EXPECT_EQ(forge.texts[1].GetManager(), GetCoreDictionaryManager());
  EXPECT_TRUE(forge.texts[1].IsResolved());
  // A text whose key changed after resolving is translated again.
  forge.texts[0].SetKey("other");
  // Setting a new key drops the resolved state but not the manager, so a caller has to run
  // ResolveLinks again before relying on the translation.
  EXPECT_FALSE(forge.texts[0].IsResolved());
  forge.ResolveLinks(nullptr);
  EXPECT_TRUE(forge.texts[0].IsResolved());
  EXPECT_EQ(forge.texts[0].GetManager(), &own);
  EXPECT_EQ(forge.ReleaseLinks(), 0);
}

// CreateItem hands back an item with preset names without putting it in the list; AddItem is a
// separate step. Duplicate names are accepted, so a search can have more than one match.
TEST_F(SettingsFamilies, CorruptionTitlesAreCreatedAsSheepSlayerAndFoundIgnoringCase) {
  TCorruptionTitleList titles;
  TERef made;
  titles.CreateItem(made);
  auto* first = made.As<TCorruptionTitle>();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetName(), "SheepSlayer");
  EXPECT_STREQ(first->displayName.CStr(), "Slayer of Sheep");
  ASSERT_GE(titles.AddItem(first), 0);
  TERef second;
  titles.CreateItem(second);
  ASSERT_NE(second.As<TCorruptionTitle>(), nullptr);
  // Both items start with the same name, so the id is what tells them apart.
  EXPECT_NE(second.As<TCorruptionTitle>()->id, first->id);
  // In capitals this name still matches the search below, which must nevertheless return the item
  // added first.
  second.As<TCorruptionTitle>()->name = "SHEEPSLAYER";
  titles.AddItem(second.As<TCorruptionTitle>());

  EXPECT_EQ(titles.FindByName("sheepslayer"), first);  // from the front
  EXPECT_EQ(titles.FindByName("Wolf"), nullptr);
  EXPECT_EQ(titles.FindByName(nullptr), nullptr);
}

// --- Detail levels, icons, scanner ----------------------------------------------------

TEST_F(SettingsFamilies, DetailLevelsClampDebrisAndReadAbsentFieldsAsDeclared) {
  TDetailLevelRS level;
  const std::vector<std::string> names = Names(level);
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names[0], "Soil Cover Range");
  EXPECT_EQ(names[11], "Debris Detail (%) [0 .. 1]");
  EXPECT_EQ(names[21], "Cross-Fader Distances");
  // A new object starts at 36, while the archive default for the same field is 24. The two numbers
  // are separate and must not be merged.
  EXPECT_EQ(level.soilCoverRange, 36.0f);

  // Naming std::pair in the first element lets the list type be deduced; the braced elements after
  // it take that type.
  for (const auto& c : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.6f, 0.6f}}) {
    ASSERT_TRUE(SettingsFamiliesSetFloat(level, "Debris Detail (%) [0 .. 1]", c.first));
    EXPECT_FLOAT_EQ(level.debrisDetail, c.second) << c.first;
  }
  ASSERT_TRUE(SettingsFamiliesSetInt(level, "Shadows Enabled", 7));
  EXPECT_TRUE(level.shadowsEnabled);

  // Shadow fade start and "Shadows Enabled" have no declared default: an
  // archive without them reads 0 and false; "Soil Cover Range" (id 0) reads
  // its default 24.
  TDetailLevelRS source;
  // These are the values that are left out of an archive. A new object starts at 40 for the fade
  // start and 36 for the soil range, so finding 0 and 24 in read proves that the read itself put
  // them there.
  source.shadowFadeStart = 0.0f;
  source.shadowsEnabled = false;
  source.soilCoverRange = 24.0f;
  TDetailLevelRS read;
  ExpectWellFormed(source, read);
  EXPECT_EQ(read.shadowFadeStart, 0.0f);
  EXPECT_FALSE(read.shadowsEnabled);
  EXPECT_EQ(read.soilCoverRange, 24.0f);
  EXPECT_EQ(read.shadowFadeRange, 20.0f);
  // The start of 40 still holds for an object that was never read.
  EXPECT_EQ(TDetailLevelRS().shadowFadeStart, 40.0f);
}

// The steps act on one object, so each row builds on the one before. The rule is that the high
// range never exceeds the low one, and the field just set wins while the other moves. Setting low
// to -5 clamps it to 0 and pulls high from 10 to 0; setting high to 30 lifts low to 30; setting
// low to 40 leaves high alone. A negative speed such as -0.5 is stored as exactly -1.
TEST_F(SettingsFamilies, CrossFadeRangesStayOrderedAndNegativeSpeedsDisableTheFade) {
  TLODCrossFaderDistancesR d;
  const struct {
    const char* name;
    float value, high, low, speed;
  } steps[] = {
      {"Low Detail Range (>= 0.0) (m)", 10.0f, 10.0f, 10.0f, 1.0f},
      {"Low Detail Range (>= 0.0) (m)", -5.0f, 0.0f, 0.0f, 1.0f},
      {"High Detail Range (>= 0.0) (m)", 30.0f, 30.0f, 30.0f, 1.0f},
      {"Low Detail Range (>= 0.0) (m)", 40.0f, 30.0f, 40.0f, 1.0f},
      {"Fade Speed (>= 0.0f) (-1.0f = disabled)", -0.5f, 30.0f, 40.0f, -1.0f},
      {"Fade Speed (>= 0.0f) (-1.0f = disabled)", 2.5f, 30.0f, 40.0f, 2.5f},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(SettingsFamiliesSetFloat(d, s.name, s.value)) << s.name;
    EXPECT_EQ(d.highDetailRange, s.high) << s.name << " " << s.value;
    EXPECT_EQ(d.lowDetailRange, s.low) << s.name << " " << s.value;
    EXPECT_EQ(d.fadeSpeed, s.speed) << s.name << " " << s.value;
  }
}

TEST_F(SettingsFamilies, TheDisplayPicksItsDetailLevelFromTheOptions) {
  TDetailLevelRS levels[4];
  // Gives the four levels 10, 20, 30 and 40, so that the value found in the result tells which
  // level was copied.
  for (int32_t i = 0; i < 4; ++i) levels[i].visibilityNear = 10.0f * (i + 1);
  // Differs from 0.3, 0.6 and 1.0, the values the debris option can select, so a debris detail
  // kept from High can be recognised below.
  levels[TDetailLevelRS::kHigh].debrisDetail = 0.8f;
  const struct {
    int32_t option, level, shadowDetail;
    bool motionBlur, edgeBlurring;
  } cases[] = {{0, 0, 0, false, false}, {1, 1, 1, true, false}, {2, 2, 2, true, true},
               {3, 3, 2, true, true},   {7, 2, 2, true, true},  {-1, 2, 2, true, true}};
  // Options 0 to 3 pick the level of that index; 7 and -1 fall back to index 2, High. Motion blur
  // is off at level 0 only, while edge blurring and depth of field need level 2 or more. Shadow
  // detail follows the level up to 2, so level 3 also gives 2.
  for (const auto& c : cases) {
    TKZRegistry options;
    options.SetInt("GameDetailLevel", c.option);
    TDetailLevelRS out;
    // The result is the option as found, not the level used: for 7 it is 7, although High was
    // copied. Callers can't use it as an index without a range check.
    EXPECT_EQ(ChooseDetailLevel(&options, levels, &out), c.option);
    EXPECT_EQ(out.visibilityNear, 10.0f * (c.level + 1)) << c.option;
    EXPECT_EQ(out.shadowDetail, c.shadowDetail) << c.option;
    EXPECT_EQ(out.motionBlur, c.motionBlur) << c.option;
    EXPECT_EQ(out.edgeBlurring, c.edgeBlurring) << c.option;
    EXPECT_EQ(out.depthOfField, c.edgeBlurring) << c.option;
  }
  TDetailLevelRS out;
  EXPECT_EQ(ChooseDetailLevel(nullptr, levels, &out), 2);  // no options: High

  // Custom: High, then the options.
  const struct {
    int32_t debris;
    float expected;
  } debris[] = {{0, 0.3f}, {1, 0.6f}, {2, 1.0f}, {5, 0.8f}};
  // Option 4 copies High and then applies the single options. Debris 0, 1 and 2 map to 0.3, 0.6
  // and 1.0, and the unknown 5 keeps High's 0.8. Particle detail is a percentage, so 50 becomes
  // 0.5. A texture detail of 9 comes out as 2.
  for (const auto& c : debris) {
    TKZRegistry options;
    options.SetInt("GameDetailLevel", 4);
    options.SetInt("ParticleDetail", 50);
    options.SetInt("DebrisDetail", c.debris);
    options.SetInt("TextureDetail", 9);
    options.SetInt("ShadowDetail", 1);
    options.SetBool("Shadows", false);
    options.SetBool("MotionBlur", false);
    TDetailLevelRS custom;
    // Turned off beforehand to show that the output is overwritten even for a field whose option
    // was not set.
    custom.normalMapping = false;
    EXPECT_EQ(ChooseDetailLevel(&options, levels, &custom), 4);
    EXPECT_FLOAT_EQ(custom.debrisDetail, c.expected) << c.debris;
    EXPECT_FLOAT_EQ(custom.maxParticleDetail, 0.5f);
    EXPECT_EQ(custom.visibilityNear, 30.0f);  // High's
    EXPECT_EQ(custom.textureDetail, 2);
    EXPECT_EQ(custom.shadowDetail, 1);
    EXPECT_FALSE(custom.shadowsEnabled);
    EXPECT_FALSE(custom.motionBlur);
    EXPECT_TRUE(custom.edgeBlurring);
    EXPECT_TRUE(custom.normalMapping);
  }
}

// Particle numbers are kept in one byte and are not clamped, so -1 is stored as 255 and reads back
// as 255, not as -1.
TEST_F(SettingsFamilies, IconParticlesAreBytesAndThePieBaseSizeIsNotArchived) {
  TIconRS icons;
  EXPECT_STREQ(icons.GetDisplayName().CStr(), "Particle Icons");
  const std::vector<std::string> names = Names(icons);
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names[0], "Talk Icon Particle");
  EXPECT_EQ(names[6], "Arrow Circle Glow Particle");
  EXPECT_EQ(names[21], "Pie focuse only back glow particle");
  EXPECT_EQ(names[25], "Pie focused color");

  ASSERT_TRUE(SettingsFamiliesSetInt(icons, "Pie back glow particle", -1));
  EXPECT_EQ(GetInt(icons, "Pie back glow particle"), 255);
  ASSERT_TRUE(SettingsFamiliesSetInt(icons, "Arrow Down Glow Particle", 300));
  // The glow is the second element of the arrow pair. 300 keeps its low 8 bits and becomes 44.
  EXPECT_EQ(icons.arrowDown[1], 300 & 0xFF);
  ASSERT_TRUE(SettingsFamiliesSetFloat(icons, "Icon Base Size (0.0-5.0)", 9.0f));
  EXPECT_EQ(icons.iconBaseSize, 5.0f);
  ASSERT_TRUE(SettingsFamiliesSetFloat(icons, "Task Cancel Distance (0.0-100.0)", -1.0f));
  EXPECT_EQ(icons.taskCancelDistance, 0.0f);

  // An archive without id 61 reads the declared 1, not the starting 85; the
  // arrow pairs are always written; "Pie Base Size" returns to 0.25.
  icons.pieFocusOnlyBackGlow = 1;
  // Set away from 0.25 so that a value carried over by the archive would be noticed after the
  // read.
  icons.pieBaseSize = 2.0f;
  icons.arrowUp[0] = 7;
  TIconRS read;
  // Checked before the read, because the 1 expected afterwards proves something only if the object
  // did not start with it.
  EXPECT_EQ(read.pieFocusOnlyBackGlow, 85);
  ExpectWellFormed(icons, read);
  EXPECT_EQ(read.pieFocusOnlyBackGlow, 1);
  EXPECT_EQ(read.pieBaseSize, 0.25f);
  EXPECT_EQ(read.arrowUp[0], 7);
  EXPECT_EQ(read.arrowDown[1], 300 & 0xFF);
  EXPECT_EQ(read.pieBackGlow, 255);

  EXPECT_EQ(icons.GetAlertIcon(0), icons.attachIcon);
  EXPECT_EQ(icons.GetAlertIcon(1), icons.pushIcon);
  // An alert kind without an icon gives -1, which callers must test before using the result as a
  // particle number.
  EXPECT_EQ(icons.GetAlertIcon(2), -1);
  EXPECT_EQ(icons.GetPieNearFade(36.0f), 1.0f);
  // The fade rises linearly from 0 at 9 to 1 at 25 and is held at those ends outside the range, so
  // 16 gives 7 / 16 = 0.4375.
  EXPECT_FLOAT_EQ(icons.GetPieNearFade(16.0f), (16.0f - 9.0f) / (25.0f - 9.0f));
  EXPECT_EQ(icons.GetPieNearFade(1.0f), 0.0f);
}

TEST_F(SettingsFamilies, ScannerColoursKeepTheirDefaults) {
  TScannerRS scanner;
  EXPECT_EQ(Names(scanner), (std::vector<std::string>{"Water Color", "Walkplane Color", "Inaccessible Terrain Color",
                                                      "Inaccessible Water Color"}));
  // With the top byte 0xFF the colour is negative as an int32_t; the cast brings it back to the
  // unsigned form it is compared with.
  EXPECT_EQ(static_cast<uint32_t>(GetInt(scanner, "Inaccessible Water Color")), 0xFF8B4E10u);
  ASSERT_TRUE(SettingsFamiliesSetInt(scanner, "Water Color", 0x12345678));
  TScannerRS read;
  ExpectWellFormed(scanner, read);
  EXPECT_EQ(read.waterColour, 0x12345678u);
  EXPECT_EQ(read.walkplaneColour, 0xFFB0C0CDu);
}

// --- Sound effects ------------------------------------------------------------------------

class SFXSettingsDouble : public TEDataResource {
  // Class info is all this double needs: it is registered under an id so that sound links have
  // something to resolve to.
  TE_CLASS_INFO(SFXSettingsDouble, TEDataResource, 0x40000b0)
};

TEST_F(SettingsFamilies, SoundSettingsClampChannelsAndTheSpeechModifier) {
  TSoundFXRS sound;
  EXPECT_STREQ(sound.GetDisplayName().CStr(), "SoundFX");
  // The start of 0 lies below the lower limit of 16. The clamp acts when the property is set, not
  // when the object is built.
  EXPECT_EQ(sound.soundChannels, 0);
  const std::vector<std::string> names = Names(sound);
  ASSERT_EQ(names.size(), 85u);
  EXPECT_EQ(names[0], "Sound Channels (16-256)");
  EXPECT_EQ(names[2], "SpeechModifierFadeTime (s)");
  EXPECT_EQ(names[10], "Send Minion SFX");
  EXPECT_EQ(names[21], "Callback all Brown Minions SFX, Minor&Major");
  EXPECT_EQ(names[52], "Start Minion Sweep SFX");
  EXPECT_EQ(names[53], "Loop Minion Sweep SFX");
  EXPECT_EQ(names[56], "Add Gold to Tower SFX");
  EXPECT_EQ(names[84], "Non-Mounted Blue Minion Button Press SFX");

  // The modifier is held between 0 and 1 and the two fade times have a floor of 0. The 2D speech
  // volume passes 2.0 unchanged, so it must not be given the modifier's upper limit.
  const struct {
    const char* name;
    float in, out;
  } floats[] = {{"SpeechVolumeModifier (0-1)", 1.5f, 1.0f},
                {"SpeechVolumeModifier (0-1)", -0.2f, 0.0f},
                {"Speech Volume: 2D", 2.0f, 2.0f},
                {"MapTransitionFadeTime (s)", -1.0f, 0.0f},
                {"SpeechModifierFadeTime (s)", -1.0f, 0.0f}};
  for (const auto& c : floats) {
    ASSERT_TRUE(SettingsFamiliesSetFloat(sound, c.name, c.in)) << c.name;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&sound, c.name, &word));
    EXPECT_EQ(FloatFromPropertyWord(word), c.out) << c.name << " " << c.in;
  }
  for (const auto& c : {std::pair{8, 16}, {300, 256}, {100, 100}}) {
    ASSERT_TRUE(SettingsFamiliesSetInt(sound, "Sound Channels (16-256)", c.first));
    EXPECT_EQ(sound.soundChannels, c.second);
  }
  // The setter used from code applies the same limit as the property, so 3 becomes 1.
  sound.SetSpeechVolumeModifier(3.0f);
  EXPECT_EQ(sound.speechVolumeModifier, 1.0f);

  // An archive without id 82 (the default 64 is not written) reads 64.
  sound.soundChannels = 64;
  // Links are addressed here by archive id, not by their index in the array. Id 133 is the link at
  // kTargetSwitch, which is how the value is read back below.
  sound.FindLinkById(78)->delay = 0.25f;
  sound.FindLinkById(133)->settings.SetResourceId(9);
  TSoundFXRS read;
  ExpectWellFormed(sound, read);
  EXPECT_EQ(read.soundChannels, 64);
  EXPECT_EQ(read.FindLinkById(78)->delay, 0.25f);
  EXPECT_EQ(read.links[TSoundFXRS::kTargetSwitch].settings.GetResourceId(), 9);
  // An id that belongs to no link gives null, so the result must be checked before use.
  EXPECT_EQ(read.FindLinkById(91), nullptr);
  // After a read the links must report to the object that holds them. Pointing at the source
  // object instead would leave them dangling once it is gone.
  EXPECT_EQ(read.links[0].GetNotifyTarget(), &read);
}

TEST_F(SettingsFamilies, SoundLinksResolveAndReleaseTheirSettings) {
  TERef managerRef;
  managerRef.Adopt(new TResourceManager);
  auto* manager = managerRef.As<TResourceManager>();
  TERef boom;
  boom.Adopt(new SFXSettingsDouble);
  // The id 5 is what connects the two sides: the links below store the same number and find this
  // resource through the manager.
  ASSERT_EQ(manager->RegisterResource(static_cast<TEResource*>(boom.Get()), "Boom", 5), S_OK);

  TSoundFXRS sound;
  for (TKZSFXLink& link : sound.links) link.settings.SetResourceId(5);
  sound.ResolveLinks(manager);
  for (const TKZSFXLink& link : sound.links) EXPECT_EQ(link.settings.GetTarget(), boom.Get());
  // Releasing clears the targets but keeps the resource ids, which is why the second ResolveLinks
  // finds the same resource without setting the ids again.
  sound.ReleaseLinks();
  for (const TKZSFXLink& link : sound.links) EXPECT_EQ(link.settings.GetTarget(), nullptr);
  sound.ResolveLinks(manager);
  for (const TKZSFXLink& link : sound.links) EXPECT_EQ(link.settings.GetTarget(), boom.Get());
  // Done before the resource is unregistered, so that no link still points to it when it leaves
  // the manager.
  sound.ReleaseLinks();
  manager->UnregisterResource(static_cast<TEResource*>(boom.Get()));
}

// --- Multiplayer --------------------------------------------------------------------------

TEST_F(SettingsFamilies, MultiplayerColoursArePackedOpaqueAndReadAsFound) {
  TMultiplayerRS mp;
  EXPECT_STREQ(mp.GetDisplayName().CStr(), "Multiplayer");
  EXPECT_EQ(Names(mp), (std::vector<std::string>{
                           "Gate spawn safe range", "Plunder Gold Drop Item", "Min Plunder Score Limit",
                           "Max Plunder Score Limit", "Plunder Score Limit Step", "Min Death Match Score Limit",
                           "Max Death Match Score Limit", "Death Match Score Limit Step", "Player Colors"}));
  // The object starts at 0 although the archive default of this limit is 500.
  EXPECT_EQ(mp.minPlunderScoreLimit, 0);
  EXPECT_EQ(mp.plunderGoldDropItem.acceptedKinds, TItemLinkR::kTreasure);

  TMultiplayerPlayerColors& colours = mp.playerColours;
  EXPECT_STREQ(colours.GetDisplayName(), "Multiplayer Player Colors");
  const std::vector<std::string> names = Names(colours);
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names[0], "Black");
  EXPECT_EQ(names[10], "Silver");
  EXPECT_EQ(names[11], "Black Icon");
  EXPECT_EQ(names[21], "Silver Icon");
  const uint32_t packed[] = {0xFF000000, 0xFFFFFFFF, 0xFF00FFFF, 0xFF007FFF, 0xFFFF7FFF, 0xFF0000FF,
                             0xFFFF007F, 0xFFFF0000, 0xFF00FF00, 0xFF3F3F7F, 0xFFBFBFBF};
  // Red sits in the lowest byte and the top byte is alpha, which is 0xFF in all eleven starting
  // colours.
  for (int32_t i = 0; i < TMultiplayerPlayerColors::kColourCount; ++i) EXPECT_EQ(colours.colours[i], packed[i]) << i;

  // Setting a colour by property forces the alpha byte to 0xFF, so 0x00123456 is stored as
  // 0xFF123456.
  ASSERT_TRUE(SettingsFamiliesSetInt(colours, "Black", 0x00123456));
  EXPECT_EQ(colours.colours[0], 0xFF123456u);

  // A table without id 45 reads "Red" as 0; the limits absent read their
  // archive defaults.
  colours.colours[TMultiplayerPlayerColors::kRed] = 0;
  mp.maxPlunderScoreLimit = 5000;  // the default: not written
  mp.plunderScoreLimitStep = 250;
  mp.plunderGoldDropItem.SetResourceId(12);
  TMultiplayerRS read;
  ExpectWellFormed(mp, read);
  // The zero was assigned to the field directly and comes back as zero: reading an archive does
  // not force the alpha byte as a property set does.
  EXPECT_EQ(read.playerColours.colours[TMultiplayerPlayerColors::kRed], 0u);
  EXPECT_EQ(read.playerColours.colours[0], 0xFF123456u);
  EXPECT_EQ(read.maxPlunderScoreLimit, 5000);
  EXPECT_EQ(read.plunderScoreLimitStep, 250);
  EXPECT_EQ(read.minPlunderScoreLimit, 0);  // differs from 500: written
  EXPECT_EQ(read.plunderGoldDropItem.GetResourceId(), 12);
}

// First choices of all requests are settled before any second choice, and whoever is left takes
// the lowest free colour. With wishes {4, 128}, {4, 9}, {9, 128} the third request gets 9 first,
// so the second loses both its choices and takes 0, and the fourth, without wishes, takes 1.
TEST_F(SettingsFamilies, PlayerColoursSettleFirstChoicesBeforeSecondChoices) {
  TMultiplayerPlayerColors table;
  TColourAssignmentState state;
  // Takes at most kColourRequestCount wishes, since they are copied into a fixed array without a
  // check. Requests beyond the given wishes keep their initial state, and all results are
  // returned.
  const auto Assign = [&](std::vector<std::pair<int32_t, int32_t>> wishes) {
    TPlayerColourRequest requests[kColourRequestCount];
    for (size_t i = 0; i < wishes.size(); ++i) {
      requests[i].firstChoice = wishes[i].first;
      requests[i].secondChoice = wishes[i].second;
    }
    AssignPlayerColours(&table, requests, &state);
    std::vector<int32_t> out;
    for (const TPlayerColourRequest& r : requests) out.push_back(r.assigned);
    return out;
  };
  EXPECT_EQ(Assign({}), (std::vector<int32_t>{0, 1, 2, 3}));
  // The second request loses 5 to the first but gets its second choice, 8; the two without wishes
  // then take 0 and 1.
  EXPECT_EQ(Assign({{5, 7}, {5, 8}}), (std::vector<int32_t>{5, 8, 0, 1}));
  // Naming the same colour twice gives no second chance: 5 is gone, so this request falls through
  // to 0.
  EXPECT_EQ(Assign({{5, 7}, {5, 5}}), (std::vector<int32_t>{5, 0, 1, 2}));
  // The second request's second choice is the third request's first choice.
  EXPECT_EQ(Assign({{4, 128}, {4, 9}, {9, 128}}), (std::vector<int32_t>{4, 0, 9, 1}));
  // The state keeps a pointer to the table, so the table must stay alive until the state is
  // cleared.
  EXPECT_EQ(state.table, &table);

  TPlayerColourRequest requests[kColourRequestCount];
  requests[0].firstChoice = TMultiplayerPlayerColors::kOrange;
  AssignPlayerColours(&table, requests, &state);
  // The colour is unpacked into red, green, blue and alpha from 0 to 1. Orange is packed as
  // 0xFF007FFF, so its green is 127 / 255.
  EXPECT_FLOAT_EQ(requests[0].colour[0], 1.0f);
  EXPECT_FLOAT_EQ(requests[0].colour[1], 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(requests[0].colour[2], 0.0f);
  EXPECT_FLOAT_EQ(requests[0].colour[3], 1.0f);
  // Orange already went to request 0 in the call above, yet asking for it again still returns
  // true.
  EXPECT_TRUE(TryAssignPlayerColour(TMultiplayerPlayerColors::kOrange, TColourChoice::First, requests, &state));
  EXPECT_FALSE(TryAssignPlayerColour(10, TColourChoice::Second, requests, &state));

  InitPlayerColourRequest(&requests[0]);
  EXPECT_EQ(requests[0].firstChoice, kNoPlayerColour);
  EXPECT_EQ(requests[0].assigned, kNoPlayerColour);
  EXPECT_EQ(requests[0].colour[1], 1.0f);
  ClearColourAssignment(&state);
  EXPECT_EQ(state.table, nullptr);
}

// --- Interface and the small settings ------------------------------------------------------

TEST_F(SettingsFamilies, InterfaceSettingsHoldTwelveLightingSetsAndTheLoadingWindow) {
  TInterfaceRS ui;
  // The 23 entries are the loading window, the twelve lighting sets at 1 to 12 and ten more
  // settings from 13 on.
  const std::vector<std::string> names = Names(ui);
  ASSERT_EQ(names.size(), 23u);
  EXPECT_EQ(names[0], "LoadingWindowSettings");
  EXPECT_EQ(names[1], "Lighting Set #0");
  EXPECT_EQ(names[12], "Lighting Set #11");
  EXPECT_EQ(names[13], "HealthWarningThresholdStart");
  EXPECT_EQ(names[22], "PossessedWarningThreshold");
  // The spelling "Light 1 DX0" is part of the interface: properties are found by exact name, so
  // changing it breaks whoever asks for it.
  EXPECT_EQ(Names(ui.lightingSets[0]),
            (std::vector<std::string>{"Light Ambient", "Light 0 DX", "Light 0 DY", "Light 0 DZ", "Light 0 Color",
                                      "Light 1 DX0", "Light 1 DY", "Light 1 DZ", "Light 1 Color"}));
  EXPECT_EQ(ui.lightingSets[3].ambient, 0xAAAAAAu);
  EXPECT_EQ(ui.lightingSets[3].lights[1].direction[1], -1.0f);

  // The changes touch the last set and a middle one, and a different light in each, so that values
  // read into the wrong set or light would be noticed.
  ui.lightingSets[11].lights[1].colour = 0xFF00FF00;
  ui.lightingSets[2].lights[0].direction[0] = 0.5f;
  ui.loadingWindow.fadeInDuration = 3.0f;
  ui.healthPerBar = 70;
  TInterfaceRS read;
  ExpectWellFormed(ui, read);
  EXPECT_EQ(read.lightingSets[11].lights[1].colour, 0xFF00FF00u);
  EXPECT_EQ(read.lightingSets[2].lights[0].direction[0], 0.5f);
  EXPECT_EQ(read.loadingWindow.fadeInDuration, 3.0f);
  EXPECT_EQ(read.healthPerBar, 70);

  TintLightingSet copy;
  // CopyValues takes the values over from another set, here one that came from an archive.
  copy.CopyValues(read.lightingSets[11]);
  EXPECT_EQ(copy.lights[1].colour, 0xFF00FF00u);
}

TEST_F(SettingsFamilies, WaterOffsetsStayOrderedAndTheSmallSettingsClamp) {
  TEnvironmentRS env;
  EXPECT_EQ(Names(env), (std::vector<std::string>{"Collapsed Objects Fade Time (>=0.0 Sec)",
                                                  "Dropped Items Fade Time (>=0.0 Sec)",
                                                  "Thunder Fade Out Time (>=0.0 Sec)",
                                                  "Shallow Water Offset (>=0 meters, < Deep Water Offset)",
                                                  "Deep Water Offset (> Shallow Water Offset)"}));
  const char* shallow = "Shallow Water Offset (>=0 meters, < Deep Water Offset)";
  const char* deep = "Deep Water Offset (> Shallow Water Offset)";
  // The steps share one object and build on each other. Shallow may not exceed deep, and here the
  // field being set gives way while the other stays: shallow 3 is cut to the deep 2, and deep 0.5
  // is raised to the shallow 0.6. The cross-fader ranges work the other way round and move the
  // other field. Equal offsets are allowed.
  const struct {
    const char* name;
    float in, shallow, deep;
  } steps[] = {{shallow, 3.0f, 2.0f, 2.0f}, {shallow, -1.0f, 0.0f, 2.0f}, {shallow, 0.6f, 0.6f, 2.0f},
               {deep, 0.5f, 0.6f, 0.6f},    {deep, 0.6f, 0.6f, 0.6f},     {deep, 4.0f, 0.6f, 4.0f}};
  for (const auto& s : steps) {
    ASSERT_TRUE(SettingsFamiliesSetFloat(env, s.name, s.in));
    EXPECT_EQ(env.shallowWaterOffset, s.shallow) << s.name << " " << s.in;
    EXPECT_EQ(env.deepWaterOffset, s.deep) << s.name << " " << s.in;
  }
  ASSERT_TRUE(SettingsFamiliesSetFloat(env, "Thunder Fade Out Time (>=0.0 Sec)", -3.0f));
  EXPECT_EQ(env.thunderFadeOutTime, 0.0f);
  TEnvironmentRS envRead;
  ExpectWellFormed(env, envRead);
  EXPECT_EQ(envRead.deepWaterOffset, 4.0f);

  TOcclusionFadeRS occlusion;
  EXPECT_EQ(Names(occlusion),
            (std::vector<std::string>{"Default Fade gradient", "Distance Scan-line Step Size (> 0.0) (m)"}));
  ASSERT_TRUE(SettingsFamiliesSetFloat(occlusion, "Distance Scan-line Step Size (> 0.0) (m)", 0.05f));
  // The lowest step is 0.1, so 0.05 is raised to it; a step of zero can't be set through the
  // property.
  EXPECT_FLOAT_EQ(occlusion.scanLineStep, 0.1f);
  occlusion.defaultGradient.fadeInSpeed = 4.0f;
  TOcclusionFadeRS occlusionRead;
  ExpectWellFormed(occlusion, occlusionRead);
  EXPECT_EQ(occlusionRead.defaultGradient.fadeInSpeed, 4.0f);

  TFormationRS formation;
  ASSERT_TRUE(SettingsFamiliesSetFloat(formation, "Low Morale Breakpoint Proportion", 1.5f));
  EXPECT_EQ(formation.lowMoraleBreakpointProportion, 1.0f);
  ASSERT_TRUE(SettingsFamiliesSetFloat(formation, "Break Points On Panic", -7.0f));
  // Unlike the proportion above, which is cut to 1, this value has no lower limit and may be
  // negative, also after a round trip.
  EXPECT_EQ(formation.breakPointsOnPanic, -7.0f);
  TFormationRS formationRead;
  ExpectWellFormed(formation, formationRead);
  EXPECT_EQ(formationRead.breakPointsOnPanic, -7.0f);

  TPlayerCombatAssistRS assist;
  EXPECT_EQ(Names(assist.minionDamageFailed).size(), 3u);
  // The hint is a nested object with its own table, so its clamp works when it is set directly,
  // without going through assist.
  ASSERT_TRUE(SettingsFamiliesSetFloat(assist.minionDamageFailed, "Next Hint Delay (>= 0.0) (s)", -1.0f));
  EXPECT_EQ(assist.minionDamageFailed.nextHintDelay, 0.0f);
  assist.minionDamageFailed.alertedDuration = 3.0f;
  TPlayerCombatAssistRS assistRead;
  ExpectWellFormed(assist, assistRead);
  EXPECT_EQ(assistRead.minionDamageFailed.alertedDuration, 3.0f);
  EXPECT_EQ(assistRead.minionDamageFailed.nextHintDelay, 0.0f);

  // A minimap object read from an archive without ids 1-3.
  TMinimapRS empty;
  TMinimapRS minimap;
  // The target is given non-zero values first, so the zeros and false found afterwards show that
  // absent fields are reset and not left as they were.
  minimap.vorthaneViewRadius = 9.0f;
  minimap.minionViewRadius = 4.0f;
  minimap.scalingMarkers = true;
  ExpectWellFormed(empty, minimap);
  EXPECT_EQ(minimap.vorthaneViewRadius, 0.0f);
  EXPECT_EQ(minimap.minionViewRadius, 0.0f);
  EXPECT_FALSE(minimap.scalingMarkers);

  TEndGameRS end;
  // A string property takes the address of a character array in the property word, so the integer
  // and float helpers don't fit here.
  ASSERT_TRUE(SetObjectProperty(&end, "Victory Song", PropertyWordFromPointer("win.mp3")));
  TEndGameRS endRead;
  ExpectWellFormed(end, endRead);
  EXPECT_STREQ(endRead.victorySong.CStr(), "win.mp3");
  EXPECT_STREQ(endRead.GetDisplayName().CStr(), "End Game");
}

}  // namespace
