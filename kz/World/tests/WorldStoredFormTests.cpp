// Stored forms of the map's archived classes pinned byte for byte (a field
// whose value is zero or empty is left out of an archive): the map
// header, layers with their entities and child layers, the layer manager,
// map states with their links and scripts, the states manager and the
// environment set. Each is
// written with set values and compared with an archive laid out by hand from
// its field table, and the hand-laid archive reads back into those values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Object/EVersion.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZMapState.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// A layer-id list: count under 22, the ids as one block under 23.
ArchiveChunk IdListChunk(const std::vector<int32_t>& ids) {
  ByteFixture block;
  for (int32_t id : ids) block.I32(id);
  return ArchiveChunk().Int(22, static_cast<int32_t>(ids.size())).Raw(23, block);
}

// An owning object list: the items under 1, each under its index.
ArchiveChunk ObjectListChunk(const ArchiveChunk& items) { return ArchiveChunk().Chunk(1, items); }

// A plain entity: 10 id, 11 resource id, 13 and 14 its two embedded parts.
ArchiveChunk EntityChunk(int32_t id, int32_t resourceId) {
  return ArchiveChunk().Int(10, id).Int(11, resourceId).Chunk(13, ArchiveChunk()).Chunk(14, ArchiveChunk());
}

// An unbound resource link: 19 resource id (default -1), 20 the empty name
// and 21 kind (default 0) all left out.
ArchiveChunk UnboundLinkChunk() { return ArchiveChunk(); }

// 30 id, 31 name, 32 entities, 33 the integer, 34 child ids, 35 condition
// (default -1), 36 the further integer (default 0).
ArchiveChunk LayerChunk() {
  ArchiveChunk entities;
  entities.Object(0, TKZEntity::kClassId, EntityChunk(7, -1));
  ArchiveChunk c;
  c.Int(30, 3).String(31, "CAVES").Chunk(32, ObjectListChunk(entities)).Int(33, 9).Chunk(34, IdListChunk({4, 5}));
  c.Int(35, 2).Int(36, 6);
  return c;
}

class WorldStoredForms : public ::testing::Test {
 protected:
  void SetUp() override { worldtest::RegisterWorldTestClasses(); }
  static TKZLayer* MakeLayer(TERef& held) {
    TECreateObject<TKZLayer>(held);
    auto* layer = held.As<TKZLayer>();
    layer->id = 3;
    layer->name.Assign("CAVES");
    TERef entity;
    TECreateObject<TKZEntity>(entity);
    entity.As<TKZEntity>()->id = 7;
    layer->entities.Add(entity.Get());
    layer->integer33 = 9;
    layer->childIds.Add(4);
    layer->childIds.Add(5);
    layer->condition = 2;
    layer->integer36 = 6;
    return layer;
  }
};

TEST_F(WorldStoredForms, TheMapHeaderWritesItsSizesThenTheWritersVersion) {
  TKZMapHeader header;
  header.width = 256;
  header.depth = 128;
  ArchiveChunk version;
  // 21 (0) and 25 (the flag, 0) are zeros and left out.
  static_assert(kOwnBuildExtraNumber1 == 0);
  version.Int(20, kOwnBuildNumber).Int(22, kOwnBuildExtraNumber2);
  version.String(23, GetOwnBuilderText()).Eight(24, kOwnBuildStamp);
  const ArchiveChunk expected = ArchiveChunk().Int(20, 256).Int(21, 128).Chunk(22, version);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(header));
  TKZMapHeader read;
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  EXPECT_EQ(256, read.width);
  EXPECT_EQ(128, read.depth);
}

