#include "tools/SampleTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainPatch.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleSky.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "sample: %s\n", message.c_str());
  return 1;
}

// The steepest rise of the relief around (x, z) (metres per metre).
float Slope(float x, float z) {
  const float dx = ReliefHeight(x + 0.5f, z) - ReliefHeight(x - 0.5f, z);
  const float dz = ReliefHeight(x, z + 0.5f) - ReliefHeight(x, z - 0.5f);
  return std::sqrt(dx * dx + dz * dz);
}

// Name, texture index and footstep type of the eight terrain types, in type
// byte order.
struct TypeLook {
  const char* name;
  uint8_t textureIndex;
  int32_t footstepType;
};
constexpr TypeLook kTypes[kTerrainTypeCount] = {
    {"Grass", 0, 1}, {"Meadow", 1, 1}, {"Rock", 2, 2}, {"Sand", 3, 3},
    {"Mud", 4, 4},   {"Snow", 5, 7},   {"Gravel", 6, 2}, {"Path", 7, 6},
};
enum : uint8_t { kGrass, kMeadow, kRock, kSand, kMud, kSnow, kGravel, kPath };

// Ground steeper than this is rock.
constexpr float kCliffSlope = 1.5f;

// Whether the soil takes the corner (x, z) as steep (its normal's y below
// 0.75, the normal from the neighbours one cell away), where it darkens
// for the cliff drawn over it.
bool SteepCorner(float x, float z) {
  const float gx = (ReliefHeight(x + 1.0f, z) - ReliefHeight(x - 1.0f, z)) * 0.5f;
  const float gz = (ReliefHeight(x, z + 1.0f) - ReliefHeight(x, z - 1.0f)) * 0.5f;
  return 1.0f / std::sqrt(1.0f + gx * gx + gz * gz) < 0.75f;
}

std::string LibraryName() {
  return std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kTerrainPackNumber));
}

// ---- The set's textures ------------------------------------------------------------

// Colours of the terrain texture tiles by texture index, (r, g, b).
constexpr uint8_t kTileColours[kTerrainTypeCount][3] = {
    {86, 128, 52}, {112, 148, 64}, {120, 112, 104}, {204, 186, 132},
    {96, 72, 48},  {236, 240, 244}, {150, 142, 128}, {168, 140, 96},
};
// The terrain diffuse is an atlas of 32 tiles (texture indices 0-27 used),
// four across and eight down, each tile this wide.
constexpr int32_t kTileSize = 32;
constexpr int32_t kAtlasColumns = 4, kAtlasRows = 8;

// Noise (0..255) of the picture at (x, y) scaled around `base` by `spread`.
uint8_t Shade(uint8_t base, uint8_t noise, double spread) {
  const double v = base * (1.0 + spread * (noise / 255.0 - 0.5));
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

Picture Tinted(int32_t size, const uint8_t colour[3], double spread) {
  Picture noise = PerlinNoise(size), out(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const uint8_t n = noise.At(x, y)[0];
      out.Set(x, y, Shade(colour[0], n, spread), Shade(colour[1], n, spread), Shade(colour[2], n, spread), 255);
    }
  return out;
}

Picture TerrainAtlas() {
  Picture atlas(kTileSize * kAtlasColumns, kTileSize * kAtlasRows), noise = PerlinNoise(kTileSize);
  for (int32_t tile = 0; tile < kAtlasColumns * kAtlasRows; ++tile) {
    const uint8_t* colour = kTileColours[tile % kTerrainTypeCount];
    const int32_t x0 = kTileSize * (tile % kAtlasColumns), y0 = kTileSize * (tile / kAtlasColumns);
    for (int32_t y = 0; y < kTileSize; ++y)
      for (int32_t x = 0; x < kTileSize; ++x) {
        const uint8_t n = noise.At(x, y)[0];
        atlas.Set(x0 + x, y0 + y, Shade(colour[0], n, 0.5), Shade(colour[1], n, 0.5), Shade(colour[2], n, 0.5), 255);
      }
  }
  return atlas;
}

// Normals of a bumpy surface from the noise's slopes, in red, green and blue
// (0.5 the level), the height in alpha.
Picture NormalMap(int32_t size, double strength) {
  Picture noise = PerlinNoise(size), out(size, size);
  const auto at = [&](int32_t x, int32_t y) { return noise.At((x + size) % size, (y + size) % size)[0] / 255.0; };
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const double dx = (at(x + 1, y) - at(x - 1, y)) * strength, dy = (at(x, y + 1) - at(x, y - 1)) * strength;
      const double length = std::sqrt(dx * dx + dy * dy + 1.0);
      const auto byte = [](double v) { return static_cast<uint8_t>(std::lround((v * 0.5 + 0.5) * 255.0)); };
      out.Set(x, y, byte(-dx / length), byte(-dy / length), byte(1.0 / length), static_cast<uint8_t>(at(x, y) * 255));
    }
  return out;
}

