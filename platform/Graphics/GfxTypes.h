// Numbers and plain records of the graphics device the render engine is
// written against (its Direct3D 9 programming model): results, pixel formats,
// pools, usages, lock flags, state numbers, presentation parameters, surface
// and buffer descriptions, vertex elements and the small maths types. Values
// that leave the process (file formats, byte code) or that the render engine
// quotes are the device's own numbers; the rest are the stand-in's.
#pragma once
#include <cstdint>

#include "platform/Window.h"

namespace plat::gfx {

// --- Results ---------------------------------------------------------------

constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;  // a query whose answer is not ready
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kInvalidCall = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t kNotAvailable = static_cast<int32_t>(0x8876086Au);
constexpr int32_t kNotFound = static_cast<int32_t>(0x88760866u);
constexpr int32_t kMoreData = static_cast<int32_t>(0x88760867u);
constexpr int32_t kDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr int32_t kDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr int32_t kInvalidData = static_cast<int32_t>(0x88760B59u);

// The interface version a caller must ask for.
constexpr uint32_t kSdkVersion = 32;

// --- Formats -----------------------------------------------------------------

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

enum Format : uint32_t {
  kFormatUnknown = 0,
  kFormatR8G8B8 = 20,  // bytes blue, green, red
  kFormatA8R8G8B8 = 21,
  kFormatX8R8G8B8 = 22,
  kFormatR5G6B5 = 23,
  kFormatX1R5G5B5 = 24,
  kFormatA1R5G5B5 = 25,
  kFormatA4R4G4B4 = 26,
  kFormatA8 = 28,
  kFormatL8 = 50,
  kFormatD16Lockable = 70,
  kFormatD32 = 71,
  kFormatD15S1 = 73,
  kFormatD24S8 = 75,
  kFormatD24X8 = 77,
  kFormatD24X4S4 = 79,
  kFormatD16 = 80,
  kFormatVertexData = 100,
  kFormatIndex16 = 101,
  kFormatIndex32 = 102,
  kFormatR16F = 111,
  kFormatG16R16F = 112,
  kFormatR32F = 114,
  kFormatDXT1 = FourCC('D', 'X', 'T', '1'),
  kFormatDXT2 = FourCC('D', 'X', 'T', '2'),
  kFormatDXT3 = FourCC('D', 'X', 'T', '3'),
  kFormatDXT4 = FourCC('D', 'X', 'T', '4'),
  kFormatDXT5 = FourCC('D', 'X', 'T', '5'),
};

// Bits per pixel of an uncompressed format (0 for block-compressed and
// unknown ones).
int32_t FormatBits(uint32_t format);
bool IsBlockCompressed(uint32_t format);
// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT2-5, 0 otherwise.
int32_t BlockBytes(uint32_t format);
bool IsDepthFormat(uint32_t format);
bool HasStencil(uint32_t format);  // D24S8, D24X4S4, D15S1
// Bytes per row as the device lays a level out: whole 4x4 blocks for the
// compressed formats, else the pixels rounded up to a multiple of 4 bytes.
int32_t LevelPitch(uint32_t format, int32_t width);
// Rows of pitch bytes: block rows for the compressed formats.
int32_t LevelRows(uint32_t format, int32_t height);
// Number of levels of a full chain down to 1 x 1.
int32_t FullChainLevels(int32_t width, int32_t height);

// --- Resources ---------------------------------------------------------------

enum Pool : uint32_t {
  kPoolDefault = 0,  // device memory: gone at a reset
  kPoolManaged = 1,  // kept by the runtime across resets
  kPoolSystemMem = 2,
  kPoolScratch = 3,
};

enum Usage : uint32_t {
  kUsageRenderTarget = 0x1,
  kUsageDepthStencil = 0x2,
  kUsageWriteOnly = 0x8,
  kUsageSoftwareProcessing = 0x10,
  kUsageDynamic = 0x200,
};

enum LockFlag : uint32_t {
  kLockReadOnly = 0x10,
  kLockNoSysLock = 0x800,
  kLockNoOverwrite = 0x1000,
  kLockDiscard = 0x2000,
};

enum ResourceType : uint32_t {
  kResourceSurface = 1,
  kResourceTexture = 3,
  kResourceCubeTexture = 5,
  kResourceVertexBuffer = 6,
  kResourceIndexBuffer = 7,
};

enum CubeFace : uint32_t {
  kFacePositiveX = 0,
  kFaceNegativeX = 1,
  kFacePositiveY = 2,
  kFaceNegativeY = 3,
  kFacePositiveZ = 4,
  kFaceNegativeZ = 5,
};

// Multisample types are the sample counts (2 to 16); 0 none.
constexpr uint32_t kMultiSampleNone = 0;

// Every byte of a buffer or level whose contents a discard lock threw away.
constexpr uint8_t kPoisonByte = 0xA5;

// --- Device creation and presentation --------------------------------------

constexpr uint32_t kDefaultAdapter = 0;
enum DeviceType : uint32_t { kDeviceHal = 1, kDeviceReference = 2 };
enum CreateFlag : uint32_t {
  kCreateSoftwareVertexProcessing = 0x20,
  kCreateHardwareVertexProcessing = 0x40,
  kCreateMixedVertexProcessing = 0x80,
};
enum SwapEffect : uint32_t { kSwapDiscard = 1, kSwapFlip = 2, kSwapCopy = 3 };
constexpr uint32_t kPresentFlagLockableBackBuffer = 0x1;
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;
constexpr uint32_t kBackBufferMono = 0;
constexpr uint32_t kGammaNoCalibration = 0;

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  uint32_t format = kFormatUnknown;
  bool operator==(const DisplayMode&) const = default;
};

