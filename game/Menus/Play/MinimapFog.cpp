/*
 * Paints two minimap textures: the fog, built from one brush square per cell, and, in automatic
 * mode, a map picture coloured from the terrain. TakeMinimapSnapshot copies the state to show, and
 * RenderTextures later picks the smallest redraw that brings the textures up to date. Textures are
 * made lazily: resetting or releasing only drops them, and the next RenderTextures builds them
 * again. EnterScene has to come first, because it allocates the vertex batch that fog drawing
 * needs. The free functions at the end apply these steps to the minimap images in a scene
 * selection.
 */
#include "game/Menus/Play/MinimapFog.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "game/Settings/System/DetailSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZScene.h"
#include "render/Device/REDevice.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/RETextureResource.h"

namespace {

constexpr int32_t kTargetColourFormat = 5;  // 32-bit colour
constexpr int32_t kBrushTexels = 32;        // quad coordinates 0..1 address brush texels 0..31

// The own colour of a terrain sample: its type picks a hue, the height
// shades it (higher ground lighter).
uint32_t TerrainColour(uint8_t type, float height) {
  static const uint32_t kTypeColours[8] = {0xFF3C7A4A, 0xFF4E8A5A, 0xFF6A8F3D, 0xFF7B8C6A,
                                           0xFF5A6E7E, 0xFF8A9AA8, 0xFF3E5E6B, 0xFF6F7F4F};
  const uint32_t base = kTypeColours[type % 8];
  float shade = 0.6f + height / 128.0f;
  // The negated test also catches a height that is not a number, which would otherwise reach the
  // integer conversion below. Height 32 gives 0.6 + 0.25 = 0.85; the upper limit is reached at
  // about 89.6.
  if (!(shade > 0.3f)) shade = 0.3f;
  if (shade > 1.3f) shade = 1.3f;
  uint32_t out = 0xFF000000u;
  for (int32_t channel = 0; channel < 3; ++channel) {
    float value = static_cast<float>((base >> (8 * channel)) & 0xFFu) * shade;
    // The brightest channel in the table is 0xA8, and 168 x 1.3 is about 218, so this limit
    // matters only if a brighter colour is added. Without it an overflow would spill into the next
    // channel.
    if (value > 255.0f) value = 255.0f;
    out |= static_cast<uint32_t>(value) << (8 * channel);
  }
  return out;
}

// Writes the lowest byte first whatever the machine's byte order, so 0xAARRGGBB lies in memory as
// blue, green, red, alpha.
void StoreTexel(uint8_t* texel, uint32_t colour) {
  texel[0] = static_cast<uint8_t>(colour);
  texel[1] = static_cast<uint8_t>(colour >> 8);
  texel[2] = static_cast<uint8_t>(colour >> 16);
  texel[3] = static_cast<uint8_t>(colour >> 24);
}

TMinimapManagerI* AsMinimapImage(TKZImage* image) {
  return image && image->IsKindOf(TMinimapManagerI::kClassId) ? static_cast<TMinimapManagerI*>(image) : nullptr;
}

}  // namespace

TMinimapManagerI::TMinimapManagerI() {
  InitRenderStateRecord(&fogState_);
  InitRenderStateRecord(&defaultState_);
}

// LeaveScene sets vertices_ to null after freeing it, so an image that has already left its scene
// does not free the batch twice here.
TMinimapManagerI::~TMinimapManagerI() {
  TEHeapScopeGuard heap(nullptr);
  if (vertices_) ThreadHeapFree(vertices_);
  fogTarget_.ReleaseRef();
  generatedTexture_.ReleaseRef();
}

