// A map's render profiles: "EDITOR" and "DEFAULT" are always in the list,
// their aliases stay, a profile is looked up by its alias in any case, and
// its name, alias and render distance are stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Materials/RERenderProfile.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

TRERenderProfile* AddProfile(TRERenderProfileList& list, const char* alias, float distance = 200.0f) {
  TERef held;
  held.Adopt(new TRERenderProfile);
  auto* profile = held.As<TRERenderProfile>();
  profile->alias = alias;
  profile->renderDistance = distance;
  list.Add(profile);
  return profile;
}

std::vector<std::string> Aliases(const TRERenderProfileList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetProfile(i)->alias.CStr());
  return out;
}

TEST(RenderProfiles, AMapsListGainsEditorAtTheFrontAndDefaultSecond) {
  TRERenderProfileList empty;
  empty.PrepareAfterRead();
  ASSERT_EQ(Aliases(empty), (std::vector<std::string>{"EDITOR", "DEFAULT"}));
  EXPECT_EQ(empty.GetProfile(0)->name, "Editor");
  EXPECT_EQ(empty.GetProfile(0)->renderDistance, 400.0f);
  EXPECT_EQ(empty.GetProfile(0)->soilCoverRange, 100.0f);
  EXPECT_EQ(empty.GetProfile(1)->name, "Default");
  EXPECT_EQ(empty.GetProfile(1)->renderDistance, 200.0f);

  // Profiles already there stay as they are; "DEFAULT" moves behind the
  // new "EDITOR".
  TRERenderProfileList onlyDefault;
  TRERenderProfile* kept = AddProfile(onlyDefault, "default", 150.0f);
  onlyDefault.PrepareForWrite();
  ASSERT_EQ(Aliases(onlyDefault), (std::vector<std::string>{"EDITOR", "default"}));
  EXPECT_EQ(onlyDefault.GetProfile(1), kept);
  EXPECT_EQ(kept->renderDistance, 150.0f);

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
  TRERenderProfile* dusk = AddProfile(list, "DUSK");
  list.GetProfile(1)->SetAlias("NIGHT");
  list.GetProfile(0)->SetAlias("NIGHT");
  dusk->SetAlias("NIGHT");
  EXPECT_EQ(Aliases(list), (std::vector<std::string>{"EDITOR", "DEFAULT", "NIGHT"}));
  EXPECT_EQ(list.FindProfile("default"), 1);
  EXPECT_EQ(list.FindProfile("Night"), 2);
  EXPECT_EQ(list.FindProfile("DUSK"), -1);
  EXPECT_EQ(list.FindProfile(nullptr), -1) << "a null alias matches only an empty one";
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
  read.sunGlare = 0;
  read.soilCoverRange = 0.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, bare));
  EXPECT_EQ(read.waterReflection, 1);
  EXPECT_EQ(read.sunGlare, 1);
  EXPECT_EQ(read.soilCoverRange, 36.0f);
}

}  // namespace
