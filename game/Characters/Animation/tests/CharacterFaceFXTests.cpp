// The character resource's facial-animation data: the path check of "FaceFX
// File", the size cap, the actor made through the kit's stand-in and its
// destruction at release.
#include <gtest/gtest.h>

#include <string>

#include "base/Resource/ELibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Entity/KZEntity.h"
#include "platform/CallLog.h"
#include "platform/FacialAnimation.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace {

// Checks how a character resource turns the file named in faceFXFile into a facial-animation
// actor. BuildFaceFXPath judges the name, LoadFaceFXData reads the bytes into faceFXData, and
// CreateFaceFXActor, which loads by itself when nothing has been loaded, makes the actor and frees
// the bytes. A refused, missing or oversized file makes the creation return -1. SetUp ties the
// resource to the manager's root folder through the library; TearDown undoes this and restores the
// shared size cap.
class CharacterFaceFX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  void SetUp() override {
    managerHeld.Adopt(new TResourceManager);
    manager = managerHeld.As<TResourceManager>();
    manager->SetRootFolder("C:\\Game\\");
    libraryHeld.Adopt(new TELibrary);
    library = libraryHeld.As<TELibrary>();
    ASSERT_EQ(library->AttachToManager(manager), S_OK);
    resource.SetLibrary(library);
    // The load, actor and cap checks below count on the 11 bytes of this content.
    folder.MakeFile("Game/FaceFX/Hero.fxa", "actor bytes");
    // This file exists outside FaceFX, so the names that lead to it are turned down by the path
    // check and not for want of a file.
    folder.MakeFile("Game/Secret.fxa", "outside");
    plat::CallLogClear();
  }
  void TearDown() override {
    resource.DestroyFaceFXActor();
    resource.SetLibrary(nullptr);
    library->DetachFromManager();
    // The cap is static and would otherwise stay at 11 bytes for the tests that follow.
    TCharacterR::SetFaceFXSizeCap(16 * 1024 * 1024);
  }

  testsupport::TempGameFolder folder;
  TERef managerHeld;
  TResourceManager* manager = nullptr;
  TERef libraryHeld;
  TELibrary* library = nullptr;
  TCharacterR resource;
};

}  // namespace

TEST_F(CharacterFaceFX, OnlyNamesInsideTheFolderAreAccepted) {
  struct Case {
    const char* name;
    bool accepted;
  };
  // Any ".." part is refused, even in a/../x, which would end up inside the folder again; so are a
  // drive, as in C:x, and a leading slash of either kind. Accepted names are appended as they are,
  // slashes unchanged.
  const Case cases[] = {
      {"Hero.fxa", true},  {"Sub\\Hero.fxa", true}, {"Sub/Hero.fxa", true},    {"..\\x", false},
      {"C:\\x", false},    {"\\x", false},          {"/x", false},            {"a\\..\\..\\x", false},
      {"a/../x", false},   {"", false},             {"C:x", false},           {"..", false},
  };
  for (const Case& c : cases) {
    TEString path;
    EXPECT_EQ(TCharacterR::BuildFaceFXPath("C:\\Game\\", c.name, &path), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(std::string(path.CStr()), std::string("C:\\Game\\FaceFX\\") + c.name);
    }
  }
  EXPECT_FALSE(TCharacterR::BuildFaceFXPath("C:\\Game\\", nullptr, nullptr));
}

// The loader runs at every link resolution and actor creation: a refused
// name is logged the first time only, a newly refused one again.
TEST_F(CharacterFaceFX, RefusedNamesAreLeftUnreadAndLoggedOnce) {
  for (const char* name : {"..\\Secret.fxa", "C:\\Game\\Secret.fxa", "\\Game\\Secret.fxa"}) {
    testsupport::DebugCapture capture;
    resource.faceFXFile = name;
    resource.LoadFaceFXData();
    resource.LoadFaceFXData();
    // With this creation the name has been tried three times, yet a single message is left; the
    // next name in the loop is logged anew.
    EXPECT_EQ(resource.CreateFaceFXActor(), -1) << name;
    EXPECT_EQ(resource.faceFXData.GetSize(), 0) << name;
    EXPECT_EQ(capture.Messages().size(), 1u) << name;
    EXPECT_TRUE(capture.Contains(4, "FaceFX file refused")) << name;
  }
}

TEST_F(CharacterFaceFX, TheActorIsMadeFromTheFileAndTheDataFreed) {
  resource.faceFXFile = "hero.FXA";  // any letter case
  resource.LoadFaceFXData();
  EXPECT_EQ(resource.faceFXData.GetSize(), 11);
  EXPECT_EQ(resource.CreateFaceFXActor(), 0);
  ASSERT_NE(resource.faceFXActor, nullptr);
  EXPECT_EQ(static_cast<plat::FaceActor*>(resource.faceFXActor)->dataSize, 11u);
  EXPECT_EQ(resource.faceFXData.GetSize(), 0) << "freed after the actor is made";
  resource.ReleaseLinks();
  EXPECT_EQ(resource.faceFXActor, nullptr);
  EXPECT_GE(plat::CallLogFind("FaceActorDestroy"), 0);

  resource.faceFXFile = "";
  EXPECT_EQ(resource.CreateFaceFXActor(), 0) << "no file, nothing to make";
  resource.faceFXFile = "Missing.fxa";
  EXPECT_EQ(resource.CreateFaceFXActor(), -1);
  EXPECT_EQ(resource.faceFXActor, nullptr);
}

TEST_F(CharacterFaceFX, AFileAboveTheSizeCapIsRefused) {
  TCharacterR::SetFaceFXSizeCap(10);
  resource.faceFXFile = "Hero.fxa";
  testsupport::DebugCapture capture;
  // Nothing was loaded before, so the creation reads the file itself: 11 bytes against a cap of
  // 10. The refusal is not remembered, and the same name works once the cap is 11.
  EXPECT_EQ(resource.CreateFaceFXActor(), -1);
  EXPECT_EQ(resource.faceFXData.GetSize(), 0);
  EXPECT_TRUE(capture.Contains(4, "larger than 10 bytes"));
  TCharacterR::SetFaceFXSizeCap(11);
  EXPECT_EQ(resource.CreateFaceFXActor(), 0) << "at the cap it is read";
}