TEST_F(WorldStoredForms, ALayerWritesItsFieldsAndEntitiesAndReadsItsNameInUpperCase) {
  TERef held;
  TKZLayer* layer = MakeLayer(held);
  EXPECT_EQ(LayerChunk().Bytes(), testsupport::WriteArchive(*layer));

  // A new layer leaves out the two defaulted fields and the zeros (the empty
  // name, 33, and the empty id list's count and block).
  TKZLayer fresh;
  const ArchiveChunk plain =
      ArchiveChunk().Int(30, -1).Chunk(32, ObjectListChunk(ArchiveChunk())).Chunk(34, ArchiveChunk());
  EXPECT_EQ(plain.Bytes(), testsupport::WriteArchive(fresh));

  TKZLayer read;
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Int(30, 3).String(31, "caves").Chunk(32, ObjectListChunk(ArchiveChunk().Object(
                                                                       0, TKZEntity::kClassId, EntityChunk(7, -1))))
                .Int(33, 9)
                .Chunk(34, IdListChunk({4, 5}))
                .Int(35, 2)
                .Int(36, 6)
                .Bytes()));
  EXPECT_EQ(3, read.id);
  EXPECT_STREQ("CAVES", read.name.CStr());
  ASSERT_EQ(1, read.entities.GetCount());
  EXPECT_EQ(7, read.entities.GetEntity(0)->id);
  EXPECT_EQ(9, read.integer33);
  ASSERT_EQ(2, read.childIds.GetCount());
  EXPECT_EQ(5, read.childIds.GetAt(1));
  EXPECT_EQ(2, read.condition);
  EXPECT_EQ(6, read.integer36);
}

TEST_F(WorldStoredForms, TheLayerManagerWritesItsLayersTheNextIdAndTheLegacyIds) {
  TKZLayerManager manager;
  TERef held;
  ASSERT_EQ(0, manager.AddLayer(MakeLayer(held)));
  manager.SetNextLayerId(12);
  const ArchiveChunk expected =
      ArchiveChunk()
          .Chunk(20, ObjectListChunk(ArchiveChunk().Object(0, TKZLayer::kClassId, LayerChunk())))
          .Int(21, 12)
          .Chunk(22, ArchiveChunk());
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(manager));
  TKZLayerManager read;
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  ASSERT_EQ(1, read.GetLayers().GetCount());
  EXPECT_EQ(3, read.GetLayers().GetLayer(0)->id);
  EXPECT_EQ(12, read.GetNextLayerId());
}

// 31 name, 32 layer ids, 33 and 34 the indoor and outdoor links, 35 the
// script control with its two triggers (30 "OnEnable", 31 "OnDisable"; their
// links under 10).
ArchiveChunk MapStateChunk(const char* name) {
  ArchiveChunk scripts;
  scripts.Chunk(30, ArchiveChunk().Chunk(10, ArchiveChunk())).Chunk(31, ArchiveChunk().Chunk(10, ArchiveChunk()));
  ArchiveChunk c;
  c.String(31, name).Chunk(32, IdListChunk({0, 3})).Chunk(33, UnboundLinkChunk()).Chunk(34, UnboundLinkChunk());
  c.Chunk(35, scripts);
  return c;
}

TEST_F(WorldStoredForms, MapStatesAndTheirManagerFollowTheirFieldTables) {
  TERef held;
  TECreateObject<TKZMapState>(held);
  auto* state = held.As<TKZMapState>();
  state->name.Assign("DEFAULT");
  state->layerIds.Add(0);
  state->layerIds.Add(3);
  EXPECT_EQ(MapStateChunk("DEFAULT").Bytes(), testsupport::WriteArchive(*state));

  TKZMapStatesManager manager;
  ASSERT_EQ(0, manager.AddState(state));
  const ArchiveChunk expected = ArchiveChunk().Chunk(
      32, ObjectListChunk(ArchiveChunk().Object(0, TKZMapState::kClassId, MapStateChunk("DEFAULT"))));
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(manager));
  TKZMapStatesManager read;
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  ASSERT_EQ(1, read.GetStates().GetCount());
  auto* readState = static_cast<TKZMapState*>(read.GetStates().GetItem(0));
  EXPECT_STREQ("DEFAULT", readState->name.CStr());
  ASSERT_EQ(2, readState->layerIds.GetCount());
  EXPECT_EQ(3, readState->layerIds.GetAt(1));
}

