/*
 * Paints ten small textures by formula, puts them in a resource pack with five boxes and their
 * materials, then places those boxes in the map. The textures go into the pack first, and
 * NewMaterial points at them by name through Reference, so the names in both places have to agree.
 * The rows of kPlaced tie the rest together: a row's index chooses its material and its slot in
 * the object ids. WritePack collects those ids and saves the pack before PlaceBoxes uses them on
 * the map file.
 */
#include "tools/SampleSurfaces.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "kz/Core/KZResourcePack.h"
#include "render/Materials/REFurMaterial.h"
#include "render/Materials/REReliefMaterial.h"
#include "render/Materials/REVisionMaterial.h"
#include "render/Materials/REWaterfallMaterial.h"
#include "testsupport/SampleSurfaces.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleMaterials.h"
#include "tools/SampleTextures.h"

namespace sample {
namespace {

// Returns 1, the failure result, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample surfaces: %s\n", message.c_str());
  return 1;
}

std::string Reference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kSurfacePackNumber)) + "]" + name;
}

// Clamps to 0..1 and rounds to the nearest step, halves upwards: 0.5 is 127.5 and becomes 128, the
// level value in the normal pictures. NaN becomes 0, since fmax returns its other argument.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }

// A repeatable hash of a texel: 0..1.
float Hash(int32_t x, int32_t y, int32_t seed) {
  // Unsigned on purpose: these products overflow, which wraps for uint32_t but is undefined for
  // int32_t.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Dividing the low 16 bits by 65535 makes both 0 and 1 possible, so a scaled result can reach
  // its upper bound.
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Hairs: a grey strand colour per texel and alpha where a hair stands (most
// texels), bald in sparse spots.
Picture FurPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // One hash sets both shade and alpha, so a standing hair is never among the darkest greys:
      // above 0.35 the shade exceeds 0.805, a byte of 205 or more.
      const float h = Hash(x, y, 1);
      const uint8_t v = Byte(0.7f + 0.3f * h);
      picture.Set(x, y, v, v, v, h > 0.35f ? 255 : 0);
    }
  return picture;
}

// The coat: warm brown with darker stripes across.
Picture CoatPicture() {
  Picture picture(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      // Two texels in every eight, moved one texel left every second row: row 0 has stripes at x =
      // 0, 1, 8, 9 and row 2 at 7, 8, 15, 16. The 32-texel size keeps the pattern whole where the
      // picture repeats.
      const bool stripe = (x + y / 2) % 8 < 2;
      picture.Set(x, y, stripe ? 90 : 170, stripe ? 55 : 110, stripe ? 30 : 60);
    }
  return picture;
}

// Hair everywhere (red 255) but a thin band where the coat thins.
Picture FurMaskPicture() {
  Picture picture(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.Set(x, y, y == 7 ? 96 : 255, 0, 0);
  return picture;
}

// Ripples: the normals of two crossing sine waves (x, y, z as red, green,
// blue from -1..1).
Picture WavePicture(float fx, float fy) {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // fx and fy count the cycles of nx across the picture's width and height: fx = 2 repeats it
      // every 32 texels along x. ny runs at half that rate.
      const float a = 6.2831853f * (fx * x + fy * y) / 64.0f;
      const float nx = 0.35f * std::cos(a), ny = 0.35f * std::sin(a * 0.5f);
      // Scales (nx, ny, 1) to unit length before packing it into bytes. At texel (0, 0) nx is 0.35
      // and ny 0, which gives 170, 128, 248.
      const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
      picture.Set(x, y, Byte(nx / length * 0.5f + 0.5f), Byte(ny / length * 0.5f + 0.5f),
                  Byte(1.0f / length * 0.5f + 0.5f));
    }
  return picture;
}

// Bricks: red-brown courses offset by half a brick, pale mortar.
Picture BrickPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t course = y / 16;
      // Position across a 32-texel brick, with odd courses shifted by 16. At x = 16, course 0
      // gives u = 16, inside a brick, while course 1 gives u = 0, a mortar joint. The normal and
      // mask pictures repeat this layout, so a change here has to be made in all three.
      const int32_t u = (x + (course % 2) * 16) % 32;
      const bool mortar = y % 16 < 2 || u < 2;
      // One shade per 4 by 4 block, 0 to 24, so red stays within 150..174 and green within 60..72.
      const int32_t shade = static_cast<int32_t>(Hash(x / 4, y / 4, 3) * 24.0f);
      if (mortar) picture.Set(x, y, 200, 190, 170);
      else picture.Set(x, y, static_cast<uint8_t>(150 + shade), static_cast<uint8_t>(60 + shade / 2), 45);
    }
  return picture;
}

