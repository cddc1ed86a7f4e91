// The renderer's deferred point-light pass. After the scene's surfaces are
// in the renderer's surface buffers, every visible scene point light adds its
// light to the pixels inside its sphere: a light whose sphere the camera is
// outside of is drawn as the unit sphere mesh "[SYSTEM]MESH\9" scaled to its
// range (first marked in the stencil buffer, then lit where marked); up to
// five lights around the camera share one full-screen pass over the pixels
// their spheres mark; more are skipped for the frame. A debug switch draws
// every light's sphere in wireframe afterwards.
//
// The lighting shaders read a 256 x 2 falloff texture (row 0 linear, row 1
// quadratic) bound on stage 1, sampled at the row centres 0.25 and 0.75.
//
// Main (render) thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/System/ETypes.h"
#include "render/Device/REStateRecord.h"
#include "render/Effects/REEffects.h"

class ScenePointLight;
class TRECamera;
class TREDevice;
class TRERenderer;
class TRETexture;

class TREPointLightPass : public TREEffectBase {
 public:
  // The five state blocks, in order.
  enum Block : int32_t {
    kSphereMarking,
    kSphereLighting,
    kInsideMarking,
    kFullScreenLighting,
    kDebugBlock,
    kBlockCount
  };
  static constexpr int32_t kFullScreenLights = 5;
  // Pixel registers of the lights (three per light, five lights) and of the
  // inverse camera matrix; vertex registers of the sphere transform.
  static constexpr int32_t kLightRegister = 4;
  static constexpr int32_t kLightRegisterCount = 3 * kFullScreenLights;
  static constexpr int32_t kCameraInverseRegister = 0;
  static constexpr int32_t kTransformRegister = 16;
  // A light whose centre lies nearer the near plane than this times its
  // range contains (or touches) the camera.
  static constexpr float kInsideFactor = 1.05f;
  static constexpr int32_t kFalloffWidth = 256;
  static constexpr int32_t kFalloffStage = 1;
  // The stencil reference of the spheres doubles per sphere and starts again
  // at 1 after this: an 8-bit stencil buffer holds one bit per sphere.
  static constexpr int32_t kLastStencilReference = 128;

  // State blocks reset, nothing set up.
  explicit TREPointLightPass(TRERenderer* renderer, TREEffectTrace* trace = nullptr);
  TREPointLightPass(const TREPointLightPass&) = delete;
  TREPointLightPass& operator=(const TREPointLightPass&) = delete;
  ~TREPointLightPass() { ReleasePointLights(); }

  // On the renderer's device: finds "[SYSTEM]MESH\9" in the manager's mesh
  // list, takes a use of it and its device mesh, creates the falloff texture
  // and fills the five state blocks. False (and nothing kept) when the mesh
  // is missing or has no device buffers, or the texture cannot be made.
  bool SetupPointLights(TEObject* resourceManager);
  // A 256 x 2 texture of one byte a texel (format 24, usage 8): row 0 texel
  // i = 256 - i, row 1 texel i = the whole part of 256 (1 - (i / 256)^2),
  // 256 held as 255. -1 without a device or on the device's failure.
  HRESULT CreateFalloffTexture();
  // The frame's lights: see the header comment. Nothing unless set up; 0 or
  // the first failure (the pass goes on after a failed draw).
  HRESULT RenderPointLights(TRECamera* camera, TRETexture* sceneTexture);
  // The blocks reset; the mesh, its use and the falloff texture released.
  void ReleasePointLights();

  // Pixel registers 4-18 for the first `count` lights (at most five); the
  // other lights' registers hold zero with 0.25 as their attenuation row.
  HRESULT SetPointLightConstants(ScenePointLight* const* lights, int32_t count);
  // Vertex registers 16-19: scale(range) x translation(position) x the
  // camera's view-projection, transposed.
  HRESULT SetPointLightTransform(const ScenePointLight& light, const TEMatrix4x4& viewProjection);
  // After the light's transform and constants: with the stencil flag the
  // sphere is marked with the reference's bit, then lit where marked.
  HRESULT DrawPointLightSphere(int32_t reference, TRETexture* sceneTexture);

  bool IsSetUp() const { return mesh_.Get() != nullptr; }
  TRETexture* GetFalloffTexture() const;

  TRERenderStateRecord blocks[kBlockCount];
  TRERenderer* renderer;
  int32_t debug = 0;    // non-zero: wireframe spheres after lighting
  uint8_t stencil = 1;  // light outside spheres in two steps with the stencil

 private:
  void FillBlocks();
  HRESULT BindSurfaces(TREDevice* device, TRETexture* sceneTexture);
  HRESULT DrawSphere(TREDevice* device);

  TERef meshResource_;  // in use while set up
  TERef mesh_;          // its device mesh
  int32_t sphereVertexCount_ = 0;
  TERef falloff_;
};