// The environment set's fields by their table names, in its saved order
// (3020 ... 3060, 3061 to 3112 without 3099; 4301 after 3039): floats,
// colours (32-bit), the glare bytes and the override byte, the wind
// direction as two floats, the sky colour table and the curve values as
// blocks, the colour correction embedded.
struct EnvField {
  int32_t id;
  char kind;  // f float, u colour, b byte, v two floats, k sky table, c curve block, e embedded
  void* member;
};

std::vector<EnvField> EnvFields(TKZEnvironmentSet& e) {
  return {{3020, 'f', &e.rangeStart},
          {3021, 'f', &e.rangeEnd},
          {3022, 'u', &e.fogColor},
          {3023, 'f', &e.fogStart},
          {3024, 'f', &e.fogEnd},
          {3025, 'u', &e.lightAmbient},
          {3026, 'u', &e.light0Color},
          {3027, 'f', &e.light0Direction[0]},
          {3028, 'f', &e.light0Direction[1]},
          {3029, 'f', &e.light0Direction[2]},
          {3030, 'u', &e.light1Color},
          {3031, 'f', &e.light1Direction[0]},
          {3032, 'f', &e.light1Direction[1]},
          {3033, 'f', &e.light1Direction[2]},
          {3038, 'u', &e.sunAdditiveColor},
          {3039, 'f', &e.sunSize},
          {4301, 'f', &e.avatarLightRadius},
          {3042, 'u', &e.avatarLightColor},
          {3043, 'f', &e.avatarLightEffectSpeed},
          {3044, 'f', &e.avatarLightEffectValue},
          {3045, 'f', &e.sunHeight},
          {3046, 'b', &e.glareAdditive[0]},
          {3047, 'b', &e.glareAdditive[1]},
          {3048, 'b', &e.glareAdditive[2]},
          {3049, 'f', &e.glareSize},
          {3050, 'k', e.skyColors},
          {3051, 'f', &e.skyIntensity[0]},
          {3053, 'f', &e.skyIntensity[2]},
          {3054, 'f', &e.skyValueA[2]},
          {3055, 'u', &e.skyColor[1]},
          {3056, 'u', &e.skyColor[2]},
          {3057, 'u', &e.terrainColor1},
          {3058, 'f', &e.terrainValues[0]},
          {3059, 'f', &e.windSpeed},
          {3060, 'f', &e.terrainValues[5]},
          {3061, 'f', &e.postEffect[0]},
          {3062, 'f', &e.postEffect[1]},
          {3063, 'f', &e.postEffect[2]},
          {3064, 'f', &e.postEffect[3]},
          {3065, 'u', &e.skyColor[0]},
          {3066, 'f', &e.skyIntensity[1]},
          {3067, 'f', &e.windSpeed},
          {3068, 'f', &e.shadowStrength},
          {3069, 'f', &e.terrainValues[3]},
          {3070, 'u', &e.terrainColor2},
          {3071, 'f', &e.terrainValues[7]},
          {3072, 'f', &e.windFactor},
          {3073, 'f', &e.terrainValues[6]},
          {3074, 'f', &e.terrainValues[8]},
          {3075, 'f', &e.terrainValues[9]},
          {3076, 'f', &e.terrainValues[4]},
          {3077, 'f', &e.terrainValues[1]},
          {3078, 'f', &e.terrainValues[2]},
          {3079, 'f', &e.terrainValues[10]},
          {3080, 'f', &e.terrainValues[12]},
          {3081, 'f', &e.terrainValues[11]},
          {3082, 'f', &e.terrainValues[13]},
          {3083, 'v', e.windDirection},
          {3084, 'f', &e.skyValueA[0]},
          {3085, 'f', &e.skyIntensity[3]},
          {3086, 'u', &e.skyColor[3]},
          {3087, 'f', &e.skyIntensity[4]},
          {3088, 'u', &e.skyColor[4]},
          {3089, 'f', &e.skyValueA[4]},
          {3090, 'f', &e.skyValueA[1]},
          {3091, 'f', &e.skyValueB[0]},
          {3092, 'f', &e.skyValueB[2]},
          {3093, 'f', &e.skyValueA[3]},
          {3094, 'f', &e.skyValueB[4]},
          {3095, 'e', &e.colorCorrection},
          {3096, 'c', e.curveValues},
          {3097, 'f', &e.fogClamp},
          {3098, 'u', &e.shadowColor},
          {3100, 'f', &e.skyValueB[1]},
          {3101, 'f', &e.skyValueB[3]},
          {3102, 'f', &e.nearSliceStart},
          {3103, 'f', &e.nearSliceEnd},
          {3104, 'f', &e.farSliceStart},
          {3105, 'f', &e.farSliceEnd},
          {3106, 'f', &e.shadowValue1},
          {3107, 'f', &e.shadowValue2},
          {3108, 'f', &e.maxLightY},
          {3109, 'f', &e.shadowDirection[0]},
          {3110, 'f', &e.shadowDirection[1]},
          {3111, 'f', &e.shadowDirection[2]},
          {3112, 'b', &e.shadowDirectionOverride}};
}

