// TRERenderer turns one prepared scene into one frame on the render device.
// Between the scene's begin and end of rendering the materials, particles,
// lightning and sword trails file per-draw shader objects into its render
// list; the frame draws the buckets pass by pass, each pass with its own
// state record, outputs and write masks, and empties the list.
//
// The frame: per-frame constants, the effects filed, the shadow maps
// prepared, then the main pass (depth pre-pass, opaque buckets, glow,
// lighting, reflections, point lights, fog, translucent buckets, heat
// distortion), the final pass (bloom or a plain copy) and the colour
// curves; render modes 8 and 9 show the shadow maps instead. Failures inside
// the passes do not stop the frame: the lists are always emptied.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REStateRecord.h"
#include "render/Effects/REEffects.h"
#include "render/Effects/REPointLights.h"
#include "render/Effects/REPostProcess.h"
#include "render/Frame/REDistortion.h"
#include "render/Frame/RERenderList.h"
#include "render/Frame/RERenderSettings.h"
#include "render/Frame/REShadowMaps.h"
#include "render/Materials/RERenderProfile.h"

class TREDevice;
class TREScene;
class TRECamera;
class TRETexture;

// What the effects hand the renderer for one particle: frame, position,
// half sizes, colour and the end it joins; 64 bytes, the rest reserved.
struct TREParticleEmission {
  int32_t frame;
  float position[3];
  float halfWidth;
  float halfHeight;
  uint32_t colour;
  int32_t end;
  uint32_t reserved[8];
};
static_assert(sizeof(TREParticleEmission) == 64);

// A sprite of the frame's sprite list: a camera-facing quad of the full
// width and height at a world point, in the particle images' frames.
struct TRERendererSprite {
  TEVector3 position;
  float width;
  float height;
  int32_t frame;
  uint32_t colour;  // red lowest, alpha in the top byte
};

// The bloom pass's parameters.
struct TREBloomParameters {
  float blurSize = 0.0f;
  float word = 3.0f;  // carried to the blur, which does not read it
  float weightScale = 1.0f;
  uint8_t horizontalOnly = 0;
  float clampScale = 0.0f;
  float bloomScale = 0.0f;
  int32_t blurCount = 1;
};

// The system textures, in the order they are acquired.
enum TRESystemTexture : int32_t {
  kPerlinNoiseMap,
  kStereoNoiseMap,
  kHeatDistortionMap,
  kDitherMap,
  kParticleMap,
  kLightningMap,
  kSwordTrailMap,
  kBlackTexture,
  kWhiteTexture,
  kDefaultReflection,
  kSecondReflection,
  kThirdReflection,
  kFurtherSystemTexture,
  kSystemTextureCount
};

class TRERenderer : public TEObject {
  TE_CLASS_INFO(TRERenderer, TEObject, 0x4100a9)

 public:
  static constexpr int32_t kObjectArenaBytes = 750000;
  static constexpr int32_t kParameterArenaBytes = 600000;
  static constexpr int32_t kDitherStage = 7;

  // Effect flags, first byte.
  static constexpr uint8_t kEffectChainFlag = 0x01;
  static constexpr uint8_t kColorCurves = 0x02;
  static constexpr uint8_t kEffectChainFlag2 = 0x04;
  static constexpr uint8_t kThirdStep = 0x08;
  static constexpr uint8_t kFirstCurveWeight = 0x10;
  static constexpr uint8_t kSecondCurveWeight = 0x20;
  static constexpr uint8_t kLightingPass = 0x40;
  static constexpr uint8_t kSpecularPass = 0x80;
  // Effect flags, second byte.
  static constexpr uint8_t kEffectByte2 = 0x01;
  static constexpr uint8_t kParticles = 0x02;
  static constexpr uint8_t kMetalFlag = 0x04;
  static constexpr uint8_t kLitMaterials = 0x08;
  static constexpr uint8_t kHeatDistortion = 0x10;
  static constexpr uint8_t kCurvesChanged = 0x20;

  static constexpr int32_t kVertexConstantCount = 16;
  static constexpr int32_t kPixelConstantCount = 10;

  // The pass records with their changes, identity curve tables, the
  // default effect flags.
  TRERenderer();
  TRERenderer(const TRERenderer&) = delete;
  TRERenderer& operator=(const TRERenderer&) = delete;
  // Shutdown, then everything still held.
  ~TRERenderer() override;

