// The records the display shell fills to configure the renderer: the shadow
// settings and the render settings that carry them. Colours are 0xAARRGGBB
// (lowest byte blue); they pass unchanged to the device's clear and fog
// colours.
#pragma once
#include <cstdint>

struct TREShadowSettings {
  uint32_t enableBits = 0;  // bit 0 near map, bit 1 far map
  int32_t targetMode = 0;
  float lightDirection[3] = {0.0f, 0.0f, -1.0f};
  float strength = 0.0f;  // 0: nothing is drawn
  uint32_t colour = 0;
  float postProcess[2] = {0.0f, 0.0f};
  int32_t sliceMode = 0;  // 0: slice factor 1.5, 1: 0.8, other: 1.0
  float nearSliceNear = 0.0f;
  float nearSliceFar = 0.0f;
  int32_t nearWidth = 0, nearHeight = 0;
  float nearBlend = 0.0f;
  float nearExtension = 0.0f;
  float farSliceNear = 0.0f;
  float farSliceFar = 0.0f;  // also the far shadow distance
  int32_t farWidth = 0, farHeight = 0;
  float farBlend = 0.0f;
  float farExtension = 0.0f;
};

struct TRERenderSettings {
  uint32_t clearColour = 0;  // alpha ignored
  TREShadowSettings shadows;
  int32_t multisampleKind = 0;
  float fogStart = 0.0f;
  float fogRange = 1.0f;
  float fogThird = 0.0f;
  uint32_t fogColour = 0;
  int32_t fogMode = 0;
  uint32_t colourA = 0;  // ambient light
  uint32_t wordA = 0;
  float directionA[3] = {0.0f, 0.0f, -1.0f};
  uint32_t colourB = 0;  // first directional light
  uint32_t wordB = 0;
  float directionB[3] = {0.0f, 0.0f, -1.0f};
  uint32_t colourC = 0;  // second directional light
  uint32_t wordC = 0;
  uint8_t particles = 1;
  uint8_t drawingEnabled = 1;
  uint8_t byteA = 0;
  uint8_t effectByte1 = 0;
  uint8_t byteB = 0;
  uint8_t bloom = 0;
  uint8_t bytesC[2] = {};
  int32_t bloomBlurCount = 1;
  float bloomWeightScale = 1.0f;
  uint8_t effectByte2 = 0;
  uint8_t bytesD[15] = {};
  uint8_t effectByte3 = 1;
  uint8_t effectByte4 = 0;
  uint8_t byteE = 0;
  uint8_t pointLights = 0;
  uint8_t bytesF[12] = {};
};

// The eleven lighting words from colour A to colour C.
struct TRELightingSettings {
  uint32_t colourA;
  uint32_t wordA;
  float directionA[3];
  uint32_t colourB;
  uint32_t wordB;
  float directionB[3];
  uint32_t colourC;
};
