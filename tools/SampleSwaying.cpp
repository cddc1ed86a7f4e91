#include "tools/SampleSwaying.h"

#include <cstdio>
#include <string>
#include <vector>

#include "kz/Core/KZResourcePack.h"
#include "render/Materials/RETreeMaterial.h"
#include "render/Materials/REWindMaterials.h"
#include "testsupport/SampleSwaying.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleMaterials.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample swaying materials: %s\n", message.c_str());
  return 1;
}

std::string Reference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kSwayingPackNumber)) + "]" + name;
}

// Grass blades: green strips of a few shades, lighter towards the tips (the
// top of the picture), each of its own height; clear between and above
// them (the materials test alpha at 0.7).
Picture GrassPicture() {
  Picture picture(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const int32_t blade = (x * 7 + (x / 3) * 5) % 9;
      const int32_t top = 2 + (x * 13 % 7) * 3;  // the blade's tip row
      const bool gap = x % 4 == 3;
      const bool leaf = !gap && y >= top + (y < top + 4 ? (x % 4 == 1 ? 0 : 2) : 0);
      const int32_t tip = (31 - y) * 2;
      picture.Set(x, y, static_cast<uint8_t>(40 + blade * 3 + tip / 2), static_cast<uint8_t>(110 + blade * 8 + tip),
                  static_cast<uint8_t>(30 + blade * 2), leaf ? 255 : 0);
    }
  return picture;
}

// A round crown of leaves over a trunk: dark and light green blotches in
// the crown, the brown trunk up the middle of the lowest third, clear
// around both.
Picture LeavesPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool trunk = y > 40 && x > 28 && x < 36;
      const float dx = (x - 31.5f) / 31.0f, dy = (y - 24.0f) / 24.0f;
      const int32_t ragged = ((x * 7 + y * 3) % 5) - 2;
      const bool crown = dx * dx + dy * dy < 1.0f + ragged * 0.04f;
      const int32_t blotch = ((x / 5) * 11 + (y / 5) * 7 + (x * y) % 5) % 6;
      if (crown)
        picture.Set(x, y, static_cast<uint8_t>(30 + blotch * 6), static_cast<uint8_t>(80 + blotch * 14),
                    static_cast<uint8_t>(25 + blotch * 4), 255);
      else if (trunk)
        picture.Set(x, y, 96, 64, 36, 255);
      else
        picture.Set(x, y, 0, 0, 0, 0);
    }
  return picture;
}

struct Names {
  std::string object, mesh, material, model;
};

// Grass clumps first, then the trees.
std::vector<Names> g_names;
std::vector<PlacedBox> g_boxes;
std::vector<float> g_positions;

void BuildBoxes() {
  g_names.clear();
  g_boxes.clear();
  g_positions.assign((kGrassClumps + 2) * 2, 0.0f);
  const int32_t count = kGrassClumps + 2;
  g_names.resize(count);
  for (int32_t i = 0; i < count; ++i) {
    const bool grass = i < kGrassClumps;
    const std::string n = grass ? "GRASS_" + std::to_string(i) : "TREE_" + std::to_string(i - kGrassClumps);
    g_names[i] = {n, n + "_MESH", n + "_MATERIAL", n + "_MODEL"};
    if (grass) {
      // Clumps a little off the square's points, in alternating facings.
      const int32_t row = i / kGrassSide, column = i % kGrassSide;
      const float half = (kGrassSide - 1) * 0.5f * kGrassSpacing;
      g_positions[i * 2] = kGrassCentre[0] - half + column * kGrassSpacing + (row % 2) * 0.2f;
      g_positions[i * 2 + 1] = kGrassCentre[1] - half + row * kGrassSpacing + (column % 2) * 0.15f;
    } else {
      g_positions[i * 2] = kTreePositions[i - kGrassClumps][0];
      g_positions[i * 2 + 1] = kTreePositions[i - kGrassClumps][1];
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const bool grass = i < kGrassClumps;
    PlacedBox box{};
    box.object = g_names[i].object.c_str();
    box.mesh = g_names[i].mesh.c_str();
    box.material = g_names[i].material.c_str();
    box.model = g_names[i].model.c_str();
    if (grass) {
      box.low = (i % 2) ? TEVector3{-0.35f, 0.0f, -0.03f} : TEVector3{-0.03f, 0.0f, -0.35f};
      box.high = (i % 2) ? TEVector3{0.35f, 0.6f, 0.03f} : TEVector3{0.03f, 0.6f, 0.35f};
    } else {
      // A leaf card: the tree program turns its x to the camera's side and
      // its y to the camera's up.
      box.low = {-1.3f, 0.0f, -0.05f};
      box.high = {1.3f, 3.6f, 0.05f};
    }
    box.entityId = grass ? kFirstGrassId + i : kFirstTreeId + (i - kGrassClumps);
    box.position = &g_positions[i * 2];
    g_boxes.push_back(box);
  }
}

// Each clump and tree has its material of the family: the grass in wind
// vertex lighting, the trees in the tree material.
TERef NewSwayingMaterial(size_t index) {
  TERef held;
  if (index < static_cast<size_t>(kGrassClumps)) {
    held.Adopt(new TREWindVLMR);
    auto* grass = held.As<TREWindVLMR>();
    grass->diffuse.SetTargetByName(Reference("GRASS").c_str());
    grass->blendMode = kMaterialBlendAlphaTested;
    grass->pulseCurvePower = 1.6f;
    grass->deformStrength = 1.0f;
  } else {
    held.Adopt(new TRETreeMR);
    auto* tree = held.As<TRETreeMR>();
    tree->diffuse.SetTargetByName(Reference("LEAVES").c_str());
    tree->blendMode = kMaterialBlendAlphaTested;
    tree->shadeStrength = 0.6f;
    tree->shadeVariation = 0.1f;
  }
  return held;
}

}  // namespace

int WriteSampleSwaying(const char* mapPath) {
  BuildBoxes();
  TKZResourcePack pack;
  pack.AssignPackNumber(kSwayingPackNumber);
  pack.SetPackName("SampleSwaying");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kSwayingPackPath).c_str());
  TERef grass = NewTexture(GrassPicture()), leaves = NewTexture(LeavesPicture());
  if (AddToPackLibrary(pack, grass, "GRASS") < 0 || AddToPackLibrary(pack, leaves, "LEAVES") < 0)
    return Fail("cannot add the textures");
  std::vector<int32_t> objectIds(g_boxes.size(), 0);
  if (AddPlacedBoxes(pack, g_boxes.data(), g_boxes.size(), &NewSwayingMaterial, &Reference, objectIds.data(),
                     "swaying materials"))
    return 1;
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kSwayingPackPath);
  return PlaceBoxes(mapPath, g_boxes.data(), g_boxes.size(), objectIds.data(), kSwayingPackNumber, "SampleSwaying",
                    kSwayingPackFile, "swaying materials");
}

}  // namespace sample
