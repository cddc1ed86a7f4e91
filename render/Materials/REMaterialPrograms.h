// The ids of the programs the material families draw with, registered by
// RegisterMaterialClasses; -1 until then.
#pragma once
#include <cstdint>

struct TREMaterialPrograms {
  int32_t defaultVertex = -1, defaultW2Vertex = -1;
  int32_t defaultVLVertex = -1, defaultVLW2Vertex = -1;
  int32_t defaultPPLVertex = -1, defaultPPLW2Vertex = -1;
  int32_t interfaceCustomBlendVertex = -1;
  int32_t shimmerVertex = -1;
  int32_t shadowMapVertex = -1, shadowMapW2Vertex = -1, shadowMapTex0Vertex = -1, shadowMapTex0W2Vertex = -1;
  int32_t defaultPixel = -1, defaultVLPixel = -1, defaultVLMaskedPixel = -1, defaultPPLPixel = -1;
  int32_t waterReflectivePixel = -1, shimmerPixel = -1;
  int32_t interfaceCustomBlendPixel = -1;
  int32_t fillPixel = -1, fillMaskedPixel = -1;
  int32_t shadowMapPixel = -1, shadowMapMaskedPixel = -1, shadowMapDPixel = -1, shadowMapMaskedDPixel = -1;
};

const TREMaterialPrograms& MaterialPrograms();
// Registers every name and keeps the ids.
void RegisterMaterialProgramNames();
