/*
 * Draws the minimap's pictures in code, writes the markers that use them and stands a treasure in
 * an existing map. Texture numbers tie the parts together: MinimapTextures hands each picture out
 * under a number, and AddMarker links to pictures by a name built from such a number.
 * WriteSampleMinimap fills and saves the pack before it edits the map, since the placed treasure
 * needs the id its kind gets in the pack.
 */
#include "tools/SampleMinimap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/Entity/Core/MinimapMarker.h"
#include "game/Objects/CustomObject.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleCustomObjects.h"
#include "tools/SampleTextures.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample minimap: %s\n", message.c_str());
  return 1;
}

// Coverage of a pixel by the band r0 <= r < r1 (radii in pixels from the
// picture's middle), smoothed over one pixel.
float Band(int32_t size, int32_t x, int32_t y, float r0, float r1) {
  const float half = static_cast<float>(size) / 2.0f;
  // Measured from pixel centres, so at size 16 columns 7 and 8 lie at -0.5 and 0.5 and the picture
  // is symmetric.
  const float dx = static_cast<float>(x) + 0.5f - half, dy = static_cast<float>(y) + 0.5f - half;
  const float r = std::sqrt(dx * dx + dy * dy);
  // A pixel exactly on a rim gets 0.5: with r0 = 55 and r1 = 62, r = 55.25 gives 0.75 and r = 58
  // is clamped to 1.
  return std::clamp(std::min(r - r0 + 0.5f, r1 - r + 0.5f), 0.0f, 1.0f);
}

// Clamping first lets Brush pass values up to 2; the added 0.5 rounds, so 0.5 becomes 128.
uint8_t Byte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A white band of the picture, its alpha the coverage times `peak`.
Picture Ring(int32_t size, float inner, float outer, float peak, uint8_t grey) {
  Picture picture(size, size);
  // The radii are fractions of half the side: at 128 pixels 0.86 becomes about 55. RoundMask's
  // negative inner radius puts the inner rim out of reach, which fills the middle.
  const float half = static_cast<float>(size) / 2.0f;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      picture.Set(x, y, grey, grey, grey, Byte(peak * Band(size, x, y, inner * half, outer * half)));
  return picture;
}

// The compass frame: a rim just outside the map's circle (the frame is drawn
// 10% larger than the map).
Picture CompassFrame(int32_t size) { return Ring(size, 0.86f, 0.97f, 1.0f, 200); }

// The compass mask: opaque inside the circle.
Picture RoundMask(int32_t size) { return Ring(size, -1.0f, 1.0f, 1.0f, 255); }

// The fog brush: a soft white disc.
Picture Brush(int32_t size) {
  Picture picture(size, size);
  const float half = static_cast<float>(size) / 2.0f;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - half) / half, dy = (static_cast<float>(y) + 0.5f - half) / half;
      // Doubled below, this stays opaque over the inner half of the radius and fades over the
      // outer half: at three quarters of the radius, fall is 0.25 and the alpha 128.
      const float fall = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      picture.Set(x, y, 255, 255, 255, Byte(fall * 2.0f));
    }
  return picture;
}

// An arrow pointing to the picture's top, white with a dark edge.
Picture Arrow(int32_t size) {
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 0.5f;
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      const float width = 0.45f * v;  // widening from the tip
      const bool inside = v > 0.08f && v < 0.92f && std::fabs(u) < width;
      // Where width is under 0.08, near the tip, the whole row is dark; at v = 0.5 the half width
      // is 0.225 and the edge starts at 0.145.
      const bool edge = inside && (std::fabs(u) > width - 0.08f || v > 0.84f);
      const uint8_t grey = edge ? 40 : 255;
      picture.Set(x, y, grey, grey, grey, inside ? 255 : 0);
    }
  return picture;
}

// The treasure's icon: a diamond, white inside a dark edge.
Picture Diamond(int32_t size) {
  Picture picture(size, size);
  const float half = static_cast<float>(size) / 2.0f;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      // Summing the two distances gives a diamond: at size 16, pixel (8, 3) has d = 0.625 and is
      // white, (8, 1) has 0.875 and is dark, and (8, 0) has 1 and is transparent.
      const float d = (std::fabs(static_cast<float>(x) + 0.5f - half) + std::fabs(static_cast<float>(y) + 0.5f - half)) / half;
      const uint8_t grey = d > 0.7f ? 30 : 255;
      picture.Set(x, y, grey, grey, grey, d < 0.95f ? 255 : 0);
    }
  return picture;
}

