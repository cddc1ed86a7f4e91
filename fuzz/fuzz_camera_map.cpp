// Camera map data over hostile bytes: the first byte picks the class (its
// value modulo 5: camera setting, sequence with its moves, rail with its
// items, first-person settings, trail parameters) and the byte-swapping
// reader (bit 7); the rest is read as its archive. What was read must write
// and read back to the same bytes; the moves' ease shares must lie in
// [0, 1] and their curves stay in [0, 1]; a rail camera and a sequence
// player given what was read must stay safe and finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/ScriptedCameras.h"

namespace {

TEObject* Make(uint8_t kind) {
  switch ((kind & 0x7F) % 5) {
    case 0: return new TCameraSetting;
    case 1: return new TCameraSequenceMR;
    case 2: return new TCameraRailMR;
    case 3: return new TFPCameraSettings;
    default: return new TTrailCameraParamsO;
  }
}

void CheckSequence(TCameraSequenceMR* sequence) {
  for (int32_t i = 0; i < sequence->items.GetCount(); ++i) {
    TEObject* item = sequence->items.GetItem(i);
    if (!item || !item->IsKindOf(TSimpleCameraMoveMR::kClassId)) continue;
    const auto* move = static_cast<TSimpleCameraMoveMR*>(item);
    if (!(move->easeIn >= 0.0f && move->easeIn <= 1.0f && move->easeOut >= 0.0f && move->easeOut <= 1.0f)) abort();
    for (float f : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
      const float e = CameraEase(f, move->easeIn, move->easeOut);
      if (!(e >= 0.0f && e <= 1.0f)) abort();
    }
  }
  // Nothing resolves without a map: the player passes over every move.
  TCameraSequenceI player;
  player.SetSequence(sequence);
  player.StartNextItem();
  for (int64_t now = 1; now < 5 && !player.finished; ++now) player.Update(now * 1000000);
}

void CheckRail(TCameraRailMR* rail) {
  TRailCamera camera;
  TCameraRailRequest request;
  request.rail = rail;
  camera.TakeRail(request);
  if (camera.points.GetCount() != 0) abort();  // no setting resolves
  TCameraFrameInfo frame;
  frame.elapsed = 33333;
  camera.Update(frame);
  camera.ReleaseRail();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterObjectClass<TSimpleCameraMoveMR>();
  RegisterObjectClass<TSimpleCameraMoveI>();
  RegisterObjectClass<TCameraRailItemMR>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const TERef object = fuzzarchive::ReadStable(&Make, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* sequence = object.As<TCameraSequenceMR>()) CheckSequence(sequence);
  if (auto* rail = object.As<TCameraRailMR>()) CheckRail(rail);
  if (auto* setting = object.As<TCameraSetting>()) {
    TREPositionRotation pose;
    setting->GetPose(&pose);
  }
  if (auto* trail = object.As<TTrailCameraParamsO>()) {
    const TCameraTrailParameters block = trail->MakeParameters();
    (void)block;
  }
  return 0;
}
