// The character resource's face expressions: seven links read from their
// ids (absent ones left empty), the property list, and resolution with the
// resource.
#include <gtest/gtest.h>

#include <string>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Exercises the face expression links three ways: reading a hand-built archive, enumerating
// properties, and resolving through a character resource. The entity and character classes are
// registered once, before the first test. After that each test builds its own objects, so the
// tests share no other state and can run in any order.
class FaceExpressions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

}  // namespace

TEST_F(FaceExpressions, MissingIdsLeaveThoseLinksEmpty) {
  // Mad (31) and Sad (36) only, as the link's own fields 31 (animation).
  const ArchiveChunk stored = ArchiveChunk()
                                  .Chunk(31, ArchiveChunk().String(31, "Grr"))
                                  .Chunk(36, ArchiveChunk().String(31, "Sob"));
  TCFaceExpressions faces;
  ASSERT_TRUE(ReadArchive(faces, stored.Bytes()));
  // The chunk id less 30 gives the index: 31 fills link 1 and 36 fills link 6. All the other links
  // must still be empty.
  for (int32_t index = 0; index < TCFaceExpressions::kCount; ++index) {
    const std::string animation = faces.links[index].animation.CStr();
    if (index == 1)
      EXPECT_EQ(animation, "Grr");
    else if (index == 6)
      EXPECT_EQ(animation, "Sob");
    else
      EXPECT_TRUE(animation.empty()) << TCFaceExpressions::kNames[index];
  }
  // Written back in id order, every link present.
  TCFaceExpressions again;
  // Reading the written bytes back shows that writer and reader agree on the ids without fixing
  // the byte layout here.
  ASSERT_TRUE(ReadArchive(again, WriteArchive(faces)));
  EXPECT_STREQ(again.links[1].animation.CStr(), "Grr");
  EXPECT_STREQ(again.links[6].animation.CStr(), "Sob");
}

TEST_F(FaceExpressions, ThePropertiesAreTheSevenMoodsInOrder) {
  TCFaceExpressions faces;
  TEPropertyInfoList all;
  EnumerateObjectProperties(&faces, &all);
  TEObject plain;
  TEPropertyInfoList base;
  // The inherited properties are counted on a plain object, because they precede the moods in the
  // list. With 3 of them, Smile would sit at index 3 and Sad at 9.
  EnumerateObjectProperties(&plain, &base);
  // This has to stop the test on a mismatch, since the loop below indexes seven items past the
  // base ones.
  ASSERT_EQ(all.count - base.count, 7);
  const char* expected[] = {"Smile", "Mad", "Arrogant", "Stupid", "Pain", "Surprised", "Sad"};
  for (int32_t index = 0; index < 7; ++index) {
    EXPECT_STREQ(all.items[base.count + index].name, expected[index]);
    EXPECT_EQ(all.items[base.count + index].type, 0x400203u);
  }
}

TEST_F(FaceExpressions, TheResourceResolvesAndReleasesThemButDoesNotSaveThem) {
  TEResourceManager manager;
  TERef libraryHeld;
  libraryHeld.Adopt(new TELibrary);
  auto* library = libraryHeld.As<TELibrary>();
  ASSERT_EQ(library->AttachToManager(&manager), S_OK);
  TCharacterR resource;
  resource.SetLibrary(library);
  // None of the links names an animation, yet resolving still succeeds and attaches each one to
  // the manager and its owner.
  ASSERT_EQ(resource.ResolveLinks(), 0);
  for (const TFaceFXLink& link : resource.faceExpressions.links) {
    EXPECT_EQ(link.resource.GetManager(), &manager);
    EXPECT_EQ(link.resource.GetOwner(), &resource.faceExpressions);
  }
  resource.ReleaseLinks();
  for (const TFaceFXLink& link : resource.faceExpressions.links) EXPECT_FALSE(link.resource.IsAttached());
  // The links are released first, then the resource gives up the library, and only then does the
  // library leave the manager.
  resource.SetLibrary(nullptr);
  library->DetachFromManager();

  resource.faceExpressions.links[2].animation = "Smirk";
  TCharacterR read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(resource)));
  // A fresh resource starts with this link empty, so an empty result means that "Smirk" never
  // travelled through the archive.
  EXPECT_TRUE(read.faceExpressions.links[2].animation.IsEmpty());
}