// Returns the marker's id in the pack, negative on failure. icon and pulse are numbers from
// MinimapTextures; a negative pulse leaves the pulse link unset.
int32_t AddMarker(TKZResourcePack& pack, const char* name, const char* secondName, int32_t icon, int32_t pulse,
                  bool rotate, bool sticky, bool aboveFog) {
  TERef made;
  made.Adopt(new TMinimapMarkerR);
  auto* marker = made.As<TMinimapMarkerR>();
  marker->SetSecondName(secondName);
  marker->fixedImage.SetTargetByName(("[MINIMAP]TX\\" + std::to_string(icon)).c_str());
  if (pulse >= 0) marker->pulseImage.SetTargetByName(("[MINIMAP]TX\\" + std::to_string(pulse)).c_str());
  marker->rotateWithEntity = rotate ? 1 : 0;
  marker->sticky = sticky ? 1 : 0;
  marker->aboveFog = aboveFog ? 1 : 0;
  marker->scale = 1.0f;
  return AddToPackLibrary(pack, made, name);
}

// The treasure: a custom object on the crate's box that names the treasure
// marker.
int32_t AddTreasure(TKZResourcePack& pack, int32_t markerId) {
  TERef made;
  made.Adopt(new TCustomOR);
  auto* treasure = made.As<TCustomOR>();
  treasure->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  // Id and name must both point at the marker WriteSampleMinimap added, so the name here has to
  // match the one passed to AddMarker.
  treasure->global.minimapMarker.SetResourceId(markerId);
  treasure->global.minimapMarker.SetTargetName(PackResourceName(kMinimapPackNumber, "TREASURE_MARKER").c_str());
  treasure->dataVersion = TCustomOR::kDataVersion;
  return AddToPackLibrary(pack, made, "TREASURE");
}

}  // namespace

std::vector<std::pair<int32_t, TERef>> MinimapTextures() {
  return {{0, NewTexture(CompassFrame(128))}, {1, NewTexture(RoundMask(128))},
          {2, NewTexture(Brush(16))},         {kTreasureIconTexture, NewTexture(Diamond(16))},
          {kAvatarIconTexture, NewTexture(Arrow(16))},
          {kPulseTexture, NewTexture(Ring(32, 0.7f, 1.0f, 1.0f, 255))},
          {22, NewTexture(Arrow(32))}};
}

int WriteSampleMinimap(const char* mapPath) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kMinimapPackNumber);
  pack.SetPackName("SampleMinimap");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kMinimapPackPath).c_str());
  const int32_t avatarMarker =
      AddMarker(pack, "AVATAR_MARKER", kAvatarMarkerName, kAvatarIconTexture, -1, true, false, true);
  const int32_t treasureMarker =
      AddMarker(pack, "TREASURE_MARKER", kTreasureMarkerName, kTreasureIconTexture, kPulseTexture, false, true, true);
  if (avatarMarker < 0 || treasureMarker < 0) return Fail("cannot make the markers");
  const int32_t treasureKind = AddTreasure(pack, treasureMarker);
  if (treasureKind < 0) return Fail("cannot make the treasure");
  // Saved before the map is touched, so a failed write leaves the map file as it was.
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kMinimapPackPath);

  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  // base is a layer of this map, so held must stay alive until the map is saved.
  auto* map = held.As<TKZMap>();
  TERef made;
  made.Adopt(new TCustomOE);
  auto* treasure = made.As<TCustomOE>();
  treasure->id = kTreasureId;
  treasure->resourceId = treasureKind;
  StandOnGround(*map, treasure, kTreasurePosition[0], kTreasurePosition[1], 0.0f);
  treasure->enabled = 1;
  base->entities.Add(treasure);
  if (!SaveMapWithPack(map, mapPath, kMinimapPackNumber, "SampleMinimap", kMinimapPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

// Changes just the two radii in the settings the pack holds; saving them is up to the caller.
void FillSampleMinimapSettings(TSystemResourcePack& pack) {
  TMinimapRS& minimap = pack.GetMinimapSettings();
  minimap.vorthaneViewRadius = kAvatarViewRadius;
  minimap.minionViewRadius = kMinionViewRadius;
}

}  // namespace sample