// The bricks' normals: flat faces bevelled into the mortar.
Picture BrickNormalPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t course = y / 16;
      const int32_t u = (x + (course % 2) * 16) % 32, v = y % 16;
      // The tilt covers the two mortar texels and the brick texels beside them: u = 0..2 leans
      // towards -x, u = 30 and 31 towards +x. Flat faces store 128, 128, 255.
      const float nx = u < 3 ? -0.5f : (u > 29 ? 0.5f : 0.0f);
      const float ny = v < 3 ? -0.5f : (v > 13 ? 0.5f : 0.0f);
      const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
      picture.Set(x, y, Byte(nx / length * 0.5f + 0.5f), Byte(ny / length * 0.5f + 0.5f),
                  Byte(1.0f / length * 0.5f + 0.5f));
    }
  return picture;
}

// The mask: opaque (alpha), shine on the bricks (green), the relief height
// low in the mortar (blue).
Picture BrickMaskPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t course = y / 16;
      const int32_t u = (x + (course % 2) * 16) % 32;
      // Has to stay the same test as in BrickPicture, or the height and shine would slip off the
      // painted joints.
      const bool mortar = y % 16 < 2 || u < 2;
      picture.Set(x, y, 0, mortar ? 0 : 140, mortar ? 0 : 255, 255);
    }
  return picture;
}

