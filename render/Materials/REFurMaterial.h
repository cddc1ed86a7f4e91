// The fur material: hair as a stack of shells. The mesh is drawn once per
// shell, pushed outwards by the vertex program and coloured between the
// root and end colours, first as blended colour layers, then into depth
// only. The shell count falls with the camera distance (none beyond the
// renderer's fur distance); the shells sway with the scene's wind. Row 3.
#pragma once
#include "render/Materials/REMaterialFamilies.h"

class TREFurS : public TRECustomS {
 public:
  explicit TREFurS(TREShaderBuffer* list) : TRECustomS(list) {}
  HRESULT Draw(TRERenderer* renderer, TREDevice* device) override;
  void PrepareForBucket(TRERenderer* renderer, int32_t bucket) override;

  // The shells of a draw at the distance: coverage times the detail level
  // (capped at kMaxFurShells), truncated; none for a negative level.
  static int32_t ShellCount(float cameraDistance, float furDistance, int32_t detailLevel, float* coverage);

  uint32_t rootColour = 0, endColour = 0;
  TRETexture* furMap = nullptr;
  TRETexture* colourMap = nullptr;
  TRETexture* maskMap = nullptr;
  float furMapScale = 1.0f;
  float windFactor = 0.0f;
  float windPerturbation = 0.0f;
  float shellHeight = 0.1f;
  int32_t detailLevel = 10;
  float blendValue = 1.0f;
};

// The most shells a fur draw makes: the detail level comes from data.
constexpr int32_t kMaxFurShells = 64;

class TREFurM : public TRECustomDefaultM {
  TE_CLASS_INFO(TREFurM, TRECustomDefaultM, 0x41063b)

 public:
  // Nothing at fade 0 or without pass bit 0; row 3 otherwise.
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params) override;

  uint32_t rootColour = 0, endColour = 0;
  TERef furMap, colourMap, maskMap;
  float furMapScale = 1.0f;
  float windFactor = 0.0f;
  float windPerturbation = 0.0f;
  float hairLength = 1.0f;
  int32_t detailLevel = 10;
};

class TREFurMR : public TRECustomDefaultMR {
  TE_CLASS_INFO(TREFurMR, TRECustomDefaultMR, 0x41063c)

 public:
  TREFurMR();
  const char* GetDisplayName() const override { return "Fur"; }
  // 30-35 the custom fields, 40 blend mode, 41 blend value, 51 root and 52
  // end colour, 53 fur map, 54 wind factor, 55 wind perturbation, 56 hair
  // length, 57 detail level, 58 fur map scale, 59 colour map, 60 mask map.
  // Ends with blend mode 1 and an empty diffuse link: fur always blends and
  // never draws the custom diffuse texture.
  void SerializeFields(TEStorageStream* stream) override;
  // Only the ten fur properties.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  void NewMaterial(TERef& holder) override;
  HRESULT CreateMaterial(TERef& holder) override;

  uint32_t rootColour = 0, endColour = 0;
  TREMaterialTextureLink furMap, colourMap, maskMap;
  float furMapScale = 1.0f;
  float windFactor = 0.0f;
  float windPerturbation = 0.0f;
  float hairLength = 1.0f;
  int32_t detailLevel = 10;
};
