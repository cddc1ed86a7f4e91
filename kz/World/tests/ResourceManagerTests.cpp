#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/Storage/EFileName.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/tests/PackFixtures.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZResourceManager.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Resources/REResource.h"
#include "testsupport/TempGameFolder.h"

namespace {

// The base library is started before the classes are registered. folder_ is a member, so the
// temporary folder still exists while TearDown shuts the library down.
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
    // A failed ASSERT leaves just this helper, not the calling test, which would carry on without
    // the file. The path check below shows that saving also stores the path in the pack.
    ASSERT_EQ(SavePackFile(path, pack), S_OK) << path;
    EXPECT_STREQ(pack->GetFilePath().CStr(), path);
  }

  // Reads the raw bytes through the host path, so the stored layout is checked without the pack
  // reader having a say in it.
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
  // Neither of these two files may add an entry: short.rpk has the right extension but holds three
  // bytes, and other.prp has another extension.
  folder_.MakeFile("G/short.rpk", "RPK");
  folder_.MakeFile("G/other.prp", "x");

  // The 40-character name is stored as its first 30 bytes, unterminated.
  const std::string header = HostBytes("G/C.rpk");
  // 176 is 16 + 30 + 130: the name starts at byte 16 and takes 30 bytes, and the 130 bytes from 46
  // on must be zero.
  ASSERT_GE(header.size(), 176u);
  EXPECT_EQ(header.substr(16, 30), std::string(longName, 30));
  EXPECT_EQ(header.substr(46, 130), std::string(130, '\0'));

  // A.rpk and B.rpk share id 7, and the one listed first is expected to win. The listing order is
  // not assumed; the same folder is listed here and the first of the two names is remembered.
  TEStringList listed;
  FindFilesToList(listed, "C:\\G\\", "", "*.rpk", false);
  std::string firstOfSeven;
  for (int32_t i = 0; i < listed.GetCount() && firstOfSeven.empty(); ++i) {
    const std::string name = listed.GetItem(i)->CStr();
    if (name == "A.rpk" || name == "B.rpk") firstOfSeven = name;
  }

  TKZResourceManager manager;
  // A leftover entry that FindPacks has to clear away; if it stayed, the count below would be 3
  // instead of 2.
  AddPackItem(manager.GetPackSelection(), 99, "stale", "stale.rpk", 0, 0);
  {
    // Without a folder the game folder is searched.
    ScopedGameFolder gameFolder("C:\\G");
    EXPECT_EQ(manager.FindPacks(), S_OK);
  }
  TKZResourcePackSelection& selection = manager.GetPackSelection();
  // Three valid packs with the ids 7, 7 and 8 make two entries.
  ASSERT_EQ(selection.GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TKZResourcePackItem* item = selection.GetPackItem(i);
    ASSERT_NE(item, nullptr);
    if (item->packNumber == 7) {
      EXPECT_STREQ(item->fileName.CStr(), firstOfSeven.c_str());
      // The pack name has to come from the same file as the file name, not from the other pack
      // with id 7.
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
  // The file on disk ends in .psp while the load asks for .spk. The loader finds the existing
  // file, and the pack reports the path that was really read.
  SavePack("C:\\R\\System.psp", 3, "System");
  TERef pack;
  EXPECT_EQ(LoadPackHeaderFromFile("C:\\R\\System.spk", pack), S_OK);
  ASSERT_NE(pack.Get(), nullptr);
  EXPECT_EQ(static_cast<TKZResourcePack*>(pack.Get())->GetPackNumber(), 3);
  EXPECT_STREQ(static_cast<TKZResourcePack*>(pack.Get())->GetFilePath().CStr(), "C:\\R\\System.psp");

  // The handle still holds the pack from the load above, so the null check shows that a failed
  // load clears it.
  EXPECT_EQ(LoadPackHeaderFromFile("C:\\R\\Missing.rpk", pack), -1);
  EXPECT_EQ(pack.Get(), nullptr);
  // Bad.prp is found for the name Bad.rpk but is no pack. That gives E_FAIL, which differs from
  // the -1 for a file that cannot be found.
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
  // With the use count at 2 the pack is listed but bit 0 of its lock bits stays clear. The first
  // ReleaseUse brings the count to 1 and changes nothing; the second brings it to 0 and sets the
  // bit. Adding the same pack twice is refused.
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
  // One reference is left, the test's own, so the manager has given back what it took and the
  // extra removals released nothing twice.
  EXPECT_EQ(ref.Get()->GetRefCount(), 1);
}

TEST_F(EngineResourceManager, PackCreationSlotsMakePacksAndANewPackIsNumberedZero) {
  TKZResourceManager manager;
  using Create = HRESULT (TKZResourceManager::*)(TERef&);
  // The four creators share one signature, so a member pointer runs the same checks on each. A
  // count of 1 means the caller's handle is the sole owner of the new pack.
  for (Create create : {&TKZResourceManager::CreatePack, &TKZResourceManager::CreatePackFor,
                        &TKZResourceManager::CreateLoadablePack, &TKZResourceManager::CreateLoadablePackFor}) {
    TERef ref;
    ASSERT_EQ((manager.*create)(ref), S_OK);
    ASSERT_NE(ref.Get(), nullptr);
    EXPECT_TRUE(ref.Get()->IsKindOf(TKZResourcePack::kClassId));
    EXPECT_EQ(ref.Get()->GetRefCount(), 1);
  }
  // A loadable pack keeps the number it was made with; a new pack is 0 and
  // names its built-in libraries after it.
  TERef loadable;
  ASSERT_EQ(manager.CreateLoadablePack(loadable), S_OK);
  EXPECT_EQ(static_cast<TKZResourcePack*>(loadable.Get())->GetPackNumber(), -1);
  TERef fresh;
  ASSERT_EQ(manager.CreateNewPack(fresh), S_OK);
  auto* pack = static_cast<TKZResourcePack*>(fresh.Get());
  EXPECT_EQ(pack->GetPackNumber(), 0);
  TKZResourcePackLibrary* library = pack->GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  ASSERT_NE(library, nullptr);
  // The expected name is computed from the library's own number and pack number 0, so the test
  // does not depend on how the two are combined.
  const TEString expected(PackLibraryNameNumber(library->GetLibraryNumber(), 0));
  EXPECT_STREQ(library->GetName().CStr(), expected.CStr());

  // The manager remembers the heap it was made on and holds no progression
  // data of its own.
  EXPECT_EQ(manager.GetCreationHeap(), GetThreadHeap());
  EXPECT_EQ(manager.GetProgressionData(), nullptr);
}

// The interface list is compared by address with each list of the selection set and must not be
// among them. It still answers for its own class id, and it turns down the general TREResource
// class.
TEST_F(EngineResourceManager, InterfaceResourcesAreNotSortedIntoTheirList) {
  TKZResourceManager manager;
  TEResourceSelectionList& selection = manager.GetSelectionSet();
  for (int32_t i = 0; i < selection.GetCount(); ++i)
    EXPECT_NE(selection.GetItem(i), &manager.GetInterfaceResources());
  EXPECT_TRUE(manager.GetInterfaceResources().AcceptsClass(0x710023));
  EXPECT_FALSE(manager.GetInterfaceResources().AcceptsClass(TREResource::kClassId));
}

}  // namespace

