/*
 * Checks the small data records, links and registration of the widget classes. The archive tests
 * build bytes with ArchiveChunk, read them into an object and compare what the object writes back,
 * so the member numbers in them are part of the stored format. The link tests attach a link to a
 * control and a resource manager, then look at what resolving or changing it does to both. Tests
 * on the fixture run with the classes registered once; the last test counts registrations itself
 * and so stands outside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "platform/CallLog.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "ui/InterfaceResource.h"
#include "ui/WidgetManager.h"

namespace {

using testsupport::ArchiveChunk;

class InterfaceData : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs.
  void SetUp() override { ASSERT_GE(RegisterWidgetClasses(), 0); }
  void TearDown() override { ShutdownWidgetClasses(); }
};

TEST_F(InterfaceData, FontDataReadsItsFieldsAndHeightDefaultsTo30) {
  TintILFontData font;
  ASSERT_TRUE(testsupport::ReadArchive(font, ArchiveChunk().Int(21, 0x00FF00).Int(29, -2).Bytes()));
  // Neither height nor colour is in this archive, so members that are absent keep their initial
  // values: 30 and 0xFFFFFF.
  EXPECT_EQ(font.height, 30);
  EXPECT_EQ(font.colorSelected, 0x00FF00);
  EXPECT_EQ(font.shadowOffsetY, -2);
  EXPECT_EQ(font.color, 0xFFFFFF);
  EXPECT_EQ(font.colorShadow, 0);
  EXPECT_EQ(font.colorDisabled, 0xFFFFFF);
  TintILFontData tall;
  ASSERT_TRUE(testsupport::ReadArchive(tall, ArchiveChunk().Int(20, 0x102030).Int(31, 12).Bytes()));
  EXPECT_EQ(tall.height, 12);
  EXPECT_EQ(tall.color, 0x102030);
  // Written: only values that differ from their initial ones, in archive
  // order; a black text colour is kept.
  tall.colorShadow = 5;
  // Zero counts as a change here because this colour starts at 0xFFFFFF, so member 23 is written.
  // A shadow colour starts at 0 and would be left out at that value.
  tall.colorDisabled = 0;
  tall.colorHighlighted = 0x0A0B0C;
  tall.colorSelectedShadow = 6;
  tall.colorHighlightedShadow = 7;
  tall.colorDisabledShadow = 8;
  tall.shadowOffsetX = 3;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(tall);
  EXPECT_EQ(bytes, ArchiveChunk()
                       .Int(20, 0x102030)
                       .Int(22, 0x0A0B0C)
                       .Int(23, 0)
                       .Int(24, 5)
                       .Int(25, 6)
                       .Int(26, 7)
                       .Int(27, 8)
                       .Int(28, 3)
                       .Int(31, 12)
                       .Bytes());
  // The fresh object starts with white, so a zero in colorDisabled can only come from the bytes,
  // while colorSelected was not written and stays white.
  TintILFontData again;
  ASSERT_TRUE(testsupport::ReadArchive(again, bytes));
  EXPECT_EQ(again.colorDisabled, 0);
  EXPECT_EQ(again.colorSelected, 0xFFFFFF);
}

TEST_F(InterfaceData, FontHeightClearsTheOwnersLayoutOnlyWhenItChanges) {
  TintILFontData font;
  TintComponent owner;
  // The owner is on the stack. Its own reference keeps paired AddRef and ReleaseRef calls by
  // others from taking the count back to zero.
  owner.AddRef();
  font.owner = &owner;
  owner.Relayout();
  ASSERT_TRUE(owner.IsLayoutValid());
  // 30 is already the height, so the layout must survive; 24 below is a real change and clears it.
  ASSERT_TRUE(SetObjectProperty(&font, "Height", 30));
  EXPECT_TRUE(owner.IsLayoutValid());
  ASSERT_TRUE(SetObjectProperty(&font, "Height", 24));
  EXPECT_FALSE(owner.IsLayoutValid());
  EXPECT_EQ(font.height, 24);
  owner.DrawSubtree(0);
  ASSERT_TRUE(SetObjectProperty(&font, "ColorDisabled", 0x112233));
  EXPECT_FALSE(owner.IsValid());
  TEPropertyInfoList list;
  EnumerateObjectProperties(&font, &list);
  // Height, eight colours and two shadow offsets. Height comes first here although it is the last
  // member, 31, in the archive.
  ASSERT_EQ(list.count, 11);
  EXPECT_STREQ(list.items[0].name, "Height");
  EXPECT_STREQ(list.items[1].name, "Color");
  EXPECT_EQ(list.items[1].type, kPropertyTypeColor);
  EXPECT_STREQ(list.items[10].name, "ShadowOffsetY");
  uintptr_t word = 0;
  // Property names are case sensitive: "height" does not find "Height".
  EXPECT_FALSE(GetObjectProperty(&font, "height", &word));
}

TEST_F(InterfaceData, TextureDataStoresTheLowByte) {
  TintILTextureData data;
  // 0x101 does not fit in a byte; its low byte, 1, is kept and written.
  ASSERT_TRUE(SetObjectProperty(&data, "TextureType", 0x101));
  EXPECT_EQ(data.textureType, 1);
  EXPECT_EQ(testsupport::WriteArchive(data), ArchiveChunk().Byte(20, 1).Bytes());
  TintILTextureData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Byte(20, 1).Bytes()));
  EXPECT_EQ(read.textureType, 1);
}

TEST_F(InterfaceData, TheInterfaceLinkTakesOnlyInterfaceResources) {
  TInterfaceResourceLink link;
  TERef image, interface;
  image.Adopt(new TREPicture32);
  interface.Adopt(new TInterfaceResource);
  EXPECT_FALSE(link.AcceptsResource(image.As<TEResource>()));
  EXPECT_TRUE(link.AcceptsResource(interface.As<TEResource>()));
  EXPECT_FALSE(link.AcceptsResource(nullptr));
  EXPECT_STREQ(interface.As<TInterfaceResource>()->GetTypeTag(), "INT");
}

// A picture registered under its name.
TERef Register(TREResourceManager& names, const std::string& name) {
  TERef ref;
  ref.Adopt(new TREPicture32);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(names.RegisterResource(ref.As<TEResource>(), name.c_str(), -1), 0) << name;
  return ref;
}

TEST_F(InterfaceData, AnImageRunResolvesAllItsNumbersOrNothing) {
  TREResourceManager names;
  std::vector<TERef> held;
  // Index and number differ by 7: held[0] is picture 7, held[5] is 12 and held[7] is 14. "Plain"
  // follows at held[8].
  for (int32_t i = 7; i <= 14; ++i) held.push_back(Register(names, "[UI]IMG\\" + std::to_string(i)));
  held.push_back(Register(names, "[UI]IMG\\Plain"));
  TintComponent owner;
  owner.AddRef();
  const auto run = [&](const char* first, int32_t n, TEObjectList* images) {
    TintILLink link;
    link.AddRef();
    link.control = &owner;
    link.Attach(&owner, &names, nullptr);
    link.SetTargetByName(first);
    const bool resolved = ResolveImageRun(&link, n, &names, images);
    // Read before Detach, so that it reports what ResolveImageRun left in the link.
    const bool cleared = link.GetReference().IsEmpty();
    link.Detach();
    return std::pair{resolved, cleared};
  };
  TEObjectList frame;
  // The run counts up from the number that ends the first name: 7 with a length of 8 needs
  // pictures 7 to 14.
  EXPECT_EQ(run("[UI]IMG\\7", 8, &frame), std::pair(true, false));
  ASSERT_EQ(frame.GetCount(), 8);
  EXPECT_EQ(frame.GetItem(7), held[7].Get());
  // A single image is its target whatever its name.
  TEObjectList single;
  EXPECT_EQ(run("[UI]IMG\\Plain", 1, &single), std::pair(true, false));
  EXPECT_EQ(single.GetCount(), 1);
  // No number, or a missing piece: nothing, and the link is cleared.
  TEObjectList none;
  EXPECT_EQ(run("[UI]IMG\\Plain", 3, &none), std::pair(false, true));
  names.UnregisterResource(held[5].As<TEResource>());  // number 12
  EXPECT_EQ(run("[UI]IMG\\7", 8, &none), std::pair(false, true));
  // Only 13 and 14 are needed, so the gap at 12 does not matter. The list was also passed to both
  // failed runs, so a count of 2 shows they left no pieces in it.
  EXPECT_EQ(run("[UI]IMG\\13", 2, &none), std::pair(true, false));
  EXPECT_EQ(none.GetCount(), 2);
  for (TERef& ref : held) names.UnregisterResource(ref.As<TEResource>());
}

TEST_F(InterfaceData, ALinkChangeMarksItsControlUnresolved) {
  TintComponent owner;
  owner.AddRef();
  owner.SetResourcesResolved(true);
  TintILFontLink link;
  link.AddRef();
  // With no control set the change reaches nobody, so the owner stays resolved.
  link.NotifyChanged();
  EXPECT_TRUE(owner.AreResourcesResolved());
  link.control = &owner;
  link.NotifyChanged();
  EXPECT_FALSE(owner.AreResourcesResolved());
}

TEST_F(InterfaceData, AnInterfaceResourceKeepsItsTreesOrNoneAtAll) {
  ArchiveChunk panel;
  panel.Chunk(20, ArchiveChunk().Chunk(1, ArchiveChunk())).String(22, "Panel").Byte(27, 1);
  ArchiveChunk list = ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TintComponent::kClassId, panel));
  // Chunk 30 holds the component trees; here it is one TintComponent whose name, member 22, is
  // "Panel".
  const std::vector<uint8_t> data = ArchiveChunk().Chunk(30, list).Bytes();
  TInterfaceResource resource;
  resource.AddRef();
  {
    TEDataReadStream source(data.data(), static_cast<int32_t>(data.size()));
    TEReadStorageStream reader(&source);
    resource.SerializeData(&reader);
    ASSERT_FALSE(reader.HasFailed());
  }
  ASSERT_EQ(resource.components.GetCount(), 1);
  EXPECT_STREQ(resource.components.At(0)->GetName().CStr(), "Panel");
  // Tries each proper prefix of the archive, from one byte up to one short of the whole. A cut the
  // reader does not report as failed is not checked; after a failure no partly read tree may
  // remain.
  for (size_t cut = 1; cut < data.size(); ++cut) {
    TInterfaceResource part;
    part.AddRef();
    TEDataReadStream source(data.data(), static_cast<int32_t>(cut));
    TEReadStorageStream reader(&source);
    part.SerializeData(&reader);
    if (reader.HasFailed()) {
      EXPECT_EQ(part.components.GetCount(), 0) << cut;
    }
  }
}

TEST(WidgetClasses, RegisteringTwiceRegistersOnceAndTheLastShutdownStopsTheModule) {
  // Earlier tests also register the classes, so their log entries must go before the counting
  // below.
  plat::CallLogClear();
  ASSERT_GE(RegisterWidgetClasses(), 0);
  ASSERT_GE(RegisterWidgetClasses(), 0);
  EXPECT_EQ(GetWidgetClassesCount(), 2);
  int32_t registered = 0;
  // Each search starts one past the last hit, so an entry is counted once; a negative result ends
  // the loop.
  for (int32_t at = plat::CallLogFind("RegisterWidgetClasses", 0); at >= 0;
       at = plat::CallLogFind("RegisterWidgetClasses", at + 1))
    ++registered;
  EXPECT_EQ(registered, 1);
  for (uint32_t id : {0x71000du, 0x71000fu, 0x710010u, 0x710011u, 0x710012u, 0x710023u, 0x710024u, 0x710025u,
                      0x710030u, 0x710027u, 0x710028u}) {
    TERef made;
    EXPECT_GE(CreateObjectByClassId(id, made), 0) << std::hex << id;
  }
  uint32_t base = 0;
  ASSERT_GE(GetBaseClassId(0x71000d, &base), 0);
  EXPECT_EQ(base, 0x410074u);
  ASSERT_GE(GetBaseClassId(0x710024, &base), 0);
  EXPECT_EQ(base, 0x410027u);
  // Each shutdown undoes one registration, so the count goes from 2 to 1 to 0.
  ShutdownWidgetClasses();
  EXPECT_EQ(GetWidgetClassesCount(), 1);
  ShutdownWidgetClasses();
  EXPECT_EQ(GetWidgetClassesCount(), 0);
}

}  // namespace
