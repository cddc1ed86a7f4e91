/*
 * Hands out one shared parameter record, and reads the camera axes and the shadow light direction
 * from the renderer at each call, with fixed vectors where there is none.
 */
#include "render/Materials/REMaterialFrame.h"

#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"

TREMaterialFrameParameters& MaterialFrameParameters() {
  // Built on the first call; a change made through the reference reaches later callers.
  static TREMaterialFrameParameters parameters;
  return parameters;
}

void MaterialCameraAxes(const TRERenderer* renderer, TEVector3* side, TEVector3* direction, TEVector3* up) {
  const TRECamera* camera = renderer ? renderer->camera : nullptr;
  *side = camera ? camera->GetSide() : TEVector3{1.0f, 0.0f, 0.0f};
  *direction = camera ? camera->GetDirection() : TEVector3{0.0f, 0.0f, 1.0f};
  *up = camera ? camera->GetUp() : TEVector3{0.0f, 1.0f, 0.0f};
}

TEVector3 MaterialShadowLightDirection(const TRERenderer* renderer) {
  if (renderer == nullptr) return {0.0f, 0.0f, -1.0f};
  const float* d = renderer->settings.shadows.lightDirection;
  return {d[0], d[1], d[2]};
}