namespace {

// Stand-ins of the element classes, under their ids.
class SFXSettingsDouble : public TEDataResource {
  TE_CLASS_INFO(SFXSettingsDouble, TEDataResource, 0x40000b0)
};
class EffectDouble : public TREResource {
  TE_CLASS_INFO(EffectDouble, TREResource, 0x730034)
};

TEST_F(EngineResourceManager, TypedListsFeedTheSoundAndEffectLinks) {
  TKZResourceManager manager;
  // The engine's four lists follow the twelve render lists.
  TEResourceSelectionList& lists = manager.GetSelectionSet();
  // Twelve render lists and four of the engine's make 16, so the engine's lists have the indices
  // 12 to 15, in this fixed order.
  ASSERT_EQ(lists.GetCount(), 16);
  EXPECT_EQ(lists.GetItem(12), &manager.GetEffectResources());
  EXPECT_EQ(lists.GetItem(13), &manager.GetSFXSettings());
  EXPECT_EQ(lists.GetItem(14), &manager.GetTerrainSets());
  EXPECT_EQ(lists.GetItem(15), &manager.GetEnvironmentSets());

  TERef sfx, effect;
  sfx.Adopt(new SFXSettingsDouble);
  effect.Adopt(new EffectDouble);
  // The manager sorts by class, so each resource lands in one typed list. The ids 5 and 6 are what
  // the links below look up.
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(sfx.Get()), "Boom", 5), S_OK);
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(effect.Get()), "Spark", 6), S_OK);
  EXPECT_EQ(manager.GetSFXSettings().GetCount(), 1);
  EXPECT_EQ(manager.GetEffectResources().GetCount(), 1);
  EXPECT_EQ(manager.GetTerrainSets().GetCount(), 0);

  TKZSFXLink sound;
  TEResourceList candidates;
  // Not attached to a manager: no candidates.
  EXPECT_EQ(sound.settings.CollectCandidates(&candidates), 0);
  EXPECT_EQ(candidates.GetCount(), 0);
  // No resource id has been set, yet attaching succeeds: it gives the link access to the manager,
  // whose sound settings then become its candidates.
  ASSERT_EQ(sound.settings.AttachById(&sound, &manager), S_OK);
  EXPECT_EQ(sound.settings.CollectCandidates(&candidates), 1);
  EXPECT_EQ(candidates.GetItem(0), sfx.Get());

  TKZFXLink fx;
  ASSERT_EQ(fx.effect.AttachById(&fx, &manager), S_OK);
  TEResourceList effects;
  EXPECT_EQ(fx.effect.CollectCandidates(&effects), 1);
  EXPECT_EQ(effects.GetItem(0), effect.Get());
  // The id changes after the first attach, so the link is attached again to look the new id up.
  fx.effect.SetResourceId(6);
  ASSERT_EQ(fx.effect.AttachById(&fx, &manager), S_OK);
  EXPECT_EQ(fx.effect.GetTarget(), effect.Get());
  EXPECT_EQ(fx.factor, 1.0f);
  // A link to anything but an effect resource stays unresolved.
  EXPECT_TRUE(fx.effect.AcceptsResource(static_cast<TEResource*>(effect.Get())));
  EXPECT_FALSE(fx.effect.AcceptsResource(static_cast<TEResource*>(sfx.Get())));
  EXPECT_FALSE(fx.effect.AcceptsResource(nullptr));
  TKZFXLink wrong;
  // Id 5 belongs to the sound settings. Attaching still returns S_OK, so success does not mean
  // that the link found a target; callers have to check GetTarget.
  wrong.effect.SetResourceId(5);
  ASSERT_EQ(wrong.effect.AttachById(&wrong, &manager), S_OK);
  EXPECT_EQ(wrong.effect.GetTarget(), nullptr);
  // Both resources leave the manager while the local handles still keep them alive.
  manager.UnregisterResource(static_cast<TEResource*>(sfx.Get()));
  manager.UnregisterResource(static_cast<TEResource*>(effect.Get()));
}

