// The post-process chain that finishes the renderer's image: shadows through
// a stencil mask, emissive light, edge smoothing, film grain, colour
// correction, depth of field and a camera-motion blur, or one of the debug
// views of the surface buffers instead. The final image is drawn as a fixed
// 32 x 32 grid of cells rebuilt when the viewport size changes; the grain is
// three noise buffers cross-faded per texel into a 32 x 32 texture; each of
// four views keeps the camera of its last frame for the motion blur.
//
// Every operation the renderer calls is also noted in the effect trace.
// Main (render) thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/System/ETypes.h"
#include "render/Device/REHelpers.h"
#include "render/Device/REStateRecord.h"
#include "render/Effects/REEffects.h"

class TRERenderer;
class TRETexture;

class TREPostProcess : public TREEffectBase {
 public:
  static constexpr int32_t kGridCells = 32;
  static constexpr int32_t kGridVertices = kGridCells * kGridCells * 6;
  static constexpr int32_t kVertexBytes = 28;
  static constexpr int32_t kViews = 4;
  static constexpr int32_t kNoiseBytes = 1024;

  // One view's camera at its last post-processed frame.
  struct ViewHistory {
    uint8_t valid = 0;
    TEVector3 position = {0.0f, 0.0f, 0.0f};
    TREAlignedMatrix viewProjection;
  };

  explicit TREPostProcess(TREEffectTrace* trace = nullptr);
  ~TREPostProcess();
  TREPostProcess(const TREPostProcess&) = delete;
  TREPostProcess& operator=(const TREPostProcess&) = delete;

  // The textures, geometry, state blocks, noise and phases on the device;
  // false on the first failure (the renderer then goes on without the chain).
  bool InitializePostProcess(TREDevice* device);
  // ReleasePostProcess: the device objects go and the state blocks reset.
  void Release();
  HRESULT RenderShadowStencil();
  // The renderer's debug view (its render mode) in place of the normal finish.
  HRESULT RenderDebugView();
  HRESULT RenderShadows();
  HRESULT RenderEmissive(TRETexture* sceneLight);
  HRESULT RenderEdges(int32_t view);
  // The three 1024-byte tables and their strength: copied into the textures
  // while the strength is above 0.
  void SetColourCorrection(const uint32_t* const* tables, float strength);
  // Mix, strength, scale and period of the grain, and the elapsed seconds.
  void AnimateGrain(const float* settings, float seconds);
  HRESULT RenderPostProcess(int32_t view);
  // Near, far, second, third; near, second and third are kept at 0 or above.
  void SetDepthOfField(const float* values, int32_t mode);

  // Pieces of the passes.
  void FillPostProcessGrid();
  HRESULT SetPostProcessConstants(int32_t view);
  // The blur factor of a view's history against the current camera.
  float ComputeMotionBlur(int32_t view);
  // 0 up to 40 pixels of movement, rising to about 0.56 at 90, then 1.
  static float MotionBlurFactor(float m, float viewportWidth);
  // Noise bytes and phases from the thread's random generator.
  static void FillNoiseBytes(uint8_t* bytes);
  static void FillRandomPhases(float* phases);

  TRETexture* GetColourTexture(int32_t i) const;
  TRETexture* GetGrainTexture() const;
  const uint8_t* GetNoise(int32_t i) const { return noise_[i]; }
  float GetPhase(int32_t i) const { return phases_[i]; }
  int32_t GetSelectedPixelShader() const { return selectedPixelShader_; }

  // State blocks: the final image (also the edge pass), the shadow stencil,
  // the shadows and the emissive pass.
  TRERenderStateRecord finalBlock;
  TRERenderStateRecord stencilBlock;
  TRERenderStateRecord shadowBlock;
  TRERenderStateRecord emissiveBlock;
  TERef gridDeclaration, gridBuffer, quadDeclaration, quadBuffer;
  ViewHistory history[kViews];
  TERef colourTextures[3];
  float colourStrength = 1.0f;
  TERef grainTexture;
  float grainTime = 0.0f;
  float grainPeriod = 0.0f;
  float grainMix = 0.5f;
  float grainScale = 1.0f;
  float grainStrength = 0.02f;
  float depthOfField[4] = {3.0f, 30.0f, 0.1f, 0.1f};  // near, far, second, third
  int32_t depthOfFieldMode = 0;
  TRERenderer* renderer = nullptr;
  int32_t viewportWidth = -1;
  int32_t viewportHeight = -1;
  uint8_t gridReady = 0;
  uint8_t secondFlag = 0;  // shadows replace instead of multiplying

  // The renderer's switches the chain reads beside its own fields.
  uint8_t edgeSmoothing = 0;
  uint8_t motionBlur = 1;
  uint8_t plainImage = 0;
  uint8_t shadowTuning = 0;
  uint8_t failInitialize = 0;  // set to make InitializePostProcess fail

  // The last blur factor and reference depth computed.
  float blurFactor = 0.0f;
  float referenceDepth = 0.0f;

 private:
  HRESULT CreateGeometry(TREDevice* d);
  void FillStateBlocks();
  HRESULT BeginView(TREDevice* d, int32_t view);
  HRESULT DrawGrid(TREDevice* d);
  HRESULT DrawViewportRect(TREDevice* d);
  HRESULT UploadShadowMatrices(TREDevice* d);
  HRESULT SelectPixel(TREDevice* d, const char* name);

  uint8_t* noise_[3] = {};
  float* phases_ = nullptr;
  int32_t selectedPixelShader_ = -1;
};