void TMinimapManagerI::EnterScene(TKZScene* scene) {
  TKZImage::EnterScene(scene);
  scene_ = scene;
  TKZCore* core = scene ? scene->GetCore() : nullptr;
  TKZResourceManager* resources = core ? core->GetResourceManager() : nullptr;
  TEResource* brush = resources ? resources->FindResource(kBrushName) : nullptr;
  if (brush && brush->IsKindOf(TRETextureResource::kClassId)) {
    brushResource_ = brush;
    // brushHeld_ owns the reference, while brushTexture_ is a plain pointer to the same texture
    // for use while drawing. Both must be dropped together, as LeaveScene does.
    static_cast<TRETextureResource*>(brush)->GetTexture(brushHeld_);
    brushTexture_ = brushHeld_.As<TRETexture>();
  }
  ResetFogTarget();
  TEHeapScopeGuard heap(nullptr);
  // The batch is kept if it already exists. If the allocation fails, vertices_ stays null and
  // DrawFog returns -1 instead of writing through it.
  if (!vertices_) {
    vertices_ = static_cast<TREInputVertex*>(ThreadHeapAlloc(sizeof(TREInputVertex) * kBatchVertices));
    if (vertices_) std::memset(vertices_, 0, sizeof(TREInputVertex) * kBatchVertices);
  }
}

void TMinimapManagerI::LeaveScene() {
  TEHeapScopeGuard heap(nullptr);
  fogState_.textures[0] = nullptr;
  fogState_.vertexShaderId = fogState_.pixelShaderId = -1;
  brushResource_.ReleaseRef();
  brushHeld_.ReleaseRef();
  brushTexture_ = nullptr;
  // mapTexture_ may point at the view's texture or at the generated one, so it is cleared before
  // either reference is released.
  mapTexture_ = nullptr;
  viewTexture_.ReleaseRef();
  if (vertices_) ThreadHeapFree(vertices_);
  vertices_ = nullptr;
  generatedTexture_.ReleaseRef();
  fogTarget_.ReleaseRef();
  scene_ = nullptr;
  TKZImage::LeaveScene();
}

void TMinimapManagerI::TakeMinimapSnapshot(const TMinimapSnapshot& snapshot, TEObject* mapTexture) {
  playerIndex_ = snapshot.playerIndex;
  currentIndex_ = snapshot.currentIndex;
  changeCounter_ = snapshot.changeCounter;
  selectedQuest_ = snapshot.selectedQuest;
  automatic_ = snapshot.automatic;
  std::memcpy(mapOffset_, snapshot.mapOffset, sizeof mapOffset_);
  std::memcpy(mapSize_, snapshot.mapSize, sizeof mapSize_);
  // The mask is taken only when the snapshot carries one; otherwise the previous mask stays in
  // force for the next draw.
  if (snapshot.maskCopied) mask_ = snapshot.mask;
  viewTexture_ = mapTexture && mapTexture->IsKindOf(TRETexture::kClassId) ? mapTexture : nullptr;
  // In automatic mode the map pointer is left alone here, because RenderTextures sets it from the
  // generated picture.
  if (!automatic_) mapTexture_ = viewTexture_.As<TRETexture>();
  // The list is replaced, not appended to, and drawing does not empty it. Drawing the same cells
  // twice is harmless because their squares overwrite rather than blend.
  newCells_ = snapshot.newCells;
}

// Rebuilds the state block used for fog and drops the target without making a new one;
// RenderTextures does that when it finds none. The map pointer stays null until the next snapshot,
// or in automatic mode the next RenderTextures, sets it.
HRESULT TMinimapManagerI::ResetFogTarget() {
  TEHeapScopeGuard heap(nullptr);
  mapTexture_ = nullptr;
  InitRenderStateRecord(&fogState_);
  fogState_.vertexShaderId = FindVertexShaderName("Overlay");
  fogState_.pixelShaderId = FindPixelShaderName("Texture");
  for (TRETexture*& texture : fogState_.textures) texture = nullptr;
  // Each cell's square replaces what lies under it; no depth.
  fogState_.blendMode = kBlendOff;
  fogState_.depthEnable = 0;
  fogState_.depthWriteEnable = 0;
  fogState_.cullMode = 0;
  fogState_.addressModes[0] = kAddressClamp;
  fogTarget_.ReleaseRef();
  return 0;
}

