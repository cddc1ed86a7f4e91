// A map's render profiles: "EDITOR" and "DEFAULT" are always in the list,
// their aliases stay, a profile is looked up by its alias in any case, its
// fields are stored, and its reflection maps reach the renderer through
// its links.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "render/Materials/RERenderProfile.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// The new profile is adopted by a local holder that lets go on return, so the pointer handed back
// is borrowed and lives by the reference the list takes in Add. The alias is written straight to
// the field, past SetAlias, which lets the tests build lists with any alias, even "DEFAULT" in
// another case.
TRERenderProfile* AddProfile(TRERenderProfileList& list, const char* alias, float distance = 200.0f) {
  TERef held;
  held.Adopt(new TRERenderProfile);
  auto* profile = held.As<TRERenderProfile>();
  profile->alias = alias;
  profile->renderDistance = distance;
  list.Add(profile);
  return profile;
}

// Copies the aliases in list order, so one comparison checks the count, the order and the spelling
// together.
std::vector<std::string> Aliases(const TRERenderProfileList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetProfile(i)->alias.CStr());
  return out;
}

// The list is completed through three entry points, one per part of the test: PrepareAfterRead,
// PrepareForWrite and EnsureDefaultProfiles. A change to one of them must keep the same result for
// a list that lacks the two profiles.
TEST(RenderProfiles, AMapsListGainsEditorAtTheFrontAndDefaultSecond) {
  TRERenderProfileList empty;
  empty.PrepareAfterRead();
  ASSERT_EQ(Aliases(empty), (std::vector<std::string>{"EDITOR", "DEFAULT"}));
  EXPECT_EQ(empty.GetProfile(0)->name, "Editor");
  EXPECT_EQ(empty.GetProfile(0)->renderDistance, 400.0f);
  EXPECT_EQ(empty.GetProfile(0)->soilCoverRange, 100.0f);
  EXPECT_EQ(empty.GetProfile(1)->name, "Default");
  EXPECT_EQ(empty.GetProfile(1)->renderDistance, 200.0f);
  EXPECT_EQ(empty.GetProfile(1)->soilCoverRange, 36.0f);

  // Profiles already there stay as they are; "DEFAULT" moves behind the
  // new "EDITOR".
  TRERenderProfileList onlyDefault;
  // The lower-case alias counts as "DEFAULT": no second default is added, and the profile keeps
  // its object, its spelling and its distance of 150.
  TRERenderProfile* kept = AddProfile(onlyDefault, "default", 150.0f);
  onlyDefault.PrepareForWrite();
  ASSERT_EQ(Aliases(onlyDefault), (std::vector<std::string>{"EDITOR", "default"}));
  EXPECT_EQ(onlyDefault.GetProfile(1), kept);
  EXPECT_EQ(kept->renderDistance, 150.0f);

  // With both aliases present nothing is added or moved. "DUSK" stays first, so code must not take
  // index 0 for the editor profile or index 1 for the default one; it has to look them up.
  TRERenderProfileList both;
  AddProfile(both, "DUSK");
  AddProfile(both, "Editor");
  AddProfile(both, "DEFAULT");
  both.EnsureDefaultProfiles();
  EXPECT_EQ(Aliases(both), (std::vector<std::string>{"DUSK", "Editor", "DEFAULT"}));
}

