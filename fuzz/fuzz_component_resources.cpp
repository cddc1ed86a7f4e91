// A component list of hostile bytes: records of (class byte, length byte,
// that many archive bytes) each make a component resource of one of the
// game's component classes read from its bytes; an entity binds to the list,
// and each component it made is activated, ticked, told the messages that
// trigger components, triggered, asked for the status bar and deactivated.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzInteractionComponents.h"
#include "fuzz/FuzzPropComponents.h"
#include "game/Components/AbsorbableDealer.h"
#include "game/Components/DamageDealers.h"
#include "game/Components/DualAreaDealers.h"
#include "game/Components/Stumble.h"
#include "game/Components/Triggerable.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"

namespace {

// The prop and interaction factories get first claim on the byte, so the switch sees only values
// for which both return null. The remainder after division by ten then picks the class; 4 has no
// case of its own and takes the default. The caller must release the reference the new component
// comes with.
TKZEComponentR* MakeComponent(uint8_t kind) {
  if (TKZEComponentR* prop = MakePropComponent(kind)) return prop;
  if (TKZEComponentR* interaction = MakeInteractionComponent(kind)) return interaction;
  // Bit 0x40 splits remainder 9 between two classes: 69 is 0x45 and gives the absorbable dealer,
  // while 9 is 0x09 and goes on to the dual area dealer.
  if (kind % 10 == 9 && (kind & 0x40)) return new TAbsorbableDamageDealerCR;
  switch (kind % 10) {
    case 9:
      return new TDualAreaDamageDealerCR;
    case 7:
      return new TLurerCR;
    case 8:
      return new TShipBoostDamageCR;
    case 5:
      return new TDamageDealerCR;
    case 6:
      return new TStumbleComponentR;
    case 0:
      return new TLifeTrackerCR;
    case 1:
      return new TTriggerableComponentR;
    case 2:
      return new TFXComponentR;
    case 3:
      return new TSFXComponentR;
    default:
      return new TLocalEntityComponentR;
  }
}

void Send(TEObject* to, int32_t code) {
  // Only code is set after initialisation, so the other fields keep what InitNotifyMessage gave
  // them.
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = code;
  to->Notify(&message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterLocalEntityClasses(), RegisterComponentClasses(),
                                  RegisterEntityTableClasses(), RegisterTriggerableComponentClasses(),
                                  RegisterPressurePlateClasses(), RegisterMultimediaComponentClasses(),
                                  RegisterDamageDealerClasses(), RegisterStumbleClasses(),
                                  RegisterDualAreaDealerClasses(), true);
  (void)registered;
  static const bool absorbable = (RegisterAbsorbableDealerClasses(), RegisterWaterFloaterClasses(),
                                   RegisterShipDockClasses(),
                                   RegisterForcedSlideClasses(), RegisterWalkPlaneClasses(),
                                   RegisterShipPusherClasses(), RegisterTimerComponentClasses(),
                                   RegisterEntityEnumeratorClasses(), RegisterInteractionResourceClasses(), true);
  (void)absorbable;
  if (size > (1 << 16)) return 0;
  // Declared before entityRef, so it is destroyed after it and stays valid for as long as the
  // entity is bound.
  TLocalEntityResource resource;
  size_t at = 0;
  // A record needs both header bytes, so a lone trailing byte is ignored, and at most 16
  // components are made.
  for (int32_t count = 0; at + 2 <= size && count < 16; ++count) {
    const uint8_t kind = data[at];
    const size_t length = data[at + 1];
    at += 2;
    // at never passes size, so the subtraction cannot wrap. With 10 input bytes and a first record
    // claiming 200, at is 2 and take is 8.
    const size_t take = length < size - at ? length : size - at;
    TKZEComponentR* component = MakeComponent(kind);
    fuzzarchive::Read(component, data + at, take, (kind & 0x80) != 0);
    at += take;
    resource.dynamicComponents.Add(component);
    // Drops the reference from creation, which leaves the list's hold to keep the component for
    // BindResource.
    component->Release();
  }
  TERef entityRef;
  entityRef.Adopt(new TLocalEntity);
  auto* entity = static_cast<TLocalEntity*>(entityRef.Get());
  entity->BindResource(&resource);
  // Each pass finishes the whole list before the next begins, so every component has entered the
  // world before the first one ticks.
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) c->EnterWorld();
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) c->Tick(33333, 33333);
  RunPropComponentPasses(entity);
  RunInteractionComponentPasses(entity);
  Send(entity, 0x7009a);
  Send(entity, 0x7009b);
  Send(entity, TLifeTrackerE::kMessageDamaged);
  Send(entity, TLifeTrackerE::kMessageDied);
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) c->Trigger();
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) {
    c->ScheduledTick(250000);
    // This value is 2 to the power 32, which would become 0 if it were cut to 32 bits.
    c->ScheduledTick(0x100000000ll);
    // static_cast checks nothing, so each IsKindOf test must come first. The tests are separate
    // ifs, so a component matching several classes gets every matching pass.
    if (c->IsKindOf(TDamageDealerCE::kClassId)) static_cast<TDamageDealerCE*>(c)->DealDamage(0.5f);
    if (c->IsKindOf(TStumbleComponentE::kClassId)) static_cast<TStumbleComponentE*>(c)->StumblePass();
    if (c->IsKindOf(TDualAreaDamageDealerCE::kClassId)) static_cast<TDualAreaDamageDealerCE*>(c)->DamagePass();
    if (c->IsKindOf(TAbsorbableDamageDealerCE::kClassId)) {
      auto* absorbable = static_cast<TAbsorbableDamageDealerCE*>(c);
      float taken = 0.0f;
      TEVector3 point{};
      absorbable->GetApproachPoint({1.0f, 2.0f, 3.0f}, &point);
      absorbable->Absorb(1.0f, &taken);
      // taken still holds whatever the first call left in it, and the amount is huge but finite as
      // a float.
      absorbable->Absorb(1.0e30f, &taken);
      InteractionMatch match;
      absorbable->QueryComponentInteraction(nullptr, &match);
    }
  }
  StatusBarRecord bar;
  entity->GetStatusBarInfo(&bar, nullptr);
  (void)entity->GetLifeTracker();
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) c->LeaveWorld();
  // The second pass calls LeaveWorld on components that have already left, so a repeated call has
  // to be harmless.
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext()) c->LeaveWorld();
  entity->UnbindResource();
  entity->RemoveDynamicComponents();
  return 0;
}
