/*
 * Ties the action resource classes to the object system and holds the few action functions that
 * need code outside the header. Registration covers the bases, the concrete actions, their lists
 * and the manager. The manager stores its own state after the base object's, while the old turn
 * action resolves its two links through one shared checked lookup.
 */
#include "game/Characters/CharacterActions.h"

#include "render/Models/REAnimation.h"

#include "base/Storage/EStorageStream.h"

void TCActionManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(lastSetId, 30);
  stream->SerializeEmbedded(&sets, this, 31);
}

bool WeaponMaskFits(uint32_t mask, int32_t kind) {
  // The range test comes first because shifting by a negative count or by 32 and more is
  // undefined.
  if (kind >= 0 && kind < 32 && (mask & (1u << kind))) return true;
  // Mask 0x80000000 with kind 3 fails the bit test but passes here, while kind 5 fails all three
  // tests.
  if ((mask & 0x80000000u) && (kind == 1 || kind == 3 || kind == 7 || kind == 9)) return true;
  return (mask & 0x40000000u) && (kind == 2 || kind == 4 || kind == 8);
}

void RegisterCharacterActionClasses() {
  RegisterObjectClass<TActionResource>();
  RegisterObjectClass<TCActionR>();
  RegisterObjectClass<TCCustomAR>();
  RegisterObjectClass<TCCustomMoveAR>();
  RegisterObjectClass<TCAnimationAR>();
  RegisterObjectClass<TCMoveAR>();
  RegisterObjectClass<TCGestureAR>();
  RegisterObjectClass<TCTurnAR>();
  RegisterObjectClass<TCTurnOldAR>();
  RegisterObjectClass<TCTriggerAR>();
  RegisterObjectClass<TCStrikeAR>();
  RegisterObjectClass<TCPickupAR>();
  RegisterObjectClass<TCTurnWheelAR>();
  RegisterObjectClass<TCTransportAR>();
  RegisterObjectClass<TCHoverAR>();
  RegisterObjectClass<TCTransitionAR>();
  RegisterObjectClass<TCTunnelAR>();
  RegisterObjectClass<TActionResourceList>();
  RegisterObjectClass<TCActionListR>();
  RegisterObjectClass<TCActionSetList>();
  RegisterObjectClass<TCActionManager>();
}

namespace {

TREAnimationResource* AnimationOf(const TREAnimationLink& link) {
  // The const_cast lets const getters call the non-const GetResource.
  TEResource* resource = const_cast<TREAnimationLink&>(link).GetResource();
  return resource && resource->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(resource)
                                                                        : nullptr;
}

}  // namespace

TREAnimationResource* TCTurnOldAR::GetTurnLeftAnimation() const { return AnimationOf(turnLeft); }
TREAnimationResource* TCTurnOldAR::GetTurnRightAnimation() const { return AnimationOf(turnRight); }