TEST(RenderProfiles, DefaultAndEditorKeepTheirAliasesAndLookUpIgnoresCase) {
  TRERenderProfileList list;
  list.EnsureDefaultProfiles();
  // The list is now EDITOR at 0, DEFAULT at 1 and DUSK at 2. The same SetAlias call goes to all
  // three, and just the third one changes.
  TRERenderProfile* dusk = AddProfile(list, "DUSK");
  list.GetProfile(1)->SetAlias("NIGHT");
  list.GetProfile(0)->SetAlias("NIGHT");
  dusk->SetAlias("NIGHT");
  EXPECT_EQ(Aliases(list), (std::vector<std::string>{"EDITOR", "DEFAULT", "NIGHT"}));
  EXPECT_EQ(list.FindProfile("default"), 1);
  EXPECT_EQ(FindRenderProfile(&list, "default"), 1);
  // A missing list gives -1, the same answer as an alias that is not found, so a caller needs one
  // check for both.
  EXPECT_EQ(FindRenderProfile(nullptr, "DEFAULT"), -1);
  EXPECT_EQ(list.FindProfile("Night"), 2);
  EXPECT_EQ(list.FindProfile("DUSK"), -1);
  EXPECT_EQ(list.FindProfile(nullptr), -1) << "a null alias matches only an empty one";
  // The empty alias lands at index 3. The null lookup that gave -1 a moment ago now finds it, and
  // index 4, one past the end, gives null instead of reading beyond the list.
  AddProfile(list, "");
  EXPECT_EQ(list.FindProfile(nullptr), 3);
  EXPECT_EQ(list.GetProfile(4), nullptr);
}

TEST(RenderProfiles, NameAliasSwitchesAndDistancesAreStored) {
  TRERenderProfile profile;
  profile.name = "Dusk";
  profile.alias = "DUSK";
  profile.waterReflection = 0;
  profile.sunGlare = 0;
  profile.renderDistance = 90.0f;
  profile.soilCoverRange = 20.0f;
  const std::vector<uint8_t> written = testsupport::WriteArchive(profile);
  testsupport::ArchiveChunk expected;
  expected.String(10, "Dusk").String(11, "DUSK").Byte(12, 0).Byte(13, 0).Float(14, 90.0f).Float(15, 20.0f);
  // Just the entries 10 to 15 are compared, so whatever else a profile writes does not disturb
  // this check.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 10, 15), testsupport::ArchiveEntries(expected.Bytes()));
  TRERenderProfile back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(back.name, "Dusk");
  EXPECT_EQ(back.alias, "DUSK");
  EXPECT_EQ(back.waterReflection, 0);
  EXPECT_EQ(back.sunGlare, 0);
  EXPECT_EQ(back.renderDistance, 90.0f);
  EXPECT_EQ(back.soilCoverRange, 20.0f);

  // The defaults (reflection and glare on, 200 and 36) are not written,
  // and a stream without them reads them.
  TRERenderProfile plain;
  const std::vector<uint8_t> bare = testsupport::WriteArchive(plain);
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(bare, 12, 15).empty());
  TRERenderProfile read;
  // These fields are moved off their defaults before reading. The values 1 and 36 can then come
  // just from the read itself, which shows that reading resets a field whose entry is absent, even
  // on an object that was in use.
  read.sunGlare = 0;
  read.soilCoverRange = 0.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, bare));
  EXPECT_EQ(read.waterReflection, 1);
  EXPECT_EQ(read.sunGlare, 1);
  EXPECT_EQ(read.soilCoverRange, 36.0f);
}

