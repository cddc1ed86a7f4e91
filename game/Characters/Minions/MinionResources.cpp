/*
 * Stores the settings of minions and mounted minions and presents them as named properties. Each
 * settings class lists its fields twice, once for the stream with a number and often a default,
 * and once for property requests with a label, a help text and sometimes bounds, so a new field
 * needs an entry in both. Smaller settings objects are embedded in larger ones, and serializing a
 * resource passes down through them. The mounted resource extends the plain one with an extra
 * part, whose link to the riding minion is attached after the base links and detached before them.
 */
#include "game/Characters/Minions/MinionResources.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/PropertyRules.h"

using charprops::ClampedFloat;
using charprops::kNoBound;

namespace {

// These ids tell a property request which kind of value it deals with. They are passed along with
// the property and are not stored in the stream.
constexpr uint32_t kPropertyTypeMinionType = 0x46600B;
constexpr uint32_t kPropertyTypeMitigationMode = 0x466040;
constexpr uint32_t kPropertyTypeMinionLink = 0x400A002;

}  // namespace

// ---- Speed boost and boost specials -----------------------------------------------

void TMSpeedBoostR::SerializeFields(TEStorageStream* stream) {
  // A number identifies a field within its own object, so it must stay unique there and keep its
  // meaning for data already stored.
  stream->SerializeEmbedded(&startMultimedia, this, 30);
  stream->SerializeEmbedded(&continuationMultimedia, this, 31);
  stream->SerializeEmbedded(&endMultimedia, this, 32);
  stream->SerializeFloatDefault(chargeStrengthBonus, 0.0f, 33);
  // The default applies to the stream only. The lower bound of 0 belongs to the property below,
  // and nothing here checks a value that is read in.
  stream->SerializeFloatDefault(decayDuration, 0.5f, 34);
}

void TMSpeedBoostR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("Boost Start Multimedia", "This multimedia will be played when the speed boost starts.",
                kPropertyTypeMultimedia, &startMultimedia);
  answer.Member("Boost Continuation Multimedia", "This multimedia will be played while the boost is active.",
                kPropertyTypeMultimedia, &continuationMultimedia);
  answer.Member("Boost End Multimedia", "This multimedia will be played when the boost ends.",
                kPropertyTypeMultimedia, &endMultimedia);
  // Bounded below only: 0 is allowed and there is no upper limit.
  ClampedFloat(
      answer, "Charge Strength Bonus Score",
      "A bonus that will be added to the normal Charge Strength Score that will be awarded if the sweep "
      "boost is enabled (e.g.: for mounts that are being swept with a speed-up).",
      &chargeStrengthBonus, 0.0f, kNoBound);
  ClampedFloat(answer, "Decay Duration (>= 0.0) (s)",
               "How long it should take for the boost effects to remain in effect even after they have been "
               "officially revoked. We need to be a bit more lienient in order to improve game-play.",
               &decayDuration, 0.0f, kNoBound);
}

void TMMRBoostSpecialDamageDealer::SerializeFields(TEStorageStream* stream) {
  // Off by default, so a damage dealer has to be enabled explicitly as well as named.
  stream->SerializeByteDefault(enabled, 0, 40);
  stream->SerializeString(componentName, 41);
}

void TMMRBoostSpecialDamageDealer::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", "Set to true to enable this special.", &enabled);
  answer.Text("Component Name", "The damage dealer component that should be activated while being boosted.",
              &componentName);
}

void TMMRBoostSpecials::SerializeFields(TEStorageStream* stream) {
  // Number 40 is used again inside the embedded object. The two do not clash, as each object
  // numbers its own fields.
  stream->SerializeEmbedded(&damageDealer, this, 40);
}

void TMMRBoostSpecials::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Object("Damage Dealer", "A damage dealer that will be activated when the boost becomes active.",
                &damageDealer);
}

// ---- Links ---------------------------------------------------------------------------

