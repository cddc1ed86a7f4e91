#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "base/Text/EDictionary.h"
#include "render/Device/REDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderResource.h"
#include "testsupport/TempGameFolder.h"

namespace {

// A render resource that counts the calls for its device objects.
class CountingResource : public TREResource {
  TE_CLASS_INFO(CountingResource, TREResource, 0x7F3401)

 public:
  HRESULT CreateDeviceObjects(TREDevice* device) override {
    ++creates;
    lastDevice = device;
    return S_OK;
  }
  HRESULT ReleaseDeviceObjects() override {
    ++releases;
    return S_OK;
  }
  int32_t creates = 0;
  int32_t releases = 0;
  TREDevice* lastDevice = nullptr;
};

class RenderResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  CountingResource* Add(TREResourceManager& manager, const char* name) {
    auto* resource = new CountingResource;
    EXPECT_EQ(manager.RegisterResource(resource, name, -1), S_OK);
    resource->Release();  // the manager's lists hold it
    return resource;
  }

  TREDevice device;
};

TEST_F(RenderResources, DeviceObjectsExistWhileInUseAndAttached) {
  CountingResource resource;
  // Attached at use count 0: nothing is created until the next use.
  EXPECT_EQ(resource.AttachDevice(&device), S_OK);
  EXPECT_EQ(resource.AttachDevice(&device), -1);
  EXPECT_EQ(resource.creates, 0);
  EXPECT_EQ(resource.AddUse(), 1);
  EXPECT_EQ(resource.creates, 1);
  EXPECT_EQ(resource.lastDevice, &device);
  // Every use while attached asks again for what is missing.
  EXPECT_EQ(resource.AddUse(), 2);
  EXPECT_EQ(resource.creates, 2);
  EXPECT_EQ(resource.ReleaseUse(), 1);
  EXPECT_EQ(resource.releases, 0);
  EXPECT_EQ(resource.ReleaseUse(), 0);
  EXPECT_EQ(resource.releases, 1);
  // Detached in use releases; reaching 0 detached releases nothing more.
  resource.AddUse();
  EXPECT_EQ(resource.DetachDevice(), S_OK);
  EXPECT_EQ(resource.releases, 2);
  EXPECT_EQ(resource.DetachDevice(), -1);
  EXPECT_EQ(resource.ReleaseUse(), 0);
  EXPECT_EQ(resource.releases, 2);
  EXPECT_EQ(resource.creates, 3);
}

TEST_F(RenderResources, ManagerSortsResourcesIntoItsTypedLists) {
  TREResourceManager manager;
  ASSERT_EQ(manager.GetSelectionSet().GetCount(), 12);
  const uint32_t order[] = {0x410027, 0x41002a, 0x41002c, 0x41005c, 0x4100bd, 0x41003e,
                            0x410044, 0x41004c, 0x410073, 0x41060b, 0x410112, 0x410206};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(manager.GetSelectionSet().GetItem(i)->GetClassId(), order[i]) << i;
  Add(manager, "Plain");
  auto* shader = new TREVertexShaderResource;
  ASSERT_EQ(manager.RegisterResource(shader, "Shader", -1), S_OK);
  shader->Release();
  EXPECT_EQ(manager.GetAllResources()->GetCount(), 2);
  EXPECT_EQ(manager.GetSelectionSet().GetList(2)->GetCount(), 1);  // vertex shaders
  EXPECT_EQ(manager.GetSelectionSet().GetList(3)->GetCount(), 0);  // pixel shaders
}

