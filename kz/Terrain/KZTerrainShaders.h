// The programs the terrain, the sky, the water, the sun glare and the soil
// cover draw with, registered by name once at the engine core's start-up
// (the terrain module). Their ids are kept here for the passes; -1 until
// registered.
#pragma once
#include <cstdint>

struct TKZTerrainShaderIds {
  // Vertex programs of the terrain passes.
  int32_t soilVertex = -1;
  int32_t soilHolesVertex = -1;
  int32_t soilHolesOnlyVertex = -1;
  int32_t soilPrintVertex = -1;
  int32_t cliffAPrintVertex = -1;
  int32_t cliffBPrintVertex = -1;
  int32_t cliffSoilVertex = -1;
  int32_t waterRipplesVertex = -1;
  int32_t cliffAVertex = -1;
  int32_t cliffBVertex = -1;
  int32_t debugInfoVertex = -1;
  int32_t lowTerrainVertex = -1;
  int32_t lowTerrainReflectedVertex = -1;
  // Pixel programs of the soil by layer level: near[0] "SoilSimple", near[n]
  // and band[n] (n = 1-4) "PrimarySoil<n>" and "PrimarySoil<n>D"; band[0]
  // stays -1 (no level selects it).
  int32_t soilNearPixel[5] = {-1, -1, -1, -1, -1};
  int32_t soilBandPixel[5] = {-1, -1, -1, -1, -1};
  int32_t emptyPixel = -1;
  int32_t soilPrintPixel = -1;
  int32_t cliffPrintPixel = -1;
  int32_t secondarySoilPixel = -1;
  int32_t primarySoilPrintPixel = -1;
  int32_t cliffPixel = -1;
  int32_t waterRipplesPixel = -1;
  int32_t lowTerrainPixel = -1;
  int32_t lowTerrainReflectedPixel = -1;
  int32_t debugInfoPixel = -1;
  // The water's: the plane, the wave normal map, pools (vertex and pixel).
  int32_t waterVertex = -1, waterPixel = -1;
  int32_t waterNormalMapVertex = -1, waterNormalMapPixel = -1;
  int32_t poolVertex = -1, poolPixel = -1;
  // The sky's far clouds and other layers.
  int32_t skydomeVertex = -1, skydomePixel = -1;
  int32_t cloudsVertex = -1, cloudsPixel = -1;
  // The sun glare's.
  int32_t sunVertex = -1, sunPixel = -1;
  int32_t sunGlareVertex = -1, sunGlarePixel = -1;
  int32_t sunTextureVertex = -1, sunTexturePixel = -1;
  // The soil cover's.
  int32_t soilCoverVertex = -1, soilCoverPulse5Vertex = -1, soilCoverPixel = -1;
};
extern TKZTerrainShaderIds g_terrainShaders;

// The terrain passes' 13 vertex and 19 pixel programs in their order, then
// the water's (RegisterWaterShaders).
void RegisterTerrainShaderNames();
// "Water", "WaterNormalMap" and "Pool", each a vertex and a pixel program.
void RegisterWaterShaders();
// "Sun", "SunGlare" and "SunTexture", each a vertex and a pixel program.
void RegisterSunGlareShaders();
// Every program of the terrain module: the terrain passes' and the water's,
// "Skydome" and "Clouds", the sun glare's, then the soil cover's vertex
// programs "SoilCover" and "SoilCover_Pulse5" and pixel program "SoilCover".
void RegisterTerrainModuleShaders();