TEST_F(EngineResourceManager, SoundLinkDelayIsStoredUnclampedAndLinksRoundTrip) {
  TKZSFXLink sound;
  TEPropertyRequest request{kPropertySet, "Delay [0.0 - 1.0]"};
  TEPropertyValue value;
  // A property value travels as one word, so the float is packed first. 2.5 lies outside the range
  // in the property's name and is still stored as it is.
  value.value = PropertyWordFromFloat(2.5f);
  sound.AccessProperty(&request, &value);
  EXPECT_EQ(value.status, 0);
  EXPECT_EQ(sound.delay, 2.5f);
  request = {kPropertyGet, "Resource"};
  value = {};
  sound.AccessProperty(&request, &value);
  // The property hands out the address of the link inside the object, not a copy, so it is valid
  // just as long as sound lives.
  EXPECT_EQ(value.value, PropertyWordFromPointer(&sound.settings));

  TKZFXLink fx;
  TEPropertyInfoList names;
  request = {kPropertyEnumerate, nullptr};
  value = {};
  value.descriptors = &names;
  fx.AccessProperty(&request, &value);
  // Three properties are listed. The factor is not among them, though it is saved with the object
  // below.
  ASSERT_EQ(names.count, 3);
  EXPECT_STREQ(names.items[0].name, "FX Resource");
  EXPECT_EQ(names.items[0].type, 0x400a002u);
  EXPECT_STREQ(names.items[1].name, "Index");
  EXPECT_STREQ(names.items[2].name, "Offset");

  // Saved and read back through the storage streams.
  RegisterEffectLinkClasses();
  fx.index = 4;
  fx.offset = {1.0f, 2.0f, 3.0f};
  fx.factor = 0.5f;
  fx.effect.SetResourceId(77);
  TEMemoryStream stream;
  {
    TEWriteStorageStream writer(&stream);
    fx.Serialize(&writer);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  // The writer has been completed and has gone out of scope, so the stream can be rewound and read
  // from its start.
  stream.Seek(0, 0);
  TKZFXLink copy;
  {
    TEReadStorageStream reader(&stream);
    copy.Serialize(&reader);
    ASSERT_EQ(reader.GetError(), S_OK);
  }
  EXPECT_EQ(copy.index, 4);
  EXPECT_EQ(copy.offset.z, 3.0f);
  EXPECT_EQ(copy.factor, 0.5f);
  EXPECT_EQ(copy.effect.GetResourceId(), 77);

  // Archived without 23: the factor reads 1.0.
  struct NoFactor : TEObject {
    // Writes field 22, the index, and nothing else, which gives a stream in which field 23 is
    // absent.
    void SerializeFields(TEStorageStream* stream) override {
      int32_t index = 2;
      stream->SerializeInt(index, 22);
    }
  } older;
  TEMemoryStream oldStream;
  {
    TEWriteStorageStream writer(&oldStream);
    older.Serialize(&writer);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  oldStream.Seek(0, 0);
  TKZFXLink read;
  // Set to something other than 1.0 beforehand, so the check below shows that reading fills in the
  // default rather than leaving the field alone.
  read.factor = 0.25f;
  {
    TEReadStorageStream reader(&oldStream);
    read.Serialize(&reader);
    ASSERT_EQ(reader.GetError(), S_OK);
  }
  EXPECT_EQ(read.index, 2);
  EXPECT_EQ(read.factor, 1.0f);
}

}  // namespace
