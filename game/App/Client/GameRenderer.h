// TRenderer: the game's renderer over the engine renderer. It owns two render
// targets of its own and adds the client scene's motion trails to the pass
// that draws buckets 14 and 4.
#pragma once
#include <cstdint>

#include "kz/World/KZRenderer.h"

class TRenderer : public TKZRenderer {
  TE_CLASS_INFO(TRenderer, TKZRenderer, 0x46000f)

 public:
  TRenderer() = default;
  ~TRenderer() override;

  // The render engine renderer's initialisation.
  HRESULT Initialize(TEObject* resourceManager, TREDevice* device) override;
  // With a device bound: the two targets go; then the base's shutdown.
  HRESULT Shutdown() override;
  // The engine's pass; on success, with the trail option set and a bound
  // game scene that is active and not hidden, the scene's trails. A failure
  // of the trails is returned, else 0.
  HRESULT RenderBuckets14And4() override;

  uint8_t trailOption = 1;
  TERef targets[2];
};