// The stored form of every field: 10-19, then 22-25 (20 and 21 unused).
TEST(RenderProfiles, EveryFieldIsStoredAndAbsentRangesReadMinusOne) {
  TRERenderProfile profile;
  profile.name = "Dusk";
  profile.alias = "DUSK";
  profile.waterReflection = 0;
  profile.sunGlare = 0;
  profile.renderDistance = 90.0f;
  profile.soilCoverRange = 20.0f;
  profile.reflectionMapLink.SetTargetByName("[MAP]TX\\1");
  profile.fresnelMin = 0.25f;
  profile.fresnelMax = 0.75f;
  // An empty name is a stored state of its own: it is written as an empty chunk 19 and reads back
  // empty. Leaving the chunk out would bring the default pool map back on reading.
  profile.poolReflectionMapLink.SetTargetByName("");
  for (int32_t i = 0; i < 4; ++i) profile.visibilityRanges[i] = 10.0f * static_cast<float>(i + 1);
  const std::vector<uint8_t> written = testsupport::WriteArchive(profile);
  testsupport::ArchiveChunk expected;
  // The 20 inside chunk 16 belongs to the link's own numbering and does not clash with the unused
  // 20 of the profile. The four ranges 10, 20, 30 and 40 go to the entries 22 to 25 in array
  // order.
  expected.String(10, "Dusk")
      .String(11, "DUSK")
      .Byte(12, 0)
      .Byte(13, 0)
      .Float(14, 90.0f)
      .Float(15, 20.0f)
      .Chunk(16, testsupport::ArchiveChunk().String(20, "[MAP]TX\\1"))
      .Float(17, 0.25f)
      .Float(18, 0.75f)
      .Chunk(19, testsupport::ArchiveChunk())
      .Float(22, 10.0f)
      .Float(23, 20.0f)
      .Float(24, 30.0f)
      .Float(25, 40.0f);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 10, 25), testsupport::ArchiveEntries(expected.Bytes()));
  TRERenderProfile back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(back.reflectionMapLink.GetReference(), "[MAP]TX\\1");
  EXPECT_TRUE(back.poolReflectionMapLink.GetReference().IsEmpty());
  EXPECT_EQ(back.fresnelMin, 0.25f);
  EXPECT_EQ(back.fresnelMax, 0.75f);
  EXPECT_EQ(back.visibilityRanges[3], 40.0f);

  // Written without 16-25: the links keep their default maps, the ranges
  // read -1, and NaN numbers read as their field's default.
  testsupport::ArchiveChunk old;
  old.String(11, "OLD").Float(14, std::numeric_limits<float>::quiet_NaN()).Float(15, std::nanf(""));
  TRERenderProfile read;
  // Set to 5 first, so that a result of -1 proves the read wrote the ranges.
  for (float& range : read.visibilityRanges) range = 5.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, old.Bytes()));
  EXPECT_EQ(read.alias, "OLD");
  EXPECT_EQ(read.renderDistance, 200.0f);
  EXPECT_EQ(read.soilCoverRange, 36.0f);
  for (float range : read.visibilityRanges) EXPECT_EQ(range, -1.0f);
  EXPECT_EQ(read.reflectionMapLink.GetReference(), TRERenderProfile::kDefaultReflectionMap);
  EXPECT_EQ(read.poolReflectionMapLink.GetReference(), TRERenderProfile::kDefaultPoolReflectionMap);
}

TEST(RenderProfiles, PropertiesSetTheFieldsAndTheAliasGoesThroughSetAlias) {
  TRERenderProfileList list;
  list.EnsureDefaultProfiles();
  TRERenderProfile* profile = list.GetProfile(1);
  // The status starts at -1, so a request that the object leaves unanswered counts as a failure; 0
  // means the property was taken.
  const auto set = [](TEObject* object, const char* name, uintptr_t word) {
    TEPropertyRequest request{kPropertySet, name};
    TEPropertyValue value;
    value.value = word;
    value.status = -1;
    object->AccessProperty(&request, &value);
    return value.status;
  };
  // Status 0 says that the property was handled, not that the value changed: SetAlias keeps
  // "DEFAULT" and the request still succeeds.
  EXPECT_EQ(set(profile, "Alias", PropertyWordFromPointer("NIGHT")), 0);
  EXPECT_EQ(profile->alias, "DEFAULT");
  EXPECT_EQ(set(profile, "Render distance", PropertyWordFromFloat(80.0f)), 0);
  EXPECT_EQ(profile->renderDistance, 80.0f);
  EXPECT_EQ(set(profile, "Visibility Range Very Far", PropertyWordFromFloat(-7.0f)), 0);
  EXPECT_EQ(profile->visibilityRanges[3], -7.0f) << "stored without clamping";
  // A switch is stored as 0 or 1, so the word 2 becomes 1.
  EXPECT_EQ(set(profile, "Sun glare", 2), 0);
  EXPECT_EQ(profile->sunGlare, 1);
  EXPECT_NE(set(profile, "Reflection map", 0), 0) << "the link is handed out, not replaced";
  TERef held;
  // This profile belongs to the holder and to no list. Its alias is not one of the two fixed ones,
  // so the same property changes it here.
  TRERenderProfile* other = NewRenderProfile(held);
  EXPECT_EQ(set(other, "Alias", PropertyWordFromPointer("DUSK")), 0);
  EXPECT_EQ(other->alias, "DUSK");
  EXPECT_EQ(other->renderDistance, 200.0f);
  EXPECT_EQ(other->fresnelMax, 1.0f);
}