struct PresentParameters {
  uint32_t backBufferWidth = 0;  // 0 in windowed operation: the window's client size
  uint32_t backBufferHeight = 0;
  uint32_t backBufferFormat = kFormatUnknown;  // unknown in windowed operation: the desktop's
  uint32_t backBufferCount = 0;                // 0 counts as 1
  uint32_t multiSampleType = kMultiSampleNone;
  uint32_t multiSampleQuality = 0;
  uint32_t swapEffect = kSwapDiscard;
  WindowHandle deviceWindow = nullptr;
  uint32_t windowed = 1;
  uint32_t enableAutoDepthStencil = 0;
  uint32_t autoDepthStencilFormat = kFormatUnknown;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  uint32_t presentationInterval = kPresentIntervalDefault;
};

// The capabilities the engine reads.
struct Caps {
  uint32_t deviceType = kDeviceHal;
  uint32_t adapterOrdinal = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxSimultaneousTextures = 0;
  uint32_t maxStreams = 0;
  uint32_t maxUserClipPlanes = 0;
  uint32_t numSimultaneousRTs = 0;
  uint32_t vertexShaderVersion = 0;  // 0xFFFE0000 | major << 8 | minor
  uint32_t maxVertexShaderConst = 0;
  uint32_t pixelShaderVersion = 0;  // 0xFFFF0000 | major << 8 | minor
  uint32_t maxPixelShaderConst = 0;
};

constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }

// --- Descriptions and locks ---------------------------------------------------

struct SurfaceDesc {
  uint32_t format = kFormatUnknown;
  uint32_t type = kResourceSurface;
  uint32_t usage = 0;
  uint32_t pool = kPoolDefault;
  uint32_t multiSampleType = kMultiSampleNone;
  uint32_t multiSampleQuality = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct VertexBufferDesc {
  uint32_t format = kFormatVertexData;
  uint32_t type = kResourceVertexBuffer;
  uint32_t usage = 0;
  uint32_t pool = kPoolDefault;
  uint32_t size = 0;
  uint32_t fvf = 0;
};

struct IndexBufferDesc {
  uint32_t format = kFormatIndex16;
  uint32_t type = kResourceIndexBuffer;
  uint32_t usage = 0;
  uint32_t pool = kPoolDefault;
  uint32_t size = 0;
};

struct LockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

using Rect = plat::Rect;  // right and bottom exclusive

struct Viewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
  bool operator==(const Viewport&) const = default;
};

struct GammaRamp {
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
};

// --- States --------------------------------------------------------------------

