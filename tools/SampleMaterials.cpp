/*
 * Draws three textures by formula, builds three box-shaped objects with a different material each,
 * saves them as a pack and stands the objects on the map. WritePack fills the object ids through
 * AddPlacedBoxes, and PlaceBoxes then stores those ids in the map's entities, so the two run in
 * that order. One table of boxes drives both halves: index i means the same box in the table, in
 * the material maker and in the id array. AddPlacedBoxes and PlaceBoxes take the table and the
 * pack's names as arguments, so they are not tied to this pack.
 */
#include "tools/SampleMaterials.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "game/Objects/Objects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Materials/REMaterialFamilies.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"

namespace sample {
namespace {

int Fail(const char* what, const std::string& message) {
  std::fprintf(stderr, "vtpack: sample %s: %s\n", what, message.c_str());
  return 1;
}
// The short form is for this pack's own messages; the box functions pass on the name their caller
// gave.
int Fail(const std::string& message) { return Fail("materials", message); }

// The resource's name as links name it: "[library]NAME".
std::string Reference(const char* name) {
  // Links carry names rather than ids, so one can be made before its target has joined the pack.
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kMaterialPackNumber)) + "]" + name;
}

// Flagstones: four grey-brown slabs a side with dark joints, each slab of
// its own shade.
Picture StonePicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // A slab is 16 pixels wide and its joint is its first row and column only, so the joints
      // stay one pixel wide when the picture repeats.
      const bool joint = x % 16 == 0 || y % 16 == 0;
      const int32_t shade = ((x / 16) * 7 + (y / 16) * 13) % 5 * 9;
      const int32_t grain = ((x * 37 + y * 91) % 11) - 5;
      // At x 20, y 5 the slab is (1, 0): shade is 7 % 5 * 9 = 18, grain is 1195 % 11 - 5 = 2, and
      // v is 160, giving the colour 160, 152, 138. Off the joints v stays between 135 and 181, and
      // a joint's lowest channel is 60 - 22 = 38, so the casts to a byte never wrap.
      const int32_t v = joint ? 60 : 140 + shade + grain;
      picture.Set(x, y, static_cast<uint8_t>(v), static_cast<uint8_t>(v - 8), static_cast<uint8_t>(v - 22));
    }
  return picture;
}

// The slabs' normals (x, y, z as red, green, blue from -1..1): flat tops,
// their edges bevelled down into the joints.
Picture StoneNormalPicture() {
  Picture picture(64, 64);
  // Maps -1 to 0, 0 to 128 (127.5 rounded up) and 1 to 255; the input must lie within -1..1 to fit
  // a byte.
  auto channel = [](float v) { return static_cast<uint8_t>(std::lround((v * 0.5f + 0.5f) * 255.0f)); };
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // Position within the slab: 0 and 1 are the bevel on one side, 14 and 15 on the other, and 2
      // to 13 are flat.
      const int32_t u = x % 16, v = y % 16;
      float nx = u < 2 ? -0.6f : (u > 13 ? 0.6f : 0.0f);
      float ny = v < 2 ? -0.6f : (v > 13 ? 0.6f : 0.0f);
      // Scales the normal to length 1. On a left edge (-0.6, 0, 1) has length 1.166 and becomes
      // (-0.514, 0, 0.857), stored as 62, 128, 237.
      const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
      picture.Set(x, y, channel(nx / length), channel(ny / length), channel(1.0f / length));
    }
  return picture;
}

// The panel: a deep blue field with a pale frame and a bright diagonal.
Picture PanelPicture() {
  Picture picture(64, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // Three pixels on each side: x 0 to 2 and 61 to 63, y 0 to 2 and 29 to 31. It is tested
      // before the stroke, so the diagonal ends at the frame.
      const bool frame = x < 3 || x > 60 || y < 3 || y > 28;
      // Halving x fits the width of 64 to the height of 32, so the line runs from corner to
      // corner. At x 40 it covers y 19 to 21.
      const bool stroke = std::abs(x / 2 - y) < 2;
      if (frame) picture.Set(x, y, 220, 230, 255, 255);
      else if (stroke) picture.Set(x, y, 255, 210, 80, 255);
      else picture.Set(x, y, 30, 60, 150, 200);
    }
  return picture;
}

// What the pack holds, by name: textures, then each object's mesh, material
// and model, then the object.
const PlacedBox kShowcase[] = {
    {"GROUND_DAIS", "DAIS_MESH", "DAIS_MATERIAL", "DAIS_MODEL", {-1.2f, 0.0f, -1.2f}, {1.2f, 0.1f, 1.2f},
     kGroundDaisId, kGroundDaisPosition},
    {"SHADOW_BLOCKER", "BLOCKER_MESH", "BLOCKER_MATERIAL", "BLOCKER_MODEL", {-0.3f, 0.0f, -0.3f},
     {0.3f, 2.0f, 0.3f}, kShadowBlockerId, kShadowBlockerPosition},
    // Facing the camera (along -x), thin across.
    {"BLEND_PANEL", "PANEL_MESH", "PANEL_MATERIAL", "PANEL_MODEL", {-0.01f, 1.4f, -0.7f}, {0.01f, 2.1f, 0.7f},
     kBlendPanelId, kBlendPanelPosition},
};