// A single warm colour throughout; the variation between brick and mortar is in the mask.
Picture ShineColourPicture() {
  Picture picture(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.Set(x, y, 255, 225, 190);
  return picture;
}

// Falling water: pale blue streaks down, half transparent between them.
Picture WaterStreakPicture() {
  Picture picture(32, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      // Four streaks across the 32 texels, each column's phase shifted by up to a fifth of a
      // cycle. Since y / 16 feeds the hash, a column holds its shade for 16 rows and then changes.
      // Alpha runs from 115 to 242, so no texel is fully clear or fully opaque.
      const float streak = 0.5f + 0.5f * std::sin(6.2831853f * (x / 8.0f + Hash(x, y / 16, 5) * 0.2f));
      picture.Set(x, y, Byte(0.6f + 0.4f * streak), Byte(0.75f + 0.25f * streak), 255, Byte(0.45f + 0.5f * streak));
    }
  return picture;
}

// The row order is the index NewMaterial tests, so moving a row changes its material. The last row
// is 0.04 smaller than the fur's box at the sides and top and shares its position, which keeps it
// inside.
const PlacedBox kPlaced[] = {
    {"FUR_CREATURE", "FUR_CREATURE_MESH", "FUR_CREATURE_MATERIAL", "FUR_CREATURE_MODEL", {-0.6f, 0.0f, -0.4f},
     {0.6f, 0.8f, 0.4f}, kFurCreatureId, kFurCreaturePosition},
    {"VISION_POOL", "VISION_POOL_MESH", "VISION_POOL_MATERIAL", "VISION_POOL_MODEL", {-1.5f, 0.0f, -1.5f},
     {1.5f, 0.08f, 1.5f}, kVisionPoolId, kVisionPoolPosition},
    {"RELIEF_WALL", "RELIEF_WALL_MESH", "RELIEF_WALL_MATERIAL", "RELIEF_WALL_MODEL", {-2.0f, 0.0f, -0.2f},
     {2.0f, 2.5f, 0.2f}, kReliefWallId, kReliefWallPosition},
    {"WATERFALL", "WATERFALL_MESH", "WATERFALL_MATERIAL", "WATERFALL_MODEL", {-kWaterfallHalfWidth, 0.0f, -0.05f},
     {kWaterfallHalfWidth, kWaterfallHeight, 0.05f}, kWaterfallId, kWaterfallPosition},
    // The body inside the fur's shells, in the coat's colours.
    {"FUR_CREATURE_BODY", "FUR_BODY_MESH", "FUR_BODY_MATERIAL", "FUR_BODY_MODEL", {-0.56f, 0.0f, -0.36f},
     {0.56f, 0.76f, 0.36f}, kFurCreatureBodyId, kFurCreaturePosition},
};

// Makes the material for the kPlaced row of that index. The final branch serves row 3, the
// waterfall, and would also take any row added after the body, so a new row needs its own branch.
TERef NewMaterial(size_t index) {
  TERef held;
  if (index == 0) {
    auto* fur = new TREFurMR;
    held.Adopt(fur);
    fur->furMap.SetTargetByName(Reference("FUR").c_str());
    fur->colourMap.SetTargetByName(Reference("COAT").c_str());
    fur->maskMap.SetTargetByName(Reference("FUR_MASK").c_str());
    // Red 64, green 48, blue 32.
    fur->rootColour = 0xff203040u;  // dark roots (bytes red, green, blue from the low end)
    fur->endColour = 0xffd0e8ffu;   // pale tips
    fur->hairLength = 1.2f;
    fur->detailLevel = 12;
    fur->windFactor = 0.4f;
    fur->windPerturbation = 0.3f;
    fur->furMapScale = 4.0f;
  } else if (index == 1) {
    auto* vision = new TREVisionMR;
    held.Adopt(vision);
    vision->waveA.SetTargetByName(Reference("WAVES_A").c_str());
    vision->waveB.SetTargetByName(Reference("WAVES_B").c_str());
    vision->waterColour = 0xff906030u;  // deep blue-green
    vision->waterAlpha = 0.85f;
    // The image comes with the vision block that shows such a pool; the
    // resource leaves it empty.
  } else if (index == 2) {
    auto* relief = new TREReliefMR;
    held.Adopt(relief);
    relief->diffuse.SetTargetByName(Reference("BRICK").c_str());
    relief->normalMap.SetTargetByName(Reference("BRICK_NORMAL").c_str());
    relief->mask.SetTargetByName(Reference("BRICK_MASK").c_str());
    relief->specularMap.SetTargetByName(Reference("BRICK_SHINE").c_str());
    relief->specularSize = 12.0f;
    relief->reliefStrength = 1.5f;
  } else if (index == 4) {
    auto* body = new TREDefaultVLMR;
    held.Adopt(body);
    body->diffuse.SetTargetByName(Reference("COAT").c_str());
  } else {
    auto* waterfall = new TREWaterfallMR;
    held.Adopt(waterfall);
    waterfall->diffuse.SetTargetByName(Reference("WATER_STREAKS").c_str());
    waterfall->blendMode = 1;
    waterfall->speed = 0.5f;
  }
  return held;
}

// Fills objectIds, which needs room for one id per kPlaced row. Returns 0, or 1 at the first
// failure, in which case the map is not touched.
int WritePack(int32_t objectIds[]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kSurfacePackNumber);
  pack.SetPackName("SampleSurfaces");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  // SavePackFile is handed only the pack, so the path has to be set on it beforehand.
  pack.SetFilePath((std::string("C:\\") + kSurfacePackPath).c_str());
  const struct {
    const char* name;
    Picture picture;
  } textures[] = {{"FUR", FurPicture()},
                  {"COAT", CoatPicture()},
                  {"FUR_MASK", FurMaskPicture()},
                  {"WAVES_A", WavePicture(2.0f, 1.0f)},
                  {"WAVES_B", WavePicture(-1.0f, 3.0f)},
                  {"BRICK", BrickPicture()},
                  {"BRICK_NORMAL", BrickNormalPicture()},
                  {"BRICK_MASK", BrickMaskPicture()},
                  {"BRICK_SHINE", ShineColourPicture()},
                  {"WATER_STREAKS", WaterStreakPicture()}};
  for (const auto& texture : textures) {
    TERef made = NewTexture(texture.picture);
    if (AddToPackLibrary(pack, made, texture.name) < 0) return Fail(std::string("cannot add ") + texture.name);
  }
  if (AddPlacedBoxes(pack, kPlaced, std::size(kPlaced), &NewMaterial, &Reference, objectIds, "surfaces")) return 1;
  // Saved last, so a texture or box that cannot be added ends the function before the file is
  // written.
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kSurfacePackPath);
  return 0;
}

}  // namespace

// The pack comes first because the map's objects need the ids it assigns. If placing then fails,
// the pack file has already been written.
int WriteSampleSurfaces(const char* mapPath) {
  int32_t objectIds[std::size(kPlaced)] = {};
  if (int result = WritePack(objectIds)) return result;
  return PlaceBoxes(mapPath, kPlaced, std::size(kPlaced), objectIds, kSurfacePackNumber, "SampleSurfaces",
                    kSurfacePackFile, "surfaces");
}

}  // namespace sample