// Drops only what RenderTextures can rebuild. The brush, the vertex batch and the fog state are
// kept, so drawing can resume without entering the scene again.
void TMinimapManagerI::ReleaseDeviceTextures() {
  TEHeapScopeGuard heap(nullptr);
  mapTexture_ = nullptr;
  generatedTexture_.ReleaseRef();
  fogTarget_.ReleaseRef();
}

TRERenderTarget* TMinimapManagerI::GetFogTarget() const { return fogTarget_.As<TRERenderTarget>(); }
TRETexture* TMinimapManagerI::GetGeneratedTexture() const { return generatedTexture_.As<TRETexture>(); }

// Null until RenderTextures has created the target, and again after a reset or release.
TRETexture* TMinimapManagerI::GetFogTexture() const {
  TRERenderTarget* target = GetFogTarget();
  return target ? target->GetColorTexture() : nullptr;
}

// The result reports on the fog only; a map picture that could not be generated does not change
// it.
HRESULT TMinimapManagerI::RenderTextures(TREDevice* device) {
  if (!device) return -1;
  // The device's lists and their free numbers outlive every scene heap:
  // device objects are made and given back from the process heap.
  TEHeapScopeGuard heap(nullptr);
  if (automatic_) {
    if (!generatedTexture_) GenerateFromScene(device);
    mapTexture_ = generatedTexture_.As<TRETexture>();
  }
  bool full = false;
  // The counter is compared before the target is checked, so a change that arrives together with a
  // missing target costs one full draw, not a second one in the next frame.
  if (changeCounter_ != drawnCounter_) {
    full = true;
    drawnCounter_ = changeCounter_;
  }
  HRESULT result = 0;
  if (!fogTarget_) {
    TRERenderTargetRequest request;
    request.name = kFogTargetName;
    request.width = kFogSize;
    request.height = kFogSize;
    request.colorFormat = kTargetColourFormat;
    result = device->CreateRenderTarget(fogTarget_, request);
    // A new target has no defined contents, so it is cleared first. Later full draws skip the
    // clear because the cell squares together cover the whole target.
    if (result >= 0 && fogTarget_) result = DrawFog(device, true, true);
  } else if (full) {
    result = DrawFog(device, true, false);
  } else if (!newCells_.empty()) {
    result = DrawFog(device, false, false);
  }
  device->ApplyStateBlock(defaultState_);
  return result;
}

// Writes the two triangles of one cell at vertex `at`, which needs room for six. A cell is 2
// texels wide but its square is 4, centred on the cell's low corner: cell (10, 3) covers 18..22 by
// 4..8. Neighbours therefore overlap, and the one drawn later wins. An unexplored cell has all its
// coordinates at 0, so the whole square takes the brush's corner colour.
void TMinimapManagerI::WriteCell(int32_t at, int32_t x, int32_t z) const {
  const float f = mask_.IsExplored(x, z) ? 1.0f : 0.0f;
  float scale = 1.0f;
  // Limits the coordinates to the brush's first 32 texels: a brush 64 wide gives 32 / 64 = 0.5.
  // Without a brush the scale stays 1.
  if (brushTexture_ && brushTexture_->width > 0) scale = static_cast<float>(kBrushTexels) / brushTexture_->width;
  const float s = f * scale;
  const float left = static_cast<float>(2 * x - 2), right = static_cast<float>(2 * x + 2);
  const float top = static_cast<float>(2 * z - 2), bottom = static_cast<float>(2 * z + 2);
  TREInputVertex* v = vertices_ + at;
  v[0] = {left, bottom, 0.0f, 0.0f, s};
  v[1] = {left, top, 0.0f, 0.0f, 0.0f};
  v[2] = {right, top, 0.0f, s, 0.0f};
  v[3] = {left, bottom, 0.0f, 0.0f, s};
  v[4] = {right, top, 0.0f, s, 0.0f};
  v[5] = {right, bottom, 0.0f, s, s};
}

