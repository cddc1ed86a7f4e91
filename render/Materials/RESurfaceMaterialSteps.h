// Shared steps of the surface material families (fur, vision, relief and
// waterfall): filling the custom part of a shader object from a draw,
// entering it into the custom rows, texture fetches of links, the clamped
// property setters and the families' program ids.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <new>

#include "render/Frame/RERenderer.h"
#include "render/Materials/REMaterialFamilies.h"

class TEPropertyAnswer;
class TEResourceLink;

namespace surfacematerial {

TREMesh* MeshOf(TEObject* object);
TRETexture* TextureOf(const TERef& ref);
// The mesh's vertex kind: 0 rigid, 2-4 skinned.
int32_t KindOf(const TREMesh* mesh);
uint32_t DeclarationId(const TREMesh* mesh);
// Vertex shader in the highest byte, declaration in the third, pixel
// shader in the second.
uint32_t StateKey(int32_t vertexShader, int32_t pixelShader, uint32_t declaration);
// The rigid or skinned program of the kind; other kinds keep the current one.
HRESULT SelectVertexByKind(TREDevice* device, int32_t kind, int32_t rigid, int32_t skinned, int32_t variant);

template <class S>
S* Allocate(TRERenderer* renderer) {
  if (renderer == nullptr) return nullptr;
  TRERenderList* list = &renderer->GetRenderList();
  void* memory = AllocateRenderListShader(list, static_cast<int32_t>(sizeof(S)));
  return memory ? new (memory) S(list) : nullptr;
}

// The custom part of an object: mesh, diffuse and glow textures, glow
// strength, colour (alpha times the blend value), world rows, blend mode,
// camera distance (bias added), fade, shadow flags, flag byte and bone
// palette. False when the palette has no room.
bool FillCustomPart(TRECustomS* s, const TRECustomM& m, TREMesh* mesh, const TREModelDrawInfo& p, TRERenderer* r,
                    float blendValue, uint8_t blendMode);
// The rows of a custom object (nothing at fade 0; transparent or opaque row
// with pass bit 0 and row 12 with bit 2; row 10 with bit 1; rows 7 and 6 by
// the shadow bits); a transparent mode 0 or 127 draws as 1.
void EnterCustomRows(TRECustomS* s, uint8_t blendMode, TRERenderer* r, const TRECustomM& m, float blendValue,
                     const TREModelDrawInfo& p);

// The device texture of the link's target into the holder: 0 with nothing
// to take, the texture resource's failure otherwise.
HRESULT TakeLinkTexture(TREMaterialTextureLink& link, TERef& out);
// Attaches each link to the owner's manager and library.
void AttachLinks(TEResource* owner, std::initializer_list<TEResourceLink*> links);
// A float property whose setter holds the value to [low, high]; NaN
// becomes low.
void ClampedFloat(TEPropertyAnswer& answer, const char* name, float* field, float low, float high);
// The wind ring's value at the sample: the scene's gust table; 0 without a
// scene.
float WindRingValue(const TRERenderer* renderer, int32_t index);

}  // namespace surfacematerial

struct TRESurfacePrograms {
  int32_t furVertex = -1, furW2Vertex = -1, furPixel = -1;
  int32_t visionVertex = -1, visionPixel = -1;
  int32_t reliefVertex = -1, reliefPixel = -1;
  int32_t waterfallVertex = -1, waterfallPixel = -1;
};
const TRESurfacePrograms& SurfacePrograms();

// The fur, vision, relief and waterfall classes with factories and their
// program names; called by RegisterMaterialClasses.
void RegisterSurfaceMaterialClasses();
