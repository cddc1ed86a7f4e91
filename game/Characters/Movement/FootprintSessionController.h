// The game world's footprint session controller: the engine's session record
// and marking operations, opened for one entity over a sphere and closed
// again. The world embeds one and hands it to the engine world as its
// footprint controller.
//
// Simulation thread only; one session open at a time.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "kz/Grid/KZFootprintSession.h"

class TCFootPrintSessionControler : public TKZFootPrintSessionControler {
 public:
  TCFootPrintSessionControler() = default;
  ~TCFootPrintSessionControler() override;

  // -1 without a sphere (the controller stays closed); otherwise runs the
  // session over the sphere for `entity` with a request of {the entity, no
  // flags, its owner kind}: 0 and open, or the session's failure.
  virtual int32_t Open(const TRESphere* sphere);
  // When open, clears the session's node marks and closes; always 0.
  virtual int32_t Close();
  bool IsOpen() const { return open != 0; }

  TERef entity;  // TKZLocalEntity: the mover the sessions are run for
  uint8_t open = 0;
};
