/*
 * Checks the render module's class chains, the ending of a library embedded in another object, and
 * the storing of a clipboard bundle. Each test body runs between the module's start and its
 * shutdown, so its local objects are gone before the module ends. Reference counts and manager
 * lookups show whether a resource was let go exactly as often as it was taken.
 */
#include <gtest/gtest.h>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/RELibrary.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"

namespace {

class RenderLibraries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEST_F(RenderLibraries, ClassesAnswerTheirChains) {
  TERef library, container;
  ASSERT_EQ(CreateObjectByClassId(0x410060, library), S_OK);
  EXPECT_TRUE(library->IsKindOfName("TELibrary"));
  EXPECT_TRUE(library->IsKindOf(TELibrary::kClassId));
  ASSERT_EQ(CreateObjectByClassId(0x410026, container), S_OK);
  for (uint32_t id : {0x410026u, 0x41010Bu, 0x909544u, 0x400009u}) EXPECT_TRUE(container->IsKindOf(id)) << id;
  EXPECT_TRUE(container->IsKindOfName("TREResourceManager"));
}

TEST_F(RenderLibraries, AnEmbeddedLibraryEndsAsItsDestructorWouldAndStaysSafeToDestroy) {
  TREResourceManager manager;
  TERef kept;
  {
    struct Owner {
      TRELibrary library;
      // This body runs before the member's own destructor, so the library is still whole when it
      // is ended here.
      ~Owner() { DestroyEmbeddedLibrary(&library); }
    } owner;
    owner.library.SetName(nullptr, "Embedded");
    auto* texture = new TRETextureResource;
    kept = texture;
    ASSERT_EQ(owner.library.AttachToManager(&manager), S_OK);
    ASSERT_EQ(owner.library.AddResource(texture, "TX\\1"), S_OK);
    texture->Release();
    // The manager knows the resource by the library's name in brackets followed by the resource's
    // own name.
    ASSERT_NE(manager.FindResource("[Embedded]TX\\1"), nullptr);
    DestroyEmbeddedLibrary(&owner.library);
    EXPECT_FALSE(owner.library.IsAttached());
    EXPECT_EQ(manager.FindResource("[Embedded]TX\\1"), nullptr);
    EXPECT_EQ(owner.library.GetResources().GetCount(), 0);
    EXPECT_EQ(static_cast<TEResource*>(kept.Get())->GetLibrary(), nullptr);
    DestroyEmbeddedLibrary(nullptr);
  }  // the owner's destructor ends it again, then the member goes: nothing left to do
  // Only the test's reference is left. A higher count would mean the library or manager still
  // holds the texture, a lower one that a repeated ending released it twice.
  EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST_F(RenderLibraries, ClipboardBundleRoundTrips) {
  TREClipboardModelResource empty;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&empty, &stream), S_OK);
  stream.Seek(0, 0);
  TREClipboardModelResource read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  EXPECT_EQ(read.textures.GetCount(), 0);
  EXPECT_EQ(read.first.Get(), nullptr);

  TREClipboardModelResource full;
  auto* texture = new TRETextureResource;
  texture->SetName("Skin");
  full.textures.Add(texture);
  texture->Release();
  // Adopt takes over the creation reference, so no Release follows as it does for the listed
  // texture.
  full.second.Adopt(new TRETextureResource);
  TEMemoryStream second;
  ASSERT_EQ(WriteObjectToStream(&full, &second), S_OK);
  second.Seek(0, 0);
  TREClipboardModelResource back;
  ASSERT_EQ(ReadObjectFromStream(&back, &second), S_OK);
  ASSERT_EQ(back.textures.GetCount(), 1);
  EXPECT_STREQ(back.textures.GetResource(0)->GetName().CStr(), "Skin");
  // The unset member must come back empty and not take the texture stored for the second one.
  EXPECT_EQ(back.first.Get(), nullptr);
  ASSERT_NE(back.second.Get(), nullptr);
  EXPECT_TRUE(back.second->IsKindOf(TRETextureResource::kClassId));
}

}  // namespace
