/*
 * Runs the engine's footprint marking for one entity over a sphere; a flag set only after success
 * lets Close clear the marks once and makes repeated closes harmless.
 */
#include "game/Characters/Movement/FootprintSessionController.h"

#include "render/Geometry/REGeometry.h"
#include "game/Grid/Footprint.h"
#include "kz/Entity/KZLocalEntity.h"

TCFootPrintSessionControler::~TCFootPrintSessionControler() {
  // A session left open does not leave marks in the move system.
  Close();
}

int32_t TCFootPrintSessionControler::Open(const TRESphere* sphere) {
  if (!sphere) return -1;
  TKZFootprintRequest request;
  TEObject* mover = entity.Get();
  // A null mover or one of another class leaves the request's entity null, and the session is
  // still applied.
  request.entity = mover && mover->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(mover) : nullptr;
  ClassifyFootprintOwner(&request);
  const int32_t result = ApplyFootprintSession(*sphere, request);
  if (result < 0) return result;
  open = 1;
  return 0;
}

int32_t TCFootPrintSessionControler::Close() {
  if (open) {
    ClearFootprintNodeMarks();
    open = 0;
  }
  return 0;
}