// Resolving finds both default maps by name; a link that names nothing (or
// a missing texture) leaves the texture as it was; releasing clears both.
TEST(RenderProfiles, ResolvedLinksAcquireTheMapsAndReleaseDropsThem) {
  // The module has to be up before the manager and the textures exist. The inner block ends their
  // lives before the shutdown call at the bottom.
  ASSERT_GE(InitRenderEngineModule(), 0);
  {
    TREResourceManager manager;
    TERef reflection, pool;
    reflection.Adopt(new materialtest::TTestTextureResource);
    pool.Adopt(new materialtest::TTestTextureResource);
    manager.RegisterResource(reflection.As<TEResource>(), TRERenderProfile::kDefaultReflectionMap, -1);
    manager.RegisterResource(pool.As<TEResource>(), TRERenderProfile::kDefaultPoolReflectionMap, -1);
    // Borrowed pointers: the two holders keep the resources, and with them the textures, for the
    // whole block.
    TRETexture* reflectionTexture = reflection.As<materialtest::TTestTextureResource>()->texture.As<TRETexture>();
    TRETexture* poolTexture = pool.As<materialtest::TTestTextureResource>()->texture.As<TRETexture>();

    TRERenderProfileList list;
    list.EnsureDefaultProfiles();
    TRERenderProfile* plain = list.GetProfile(1);
    TRERenderProfile* cut = list.GetProfile(0);
    // One profile keeps its default links. The other gets the two ways to find nothing: an empty
    // name and a name that was not registered.
    cut->poolReflectionMapLink.SetTargetByName("");
    cut->reflectionMapLink.SetTargetByName("[REFLECTIONMAPS]TX\\99");
    list.ResolveLinks(&manager);
    EXPECT_EQ(plain->GetReflectionMap(), reflectionTexture);
    EXPECT_EQ(plain->GetPoolReflectionMap(), poolTexture);
    EXPECT_EQ(cut->GetReflectionMap(), nullptr);
    EXPECT_EQ(cut->GetPoolReflectionMap(), nullptr);

    // A held texture stays when the link finds nothing again.
    cut->reflectionMap = reflectionTexture;
    // Acquiring again with a link that finds nothing must not clear the map set just before.
    cut->AcquireTextures();
    EXPECT_EQ(cut->GetReflectionMap(), reflectionTexture);

    // ReleaseTextures drops the maps but leaves the links attached, so AcquireTextures can fetch
    // them again. ReleaseLinks also detaches the links, and after it acquiring brings nothing
    // back.
    list.ReleaseTextures();
    EXPECT_EQ(plain->GetReflectionMap(), nullptr);
    list.AcquireTextures();
    EXPECT_EQ(plain->GetPoolReflectionMap(), poolTexture);
    list.ReleaseLinks();
    EXPECT_EQ(plain->GetReflectionMap(), nullptr);
    EXPECT_FALSE(plain->reflectionMapLink.IsAttached());
    list.AcquireTextures();
    EXPECT_EQ(plain->GetReflectionMap(), nullptr) << "a detached link finds nothing";
  }
  ShutdownRenderEngineModule();
}

}  // namespace