// The index is the row in kShowcase: 0 the dais, 1 the blocker, and whatever follows gets the
// blend material. Reordering the table means changing the cases here too.
TERef NewMaterial(size_t index) {
  TERef held;
  if (index == 0) {
    held.Adopt(new TREDefaultPPLMR);
    auto* ground = held.As<TREDefaultPPLMR>();
    ground->diffuse.SetTargetByName(Reference("STONE").c_str());
    ground->normalMap.SetTargetByName(Reference("STONE_NORMAL").c_str());
  } else if (index == 1) {
    held.Adopt(new TREShadowMR);
  } else {
    held.Adopt(new TRECustomBlendMR);
    held.As<TRECustomBlendMR>()->diffuse.SetTargetByName(Reference("PANEL").c_str());
  }
  return held;
}

int WritePack(int32_t objectIds[]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kMaterialPackNumber);
  pack.SetPackName("SampleMaterials");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kMaterialPackPath).c_str());
  TERef stone = NewTexture(StonePicture()), normal = NewTexture(StoneNormalPicture()), panel = NewTexture(PanelPicture());
  if (AddToPackLibrary(pack, stone, "STONE") < 0 || AddToPackLibrary(pack, normal, "STONE_NORMAL") < 0 ||
      AddToPackLibrary(pack, panel, "PANEL") < 0)
    return Fail("cannot add the textures");
  // AddPlacedBoxes has already printed its message, so only the 1 is passed on.
  if (AddPlacedBoxes(pack, kShowcase, std::size(kShowcase), &NewMaterial, &Reference, objectIds, "materials"))
    return 1;
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kMaterialPackPath);
  return 0;
}

}  // namespace

// `newMaterial` is called with the box's index and `reference` turns a name into link text.
// `objectIds` needs room for `count` entries and is filled in table order; on failure, the entries
// after the failing box are not written.
int AddPlacedBoxes(TKZResourcePack& pack, const PlacedBox* boxes, size_t count, TERef (*newMaterial)(size_t),
                   std::string (*reference)(const char*), int32_t objectIds[], const char* what) {
  for (size_t i = 0; i < count; ++i) {
    const PlacedBox& item = boxes[i];
    TERef mesh = NewRootBoxMesh(item.low, item.high, item.colourAndTangent), material = newMaterial(i);
    // The model links to its mesh and material by name, so these must be the same names under
    // which the two are added below.
    TERef model = NewRootBoxModel(mesh, reference(item.mesh), reference(item.material));
    TERef object;
    object.Adopt(new TCustomOR);
    object.As<TCustomOR>()->modelLink.SetTargetByName(reference(item.model).c_str());
    object.As<TCustomOR>()->dataVersion = TCustomOR::kDataVersion;
    // Occlusion fading on: it fades while it stands between the camera and
    // the player.
    object.As<TCustomOR>()->GetOcclusionFading().enabled = 1;
    if (AddToPackLibrary(pack, mesh, item.mesh) < 0 || AddToPackLibrary(pack, material, item.material) < 0 ||
        AddToPackLibrary(pack, model, item.model) < 0)
      return Fail(what, std::string("cannot add the model of ") + item.object);
    objectIds[i] = AddToPackLibrary(pack, object, item.object);
    if (objectIds[i] < 0) return Fail(what, std::string("cannot add ") + item.object);
  }
  return 0;
}

// `objectIds` must come from AddPlacedBoxes run on the same table, since entry i is taken as the
// kind of box i.
int PlaceBoxes(const char* mapPath, const PlacedBox* boxes, size_t count, const int32_t objectIds[],
               int32_t packNumber, const char* packName, const char* packFile, const char* what) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(what, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  for (size_t i = 0; i < count; ++i) {
    const PlacedBox& item = boxes[i];
    TERef made;
    made.Adopt(new TCustomOE);
    auto* object = made.As<TCustomOE>();
    object->id = item.entityId;
    object->resourceId = objectIds[i];
    // The table gives only two coordinates, x and z; the height comes from the map's ground.
    StandOnGround(*map, object, item.position[0], item.position[1], 0.0f);
    object->enabled = 1;
    base->entities.Add(object);
  }
  // The file is written once, after every box is in the layer, so a map that cannot be read is
  // left as it was.
  if (!SaveMapWithPack(map, mapPath, packNumber, packName, packFile))
    return Fail(what, std::string("cannot write the map ") + mapPath);
  return 0;
}

int WriteSampleMaterials(const char* mapPath) {
  // Sized from the table, so a new row gets its id slot without a change here.
  int32_t objectIds[std::size(kShowcase)] = {};
  if (int result = WritePack(objectIds)) return result;
  return PlaceBoxes(mapPath, kShowcase, std::size(kShowcase), objectIds, kMaterialPackNumber, "SampleMaterials",
                    kMaterialPackFile, "materials");
}

}  // namespace sample