static_assert(TMinionLinkR::kTargetClassId == TMinionR::kClassId);
// Ties the class id that a link expects to the resource class it points to. Changing one id
// without the other stops the build instead of leaving links that match nothing.
static_assert(TMountedMinionLinkR::kTargetClassId == TMountedMinionR::kClassId);

// ---- The minion's resource -------------------------------------------------------------

TMinionR::TMinionR() { minionColour = 1; }

// The base fields go through the same stream as part of the same object, so the numbers from 200
// up must stay apart from those of the base class and from the 300 that TMountedMinionR uses.
void TMinionR::SerializeFields(TEStorageStream* stream) {
  TCharacterR::SerializeFields(stream);
  // The default here is 0, while the constructor sets 1, so a newly made resource does not hold
  // the stream's default.
  stream->SerializeIntDefault(minionColour, 0, 200);
  stream->SerializeUIntDefault(colourFactor, 0xFFFFFFFFu, 201);
  stream->SerializeEmbedded(&speedBoost, this, 202);
  stream->SerializeEmbedded(&becomeDismountedMultimedia, this, 203);
  stream->SerializeEmbedded(&blinkMultimedia, this, 204);
  stream->SerializeFloatDefault(blinkWearOffTime, 0.5f, 205);
  stream->SerializeFloatDefault(possessedHitPoints, 10.0f, 206);
  stream->SerializeEmbedded(&blinkStartMultimedia, this, 207);
  stream->SerializeEmbedded(&blinkStopMultimedia, this, 208);
  stream->SerializeFloatDefault(blinkFadeSpeed, 0.5f, 209);
  stream->SerializeFloatDefault(blinkAlpha, 0.5f, 210);
  stream->SerializeEmbedded(&multiplayerMods, this, 211);
  // With these two defaults a leap strike covers 3.5 in 0.4 seconds, a mean speed of 8.75 per
  // second. Changing one alone changes the speed as well.
  stream->SerializeFloatDefault(leapStrikeDuration, 0.4f, 212);
  stream->SerializeFloatDefault(leapStrikeRange, 3.5f, 213);
  // TMinionE::CallBack starts this one when it breaks off a running send, and TMinionE::Send
  // starts the next once the behavior is queued.
  stream->SerializeEmbedded(&callBackMultimedia, this, 214);
  stream->SerializeEmbedded(&sendMultimedia, this, 215);
}

// The base class handles the request first, then the same request is offered to the properties
// below.
void TMinionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCharacterR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "", kPropertyTypeMinionType, &minionColour);
  answer.Color("Color Multiplication Factor", "", &colourFactor);
  answer.Object("Speed Boost",
                "Various settings that are related to speed boosts from sweeps and/or sending on mounts.",
                &speedBoost);
  answer.Member("Become Dismounted Multimedia",
                "Multimedia that is played while right after the character becomes dismounted.",
                kPropertyTypeMultimedia, &becomeDismountedMultimedia);
  answer.Member("Blink Multimedia", "Multimedia that is played while the character is blinking (Blues only)",
                kPropertyTypeMultimedia, &blinkMultimedia);
  answer.Member("Blink Start Multimedia",
                "Multimedia that is played when the character starts blinking (Blues only)",
                kPropertyTypeMultimedia, &blinkStartMultimedia);
  answer.Member("Blink Stop Multimedia",
                "Multimedia that is played when the character stops blinking (Blues only)",
                kPropertyTypeMultimedia, &blinkStopMultimedia);
  // Unlike the two blink values after it, this one has no bounds, so a negative time is not held
  // back.
  answer.Float("Blink Wear Off Time", "How long a minion must stand still before it stops blinking",
               &blinkWearOffTime);
  // Bounded on both sides, from 0 to 1.
  ClampedFloat(answer, "Blink Alpha Level", "Level the character fades to while blinking", &blinkAlpha, 0.0f,
               1.0f);
  ClampedFloat(answer, "Blink Fade Speed", "Time taken to fade blinking characters in/out", &blinkFadeSpeed,
               0.0f, kNoBound);
  // Also without bounds, so the value may have either sign.
  answer.Float("PossessedHP (mod)", "bonus hitpoints while the character is possessed", &possessedHitPoints);
  answer.Object("Multiplayer Mods", "Damage bonuses given to the minion in multiplayer matches",
                &multiplayerMods);
  ClampedFloat(answer, "Leap Strike Range", "Distance the minion moves with a leap strike", &leapStrikeRange,
               0.0f, kNoBound);
  // The minimum is 0.01 and not 0, so that a leap set here takes some time. At that minimum the
  // default range of 3.5 means a speed of 350 per second.
  ClampedFloat(answer, "Leap Strike Duration", "Duration in seconds of a minion's leap strike",
               &leapStrikeDuration, 0.01f, kNoBound);
  answer.Member("MM Callback", "Multimedia that is played when the minion is called back.",
                kPropertyTypeMultimedia, &callBackMultimedia);
  answer.Member("MM Send", "Multimedia that is played when the minion is send", kPropertyTypeMultimedia,
                &sendMultimedia);
}