constexpr uint32_t kRenderStateCount = 256;
constexpr uint32_t kSamplerCount = 16;
// The vertex stage's samplers (shader model 3): device sampler numbers
// 257-260.
constexpr uint32_t kVertexSampler0 = 257;
constexpr uint32_t kVertexSamplerCount = 4;
constexpr uint32_t kSamplerStateCount = 14;  // 1-13
constexpr uint32_t kTextureStageCount = 8;
constexpr uint32_t kTextureStageStateCount = 33;  // 1-32
constexpr uint32_t kStreamCount = 8;
constexpr uint32_t kRenderTargetCount = 4;
constexpr uint32_t kClipPlaneCount = 6;
constexpr uint32_t kVertexConstantCount = 256;
constexpr uint32_t kPixelConstantCount = 224;

// Render states the draw records read.
enum RenderState : uint32_t {
  kRsZEnable = 7,
  kRsFillMode = 8,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsZFunc = 23,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsAlphaBlendEnable = 27,
  kRsFogEnable = 28,
  kRsSpecularEnable = 29,
  kRsFogColor = 34,
  kRsFogTableMode = 35,
  kRsFogStart = 36,
  kRsFogEnd = 37,
  kRsFogDensity = 38,
  kRsRangeFogEnable = 48,
  kRsStencilEnable = 52,
  kRsStencilFail = 53,
  kRsStencilZFail = 54,
  kRsStencilPass = 55,
  kRsStencilFunc = 56,
  kRsStencilRef = 57,
  kRsStencilMask = 58,
  kRsStencilWriteMask = 59,
  kRsClipping = 136,
  kRsLighting = 137,
  kRsAmbient = 139,
  kRsFogVertexMode = 140,
  kRsColorVertex = 141,
  kRsLocalViewer = 142,
  kRsNormalizeNormals = 143,
  kRsDiffuseMaterialSource = 145,
  kRsSpecularMaterialSource = 146,
  kRsAmbientMaterialSource = 147,
  kRsEmissiveMaterialSource = 148,
  kRsClipPlaneEnable = 152,
  kRsPointSize = 154,
  kRsPointSizeMin = 155,
  kRsPointSpriteEnable = 156,
  kRsPointScaleEnable = 157,
  kRsPointScaleA = 158,
  kRsPointScaleB = 159,
  kRsPointScaleC = 160,
  kRsPointSizeMax = 166,
  kRsColorWriteEnable = 168,
  kRsBlendOp = 171,
  kRsScissorTestEnable = 174,
  kRsTwoSidedStencilMode = 185,
  kRsCcwStencilFail = 186,
  kRsCcwStencilZFail = 187,
  kRsCcwStencilPass = 188,
  kRsCcwStencilFunc = 189,
  kRsColorWriteEnable1 = 190,
  kRsColorWriteEnable2 = 191,
  kRsColorWriteEnable3 = 192,
  kRsDepthBias = 195,
  kRsSeparateAlphaBlendEnable = 206,
  kRsSrcBlendAlpha = 207,
  kRsDestBlendAlpha = 208,
  kRsBlendOpAlpha = 209,
};

enum SamplerState : uint32_t {
  kSampAddressU = 1,
  kSampAddressV = 2,
  kSampAddressW = 3,
  kSampBorderColor = 4,
  kSampMagFilter = 5,
  kSampMinFilter = 6,
  kSampMipFilter = 7,
  kSampMipMapLodBias = 8,
  kSampMaxMipLevel = 9,
  kSampMaxAnisotropy = 10,
};

constexpr uint32_t kTssTexCoordIndex = 11;
// The high word of a coordinate index: coordinates generated in camera space.
enum TexCoordGeneration : uint32_t {
  kTciCameraSpaceNormal = 0x10000,
  kTciCameraSpacePosition = 0x20000,
  kTciCameraSpaceReflection = 0x30000,
  kTciSphereMap = 0x40000,
};
// How many coordinate components a stage's texture matrix gives (1-4; 0
// not transformed), and whether they are divided by the last one.
constexpr uint32_t kTssTextureTransformFlags = 24;
constexpr uint32_t kTtffProjected = 0x100;

enum TextureFilter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3 };

enum TransformType : uint32_t {
  kTransformView = 2,
  kTransformProjection = 3,
  kTransformTexture0 = 16,  // to 23
  kTransformWorld = 256,    // to 511
};

enum ClearFlag : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

