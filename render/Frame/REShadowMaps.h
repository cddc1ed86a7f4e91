// The renderer's two shadow maps for the sun: a near map over a slice of the
// view close to the camera and a far map over a farther slice. The maps
// object keeps the shadow settings, derives each map's slice from them,
// keeps the targets while a device is held and the map's enable bit is set,
// fits and draws the maps each frame, and computes the constants the shadow
// post-process reads. A record is fitted with a trapezoid: the covered
// points go into light space, a quadrilateral is fitted around them along
// the view line with a prescribed ratio of far to near width, and a
// projective mapping takes it onto the whole map.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "render/Device/REHelpers.h"
#include "render/Frame/RERenderSettings.h"

class TRECamera;
class TREDevice;
class TRERenderer;
class TRERenderTarget;

struct TREShadowQuad {
  TEVector2 corners[4];
  TEVector2 edges[4];  // unit directions: 0-3, 1-0, 2-1, 3-2
};

struct TREShadowMapRecord {
  TREShadowMapRecord();

  float sliceNear = 0.0f;
  float sliceFar = 0.0f;
  float blendFactor = 0.0f;
  float extensionFactor = 0.0f;
  TEVector3 lightDirection = {0.0f, 0.0f, -1.0f};
  float depthStart = 1000.0f;
  float depthEnd = -1000.0f;
  float marginAfter = 15.0f;
  float marginBefore = 15.0f;
  TREAlignedMatrix orthographicLight;
  TREAlignedMatrix depthLight;
  TREShadowQuad quad = {};
  TREAlignedMatrix shadowLight;
  TERef target;
  TERef device;
};

// Up to 12 points of a slice.
struct TREShadowPoints {
  static constexpr int32_t kCapacity = 12;
  TEVector3 points[kCapacity];
  int32_t count = 0;
};

// The slice between the offsets beyond the near plane along the four
// frustum edges: 8 points, or 12 when the extension factor pushes the far
// points along the view direction.
void SliceFrustumPoints(const TRECamera& camera, float nearOffset, float farOffset, float extension,
                        TREShadowPoints* out);
// 0, or the device's failure; -1 without a device. Mode 0 takes format 17
// when the device lists it, else 18; any other mode 18.
HRESULT CreateShadowTarget(TREDevice* device, TREShadowMapRecord* record, int32_t width, int32_t height,
                           int32_t mode);
void ReleaseShadowTarget(TREShadowMapRecord* record);
void FitShadowMap(TREShadowMapRecord* record, const TRECamera& camera);
// Fits the quadrilateral in the depth light matrix's plane; corners of a
// side that cannot be fitted keep their values.
void FitShadowQuad(const TRECamera& camera, const TREShadowPoints& points, const TEVector3& light, float blend,
                   const TEMatrix4x4& depthLight, TREShadowQuad* quad);
// Draws the bucket into the record's target with its shadow light matrix.
HRESULT RenderShadowPass(TREShadowMapRecord* record, TRERenderer* renderer, int32_t bucket);

class TREShadowMaps {
 public:
  static constexpr int32_t kConstantCount = 20;
  static constexpr int32_t kLightVectorRegister = 29;

  TREShadowMaps();
  ~TREShadowMaps();
  TREShadowMaps(const TREShadowMaps&) = delete;
  TREShadowMaps& operator=(const TREShadowMaps&) = delete;

  // Holds the device; creates the target of each enabled map and releases
  // the others.
  void SetShadowDevice(TREDevice* device);
  // Nothing when unchanged; else stores the bits and, with a device,
  // re-applies it.
  void SetShadowsEnabled(uint32_t bits);
  void SetShadowSettings(const TREShadowSettings& record, TRERenderer* renderer);
  void DeriveShadowParameters();
  // Fits both maps and draws their casters (buckets 6 and 7); 0 when off.
  HRESULT PrepareShadowMaps(const TRECamera& camera);
  void FitShadowMaps(const TRECamera& camera);
  void ComputeShadowMatrices(const TRECamera& camera);
  HRESULT UploadShadowConstants();
  HRESULT UploadShadowLightVector();
  // Bit 0 near map, bit 1 far map; widens the depth ranges for spheres of
  // radius below 100.
  uint32_t ClassifySphere(const TEVector3& centre, float radius);
  void ReleaseTargets();
  TRERenderTarget* GetShadowTarget(const TREShadowMapRecord& record) const;
  TREDevice* GetDevice() const;
  bool Enabled() const { return settings.enableBits != 0; }

  float farShadowDepth = 0.0f;
  uint32_t word = 0;
  TERef device;
  TRERenderer* renderer = nullptr;
  TREShadowMapRecord nearMap;
  TREShadowMapRecord farMap;
  TREShadowSettings settings;
  TEVector4 constants[kConstantCount] = {};
  TEVector4 lightVector = {};
  // The shadow debug view's 16-byte records; emptied by that view.
  int32_t debugRecordCount = 0;
};