  // --- Virtual operations -------------------------------------------------
  // The shadow maps for the scene's camera.
  virtual HRESULT PrepareFrame();
  virtual HRESULT FinishFrame() { return 0; }
  virtual HRESULT RenderBucket11();
  virtual HRESULT RenderBucket0();
  virtual HRESULT RenderBucket1();
  virtual HRESULT RenderBucket2();
  virtual HRESULT RenderBucket3();
  virtual HRESULT RenderBucket3Pass();
  virtual HRESULT RenderBuckets14And4();
  virtual HRESULT RenderBucket5();
  virtual HRESULT RenderBucket12Pass();
  virtual HRESULT RenderBucket8();
  virtual HRESULT RenderBucket9();
  virtual HRESULT RenderBucket7();
  virtual HRESULT RenderBucket6();
  // Entries in buckets 7, 8, 9, 0, 4 and 14 together, and 5.
  virtual void GatherStatistics();
  // 0, or the negative result of the view of render mode 8 or 9.
  virtual HRESULT RenderFrame();
  // Always 0; a missing texture is logged and leaves its slot empty.
  virtual HRESULT AcquireSystemTextures(TEObject* resourceManager);
  virtual void ReleaseSystemTextures();
  // -1 when a device is already bound; what it made stays on a failure.
  virtual HRESULT Initialize(TEObject* resourceManager, TREDevice* device);
  // -1 without a device.
  virtual HRESULT Shutdown();
  virtual HRESULT RenderBucket10();
  virtual HRESULT RenderBucket13();
  virtual HRESULT ExtensionHook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    return 0;
  }

  // -1 without a device; keeps the scene and camera, sets the transforms,
  // fits the shadow maps.
  HRESULT BeginScene(TREScene* scene);
  // The frame, then the end-of-scene states; lets go of the scene.
  HRESULT EndScene();
  // Device constant counts, vertex registers 0-15, pixel registers 0-9, fog.
  HRESULT SetFrameConstants(TRECamera* camera);
  // Pixel registers 18 and 19.
  HRESULT UploadFogConstants();
  // Nothing at alpha 0.0001 or below; the states it changes are restored.
  HRESULT DrawFade(const int32_t* rectangle, uint32_t colour, float alpha);
  // Only while particles are enabled: into the current view's pool.
  HRESULT EmitParticle(const TREParticleEmission& record);
  // Appends a sprite to the frame's sprite list; false when the list is
  // full. The frame draws the list with the particles, in a batch of its
  // own, and empties it.
  bool AddRendererSprite(const TEVector3& position, float width, float height, int32_t frame, uint32_t colour);
  // The sprite list into the current view's pool (the frame's first step
  // for particles); the list is empty afterwards.
  void MoveSpritesToParticles();
  void SetDepthOfField(const float* values, int32_t mode);
  TRETexture* GetReflectionTexture() const;
  void SetStencilTest(int32_t function, int32_t reference);
  HRESULT DrawArrow(const TEVector3& origin, const TEVector3& vector, uint32_t colour);
  HRESULT DrawBox(const TEVector3* corners, uint32_t colour);
  HRESULT DrawDebugSegment(const TEVector3& from, const TEVector3& to, uint32_t colour);
  TRETexture* GetSystemTexture(TRESystemTexture which) const { return systemTextures[which].As<TRETexture>(); }
  TREParticles& CurrentParticlePool() { return particlePools[viewIndex != 0 ? 1 : 0]; }

  // Files a per-draw object: drawn at once while the draw-at-once flag is
  // set; bucket 0 moves to 1 or 2 by the outputs the object writes.
  HRESULT FileShader(TREShader* shader, int32_t bucket);
  // Copies the record, normalises its two directions and takes the effect
  // bytes into the effect flags.
  void SetRenderSettings(const TRERenderSettings& record);
  void GetLightingSettings(TRELightingSettings* out) const;
  // Nothing when unchanged; otherwise stores the size and its 1/32 parts
  // and, with a device, re-creates the post-effect targets.
  HRESULT SetPostEffectTargetSize(int32_t width, int32_t height);
  // Stores the requested split layout; the next frame applies it.
  void SetSplitLayout(int32_t layout);
  // Re-creates the post-effect targets when the requested split layout is
  // not the applied one, then applies it; the frame's first step.
  HRESULT ApplySplitLayout();
  // The main, half A, half B and (with a split layout applied) view copy
  // targets, all named "Scratch", for the target size divided by the
  // layout; the first failure is returned. Needs a device.
  HRESULT CreatePostEffectTargets();
  void ReleasePostEffectTargets();
  static void InitRenderTargetRequest(TRERenderTargetRequest* request);
  // Marks the tables changed; with a weight above 0 copies the three
  // 256-entry tables and points to them, else clears the pointers.
  void SetColorCurves(const uint32_t* red, const uint32_t* green, const uint32_t* blue, float weight);

  TREDevice* GetDevice() const;
  TRERenderList& GetRenderList() { return renderList; }
  TRERenderProfile* GetActiveProfile() const { return activeProfile; }
  TRERenderTarget* MainTarget() const { return mainTarget.As<TRERenderTarget>(); }

  TERef device;
  int32_t currentBucket = kNoRenderBucket;
  int64_t sceneTime = 0;
  TREScene* scene = nullptr;
  TRECamera* camera = nullptr;
  uint32_t frameCount = 0;
  uint8_t drawAtOnce = 0;
  // Fur draws no shells from this camera distance on.
  float furDistance = 30.0f;
  float statistics[6] = {};
  TRERenderSettings settings;
  int32_t renderMode = 0;
  uint8_t mrtAvailable = 0;
  uint8_t shadowsActive = 0;
  TREShadowMaps shadowMaps;
  int32_t lastBucketCounts[kRenderBucketCount] = {};
  int32_t lastBufferCounts[5] = {};
  // Pre-pass, distortion, opaque, late, alpha and lighting records.
  TRERenderStateRecord distortionRecord;
  TRERenderStateRecord prePassRecord;
  TRERenderStateRecord opaqueRecord;
  TRERenderStateRecord lateRecord;
  TRERenderStateRecord alphaRecord;
  TRERenderStateRecord lightingRecord;
  TERef mainTarget, halfTargetA, halfTargetB, viewCopyTarget;
  TERef systemTextures[kSystemTextureCount];
  // The effect buffers note what the frame asks of them here.
  TREEffectTrace effectTrace;
  TREParticles particlePools[2] = {TREParticles(&effectTrace), TREParticles(&effectTrace)};
  TRELightning lightning;
  TRESwordTrails swordTrails;
  TREDistortionParticles distortion;
  TREPointLightPass pointLights{this, &effectTrace};
  static constexpr int32_t kMaxSprites = 256;
  TRERendererSprite sprites[kMaxSprites] = {};
  int32_t spriteCount = 0;
  int32_t requestedSplitLayout = 0;
  int32_t appliedSplitLayout = 0;
  int32_t viewIndex = 0;
  float postEffectParameters[4] = {0.7f, 2.8f, 0.6f, 0.5f};
  uint8_t effectFlags[2] = {0xFA, 0x3B};
  uint32_t curveTables[3][256];
  const uint32_t* curvePointers[3];
  float curveWeight = 1.0f;
  float curveUpdate[4] = {0.4f, 0.04f, 1.0f, 0.2f};
  int32_t postEffectWidth = 64;
  int32_t postEffectHeight = 64;
  float postEffectWidth32 = 1.0f;
  float postEffectHeight32 = 1.0f;
  TREPostProcess postProcess{&effectTrace};
  TRERenderProfile renderProfile;
  TRERenderProfile* activeProfile = &renderProfile;
  TRETexture* sceneTexture = nullptr;  // the frame's copy of the scene
  uint8_t depthOfField = 0;  // the scene's switch, set every frame

 protected:
  TRETexture* DitherTexture() const { return GetSystemTexture(kDitherMap); }
  // Draws a bucket with its own number as the mode.
  HRESULT DrawBucket(int32_t bucket);
  HRESULT RunMainPass();
  HRESULT RunFinalPass();
  void ApplyColorCurves(float seconds);
  HRESULT RunLightingPass();
  HRESULT RunSpecularPass();
  HRESULT RunFogPass();

  TRERenderList renderList;
};

// The renderer's pixel program names, then the point-light, post-process
// and shadow post-process names; once at render start-up.
void RegisterRendererShaderNames();
// Bright pass into A, blurs between A and B, composite into the final
// target; the states it changes are restored on every path.
HRESULT RenderBloomPass(TRERenderer* renderer, TRETexture* source, TRERenderTarget* final,
                        TRERenderTarget* halfA, TRERenderTarget* halfB, const TREBloomParameters& parameters);
// Render mode 8: both shadow maps side by side, far map left; 0 without
// shadow targets.
HRESULT RenderShadowMapPreview(TRERenderer* renderer);
// Render mode 9: the scene from the shadow light with the slices, the near
// casters and the fitted quadrilaterals.
HRESULT RenderShadowDebugView(TRECamera* camera, TRERenderer* renderer);
