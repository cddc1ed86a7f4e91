// Drawing a posed model: every component with a mesh and a live material
// hands its mesh's draw object to the material with a draw record built from
// the caller's parameters, the pose and the component's settings. The draw
// record is what materials read (render/Materials/REMaterial.h).
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "render/Models/REModelResource.h"

class TRERenderList;

// A draw takes at most this many bone matrices; a skinned component whose
// matrix map holds more is not drawn or picked.
constexpr int32_t kModelMaxBones = 60;

struct TREModelRenderParams {
  // Bit 0: draw flag bit 0; bit 1: receiving shadows allowed; bit 2: draw
  // flag bit 1; bit 3: self shadowing forbidden.
  uint32_t flags = 3;
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t reserved = 0;
  float opacity = 1.0f;  // 1 or more: fully opaque
  int32_t shadowValue = 3;
  // Bit 0: draw flag bit 4, and bit 5 on every component after the first
  // drawn; bit 1: draw flag bit 3; bit 2: shimmer allowed.
  uint8_t options = 0;
};

// One component's draw, read by its material's CreateShaderInstance (the
// draw parameters of the material families, render/Materials).
struct TREModelDrawInfo {
  static constexpr uint8_t kShimmer = 1u << 2;
  static constexpr uint8_t kNotFirst = 1u << 5;
  static constexpr uint32_t kNoReceive = 1u << 0;
  static constexpr uint32_t kNoSelfShadow = 1u << 1;
  static constexpr uint32_t kShadowMask = 1u << 2;

  // Pass flags: bit 0 the colour rows, bit 1 the reflection row, bit 2 the
  // shimmer row; bits 3-5 the shader object's own flags 0-2.
  uint8_t drawFlags = 0;
  const TEMatrix4x4* world = nullptr;
  int32_t boneCount = 0;                             // 0 for a rigid component
  const TEMatrix4x4* const* boneMatrices = nullptr;  // pose matrix per bone slot
  const TEMatrix4x4* const* boneOffsets = nullptr;   // null past the mesh's slots
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};          // the draw's colour
  float opacity = 1.0f;                              // the fade: 0 nothing, below 1 faded
  // The shadow flags: bit 0 the first shadow map, bit 1 the second; 0 unless
  // the component casts shadows.
  int32_t shadowValue = 0;
  float distanceOffset = 0.0f;  // added to the camera distance
  uint32_t shadowFlags = 0;     // the shader flags (kNoReceive, kNoSelfShadow, kShadowMask)
  float weight = 1.0f;
};

// Draws every component with a mesh and a material into the list; a pose
// that is not current is completed from its root first. 0; -1 without a
// pose, model or parameters.
int32_t RenderModelPose(const TREModelPose* pose, const TREModelResource* model, TRERenderList* list,
                        const TREModelRenderParams* params);
// With the default parameters.
int32_t RenderModelPoseDefault(TRERenderList* list, const TREModelResource* model, const TREModelPose* pose);
// With a copy of the parameters whose tint alpha is 1; the packed colour
// changes nothing. A negative result, else 0.
int32_t RenderModelPoseWithColor(uint32_t colour, const TREModelResource* model, TRERenderList* list,
                                 const TREModelPose* pose, const TREModelRenderParams* params);
// Black: the defaults with the tint (0, 0, 0, 1).
int32_t RenderModelPoseBlack(const TREModelPose* pose, TRERenderList* list, const TREModelResource* model);
