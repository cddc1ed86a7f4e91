// An artist material with every option that adds variants or text on: 16
// vertex variants (weights, wind pulse, point lights, dither) and 4 pixel
// variants, each text with specular, reflection, relief, level of detail
// and fog.
#pragma once

#include "render/Materials/REArtistCustom.h"

namespace materialtest {

inline void SetEverythingOn(TREArtistCustomMR* r, const char* shaderName) {
  r->SetSecondName(shaderName);
  r->dither = 1;
  r->weightsNeeded = 1;
  r->wind.use = 1;
  r->specular.use = 1;
  r->reflection.use = 1;
  r->relief.use = 1;
  r->levelOfDetail.use = 1;
  r->fog = 1;
  r->lighting.pointLightCount = 2;
}

}  // namespace materialtest
