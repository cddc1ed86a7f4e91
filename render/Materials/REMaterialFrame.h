// What the swaying and furred material draws read of the renderer's frame:
// the frame parameters (fur distance, frame light direction), the camera's
// axes and the shadow light direction. Main (rendering) thread only.
#pragma once
#include "base/Math/EMath.h"

class TRERenderer;

struct TREMaterialFrameParameters {
  float furDistance = 30.0f;
  // Normalised (0, -1, -1).
  TEVector3 lightDirection = {0.0f, -0.70710677f, -0.70710677f};
};
// The program's frame parameters; initialised as above.
TREMaterialFrameParameters& MaterialFrameParameters();

// The renderer camera's side, view direction and up vectors; the world's x,
// z and y axes without a camera.
void MaterialCameraAxes(const TRERenderer* renderer, TEVector3* side, TEVector3* direction, TEVector3* up);
// The shadow light's direction of the renderer's settings; (0, 0, -1)
// without a renderer.
TEVector3 MaterialShadowLightDirection(const TRERenderer* renderer);
