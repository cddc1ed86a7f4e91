/*
 * Fills the global table g_terrainShaders with the ids returned for shader names, which draw code
 * such as the water ripples reads when it selects programs. RegisterTerrainModuleShaders reaches
 * everything here: it calls RegisterTerrainShaderNames, which itself ends with
 * RegisterWaterShaders, then adds the sky, sun glare and soil cover programs. Vertex and pixel
 * names go through separate functions, so one string such as "Water" can name a program of each
 * kind.
 */
#include "kz/Terrain/KZTerrainShaders.h"

#include "render/Device/REShaderProgram.h"

// The member initialisers are constants, so the -1 values are in place before any dynamic
// initialiser runs.
TKZTerrainShaderIds g_terrainShaders;

void RegisterTerrainShaderNames() {
  TKZTerrainShaderIds& ids = g_terrainShaders;
  ids.soilVertex = RegisterVertexShaderName("Soil");
  ids.soilHolesVertex = RegisterVertexShaderName("SoilHoles");
  ids.soilHolesOnlyVertex = RegisterVertexShaderName("SoilHolesOnly");
  ids.soilPrintVertex = RegisterVertexShaderName("Soil_Print");
  ids.cliffAPrintVertex = RegisterVertexShaderName("CliffA_Print");
  ids.cliffBPrintVertex = RegisterVertexShaderName("CliffB_Print");
  ids.cliffSoilVertex = RegisterVertexShaderName("CliffSoil");
  ids.waterRipplesVertex = RegisterVertexShaderName("WaterRipples");
  ids.cliffAVertex = RegisterVertexShaderName("CliffA");
  ids.cliffBVertex = RegisterVertexShaderName("CliffB");
  ids.debugInfoVertex = RegisterVertexShaderName("DebugInfo");
  ids.lowTerrainVertex = RegisterVertexShaderName("LowTerrain");
  ids.lowTerrainReflectedVertex = RegisterVertexShaderName("LowTerrainReflected");

  // Level 0 has a name of its own and no band counterpart, so it stays outside the loops below.
  ids.soilNearPixel[0] = RegisterPixelShaderName("SoilSimple");
  const char* const near[4] = {"PrimarySoil1", "PrimarySoil2", "PrimarySoil3", "PrimarySoil4"};
  const char* const band[4] = {"PrimarySoil1D", "PrimarySoil2D", "PrimarySoil3D", "PrimarySoil4D"};
  // The arrays count from 0 and the levels from 1: near[2], "PrimarySoil3", lands in
  // soilNearPixel[3].
  for (int32_t n = 0; n < 4; ++n) ids.soilNearPixel[n + 1] = RegisterPixelShaderName(near[n]);
  // Kept apart from the loop above so that all four near names register before the first band
  // name; one merged loop would interleave them.
  for (int32_t n = 0; n < 4; ++n) ids.soilBandPixel[n + 1] = RegisterPixelShaderName(band[n]);
  ids.emptyPixel = RegisterPixelShaderName("Empty");
  ids.soilPrintPixel = RegisterPixelShaderName("Soil_Print");
  // One pixel name serves cliff prints, against the two vertex names "CliffA_Print" and
  // "CliffB_Print".
  ids.cliffPrintPixel = RegisterPixelShaderName("Cliff_Print");
  ids.secondarySoilPixel = RegisterPixelShaderName("SecondarySoil");
  ids.primarySoilPrintPixel = RegisterPixelShaderName("PrimarySoil_Print");
  ids.cliffPixel = RegisterPixelShaderName("Cliff");
  ids.waterRipplesPixel = RegisterPixelShaderName("WaterRipples");
  ids.lowTerrainPixel = RegisterPixelShaderName("LowTerrain");
  ids.lowTerrainReflectedPixel = RegisterPixelShaderName("LowTerrainReflected");
  ids.debugInfoPixel = RegisterPixelShaderName("DebugInfo");
  // The water's names come along here, which is why RegisterTerrainModuleShaders has no call of
  // its own for them.
  RegisterWaterShaders();
}

void RegisterWaterShaders() {
  TKZTerrainShaderIds& ids = g_terrainShaders;
  ids.waterVertex = RegisterVertexShaderName("Water");
  ids.waterPixel = RegisterPixelShaderName("Water");
  ids.waterNormalMapVertex = RegisterVertexShaderName("WaterNormalMap");
  ids.waterNormalMapPixel = RegisterPixelShaderName("WaterNormalMap");
  ids.poolVertex = RegisterVertexShaderName("Pool");
  ids.poolPixel = RegisterPixelShaderName("Pool");
}

void RegisterSunGlareShaders() {
  TKZTerrainShaderIds& ids = g_terrainShaders;
  ids.sunVertex = RegisterVertexShaderName("Sun");
  ids.sunPixel = RegisterPixelShaderName("Sun");
  ids.sunGlareVertex = RegisterVertexShaderName("SunGlare");
  ids.sunGlarePixel = RegisterPixelShaderName("SunGlare");
  ids.sunTextureVertex = RegisterVertexShaderName("SunTexture");
  ids.sunTexturePixel = RegisterPixelShaderName("SunTexture");
}

void RegisterTerrainModuleShaders() {
  TKZTerrainShaderIds& ids = g_terrainShaders;
  RegisterTerrainShaderNames();
  ids.skydomeVertex = RegisterVertexShaderName("Skydome");
  ids.skydomePixel = RegisterPixelShaderName("Skydome");
  ids.cloudsVertex = RegisterVertexShaderName("Clouds");
  ids.cloudsPixel = RegisterPixelShaderName("Clouds");
  RegisterSunGlareShaders();
  ids.soilCoverVertex = RegisterVertexShaderName("SoilCover");
  ids.soilCoverPulse5Vertex = RegisterVertexShaderName("SoilCover_Pulse5");
  // "SoilCover_Pulse5" is registered as a vertex program only; this is the sole soil cover pixel
  // name.
  ids.soilCoverPixel = RegisterPixelShaderName("SoilCover");
}