// Every field set to a value of its own (none a default), and the archive
// laid out from the table with those values.
ArchiveChunk FillEnvironmentSet(TKZEnvironmentSet& set) {
  ArchiveChunk c;
  for (const EnvField& f : EnvFields(set)) {
    const float value = 100.0f + static_cast<float>(f.id - 3000) * 0.5f;
    switch (f.kind) {
      case 'f':
        *static_cast<float*>(f.member) = f.id == 3067 ? 100.0f + 59 * 0.5f : value;  // 3059 and 3067 share
        c.Float(f.id, *static_cast<float*>(f.member));
        break;
      case 'u':
        *static_cast<uint32_t*>(f.member) = 0x01020000u + static_cast<uint32_t>(f.id);
        c.UInt(f.id, *static_cast<uint32_t*>(f.member));
        break;
      case 'b':
        *static_cast<uint8_t*>(f.member) = static_cast<uint8_t>(f.id == 3112 ? 1 : f.id - 3040);
        c.Byte(f.id, *static_cast<uint8_t*>(f.member));
        break;
      case 'v': {
        auto* v = static_cast<float*>(f.member);
        v[0] = 1.5f;
        v[1] = -2.5f;
        c.Vec2(f.id, v[0], v[1]);
        break;
      }
      case 'k': {
        ByteFixture block;
        for (int32_t i = 0; i < 40; ++i) {
          static_cast<uint32_t*>(f.member)[i] = 0xAB000000u + static_cast<uint32_t>(i);
          block.LE32(0xAB000000u + static_cast<uint32_t>(i));
        }
        c.Raw(f.id, block);
        break;
      }
      case 'c': {
        ByteFixture block;
        for (int32_t i = 0; i < 4; ++i) {
          static_cast<float*>(f.member)[i] = 0.125f * static_cast<float>(i + 1);
          block.F32(0.125f * static_cast<float>(i + 1));
        }
        c.Raw(f.id, block);
        break;
      }
      default: {
        // The descriptor's own stored form, pinned with its class.
        auto* correction = static_cast<TREColorCorrectionDescriptor*>(f.member);
        const std::vector<uint8_t> bytes = testsupport::WriteArchive(*correction);
        c.Raw(f.id, ByteFixture().Bytes(bytes.data(), bytes.size()));
        break;
      }
    }
  }
  return c;
}

TEST_F(WorldStoredForms, TheEnvironmentSetWritesEveryFieldUnderItsTableIdInTheSavedOrder) {
  TKZEnvironmentSet set;
  const ArchiveChunk expected = FillEnvironmentSet(set);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(set));

  TKZEnvironmentSet read;
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  const std::vector<EnvField> want = EnvFields(set);
  const std::vector<EnvField> got = EnvFields(read);
  for (size_t i = 0; i < want.size(); ++i) {
    const size_t size = want[i].kind == 'k' ? 160 : want[i].kind == 'c' ? 16 : want[i].kind == 'v' ? 8
                        : want[i].kind == 'b' ? 1 : want[i].kind == 'e' ? 0 : 4;
    if (size > 0) {
      EXPECT_EQ(0, std::memcmp(want[i].member, got[i].member, size)) << want[i].id;
    }
  }
}

}  // namespace
