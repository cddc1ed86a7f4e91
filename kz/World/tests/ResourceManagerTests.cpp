#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/Storage/EFileName.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZResourceManager.h"
#include "testsupport/TempGameFolder.h"

namespace {

class EngineResourceManager : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterResourcePackClasses();
    RegisterResourceManagerClass();
  }
  void TearDown() override { ShutdownBaseLibrary(); }

  // Writes a pack file with this id and name at the engine path.
  static void SavePack(const char* path, int32_t id, const char* name) {
    TERef ref;
    ref.Adopt(new TKZResourcePack);
    auto* pack = static_cast<TKZResourcePack*>(ref.Get());
    pack->SetPackNumber(id);
    pack->SetPackName(name);
    pack->SetFilePath(path);
    ASSERT_EQ(SavePackFile(pack), S_OK) << path;
  }

  std::string HostBytes(const std::string& relative) const {
    std::ifstream in(folder_.Host(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testsupport::TempGameFolder folder_;
};

TEST_F(EngineResourceManager, FindPacksListsOneEntryPerPackId) {
  const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40 characters
  folder_.MakeFolder("G");
  SavePack("C:\\G\\A.rpk", 7, "First");
  SavePack("C:\\G\\B.rpk", 7, "Second");
  SavePack("C:\\G\\C.rpk", 8, longName);
  folder_.MakeFile("G/short.rpk", "RPK");
  folder_.MakeFile("G/other.prp", "x");

  // The 40-character name is stored as its first 30 bytes, unterminated.
  const std::string header = HostBytes("G/C.rpk");
  ASSERT_GE(header.size(), 176u);
  EXPECT_EQ(header.substr(16, 30), std::string(longName, 30));
  EXPECT_EQ(header.substr(46, 130), std::string(130, '\0'));

  TEStringList listed;
  FindFilesToList(listed, "C:\\G\\", "", "*.rpk", false);
  std::string firstOfSeven;
  for (int32_t i = 0; i < listed.GetCount() && firstOfSeven.empty(); ++i) {
    const std::string name = listed.GetItem(i)->CStr();
    if (name == "A.rpk" || name == "B.rpk") firstOfSeven = name;
  }

  TKZResourceManager manager;
  AddPackItem(manager.GetPackSelection(), 99, "stale", "stale.rpk", 0, 0);
  EXPECT_EQ(manager.FindPacks("C:\\G\\"), S_OK);
  TKZResourcePackSelection& selection = manager.GetPackSelection();
  ASSERT_EQ(selection.GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TKZResourcePackItem* item = selection.GetPackItem(i);
    ASSERT_NE(item, nullptr);
    if (item->packNumber == 7) {
      EXPECT_STREQ(item->fileName.CStr(), firstOfSeven.c_str());
      EXPECT_STREQ(item->packName.CStr(), firstOfSeven == "A.rpk" ? "First" : "Second");
    } else {
      EXPECT_EQ(item->packNumber, 8);
      EXPECT_STREQ(item->packName.CStr(), std::string(longName, 30).c_str());
      EXPECT_STREQ(item->fileName.CStr(), "C.rpk");
    }
  }
  // A folder without packs leaves the selection empty.
  EXPECT_EQ(manager.FindPacks("C:\\Nowhere\\"), S_OK);
  EXPECT_EQ(selection.GetCount(), 0);
}

TEST_F(EngineResourceManager, LoadPackHeaderFromFileReadsTheResolvedFile) {
  folder_.MakeFolder("R");
  SavePack("C:\\R\\System.psp", 3, "System");
  TERef pack;
  EXPECT_EQ(LoadPackHeaderFromFile("C:\\R\\System.spk", pack), S_OK);
  ASSERT_NE(pack.Get(), nullptr);
  EXPECT_EQ(static_cast<TKZResourcePack*>(pack.Get())->GetPackNumber(), 3);
  EXPECT_STREQ(static_cast<TKZResourcePack*>(pack.Get())->GetFilePath().CStr(), "C:\\R\\System.psp");

  EXPECT_EQ(LoadPackHeaderFromFile("C:\\R\\Missing.rpk", pack), -1);
  EXPECT_EQ(pack.Get(), nullptr);
  folder_.MakeFile("R/Bad.prp", std::string(200, 'z'));
  EXPECT_EQ(LoadPackHeaderFromFile("C:\\R\\Bad.rpk", pack), E_FAIL);
  EXPECT_EQ(pack.Get(), nullptr);
}

TEST_F(EngineResourceManager, PacksAddedInUseActivateWhenTheLastUseEnds) {
  TKZResourceManager manager;
  ASSERT_EQ(manager.Open(), S_OK);
  TERef ref;
  ref.Adopt(new TKZResourcePack);
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  manager.AddUse();
  manager.AddUse();
  ASSERT_EQ(manager.AddPack(pack), S_OK);
  EXPECT_EQ(manager.AddPack(pack), E_FAIL);
  EXPECT_EQ(pack->GetLockBits() & 1u, 0u);
  manager.ReleaseUse();
  EXPECT_EQ(pack->GetLockBits() & 1u, 0u);
  manager.ReleaseUse();
  EXPECT_EQ(pack->GetLockBits() & 1u, 1u);

  // Removing deactivates, unloads and unlists; a second removal does nothing.
  manager.RemovePack(pack);
  EXPECT_EQ(pack->GetLockBits() & 1u, 0u);
  EXPECT_EQ(manager.GetLoadedPacks().GetCount(), 0);
  manager.RemovePack(pack);
  manager.RemovePack(nullptr);
  EXPECT_EQ(ref.Get()->GetRefCount(), 1);
}

}  // namespace