// The set's textures: the name each has in the pack and its picture.
struct SetTexture {
  TKZTerrainSet::Texture slot;
  const char* name;
  Picture (*make)();
};
constexpr uint8_t kRockColour[3] = {118, 108, 98}, kDarkRockColour[3] = {92, 84, 80};
constexpr uint8_t kGreyColour[3] = {60, 60, 60}, kLowGroundColour[3] = {96, 132, 60};
const SetTexture kSetTextures[] = {
    {TKZTerrainSet::kTerrainDiffuse, "TerrainDiffuse", [] { return TerrainAtlas(); }},
    {TKZTerrainSet::kTerrainNormalMap, "TerrainNormalMap", [] { return NormalMap(64, 2.0); }},
    {TKZTerrainSet::kTerrainSpecular, "TerrainSpecular", [] { return Tinted(64, kGreyColour, 0.6); }},
    {TKZTerrainSet::kCliffDiffuse1, "CliffDiffuse1", [] { return Tinted(64, kRockColour, 0.7); }},
    {TKZTerrainSet::kCliffNormalMap1, "CliffNormalMap1", [] { return NormalMap(64, 6.0); }},
    {TKZTerrainSet::kCliffSpecular1, "CliffSpecular1", [] { return Tinted(64, kGreyColour, 0.8); }},
    {TKZTerrainSet::kCliffDiffuse2, "CliffDiffuse2", [] { return Tinted(64, kDarkRockColour, 0.9); }},
    {TKZTerrainSet::kCliffNormalMap2, "CliffNormalMap2", [] { return NormalMap(64, 4.0); }},
    {TKZTerrainSet::kCliffSpecular2, "CliffSpecular2", [] { return Tinted(64, kGreyColour, 0.8); }},
    {TKZTerrainSet::kLowDetailGround, "LowDetailGround", [] { return Tinted(64, kLowGroundColour, 0.4); }},
    {TKZTerrainSet::kLowDetailCliff, "LowDetailCliff", [] { return Tinted(64, kRockColour, 0.5); }},
};

TERef NewTerrainSet() {
  TERef held;
  auto* set = new TKZTerrainSet;
  held.Adopt(set);
  for (const TypeLook& look : kTypes) {
    TERef item;
    auto* type = new TKZTerrainType;
    item.Adopt(type);
    type->name = look.name;
    type->textureIndex = look.textureIndex;
    type->footstepType = look.footstepType;
    set->types.Add(type);
  }
  for (const SetTexture& texture : kSetTextures)
    set->textures[texture.slot].SetTargetByName(("[" + LibraryName() + "]" + texture.name).c_str());
  AddThunder(set, LibraryName());
  return held;
}

