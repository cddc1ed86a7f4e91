// The physics material library (materials, impact-sound links and mass
// thresholds) and the minion, character, camera and control settings through
// the archive reader over hostile bytes, each written back after reading.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Settings/System/SystemSettings.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "render/Resources/REResource.h"

namespace {

// Returns a value only so that a static initializer can call it.
bool FamilySettingsRegistered() {
  settingstest::RegisterSettingsTableClasses();
  RegisterSystemSettingsClasses();
  RegisterObjectClass<TREResource>();
  RegisterObjectClass<TDamageResists>();
  // The three instantiations share one function type, so the braced list deduces to plain function
  // pointers that can be called in turn.
  for (auto reg : {&RegisterObjectClass<TInteractionType>, &RegisterObjectClass<TInteractionTypeSet>,
                   &RegisterObjectClass<TInteractionTypeSetItem>})
    reg();
  return true;
}

// Both results are ignored: a read that fails partway leaves the object as far as it was filled,
// and that state must still write without crashing.
void ReadAndWrite(TEObject* object, const uint8_t* data, int32_t size) {
  ReadObjectFromMemory(object, data, size);
  TEMemoryStream bytes;
  WriteObjectToStream(object, &bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = FamilySettingsRegistered();
  (void)registered;
  // The 1 MiB cap also keeps the narrowing to int32_t below lossless.
  if (size > 1 << 20) return 0;
  const int32_t n = static_cast<int32_t>(size);
  {
    TERef library;
    library.Adopt(new TPhysicsMaterialLibrary);
    auto* materials = library.As<TPhysicsMaterialLibrary>();
    ReadAndWrite(materials, data, n);
    // Entries for which GetMaterial gives null are skipped; for the others, index 18 must give
    // impact sounds and index 19 null, whatever was read.
    for (int32_t i = 0; i < materials->GetResources().GetCount(); ++i)
      if (TPhysicsMaterialR* material = materials->GetMaterial(i))
        if (!material->GetImpactSounds(18) || material->GetImpactSounds(19)) __builtin_trap();
    materials->Dismantle();
  }
  {
    TMinionRS minion;
    ReadAndWrite(&minion, data, n);
    if (minion.GetStealthGroup(11)) __builtin_trap();
  }
  {
    TCharacterRS character;
    ReadAndWrite(&character, data, n);
  }
  {
    TCameraRS camera;
    ReadAndWrite(&camera, data, n);
    // A NaN angle passes, since NaN < 0.0f is false; only a negative one traps.
    if (camera.defaultProfile.highView.tiltingDownAngle < 0.0f) __builtin_trap();
  }
  {
    TControlRS control;
    ReadAndWrite(&control, data, n);
  }
  return 0;
}
