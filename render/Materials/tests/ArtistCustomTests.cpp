// Artist custom materials: stored fields, the option properties and their
// clamps, the variant lists, owners, links and the live material.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace materialtest {
namespace {

using testsupport::ArchiveChunk;
using testsupport::ArchiveEntriesBetween;
using testsupport::ArchiveEntries;
using testsupport::ByteFixture;

// An embedded variant list holding nothing: its object list as field 1.
ArchiveChunk EmptyList() { return ArchiveChunk().Chunk(1, ArchiveChunk()); }

// Compares written fields by number range, so that fields of the base classes outside 30-43 and
// 100-105 don't enter the comparison. It covers a fresh resource, one with nearly everything
// changed, the way back, and an archive with almost nothing in it.
TEST_F(MaterialTest, ArtistResourceStoresItsFieldsAndOptionsInPlace) {
  TREArtistCustomMR fresh;
  // Blend mode as a raw byte and the depth mode always; the lists as empty
  // chunks; Fog, Weights needed and the glow strength at their defaults are
  // left out.
  EXPECT_EQ(ArchiveEntriesBetween(testsupport::WriteArchive(fresh), 30, 43),
            ArchiveEntries(ArchiveChunk()
                               .Raw(30, ByteFixture().U8(0))
                               .Int(32, 0)
                               .Chunk(33, ArchiveChunk())
                               .Chunk(34, ArchiveChunk())
                               .Chunk(35, ArchiveChunk())
                               .Chunk(36, EmptyList())
                               .Chunk(37, EmptyList())
                               .Chunk(41, ArchiveChunk())
                               .Bytes()));
  // Options in list order: specular (size always written), reflection, level
  // of detail, relief, lighting (constructed counts 0 differ from the stored
  // default 2), wind.
  EXPECT_EQ(ArchiveEntriesBetween(testsupport::WriteArchive(fresh), 100, 105),
            ArchiveEntries(ArchiveChunk()
                               .Chunk(100, ArchiveChunk().Chunk(31, ArchiveChunk()).Float(32, 8.0f))
                               .Chunk(101, ArchiveChunk().Chunk(31, ArchiveChunk()))
                               .Chunk(102, ArchiveChunk())
                               .Chunk(103, ArchiveChunk())
                               .Chunk(104, ArchiveChunk().Int(32, 0).Int(33, 0))
                               .Chunk(105, ArchiveChunk())
                               .Bytes()));

  TREArtistCustomMR set;
  set.blendMode = 127;
  set.blendValue = 0.5f;
  set.depthWriteMode = 1;
  // The link's chunk holds the target name as field 20; a link without a target still writes its
  // chunk, but empty.
  set.diffuseLink.SetTargetByName("[T]TX\\1");
  set.fog = 0;
  set.maskAlpha = 1;
  set.glowStrength = 3.0f;
  set.glowSelfIllumination = 1;
  set.specular.use = 1;
  set.specular.size = 0.0f;  // written even at 0
  set.specular.strength = 2.0f;
  set.specular.multiplier = 1;
  set.reflection.use = 1;
  set.reflection.multiplier = 1;
  set.reflection.fresnelMin = 0.25f;
  set.reflection.fresnelMax = 0.75f;
  set.levelOfDetail.use = 1;
  set.levelOfDetail.fadeStart = 5.0f;
  set.levelOfDetail.fadeRange = 2.0f;
  set.relief.use = 1;
  set.relief.strength = 0.5f;
  // Both light switches are on by default, so it is the value 0 that gets written, as fields 30
  // and 31 of the lighting chunk.
  set.lighting.usePointLights = 0;
  set.lighting.useDirectionalLights = 0;
  // 2 is the stored default, so field 32 must be missing from the lighting chunk below, while the
  // directional count of 1 is written as field 33. A fresh resource does the reverse: its counts
  // of 0 have to be written, or they would read back as 2.
  set.lighting.pointLightCount = 2;
  set.lighting.directionalLightCount = 1;
  set.wind.use = 1;
  set.wind.pulseCurvePower = 4.0f;
  const std::vector<uint8_t> written = testsupport::WriteArchive(set);
  // Field 40 is missing from this list because weightsNeeded and dither keep their defaults here.
  EXPECT_EQ(ArchiveEntriesBetween(written, 30, 43),
            ArchiveEntries(ArchiveChunk()
                               .Raw(30, ByteFixture().U8(127))
                               .Float(31, 0.5f)
                               .Int(32, 1)
                               .Chunk(33, ArchiveChunk().String(20, "[T]TX\\1"))
                               .Chunk(34, ArchiveChunk())
                               .Chunk(35, ArchiveChunk())
                               .Chunk(36, EmptyList())
                               .Chunk(37, EmptyList())
                               .Byte(38, 0)
                               .Byte(39, 1)
                               .Chunk(41, ArchiveChunk())
                               .Float(42, 3.0f)
                               .Byte(43, 1)
                               .Bytes()));
  // The field numbers differ between options: relief keeps its strength in 30 and its use flag in
  // 31, while specular, reflection, level of detail and wind have the flag in 30. Swapping them
  // would break stored archives.
  EXPECT_EQ(
      ArchiveEntriesBetween(written, 100, 105),
      ArchiveEntries(
          ArchiveChunk()
              .Chunk(100,
                     ArchiveChunk().Byte(30, 1).Chunk(31, ArchiveChunk()).Float(32, 0.0f).Float(33, 2.0f).Byte(34, 1))
              .Chunk(101, ArchiveChunk()
                              .Byte(30, 1)
                              .Chunk(31, ArchiveChunk())
                              .Byte(32, 1)
                              .Float(33, 0.25f)
                              .Float(34, 0.75f))
              .Chunk(102, ArchiveChunk().Byte(30, 1).Float(31, 5.0f).Float(32, 2.0f))
              .Chunk(103, ArchiveChunk().Float(30, 0.5f).Byte(31, 1))
              .Chunk(104, ArchiveChunk().Byte(30, 0).Byte(31, 0).Int(33, 1))
              .Chunk(105, ArchiveChunk().Byte(30, 1).Float(31, 4.0f))
              .Bytes()));

  TREArtistCustomMR back;
  // Starts from a size other than the stored 0, so the check below proves that the 0 was read and
  // not merely left over.
  back.specular.size = 3.0f;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  // Writing the copy again and comparing all bytes covers every stored field at once, without one
  // check per member.
  EXPECT_EQ(testsupport::WriteArchive(back), written);
  EXPECT_EQ(back.specular.size, 0.0f);
  // The count is not in the archive; the reader itself must supply the 2, since the constructed
  // value is 0.
  EXPECT_EQ(back.lighting.pointLightCount, 2);

  // Absent counts read as 2, an absent specular size leaves the value.
  TREArtistCustomMR bare;
  bare.specular.size = 3.0f;
  // The two option chunks are there but empty, which makes the readers of the options run and meet
  // absent fields.
  ASSERT_TRUE(testsupport::ReadArchive(
      bare, ArchiveChunk().Chunk(100, ArchiveChunk()).Chunk(104, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.lighting.pointLightCount, 2);
  EXPECT_EQ(bare.lighting.directionalLightCount, 2);
  EXPECT_EQ(bare.specular.size, 3.0f);
  EXPECT_EQ(bare.glowStrength, 10.0f);
  EXPECT_EQ(bare.fog, 1);
}

// Field 40 is left out for weights 1 without dither. Otherwise it holds 1 if both are set and 0 if
// weights is 0, and reading puts that byte into both members. Dither without weights is therefore
// lost: (0, 1) is stored as 0 and returns as (0, 0).
TEST_F(MaterialTest, WeightsNeededAndDitherShareOneStoredByte) {
  struct {
    uint8_t weights, dither;
    int stored;  // -1: field 40 absent
    uint8_t weightsBack, ditherBack;
  } cases[] = {{1, 0, -1, 1, 0}, {0, 1, 0, 0, 0}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    TREArtistCustomMR resource;
    resource.weightsNeeded = c.weights;
    resource.dither = c.dither;
    const std::vector<uint8_t> written = testsupport::WriteArchive(resource);
    ArchiveChunk expected;
    // For -1 the expected chunk stays empty, which stands for an absent field.
    if (c.stored >= 0) expected.Byte(40, static_cast<uint8_t>(c.stored));
    EXPECT_EQ(ArchiveEntriesBetween(written, 40, 40), ArchiveEntries(expected.Bytes()))
        << int(c.weights) << int(c.dither);
    TREArtistCustomMR back;
    // Set beforehand so that an archive without field 40 must actively reset dither to 0 instead
    // of leaving it alone.
    back.dither = 1;
    ASSERT_TRUE(testsupport::ReadArchive(back, written));
    EXPECT_EQ(back.weightsNeeded, c.weightsBack) << int(c.weights) << int(c.dither);
    EXPECT_EQ(back.dither, c.ditherBack) << int(c.weights) << int(c.dither);
  }
}

// Property values travel as one machine word, and a float has to be unpacked from it. The check is
// EXPECT because ASSERT cannot be used in a function that returns a value; after a failed get the
// untouched word 0 is converted.
float FloatProperty(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}
int32_t IntProperty(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return IntFromPropertyWord(word);
}

// Goes through the property interface an editor would use: enumeration, get and set by name. Names
// must match to the letter, dots and spaces included, as a set finds its row by them.
TEST_F(MaterialTest, ArtistOptionPropertiesClampAndEverySetAsksForARebuild) {
  TREArtistCustomMR resource;
  // The option rows name the embedded options in list order.
  TEPropertyInfoList rows;
  // Enumeration calls AccessProperty directly. The rows go to the list that listing.descriptors
  // points to, so that pointer is moved to a new list before each further object is asked.
  TEPropertyRequest enumerate{kPropertyEnumerate, nullptr};
  TEPropertyValue listing;
  listing.descriptors = &rows;
  resource.AccessProperty(&enumerate, &listing);
  const char* expected[] = {"Diffuse Texture", "Normal map",       "Mask (Alpha/Spec/Relief)",
                            "Specular",        "Reflection",       "Level of Detail",
                            "Relief",          "Lighting",         "Wind",
                            "Depth write mode", "Blend Mode",      "Blend Value",
                            "Fog",             "MaskAlpha",        "Dither",
                            "Weights needed",  "Refresh",          "Glow Map",
                            "Glow Strength (0-10)", "Glow Self-Illumination"};
  // A fatal check, because the loop below indexes the expected names by the row count.
  ASSERT_EQ(rows.count, static_cast<int32_t>(std::size(expected)));
  for (int32_t i = 0; i < rows.count; ++i) EXPECT_STREQ(rows.items[i].name, expected[i]);
  EXPECT_EQ(rows.items[7].type, kPropertyTypeArtistOption);
  uintptr_t option = 0;
  ASSERT_TRUE(GetObjectProperty(&resource, "Lighting", &option));
  // Getting an option row yields the address of the embedded option itself, so sets on that object
  // change the resource in place.
  EXPECT_EQ(reinterpret_cast<TEObject*>(option), &resource.lighting);
  EXPECT_EQ(resource.refresh, 0) << "a get changes nothing";

  TREArtistCustomMLightingOption& lighting = resource.lighting;
  struct {
    // Counts are clamped to 0..2: 7 is stored as 2 and -1 as 0. Each pair runs through both the
    // point and the directional property.
    int32_t set, stored;
  } counts[] = {{7, 2}, {-1, 0}, {1, 1}, {2, 2}, {0, 0}};
  for (const auto& c : counts) {
    EXPECT_TRUE(SetObjectProperty(&lighting, "N.o. of per-pixel point lights", PropertyWordFromInt(c.set)));
    EXPECT_EQ(lighting.pointLightCount, c.stored) << c.set;
    EXPECT_TRUE(SetObjectProperty(&lighting, "N.o. per-pixel directional lights", PropertyWordFromInt(c.set)));
    EXPECT_EQ(lighting.directionalLightCount, c.stored) << c.set;
  }
  // The rows' descriptions as they ship (each count row names the other
  // light).
  TEPropertyInfoList lightingRows;
  listing.descriptors = &lightingRows;
  lighting.AccessProperty(&enumerate, &listing);
  // With four rows, count - 2 and count - 1 are the two light counts, after the two use switches
  // at 0 and 1.
  ASSERT_EQ(lightingRows.count, 4);
  EXPECT_STREQ(lightingRows.items[0].description, "True, if point lights are to be used; false otherwise");
  EXPECT_STREQ(lightingRows.items[1].description, "True, if directional lights are to be used; false otherwise");
  EXPECT_STREQ(lightingRows.items[lightingRows.count - 2].description,
               "The number directional lights that need to be calculated per-pixel (2 max).");
  EXPECT_STREQ(lightingRows.items[lightingRows.count - 1].description,
               "The number point lights that need to be calculated per-pixel (2 max).");
  lighting.pointLightCount = 2;
  EXPECT_EQ(IntProperty(&lighting, "N.o. of per-pixel point lights"), 2);
  // The stored count remains 2; the property and PointLightCount() both hide it behind the switch,
  // so turning the lights on again restores the old number.
  lighting.usePointLights = 0;
  EXPECT_EQ(IntProperty(&lighting, "N.o. of per-pixel point lights"), 0) << "reads 0 without Use";
  EXPECT_EQ(lighting.PointLightCount(), 0);

  struct {
    // The power is clamped to 1..32: 40 becomes 32 and 0.5 becomes 1, while both limits and 2.5
    // stay as they are.
    float set, stored;
  } powers[] = {{40.0f, 32.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {32.0f, 32.0f}, {2.5f, 2.5f}};
  for (const auto& p : powers) {
    EXPECT_TRUE(SetObjectProperty(&resource.wind, "Pulse Curve Power (1.0 - 32.0)", PropertyWordFromFloat(p.set)));
    EXPECT_EQ(FloatProperty(&resource.wind, "Pulse Curve Power (1.0 - 32.0)"), p.stored) << p.set;
  }
  EXPECT_TRUE(SetObjectProperty(&resource.relief, "Relief Strength", PropertyWordFromFloat(2.5f)));
  // Relief strength has no upper limit at 1; 2.5 is kept.
  EXPECT_EQ(resource.relief.strength, 2.5f);
  TEPropertyInfoList reliefRows;
  listing.descriptors = &reliefRows;
  resource.relief.AccessProperty(&enumerate, &listing);
  ASSERT_GE(reliefRows.count, 1);
  EXPECT_STREQ(reliefRows.items[reliefRows.count - 1].name, "Relief Strength");
  EXPECT_STREQ(reliefRows.items[reliefRows.count - 1].description, "The strength of the relief (1 is cheaper).");
  // Negative distances become 0, for the start and the range alike.
  EXPECT_TRUE(SetObjectProperty(&resource.levelOfDetail, "Material Fade Start", PropertyWordFromFloat(-3.0f)));
  EXPECT_TRUE(SetObjectProperty(&resource.levelOfDetail, "Material Fade Range", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(resource.levelOfDetail.fadeStart, 0.0f);
  EXPECT_EQ(resource.levelOfDetail.fadeRange, 0.0f);

  // Each option, and the resource under any name, marks the resource.
  TREArtistCustomMOption* options[] = {&resource.specular, &resource.reflection, &resource.levelOfDetail,
                                       &resource.relief,   &resource.lighting,   &resource.wind};
  for (TREArtistCustomMOption* o : options) {
    // Cleared in each round, otherwise the mark left by the previous option would satisfy the
    // check.
    resource.refresh = 0;
    // The name matches no row, yet the attempt has to mark the owning resource. An option thus
    // reaches its resource, and the mark does not depend on whether the set found anything.
    SetObjectProperty(o, "no such name", 1);
    EXPECT_EQ(resource.refresh, 1) << o->GetDisplayName();
  }
  resource.refresh = 0;
  EXPECT_TRUE(SetObjectProperty(&resource, "Refresh", 0));
  EXPECT_EQ(resource.refresh, 1) << "\"Refresh\" set false leaves Refresh true";
  resource.refresh = 0;
  // The blend mode is one byte, so the word is cut to its low eight bits: 0x17F becomes 0x7F,
  // which is 127.
  EXPECT_TRUE(SetObjectProperty(&resource, "Blend Mode", 0x17F));
  EXPECT_EQ(resource.blendMode, 127);
  EXPECT_EQ(resource.refresh, 1);
  resource.refresh = 0;
  SetObjectProperty(&resource, "Specular", 1);  // an option row cannot be set
  EXPECT_EQ(resource.refresh, 1);
}

// A vertex variant item with its keys and program name.
TERef VertexItem(const char* name, int32_t bits, int32_t flags) {
  TERef ref;
  auto* item = new TREACVSListItem;
  // Adopt takes over the reference that `new` gave, so the item goes away with its last holder and
  // needs no Release here.
  ref.Adopt(item);
  item->shader.SetSecondName(name);
  item->bits = bits;
  item->flags = flags;
  return ref;
}

// Follows the variant items through lookup, their own archives, the resource's archive, and
// attaching and detaching an owner.
TEST_F(MaterialTest, ArtistVariantListsTravelWithTheResourceAndFollowItsOwner) {
  TREArtistCustomMR resource;
  // The items go in flags first, so an item sits at flags * 2 + bits and index 3 is "V11" with
  // both keys 1.
  for (int32_t flags = 0; flags < 2; ++flags)
    for (int32_t bits = 0; bits < 2; ++bits) {
      TERef item = VertexItem(("V" + std::to_string(flags) + std::to_string(bits)).c_str(), bits, flags);
      // The local reference ends with this round; from then on the list keeps the item alive.
      resource.vertexVariants.Add(item.Get());
    }
  TERef pixel;
  auto* pixelItem = new TREACPSListItem;
  pixel.Adopt(pixelItem);
  pixelItem->shader.SetSecondName("P");
  pixelItem->bits = 2;
  resource.pixelVariants.Add(pixelItem);
  TERef compiled;
  // A plain object is enough as the compiled program, because the lookup result is compared by
  // address alone.
  compiled.Adopt(new TEObject);
  resource.vertexVariants.GetItem(3)->AddRef();
  static_cast<TREACVSListItem*>(resource.vertexVariants.GetItem(3))->compiledShader = compiled.Get();
  resource.vertexVariants.GetItem(3)->Release();
  EXPECT_EQ(resource.FindVertexShaderVariant(1, 1), compiled.Get());
  // An item with these keys exists but has no compiled program, so the lookup gives null, just as
  // it does for the key 2, which no item has.
  EXPECT_EQ(resource.FindVertexShaderVariant(1, 0), nullptr);
  EXPECT_EQ(resource.FindVertexShaderVariant(2, 1), nullptr);

  // The items' own fields: 10 the program, 11 bits, 12 flags (defaults 0
  // left out).
  std::vector<uint8_t> itemBytes = testsupport::WriteArchive(*resource.vertexVariants.GetItem(3));
  EXPECT_EQ(ArchiveEntriesBetween(itemBytes, 11, 12), ArchiveEntries(ArchiveChunk().Int(11, 1).Int(12, 1).Bytes()));
  const auto program = ArchiveEntriesBetween(itemBytes, 1, 10);
  // Reading fields 1 to 10 must give a single entry, the program at 10; its content is checked
  // later by name, after the round trip.
  ASSERT_EQ(program.size(), 1u);
  EXPECT_EQ(program[0].first, 10);
  EXPECT_EQ(ArchiveEntriesBetween(testsupport::WriteArchive(*resource.vertexVariants.GetItem(0)), 11, 12),
            ArchiveEntries(ArchiveChunk().Bytes()));
  // A pixel item: 10 the program, 11 bits.
  const std::vector<uint8_t> pixelBytes = testsupport::WriteArchive(*pixelItem);
  // Bits 2 fills field 11, and field 12 must not appear: a pixel item is chosen by its bits alone.
  EXPECT_EQ(ArchiveEntriesBetween(pixelBytes, 11, 12), ArchiveEntries(ArchiveChunk().Int(11, 2).Bytes()));
  const auto pixelProgram = ArchiveEntriesBetween(pixelBytes, 1, 10);
  ASSERT_EQ(pixelProgram.size(), 1u);
  EXPECT_EQ(pixelProgram[0].first, 10);

  const std::vector<uint8_t> written = testsupport::WriteArchive(resource);
  TREArtistCustomMR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  // Fatal checks, since the items are then fetched by index and cast without a test.
  ASSERT_EQ(back.vertexVariants.GetCount(), 4);
  ASSERT_EQ(back.pixelVariants.GetCount(), 1);
  // Borrowed from the list in `back`, so it is valid only while that list keeps the item.
  auto* last = static_cast<TREACVSListItem*>(back.vertexVariants.GetItem(3));
  EXPECT_STREQ(last->shader.GetSecondName().CStr(), "V11");
  EXPECT_EQ(last->bits, 1);
  EXPECT_EQ(last->flags, 1);
  EXPECT_EQ(static_cast<TREACPSListItem*>(back.pixelVariants.GetItem(0))->bits, 2);
  EXPECT_STREQ(static_cast<TREACPSListItem*>(back.pixelVariants.GetItem(0))->shader.GetSecondName().CStr(), "P");

  // The owner reaches every variant's program; twice, or detaching without
  // one, fails.
  TREResourceManager manager;
  // Attach and detach have to alternate, starting with attach. A call out of turn returns E_FAIL,
  // as here before any owner is set.
  EXPECT_EQ(back.DetachOwner(&manager), E_FAIL);
  EXPECT_EQ(back.AttachOwner(&manager), S_OK);
  EXPECT_EQ(back.AttachOwner(&manager), E_FAIL);
  // Attaching the resource must hand the same manager on to the programs inside both variant
  // lists, and detaching must take it from them again.
  EXPECT_EQ(last->shader.GetOwner(), &manager);
  EXPECT_EQ(static_cast<TREACPSListItem*>(back.pixelVariants.GetItem(0))->shader.GetOwner(), &manager);
  EXPECT_EQ(back.DetachOwner(&manager), S_OK);
  EXPECT_FALSE(last->shader.IsAttached());
}

TEST_F(MaterialTest, ArtistVariantListsReadOnlyTheirOwnItems) {
  // A pixel item inside the vertex list, and a plain object inside the pixel
  // list, are dropped on reading.
  const ArchiveChunk item = ArchiveChunk().Int(11, 1);
  // List items are stored with their class id, which decides what object the reader makes. The
  // vertex list gets one foreign and one fitting item with bits 1; the pixel list gets a foreign
  // one only.
  const ArchiveChunk stored =
      ArchiveChunk()
          .Chunk(36, ArchiveChunk().Chunk(1, ArchiveChunk()
                                                 .Object(0, TREACPSListItem::kClassId, item)
                                                 .Object(1, TREACVSListItem::kClassId, item)))
          .Chunk(37, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TEObject::kClassId, ArchiveChunk())));
  TREArtistCustomMR resource;
  // The result is not checked; what counts is which objects end up in the lists.
  testsupport::ReadArchive(resource, stored.Bytes());
  for (int32_t i = 0; i < resource.vertexVariants.GetCount(); ++i) {
    TEObject* read = resource.vertexVariants.GetItem(i);
    // A dropped item may leave an empty slot or no slot at all, and both are accepted. Any object
    // that is present must be a vertex item, as the lookup relies on that type.
    if (read) {
      EXPECT_EQ(read->GetClassId(), TREACVSListItem::kClassId);
    }
  }
  for (int32_t i = 0; i < resource.pixelVariants.GetCount(); ++i)
    EXPECT_EQ(resource.pixelVariants.GetItem(i), nullptr);
  // No compiled program was set on the item that fits, so the lookup finds nothing to return and
  // must cope with what the foreign item left behind.
  EXPECT_EQ(resource.FindVertexShaderVariant(0, 1), nullptr);
}

// Objects in an archive are made from their class id, so these classes must be registered for the
// variant lists to be read back.
TEST_F(MaterialTest, ArtistClassesAreRegisteredWithTheMaterials) {
  for (uint32_t id : {TREArtistCustomMR::kClassId, TREACVSListItem::kClassId, TREACVSList::kClassId,
                      TREACPSListItem::kClassId, TREACPSList::kClassId}) {
    TERef made;
    EXPECT_EQ(CreateObjectByClassId(id, made), S_OK) << std::hex << id;
    // Fatal, because the next line uses the object.
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClassId(), id);
  }
  TREArtistCustomMR resource;
  EXPECT_STREQ(resource.GetDisplayName(), "ArtistCustom");
  // The wind option must report the common option class as its base, although it is embedded in
  // the resource and not created by id.
  EXPECT_EQ(resource.wind.GetBaseClassId(), TREArtistCustomMOption::kClassId);
  // The register: the four own links, then the specular and reflection maps.
  const auto& links = resource.GetTextureLinkRegister();
  ASSERT_EQ(links.size(), 6u);
  const int32_t roles[] = {kTextureRoleDiffuse, kTextureRoleNormalMap, kTextureRoleMask,
                           kTextureRoleGlow,    kTextureRoleSpecular,  kTextureRoleReflection};
  // The register's order is part of the check, with the maps of the options after the resource's
  // own links.
  for (size_t i = 0; i < links.size(); ++i) EXPECT_EQ(links[i]->role, roles[i]) << i;
}

// Runs a whole life: register, resolve, create materials, lose the last one, create again,
// release. The resource holds the textures for its materials, taking them in CreateMaterial and
// dropping them with the last live material.
TEST_F(MaterialTest, ArtistMaterialTakesTheTexturesOfItsLinksAndOptions) {
  TREResourceManager manager;
  std::vector<TTestTextureResource*> textures;
  for (const char* name : {"D", "N", "M", "G", "S"}) {
    auto* texture = new TTestTextureResource;
    ASSERT_EQ(manager.RegisterResource(texture, name, -1), S_OK);
    // The index follows the names: 0 diffuse, 1 normal map, 2 mask, 3 glow, 4 specular. The test
    // keeps the reference from `new` and gives it back at the end.
    textures.push_back(texture);
  }
  auto* resource = new TREArtistCustomMR;
  resource->diffuseLink.SetTargetByName("D");
  resource->normalMapLink.SetTargetByName("N");
  resource->maskLink.SetTargetByName("M");
  resource->glowLink.SetTargetByName("G");
  resource->specular.link.SetTargetByName("S");
  // No resource is registered under this name. Resolving and creating still succeed, and only the
  // reflection texture stays empty.
  resource->reflection.link.SetTargetByName("missing");
  resource->reflection.texture.Adopt(new TRETexture);  // released: the target is missing
  ASSERT_EQ(manager.RegisterResource(resource, "Artist", -1), S_OK);
  ASSERT_EQ(manager.ResolveResourceLinks(resource), S_OK);
  // A second resolve fails, which shows that the manager's call has already resolved the resource.
  EXPECT_EQ(resource->ResolveLinks(), E_FAIL) << "resolved already";

  TERef holder;
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  auto* material = holder.As<TREArtistCustomM>();
  ASSERT_NE(material, nullptr);
  // The material points back to its resource, so draws can read the resource's current settings.
  EXPECT_EQ(material->resource, resource);
  EXPECT_EQ(resource->diffuseTexture.Get(), textures[0]->texture.Get());
  EXPECT_EQ(resource->normalMapTexture.Get(), textures[1]->texture.Get());
  EXPECT_EQ(resource->maskTexture.Get(), textures[2]->texture.Get());
  EXPECT_EQ(resource->glowTexture.Get(), textures[3]->texture.Get()) << "looked up though never attached";
  EXPECT_EQ(resource->specular.texture.Get(), textures[4]->texture.Get());
  EXPECT_EQ(resource->reflection.texture.Get(), nullptr);

  // A texture that cannot be had leaves its member empty.
  textures[0]->fail = true;
  // A texture that fails costs only its own member: creation still returns S_OK.
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  EXPECT_EQ(resource->diffuseTexture.Get(), nullptr);

  // The last live material gives the draw objects back where it goes (a
  // pack's resources go on another thread): the textures and the variants'
  // device shaders; the next material takes them again.
  textures[0]->fail = false;
  TERef second;
  // Creating another material fetches the textures again, so the diffuse texture lost above is
  // back. Two materials are now alive.
  ASSERT_EQ(resource->CreateMaterial(second), S_OK);
  TERef variant;
  auto* item = new TREACPSListItem;
  variant.Adopt(item);
  item->shader.variants.Add(new TREShaderCode);
  // The list holds a reference of its own, so giving up the one from `new` leaves the list as the
  // owner.
  item->shader.variants.GetItem(0)->Release();
  TERef device;
  device.Adopt(new TREPixelShader);
  item->shader.variants.GetCode(0)->SetDeviceShader(device.Get());
  resource->pixelVariants.Add(item);
  // Two vertex items of two variants each, first and last of the list:
  // every one's device shader goes.
  std::vector<TERef> vertexDevices;
  std::vector<TERef> vertexCodes;
  for (int32_t n = 0; n < 2; ++n) {
    TERef vertexItem;
    vertexItem.Adopt(new TREACVSListItem);
    auto* listed = vertexItem.As<TREACVSListItem>();
    for (int32_t v = 0; v < 2; ++v) {
      auto* code = new TREShaderCode;
      code->key = 1u << (3 * v);  // variants 1 and 8
      listed->shader.variants.Add(code);
      code->Release();
      TERef shader;
      shader.Adopt(new TREVertexShader);
      code->SetDeviceShader(shader.Get());
      vertexDevices.push_back(shader);
      // A reference of the test's own keeps the code object valid for the check after the last
      // material has gone.
      vertexCodes.push_back(TERef(code));
    }
    ASSERT_EQ(listed->shader.variants.GetCount(), 2);
    // One item goes to the front and one to the back, so a walk that skips either end of the list,
    // or stops after an item's first variant, leaves a device shader behind.
    if (n == 0)
      resource->vertexVariants.Insert(0, listed);
    else
      resource->vertexVariants.Add(listed);
  }
  // Goes from two live materials to one, so nothing may be released yet.
  holder = nullptr;
  EXPECT_EQ(resource->diffuseTexture.Get(), textures[0]->texture.Get()) << "one material still lives";
  // The last material goes, and this assignment must empty the textures and the device shaders.
  // The variants and their code objects stay in the lists.
  second = nullptr;
  for (TERef* texture : {&resource->diffuseTexture, &resource->normalMapTexture, &resource->maskTexture,
                         &resource->glowTexture, &resource->specular.texture})
    EXPECT_EQ(texture->Get(), nullptr);
  EXPECT_EQ(item->shader.variants.GetCode(0)->GetDeviceShader(), nullptr);
  for (const TERef& code : vertexCodes) EXPECT_EQ(code.As<TREShaderCode>()->GetDeviceShader(), nullptr);
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  EXPECT_EQ(resource->diffuseTexture.Get(), textures[0]->texture.Get());
  // Dropped before the resource is released, because the material refers to it.
  holder = nullptr;

  manager.ReleaseResourceLinks(resource);
  // The manager has released the links already, so a second release fails in the same way as a
  // second resolve.
  EXPECT_EQ(resource->ReleaseLinks(), E_FAIL);
  // Returns the test's own references from `new`, first the resource's and then the textures',
  // while the manager still exists.
  resource->Release();
  for (TTestTextureResource* texture : textures) texture->Release();
}

}  // namespace
}  // namespace materialtest
