// The engine's render-state codes and the render-state record: a whole,
// known state that callers fill and hand to TREDevice::ApplyStateBlock.
#pragma once
#include <cstdint>

class TREVertexBuffer;
class TREIndexBuffer;
class TREVertexDeclaration;
class TRETexture;

constexpr int32_t kTextureStageCount = 8;

// Primitive types of the device's draw operations.
constexpr int32_t kPrimitiveTriangleList = 0;
constexpr int32_t kPrimitiveTriangleStrip = 1;
constexpr int32_t kPrimitiveTriangleFan = 2;
constexpr int32_t kPrimitiveLineList = 3;
constexpr int32_t kPrimitiveLineStrip = 4;

// Cull modes.
constexpr int32_t kCullNone = 0;
constexpr int32_t kCullClockwise = 1;
constexpr int32_t kCullCounterClockwise = 2;
// Fill modes.
constexpr int32_t kFillPoint = 0;
constexpr int32_t kFillWireframe = 1;
constexpr int32_t kFillSolid = 2;
// Shade modes.
constexpr int32_t kShadeSmooth = 0;
constexpr int32_t kShadeFlat = 1;
// Compare functions (depth and stencil).
constexpr int32_t kCompareLessEqual = 0;
constexpr int32_t kCompareLess = 1;
constexpr int32_t kCompareGreater = 2;
constexpr int32_t kCompareGreaterEqual = 3;
constexpr int32_t kCompareAlways = 4;
constexpr int32_t kCompareNever = 5;
constexpr int32_t kCompareEqual = 6;
constexpr int32_t kCompareNotEqual = 7;
// Stencil operations.
constexpr int32_t kStencilKeep = 0;
constexpr int32_t kStencilZero = 1;
constexpr int32_t kStencilReplace = 2;
constexpr int32_t kStencilIncrementClamp = 3;
constexpr int32_t kStencilDecrementClamp = 4;
constexpr int32_t kStencilIncrementWrap = 5;
constexpr int32_t kStencilDecrementWrap = 6;
constexpr int32_t kStencilInvert = 7;
// Fog modes.
constexpr int32_t kFogOff = 0;
constexpr int32_t kFogVertexLinear = 1;
constexpr int32_t kFogTableLinear = 2;
// Texture filters.
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterLinear = 1;
constexpr int32_t kFilterLinearMagPointMin = 2;
constexpr int32_t kFilterLinearMagAnisotropicMin = 3;
// Mip filters.
constexpr int32_t kMipNone = 0;
constexpr int32_t kMipPoint = 1;
constexpr int32_t kMipLinear = 2;
// Texture address modes.
constexpr int32_t kAddressWrap = 0;
constexpr int32_t kAddressClamp = 1;
constexpr int32_t kAddressBorder = 2;
// Blend modes 1-12 pair source and destination factors; 0 is blending off.
constexpr int32_t kBlendOff = 0;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 2;

struct TREStencilFunction {
  int32_t function;
  int32_t reference;
  uint32_t mask;
};

struct TREStencilOperations {
  int32_t fail;
  int32_t depthFail;
  int32_t pass;
};

inline bool operator==(const TREStencilFunction& a, const TREStencilFunction& b) {
  return a.function == b.function && a.reference == b.reference && a.mask == b.mask;
}
inline bool operator==(const TREStencilOperations& a, const TREStencilOperations& b) {
  return a.fail == b.fail && a.depthFail == b.depthFail && a.pass == b.pass;
}

struct TRERenderStateRecord {
  TREVertexBuffer* vertexBuffer;  // stream 0
  TREIndexBuffer* indexBuffer;
  TREVertexDeclaration* vertexDeclaration;
  int32_t vertexShaderId;  // shader name id, -1 none
  int32_t pixelShaderId;
  TRETexture* textures[kTextureStageCount];
  int32_t addressModes[kTextureStageCount];
  uint32_t borderColors[kTextureStageCount];
  int32_t filters[kTextureStageCount];
  int32_t mipFilters[kTextureStageCount];
  float lodBiases[kTextureStageCount];
  int32_t fogMode;
  uint32_t color;  // not applied
  int32_t cullMode;
  int32_t depthFunction;
  uint8_t depthEnable;
  uint8_t depthWriteEnable;
  int32_t shadeMode;
  uint8_t alphaTestEnable;
  float alphaReference;
  int32_t blendMode;
  uint8_t colorWriteEnable;
  uint8_t stencilEnable;
  uint8_t twoSidedStencil;
  TREStencilFunction stencilFunction;
  TREStencilFunction backStencilFunction;
  TREStencilOperations stencilOperations;
  TREStencilOperations backStencilOperations;
  int32_t word;  // not applied
};

// Every field its default: nothing bound, no shaders, linear wrapped
// textures, depth test and write on, counter-clockwise faces culled, no
// blending, no alpha test (reference 0.7), stencil off.
void InitRenderStateRecord(TRERenderStateRecord* record);
// The same except the back stencil operations, which keep their value.
void InitRenderStateRecordBody(TRERenderStateRecord* record);
