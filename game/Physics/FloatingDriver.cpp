/*
 * Runs an object through two phases: a simulated fall, then a sprung bob on the water. Update
 * tells them apart by whether the driver still has an actor. At the trigger height it copies
 * position and scaled vertical speed into the bob value, then gives up the actors, so later
 * updates take the floating branch. EnterWorld resets the phase and works out the trigger height
 * that Update compares against.
 */
#include "game/Physics/FloatingDriver.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/CustomObject.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "kz/World/KZWorld.h"

void TWaterFloaterPhysicsDriverCR::SerializeFields(TEStorageStream* stream) {
  TPhysicsDriverComponentR::SerializeFields(stream);
  stream->SerializeFloatDefault(floatOffset, 0.0f, 72);
  stream->SerializeEmbedded(&bob, this, 73);
  stream->SerializeFloatDefault(triggerOffset, 0.0f, 74);
  stream->SerializeFloatDefault(velocityCarryOver, 0.5f, 75);
}

void TWaterFloaterPhysicsDriverCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TPhysicsDriverComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Float Offset",
               "Offset from the water level the object should float at, positive is above the water level, negative "
               "is below",
               &floatOffset);
  answer.Object("Bob Up And Down Settings", "Settings for the system that makes us bob up and down in the water", &bob);
  answer.Float("Float Trigger Offset",
               "Offset from the water level the object should begin to float at, positive is above the water level, "
               "negative is below",
               &triggerOffset);
  // Declared by hand instead of through Float, because a set value has to be clamped before it is
  // stored.
  if (answer.Declare("Velocity Carry Over",
                     "Multiplier that's applied to the velocity carried over from the physics actor when the object "
                     "begins to float",
                     kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(velocityCarryOver));
    } else {
      const float v = FloatFromPropertyWord(answer.Word());
      // For example 1.7 is stored as 1, -0.2 as 0, and 0.3 unchanged.
      velocityCarryOver = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);  // NaN as 0
    }
    answer.Answered();
  }
}

HRESULT TWaterFloaterPhysicsDriverCR::CreateComponent(TERef& out) {
  out.Adopt(new TWaterFloaterPhysicsDriverCE);
  return out ? 0 : -1;
}

void TWaterFloaterPhysicsDriverCR::GetTypeText(TEString& out) { out = "Floating Physics Entity Driver"; }

TWaterFloaterPhysicsDriverCR* TWaterFloaterPhysicsDriverCE::GetFloaterResource() const {
  return resource && resource->IsKindOf(TWaterFloaterPhysicsDriverCR::kClassId)
             ? static_cast<TWaterFloaterPhysicsDriverCR*>(resource)
             : nullptr;
}

void TWaterFloaterPhysicsDriverCE::EnterWorld() {
  // Cleared before the base makes the body, so an object that was floating when it left the world
  // falls again.
  floating = false;
  TPhysicsDriverComponentE::EnterWorld();
  TWaterFloaterPhysicsDriverCR* r = GetFloaterResource();
  // Worked out once per activation: a water level of 10 with an offset of 0.5 triggers at 10.5. A
  // later change of level does not move the trigger, though the bob's balance reads the level
  // afresh at the switch.
  triggerHeight = GetWorldWaterLevel(entity ? entity->GetEntityWorld() : nullptr) + (r ? r->triggerOffset : 0.0f);
}

void TWaterFloaterPhysicsDriverCE::Update(int64_t elapsed) {
  TLocalEntity* owner = GetOwner();
  TWaterFloaterPhysicsDriverCR* r = GetFloaterResource();
  if (!owner || !r) return;
  // An actor means the object is still falling.
  if (TPXCActor* actor = GetFirstActor()) {
    TPhysicsDriverComponentE::Update(elapsed);
    // Read after the base update, so the test sees the height that update left.
    const float height = owner->GetWorldTransform().position.y;
    // Written as a negated comparison so that a NaN height also counts as not there yet.
    if (!(height <= triggerHeight)) return;
    bobValue.balance = GetWorldWaterLevel(owner->GetEntityWorld()) + r->floatOffset;
    bobValue.value = height;
    // Only the vertical speed carries over: falling at -8 with a carry-over of 0.5 starts the bob
    // at -4.
    bobValue.velocity = actor->GetLinearVelocity().y * r->velocityCarryOver;
    bobValue.CopySettings(r->bob);
    floating = true;
    // Must come last, since the velocity above is read from the actor.
    ReleaseActors();
    return;
  }
  // With no actor and no switch made, there was no body to fall; the object is left where it is.
  if (!floating) return;
  // Elapsed time is in microseconds and the spring works in seconds: 16000 becomes 0.016.
  bobValue.Update(static_cast<float>(elapsed) * 0.000001f);
  const TEVector3 at = owner->GetLayerTransform().position;
  // Only the height follows the bob; x and z keep their current values.
  owner->SetLayerPosition({at.x, bobValue.value, at.z});
  // The event goes out once per arming. Without clearing restArmed below, it would be raised on
  // every update while the object rests.
  if (restArmed && owner->IsKindOf(TCustomOE::kClassId) && bobValue.IsAtRest()) {
    // A custom object raises it through its script event path.
    owner->RaiseScriptEvent(kEventAtRest, nullptr);
    restArmed = false;
  }
}