// The new entity passes straight into the caller's reference, which then owns it. It is not given
// this resource here.
HRESULT TMinionR::CreateEntity(TERef& out) {
  out.Adopt(new TMinionE);
  return out ? 0 : -1;
}

// ---- The mounted minion's resource -------------------------------------------------------

TMountedMinionExtraR::TMountedMinionExtraR() { ridingMinion.SetNotifyTarget(this); }

void TMountedMinionExtraR::SerializeFields(TEStorageStream* stream) {
  // Only the link itself is stored. The minion resource behind it is reached after ResolveLinks
  // has attached it.
  stream->SerializeEmbedded(&ridingMinion, this, 40);
  stream->SerializeIntDefault(mitigationMode, 2, 41);
  stream->SerializeEmbedded(&becomeMountedMultimedia, this, 42);
  stream->SerializeEmbedded(&boostSpecials, this, 43);
}

void TMountedMinionExtraR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member(
      "Riding Minion",
      "A link to the resource that represents the minion that is riding the character (some properties "
      "that are visualized are actually obtained from this resource).",
      kPropertyTypeMinionLink, &ridingMinion);
  answer.Enum("Damage Mitigation Mode",
              "How damage should be mitigated between the minion and the ridden character.",
              kPropertyTypeMitigationMode, &mitigationMode);
  answer.Member("Become Mounted Multimedia",
                "Multimedia that is played right after the mounting sequence has been completed",
                kPropertyTypeMultimedia, &becomeMountedMultimedia);
  answer.Object("Boost Specials", "Various special abilities that can be triggered while speed boosted.",
                &boostSpecials);
}

// The link is attached in the name of this part, not of the owner, with the manager and library
// that the owning resource passes in. ReleaseLinks is the counterpart.
HRESULT TMountedMinionExtraR::ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  (void)owner;
  return ridingMinion.Attach(this, manager, library);
}

HRESULT TMountedMinionExtraR::ReleaseLinks() { return ridingMinion.Detach(); }

void TMountedMinionR::SerializeFields(TEStorageStream* stream) {
  TMinionR::SerializeFields(stream);
  // The whole extra part takes up a single number of the resource, so its own fields can grow
  // without touching the numbers of TMinionR.
  stream->SerializeEmbedded(&extra, this, 300);
}

HRESULT TMountedMinionR::ResolveLinks() {
  const HRESULT result = TMinionR::ResolveLinks();
  // If the base links fail, the riding minion's link is not attached and the base's code is
  // returned.
  if (result < 0) return result;
  return extra.ResolveLinks(this, GetResourceManager(), GetLibrary());
}

// Runs in the reverse order of ResolveLinks. Both releases are carried out even if the first
// fails, so one error does not leave the other links attached. If both fail, the code of the extra
// part is returned; if only the base fails, the base's code.
HRESULT TMountedMinionR::ReleaseLinks() {
  const HRESULT extraResult = extra.ReleaseLinks();
  const HRESULT result = TMinionR::ReleaseLinks();
  return extraResult < 0 ? extraResult : result;
}