HRESULT TMinimapManagerI::DrawFog(TREDevice* device, bool full, bool clear) {
  auto* target = fogTarget_.As<TRERenderTarget>();
  if (!device || !target || !vertices_) return -1;
  // The target bound before comes back afterwards (uncleared): the device
  // must not keep holding the fog target.
  TERef previous = device->renderTarget;
  TREBindingRecord previousBinding = device->binding;
  // Binding the previous target again must neither erase nor copy over what was already drawn into
  // it, so the clear and both copy sources are removed from the saved binding.
  previousBinding.clearFlags = 0;
  previousBinding.copySource = previousBinding.copyDepthSource = nullptr;
  TREBindingRecord binding;
  binding.clearFlags = clear ? 1u : 0u;
  binding.clearColor = 0;
  binding.resolve[0] = 1;
  const HRESULT begun = device->BeginRenderTarget(target, binding);
  if (begun < 0) {
    // A failed begin may still have left the fog target bound; only then is the previous one put
    // back.
    if (device->renderTarget.Get() == target) device->BeginRenderTarget(previous.As<TRERenderTarget>(), previousBinding);
    return begun;
  }
  fogState_.textures[0] = brushTexture_;
  device->ApplyStateBlock(fogState_);
  device->SetTexture(0, brushTexture_);
  if (full) {
    for (int32_t z = 0; z < kMinimapCells; ++z) {
      // One batch holds exactly one row of cells, so each row is written from the start of the
      // array and drawn before the next overwrites it.
      for (int32_t x = 0; x < kMinimapCells; ++x) WriteCell(x * 6, x, z);
      device->DrawDynamic(kPrimitiveTriangleList, vertices_, kBatchVertices, kBatchCells * 2, 0);
    }
  } else {
    int32_t written = 0;
    for (const TMinimapCell& cell : newCells_) {
      // The equality test works because the count grows in steps of six and the batch size is a
      // multiple of six. The full batch is drawn before WriteCell could run past its end.
      if (written == kBatchVertices) {
        device->DrawDynamic(kPrimitiveTriangleList, vertices_, written, written / 3, 0);
        written = 0;
      }
      WriteCell(written, cell.x, cell.z);
      written += 6;
    }
    if (written > 0) device->DrawDynamic(kPrimitiveTriangleList, vertices_, written, written / 3, 0);
  }
  // The resolve acts on the bound target, so it must come before the previous target is bound
  // again.
  device->ResolveCurrentTargetIfAny();
  device->SetTexture(0, nullptr);
  // The state block keeps a plain pointer, so it is cleared to avoid holding on to the brush
  // between draws.
  fogState_.textures[0] = nullptr;
  device->BeginRenderTarget(previous.As<TRERenderTarget>(), previousBinding);
  return 0;
}

bool TMinimapManagerI::GenerateFromScene(TREDevice* device) {
  // A terrain set directly takes precedence over the scene's and is read without the core's
  // terrain access; colours not supplied fall back to the defaults.
  if (terrainSource_) {
    return GeneratePicture(device, *terrainSource_, coloursSource_ ? *coloursSource_ : TMinimapPictureColours()) >=
           0;
  }
  TKZCore* core = scene_ ? scene_->GetCore() : nullptr;
  if (!core) return false;
  TMinimapPictureColours colours;
  if (auto* resources = dynamic_cast<TResourceManager*>(core->GetResourceManager()))
    if (TSystemResourcePack* pack = resources->GetSystemPack()) {
      const TScannerRS& scanner = pack->GetScannerSettings();
      colours.water = scanner.waterColour;
      colours.inaccessibleTerrain = scanner.inaccessibleTerrainColour;
      colours.inaccessibleWater = scanner.inaccessibleWaterColour;
    }
  // The world's terrain is read under the core's world lock with the
  // terrain's reader count raised, for the whole generation.
  TEObject* terrain = nullptr;
  // On failure the function returns without EndTerrainAccess. After success there is no early
  // return, so the access is always ended.
  if (core->BeginTerrainAccess(&terrain) < 0) return false;
  HRESULT result = -1;
  if (terrain && terrain->IsKindOf(TKZTerrain::kClassId))
    if (const TKZTerrainData* data = static_cast<TKZTerrain*>(terrain)->GetData())
      result = GeneratePicture(device, *data, colours);
  core->EndTerrainAccess();
  return result >= 0;
}