TEST_F(RenderResources, ManagerAttachesByItsPolicy) {
  TREResourceManager manager;
  EXPECT_EQ(manager.DetachDevice(), S_OK);  // none attached: nothing happens
  CountingResource* used = Add(manager, "Used");
  CountingResource* idle = Add(manager, "Idle");
  used->AddUse();
  ASSERT_EQ(manager.Activate(), S_OK);

  // Attach-all set: every resource is attached, only the used one creates.
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  EXPECT_EQ(manager.AttachDevice(&device), -1);
  EXPECT_EQ(used->GetDevice(), &device);
  EXPECT_EQ(idle->GetDevice(), &device);
  EXPECT_EQ(used->creates, 1);
  EXPECT_EQ(idle->creates, 0);
  // A resource added while attached is attached when its links resolve.
  CountingResource* late = Add(manager, "Late");
  EXPECT_EQ(late->GetDevice(), &device);
  EXPECT_EQ(manager.DetachDevice(), S_OK);
  EXPECT_EQ(used->GetDevice(), nullptr);
  EXPECT_EQ(late->GetDevice(), nullptr);
  EXPECT_EQ(used->releases, 1);
  EXPECT_EQ(manager.GetDevice(), nullptr);

  // Attach-all clear: only resources with an activation count.
  manager.SetAttachAll(0);
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  EXPECT_EQ(used->GetDevice(), nullptr);
  used->ChangeActivationCount(+1);
  manager.ApplyDevicePolicy(used);
  EXPECT_EQ(used->GetDevice(), &device);
  EXPECT_EQ(used->creates, 2);
  used->ChangeActivationCount(-1);
  manager.ApplyDevicePolicy(used);
  EXPECT_EQ(used->GetDevice(), nullptr);
  // Unregistering detaches while attached.
  manager.SetAttachAll(1);
  manager.ApplyDevicePolicy(idle);
  ASSERT_EQ(idle->GetDevice(), &device);
  TERef hold(idle);
  EXPECT_EQ(manager.UnregisterResource(idle), S_OK);
  EXPECT_EQ(idle->GetDevice(), nullptr);
  used->ReleaseUse();
}

TEST_F(RenderResources, FontsComeFromTheLanguageFolder) {
  testsupport::TempGameFolder folder;
  TEDictionaryManager::GetInstance()->SetLanguage("ENGLISH");
  {
    // No ".ttf" in the folder: no font, 0.
    folder.MakeFile("Language/ENGLISH/readme.txt");
    TREResourceManager manager;
    manager.SetBasePath("C:\\");
    EXPECT_EQ(manager.LoadFonts(), S_OK);
    EXPECT_EQ(manager.GetDefaultFont(), nullptr);
  }
  {
    // A file FreeType refuses ends the loading with 3; no font is added.
    folder.MakeFile("Language/ENGLISH/broken.ttf", "not a font");
    TREResourceManager manager;
    manager.SetBasePath("C:\\");
    EXPECT_EQ(manager.LoadFonts(), 3);
    EXPECT_EQ(manager.GetDefaultFont(), nullptr);
    EXPECT_EQ(manager.GetSelectionSet().GetList(11)->GetCount(), 0);
  }
  {
    // Real fonts load in list order, the last becoming the default font.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    if (in) {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      folder.MakeFile("Language/ENGLISH/broken.ttf", bytes);
      folder.MakeFile("Language/ENGLISH/BodyFont.ttf", bytes);
      TREResourceManager manager;
      manager.SetBasePath("C:\\");
      EXPECT_EQ(manager.LoadFonts(), S_OK);
      ASSERT_NE(manager.GetDefaultFont(), nullptr);
      EXPECT_EQ(manager.GetSelectionSet().GetList(11)->GetCount(), 2);
      EXPECT_NE(manager.FindResource("BODYFONT"), nullptr);
      EXPECT_NE(manager.GetDefaultFont()->GetFace(), nullptr);
      EXPECT_EQ(manager.GetDefaultFont()->GetMemoryUsage(), static_cast<int32_t>(bytes.size()) + 4);
      // A second call adds no second set.
      TREFont* first = manager.GetDefaultFont();
      EXPECT_EQ(manager.LoadFonts(), S_OK);
      EXPECT_EQ(manager.GetSelectionSet().GetList(11)->GetCount(), 2);
      EXPECT_EQ(manager.GetDefaultFont(), first);
    }
  }
  if (std::ifstream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    // A font held past its manager measures without reaching it: its face
    // went with the manager's FreeType library, its width tags still count.
    TERef held;
    {
      TREResourceManager manager;
      manager.SetBasePath("C:\\");
      manager.SetAlternateImageSet(1);
      ASSERT_EQ(manager.LoadFonts(), S_OK);
      held = manager.GetDefaultFont();
    }
    auto* font = static_cast<TREFont*>(held.Get());
    ASSERT_NE(font, nullptr);
    {
      EXPECT_EQ(font->GetFace(), nullptr);
      const std::u16string text = u"ab<I=0><T=7>";
      EXPECT_EQ(MeasureText(font, reinterpret_cast<const uint16_t*>(text.c_str()), 14), 7);
    }
  }
  TREFont font;
  EXPECT_EQ(LoadFont(&font, nullptr, nullptr, "C:\\missing.ttf"), 1);
  folder.MakeFile("empty.ttf", "");
  EXPECT_EQ(LoadFont(&font, nullptr, nullptr, "C:\\empty.ttf"), 2);
}

}  // namespace
