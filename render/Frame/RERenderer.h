// TRERenderer turns one prepared scene into one frame on the render device.
// Between the scene's begin and end of rendering the materials, particles,
// lightning and sword trails file per-draw shader objects into its render
// list; the frame draws the buckets pass by pass, each pass with its own
// state record, outputs and write masks, and empties the list.
//
// So far: the render list with its bucket passes, filing, statistics, the
// post-effect target size and the colour-curve tables. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REStateRecord.h"
#include "render/Frame/RERenderList.h"
#include "render/Frame/RERenderSettings.h"

class TREDevice;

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

  TRERenderer();
  TRERenderer(const TRERenderer&) = delete;
  TRERenderer& operator=(const TRERenderer&) = delete;
  ~TRERenderer() override;

  // --- Virtual operations -------------------------------------------------
  virtual HRESULT PrepareFrame() { return 0; }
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
  virtual HRESULT RenderBucket10();
  virtual HRESULT RenderBucket13();
  virtual HRESULT ExtensionHook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    return 0;
  }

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

  TERef device;
  int32_t currentBucket = kNoRenderBucket;
  int64_t sceneTime = 0;
  uint32_t frameCount = 0;
  uint8_t drawAtOnce = 0;
  float statistics[6] = {};
  TRERenderSettings settings;
  int32_t renderMode = 0;
  uint8_t mrtAvailable = 0;
  uint8_t shadowsActive = 0;
  int32_t lastBucketCounts[kRenderBucketCount] = {};
  int32_t lastBufferCounts[5] = {};
  // Pre-pass, distortion, opaque, late, alpha and lighting records.
  TRERenderStateRecord distortionRecord;
  TRERenderStateRecord prePassRecord;
  TRERenderStateRecord opaqueRecord;
  TRERenderStateRecord lateRecord;
  TRERenderStateRecord alphaRecord;
  TRERenderStateRecord lightingRecord;
  TERef ditherMap;
  TERef mainTarget, halfTargetA, halfTargetB, viewCopyTarget;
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

 protected:
  TRETexture* DitherTexture() const;
  // Draws a bucket with its own number as the mode.
  HRESULT DrawBucket(int32_t bucket);

  TRERenderList renderList;
};