// One cliff patch per terrain patch with steep quads (a corner the soil
// takes as steep): each steep quad's
// corners (position, then texture bytes: full weight on the first layer)
// and two triangles, in list 0 when it faces along x, list 1 along z.
TERef NewCliffData(std::vector<std::vector<uint16_t>>* indexStore) {
  TERef held;
  auto* cliffs = new TKZCliffDataResource;
  held.Adopt(cliffs);
  const int32_t columns = kMapSize / kPatchCells;
  indexStore->reserve(static_cast<size_t>(columns * columns * 2));
  for (int32_t k = 0; k < columns * columns; ++k) {
    TKZCliffPatchDataResource* cliff = cliffs->GetPatch(k);
    const int32_t x0 = kPatchCells * (k % columns), z0 = kPatchCells * (k / columns);
    std::vector<uint16_t> lists[2];
    cliff->vertexList.SetFormat(cliffs->format);
    for (int32_t z = z0; z < z0 + kPatchCells; ++z)
      for (int32_t x = x0; x < x0 + kPatchCells; ++x) {
        const auto fx = static_cast<float>(x), fz = static_cast<float>(z);
        if (!SteepCorner(fx, fz) && !SteepCorner(fx + 1.0f, fz) && !SteepCorner(fx + 1.0f, fz + 1.0f) &&
            !SteepCorner(fx, fz + 1.0f))
          continue;
        const float dx = std::fabs(ReliefHeight(fx + 1.0f, fz + 0.5f) - ReliefHeight(fx, fz + 0.5f));
        const float dz = std::fabs(ReliefHeight(fx + 0.5f, fz + 1.0f) - ReliefHeight(fx + 0.5f, fz));
        const auto first = static_cast<uint16_t>(cliff->vertexList.GetCount());
        uint8_t* at = cliff->vertexList.AddVertices(4);
        const float corners[4][2] = {{fx, fz}, {fx + 1.0f, fz}, {fx + 1.0f, fz + 1.0f}, {fx, fz + 1.0f}};
        for (const auto& corner : corners) {
          // At the terrain's own 12-bit height, so that the cliff lies on the soil.
          const float steps = std::round(ReliefHeight(corner[0], corner[1]) / TKZTerrainData::kHeightScale);
          const float position[3] = {corner[0], steps * TKZTerrainData::kHeightScale, corner[1]};
          std::memcpy(at, position, sizeof position);
          at[12] = 255;
          at += 16;
        }
        std::vector<uint16_t>& list = lists[dx >= dz ? 0 : 1];
        for (const int32_t corner : {0, 1, 3, 2, 3, 1}) list.push_back(static_cast<uint16_t>(first + corner));
      }
    for (int32_t i = 0; i < 2; ++i) {
      if (lists[i].empty()) continue;
      indexStore->push_back(std::move(lists[i]));
      std::vector<uint16_t>& kept = indexStore->back();
      cliff->indexLists[i].SetExternalData(kept.data(), static_cast<int32_t>(kept.size()), TREIndexList::kFormat16);
    }
  }
  return held;
}

// The map's outdoor light: the default environment with the sun low over
// the basin, north of the stage (the light shines from it to the south)
// and casting shadows,
// a warm disc and a glare; still air, so that the plants stand as the
// pictures show them whenever they are taken.
TERef NewOutdoorSet() {
  TERef held;
  auto* resource = new TKZEnvironmentSetResource;
  held.Adopt(resource);
  TKZEnvironmentSet& set = resource->set;
  set.light0Direction[0] = 0.0f;
  set.light0Direction[1] = -0.5f;
  set.light0Direction[2] = -1.0f;
  // A warm sun over a cool sky light; what the sun misses keeps the
  // ambient share.
  set.light0Color = 0x00C8B898;
  set.lightAmbient = 0x00707880;
  // The shadows of the sun: the near map over the first 15 m of the view,
  // the far one from 13.5 m to 80 m.
  set.maxLightY = -0.5f;
  set.nearSliceEnd = 15.0f;
  set.farSliceStart = 13.5f;
  set.farSliceEnd = 80.0f;
  set.shadowValue1 = 4.0f;
  set.shadowValue2 = 1.0f;
  set.SetSunHeight(3.0f);
  set.sunAdditiveColor = 0x00FFE8C0;
  set.sunSize = 1.2f;
  set.glareSize = 1.0f;
  set.glareAdditive[0] = 14, set.glareAdditive[1] = 11, set.glareAdditive[2] = 6;
  set.windSpeed = 0.0f;
  return held;
}