// Each terrain cell fills a block of 2 x 2 texels, sampled at one sub-cell: cell (10, 3) reads
// sub-cell (20, 6) and fills texels 20..21 by 6..7. An existing texture is reused. Terrain smaller
// than the picture leaves the remaining texels unwritten.
HRESULT TMinimapManagerI::GeneratePicture(TREDevice* device, const TKZTerrainData& terrain,
                                          const TMinimapPictureColours& colours) {
  if (!device) return -1;
  if (!generatedTexture_) {
    TRETextureRequest request;
    request.width = kPictureSize;
    request.height = kPictureSize;
    request.format = kTargetColourFormat;
    const HRESULT made = device->CreateTexture(generatedTexture_, request);
    if (made < 0 || !generatedTexture_) {
      // Leaves the reference empty so that the next RenderTextures tries again. A call that
      // reports success but yields no texture is returned as -1.
      generatedTexture_.ReleaseRef();
      return made < 0 ? made : -1;
    }
  }
  auto* texture = generatedTexture_.As<TRETexture>();
  TRESurfaceRecord surface;
  if (texture->Lock(&surface, 0) < 0 || !surface.pixels) return -1;
  const int32_t columns = terrain.GetWidth() < kPictureSize / 2 ? terrain.GetWidth() : kPictureSize / 2;
  const int32_t rows = terrain.GetDepth() < kPictureSize / 2 ? terrain.GetDepth() : kPictureSize / 2;
  const int32_t pitch = surface.pitch != 0 ? surface.pitch : kPictureSize * 4;
  const int32_t texelsX = surface.width > 0 ? surface.width : kPictureSize;
  const int32_t texelsZ = surface.height > 0 ? surface.height : kPictureSize;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) {
      const float height = terrain.GetSubCellHeight(2 * j, 2 * i);
      const bool accessible = !terrain.IsNodeBlocked(2 * j, 2 * i);
      uint32_t colour;
      // Ground exactly at the water level counts as water: level 10 with height 10 takes the water
      // colour.
      if (terrain.waterLevel < height)
        colour = accessible ? TerrainColour(terrain.GetTerrainType(j, i), height) : colours.inaccessibleTerrain;
      else
        colour = accessible ? colours.water : colours.inaccessibleWater;
      for (int32_t dz = 0; dz < 2; ++dz) {
        // The locked surface may be smaller than the requested picture, so rows and columns beyond
        // its edge are skipped.
        if (2 * i + dz >= texelsZ) continue;
        uint8_t* row = surface.pixels + static_cast<ptrdiff_t>(2 * i + dz) * pitch;
        for (int32_t dx = 0; dx < 2; ++dx)
          if (2 * j + dx < texelsX) StoreTexel(row + (2 * j + dx) * 4, colour);
      }
    }
  }
  texture->Unlock(&surface, 0);
  return 0;
}

// Images of other kinds are passed over; the first failure ends the loop and is returned.
HRESULT ResetMinimapImages(const TKZImageSelection& images) {
  for (int32_t i = 0; i < images.GetCount(); ++i)
    if (TMinimapManagerI* image = AsMinimapImage(images.GetImage(i))) {
      const HRESULT result = image->ResetFogTarget();
      if (result < 0) return result;
    }
  return 0;
}

void ReleaseMinimapImages(const TKZImageSelection& images) {
  for (int32_t i = 0; i < images.GetCount(); ++i)
    if (TMinimapManagerI* image = AsMinimapImage(images.GetImage(i))) image->ReleaseDeviceTextures();
}

// Results are dropped on purpose of the loop's form: one image that fails to draw does not keep
// the following ones from being rendered.
void RenderMinimapImages(const TKZImageSelection& images, TREDevice* device) {
  for (int32_t i = 0; i < images.GetCount(); ++i)
    if (TMinimapManagerI* image = AsMinimapImage(images.GetImage(i))) image->RenderTextures(device);
}