enum PrimitiveType : uint32_t {
  kPrimitivePointList = 1,
  kPrimitiveLineList = 2,
  kPrimitiveLineStrip = 3,
  kPrimitiveTriangleList = 4,
  kPrimitiveTriangleStrip = 5,
  kPrimitiveTriangleFan = 6,
};
// Vertices that `count` primitives of the type use; 0 for an unknown type.
int64_t PrimitiveVertexCount(uint32_t type, int64_t count);

// Flexible vertex format bits the engine uses.
enum FvfBit : uint32_t {
  kFvfXyz = 0x2,
  kFvfXyzRhw = 0x4,
  kFvfNormal = 0x10,
  kFvfDiffuse = 0x40,
  kFvfTex1 = 0x100,
};

// --- Vertex declarations -----------------------------------------------------

struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = 0;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
  bool operator==(const VertexElement&) const = default;
};

enum DeclType : uint8_t {
  kDeclFloat1 = 0,
  kDeclFloat2 = 1,
  kDeclFloat3 = 2,
  kDeclFloat4 = 3,
  kDeclColor = 4,
  kDeclUByte4 = 5,
  kDeclShort2 = 6,
  kDeclShort4 = 7,
  kDeclUByte4N = 8,
  kDeclShort2N = 9,
  kDeclShort4N = 10,
  kDeclUShort2N = 11,
  kDeclUShort4N = 12,
  kDeclUDec3 = 13,
  kDeclDec3N = 14,
  kDeclFloat16x2 = 15,
  kDeclFloat16x4 = 16,
  kDeclUnused = 17,
};

enum DeclUsage : uint8_t {
  kUsagePosition = 0,
  kUsageBlendWeight = 1,
  kUsageBlendIndices = 2,
  kUsageNormal = 3,
  kUsagePointSize = 4,
  kUsageTexCoord = 5,
  kUsageTangent = 6,
  kUsageBinormal = 7,
  kUsageTessFactor = 8,
  kUsagePositionT = 9,
  kUsageColor = 10,
  kUsageFog = 11,
  kUsageDepth = 12,
  kUsageSample = 13,
};

constexpr uint8_t kDeclMethodDefault = 0;
// The element that ends every declaration.
constexpr VertexElement kDeclEnd = {0xFF, 0, kDeclUnused, 0, 0, 0};
// Declarations hold at most this many elements before the end element.
constexpr uint32_t kMaxDeclElements = 64;

// --- Queries -------------------------------------------------------------------

constexpr uint32_t kQueryEvent = 8;
constexpr uint32_t kIssueEnd = 0x1;
constexpr uint32_t kIssueBegin = 0x2;
constexpr uint32_t kGetDataFlush = 0x1;

// --- Shader byte code ---------------------------------------------------------

constexpr uint32_t kVertexShaderToken = 0xFFFE0000u;  // high word of a vertex program's version
constexpr uint32_t kPixelShaderToken = 0xFFFF0000u;
constexpr uint32_t kShaderEndToken = 0x0000FFFFu;

// --- Pixels in memory ---------------------------------------------------------

// Rows of pixels of one format: what the executor and the installed pixel
// routines work on.
struct SurfaceView {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = kFormatUnknown;
  int32_t pitch = 0;
  uint8_t* bits = nullptr;
};

// --- Maths ---------------------------------------------------------------------

struct Matrix {
  float m[4][4];
};
struct Vector3 {
  float x, y, z;
};
struct Vector4 {
  float x, y, z, w;
};

// --- Lights and materials (fixed-function lighting) ------------------------------

struct ColorValue {
  float r, g, b, a;
};

enum LightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

// A light in world space. Spot cones are whole angles in radians: full
// light inside `theta`, none outside `phi`, `falloff` between.
struct Light {
  uint32_t type = kLightDirectional;
  ColorValue diffuse{};
  ColorValue specular{};
  ColorValue ambient{};
  Vector3 position{};
  Vector3 direction{};
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

struct Material {
  ColorValue diffuse{};
  ColorValue ambient{};
  ColorValue specular{};
  ColorValue emissive{};
  float power = 0.0f;
};

// Where lighting takes a material colour from (material source states).
enum MaterialColorSource : uint32_t { kMaterialSourceMaterial = 0, kMaterialSourceColor1 = 1, kMaterialSourceColor2 = 2 };
// Lights fixed function lights a vertex with at once: the first enabled by
// index.
constexpr uint32_t kMaxActiveLights = 8;

}  // namespace plat::gfx