int32_t AddToPack(TKZResourcePack& pack, TERef& resource, const char* name) {
  auto* r = resource.As<TEResource>();
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!r || !library) return -1;
  r->SetName(("[" + LibraryName() + "]" + name).c_str());
  r->SetSecondName(name);
  if (Failed(library->AddResource(r, name))) return -1;
  return r->GetId();
}

}  // namespace

uint8_t ReliefType(int32_t x, int32_t z) {
  const float fx = static_cast<float>(x) + 0.5f, fz = static_cast<float>(z) + 0.5f;
  const float h = ReliefHeight(fx, fz);
  if (h < 15.0f) return kMud;
  if (h < 16.5f) return kSand;
  if (Slope(fx, fz) >= kCliffSlope) return kRock;
  if (h > 40.0f) return kSnow;
  if (h > 30.0f) return kGravel;
  if (fz >= 12.0f && fz < 14.0f && fx < kStageWidth) return kPath;
  return ((x / 8 + z / 8) & 1) != 0 ? kMeadow : kGrass;
}

void WriteRelief(TKZTerrainData& data) {
  data.Fill(0, 0);
  uint32_t* cells = data.GetCells();
  if (!cells) return;
  for (int32_t z = 0; z < data.GetDepth(); ++z)
    for (int32_t x = 0; x < data.GetWidth(); ++x) {
      data.SetSample(x, z, ReliefHeight(static_cast<float>(x), static_cast<float>(z)), false);
      uint32_t& cell = cells[static_cast<size_t>(z) * static_cast<size_t>(data.GetWidth()) + static_cast<size_t>(x)];
      cell = (cell & ~0x00FF0000u) | static_cast<uint32_t>(ReliefType(x, z)) << 16;
    }
  data.RebuildFlags();
}

int WriteSampleTerrain(const char* mapPath) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kTerrainPackNumber);
  pack.SetPackName("SampleTerrain");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kTerrainPackPath).c_str());
  std::vector<std::vector<uint16_t>> indexStore;
  for (const SetTexture& texture : kSetTextures) {
    TERef picture = NewTexture(texture.make());
    if (AddToPack(pack, picture, texture.name) < 0) return Fail(std::string("cannot add the texture ") + texture.name);
  }
  for (SkyResource& sky : NewSky(&indexStore))
    if (AddToPack(pack, sky.resource, sky.name.c_str()) < 0) return Fail("cannot add the sky's " + sky.name);
  TERef set = NewTerrainSet(), cliffs = NewCliffData(&indexStore), outdoor = NewOutdoorSet();
  LinkSky(set.As<TKZTerrainSet>(), LibraryName());
  AddSoilCovers(set.As<TKZTerrainSet>(), LibraryName());
  const int32_t setId = AddToPack(pack, set, "TerrainSet");
  const int32_t outdoorId = AddToPack(pack, outdoor, "Outdoor");
  if (setId < 0 || outdoorId < 0 || AddToPack(pack, cliffs, "CliffData") < 0)
    return Fail("cannot add the terrain set, the outdoor set and the cliff data");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kTerrainPackPath);

  TERef held;
  if (LoadMapFile(mapPath, held, nullptr) != 0 || !held.As<TKZMap>())
    return Fail(std::string("cannot read the map ") + mapPath);
  auto* map = held.As<TKZMap>();
  map->GetTerrainSetLink().SetResourceId(setId);
  map->GetTerrainSetLink().SetTargetName(("[" + LibraryName() + "]TerrainSet").c_str());
  map->GetOutdoorSetLink().SetResourceId(outdoorId);
  map->GetOutdoorSetLink().SetTargetName(("[" + LibraryName() + "]Outdoor").c_str());
  if (!SaveMapWithPack(map, mapPath, kTerrainPackNumber, "SampleTerrain", kTerrainPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
