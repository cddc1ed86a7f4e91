// Deformation configurations: stored fields and editor properties.
#include "game/Characters/Resources/Deformations.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "render/Models/REModelResource.h"
#include "game/Characters/Resources/PropertyRules.h"

using charprops::ClampedFloat;
using charprops::kNoBound;

// One routine serves both saving and loading, as the stream decides the direction. The last
// argument of each call is the field's number in storage, so renumbering or reusing one would
// break data already stored.
void TBoneConstraints::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // A bone of -1 means that no model frame is chosen, and MarkBones skips any negative number.
  stream->SerializeIntDefault(bone, -1, 10);
  stream->SerializeFloatDefault(minYaw, 0.0f, 11);
  stream->SerializeFloatDefault(maxYaw, 0.0f, 12);
  stream->SerializeFloatDefault(minPitch, 0.0f, 13);
  stream->SerializeFloatDefault(maxPitch, 0.0f, 14);
}

void TDeformationConstraints::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&model, this, 10);
  stream->SerializeEmbedded(&boneConstraints, this, 11);
}

// Takes the frame number as stored in the entry and scans the list in order, so with two entries
// for one frame the first wins. Empty slots and objects of another kind are passed over; no match
// gives nullptr.
TBoneConstraints* TDeformationConstraints::FindBone(int32_t frame) const {
  for (int32_t i = 0; i < boneConstraints.GetCount(); ++i) {
    TEObject* item = boneConstraints.GetItem(i);
    if (item && item->IsKindOf(TBoneConstraints::kClassId) &&
        static_cast<TBoneConstraints*>(item)->bone == frame)
      return static_cast<TBoneConstraints*>(item);
  }
  return nullptr;
}

// Every negative result of Attach is folded into -1 and the rest into 0, so callers need to test
// only for a value below 0.
int32_t TDeformationConstraints::ResolveLinks(TEResourceManager* manager, TELibrary* library) {
  return model.Attach(this, manager, library) < 0 ? -1 : 0;
}

int32_t TDeformationConstraints::ReleaseLinks() { return model.Detach() < 0 ? -1 : 0; }

// The kind check comes before the cast because the link hands out a general resource. An empty
// link and a resource of another kind both give nullptr, which the callers treat as having no
// model. The const_cast lets const methods use the link's accessor.
TREModelResource* TDeformationConstraints::GetModel() const {
  TEResource* resource = const_cast<TREModelLink&>(model).GetResource();
  return resource && resource->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(resource)
                                                                    : nullptr;
}

// Maps a frame, possibly one of another model, to its position in this entry's model. A missing
// model, a null frame or a frame without a counterpart gives -1.
int32_t TDeformationConstraints::FrameIndexInModel(const TREModelFrame* frame) const {
  const TREModelResource* own = GetModel();
  if (!own || !frame) return -1;
  const TREModelFrameSet& frames = own->frameSet;
  // Compares addresses, not contents, so this loop succeeds only for a frame that lives in this
  // very model.
  for (int32_t i = frames.GetCount() - 1; i >= 0; --i)
    if (&frames.GetFrame(i) == frame) return i;
  // A frame of another model is matched by its matrix index instead. A frame with matrixIndex 7
  // maps to whichever frame here carries 7, even at a different position; a negative matrixIndex
  // cannot be matched.
  return frame->matrixIndex >= 0 ? frames.FindFrameByMatrixIndex(frame->matrixIndex) : -1;
}

// Adds this entry's bones to the bits and clears none, so calls for several entries build up a
// union. The bits are numbered by matrix index, not by frame.
void TDeformationConstraints::MarkBones(TCBoneBits* bits) const {
  const TREModelResource* own = GetModel();
  if (!own || !bits) return;
  for (int32_t i = 0; i < boneConstraints.GetCount(); ++i) {
    TEObject* item = boneConstraints.GetItem(i);
    if (!item || !item->IsKindOf(TBoneConstraints::kClassId)) continue;
    // Bone numbers come from data: only frames of the model count.
    const int32_t bone = static_cast<TBoneConstraints*>(item)->bone;
    if (bone < 0 || bone >= own->frameSet.GetCount()) continue;
    // The frame number has to be translated first: if bone is 5 and frame 5 has matrixIndex 3, bit
    // 3 is set. A frame with a negative matrixIndex sets nothing.
    const int32_t matrixIndex = own->frameSet.GetFrame(bone).matrixIndex;
    if (matrixIndex >= 0) bits->Set(matrixIndex);
  }
}

namespace {

// Gives nullptr for an empty slot or an object of another kind, so the loops below can skip such
// entries without a check of their own.
TDeformationConstraints* ConstraintsAt(const TConstraintsList& list, int32_t index) {
  TEObject* item = list.GetItem(index);
  return item && item->IsKindOf(TDeformationConstraints::kClassId)
             ? static_cast<TDeformationConstraints*>(item)
             : nullptr;
}

}  // namespace

// The manager and library are stored before the entries are resolved, so they stay set even on
// failure. The first entry that fails ends the loop with -1: earlier entries keep their links and
// later ones are not tried.
int32_t TDeformationConfiguration::ResolveLinks(TEResourceManager* manager, TELibrary* ownLibrary) {
  resourceManager = manager;
  library = ownLibrary;
  for (int32_t i = 0; i < constraints.GetCount(); ++i)
    if (TDeformationConstraints* entry = ConstraintsAt(constraints, i);
        entry && entry->ResolveLinks(manager, ownLibrary) < 0)
      return -1;
  return 0;
}

// Picks the limits that fit the model the character shows. A null character asks for the default
// limits, whereas a character without a resource, a model or a fitting entry gets nullptr, so
// callers must handle both cases.
TDeformationConstraints* TDeformationConfiguration::GetConstraintsFor(TCharacterE* character) const {
  if (!character) return defaultConstraints.As<TDeformationConstraints>();
  TCharacterR* resource = character->GetCharacterResource();
  if (!resource) return nullptr;
  // The model of the character's current appearance takes precedence; the resource's own model is
  // used only when there is none.
  TREModelResource* target = resource->GetAppearanceModel(character->appearanceId, 0, 0);
  if (!target) target = resource->GetModel();
  if (!target) return nullptr;
  // Exact matches get a full pass of their own, so a merely compatible entry early in the list
  // cannot hide them. With a compatible entry at 0 and the exact model at 1, entry 1 is returned.
  // As target is not null here, an entry without a model cannot match.
  for (int32_t i = 0; i < constraints.GetCount(); ++i)
    if (TDeformationConstraints* entry = ConstraintsAt(constraints, i); entry && entry->GetModel() == target)
      return entry;
  // The second pass accepts the first entry whose frame set is compatible with the target's, so
  // list order decides between several.
  for (int32_t i = 0; i < constraints.GetCount(); ++i) {
    TDeformationConstraints* entry = ConstraintsAt(constraints, i);
    if (entry && FrameSetsCompatible(entry->GetModel(), target)) return entry;
  }
  return nullptr;
}

// Collects the bones of all entries, whichever model they belong to, not just those for one
// character.
void TDeformationConfiguration::MarkBones(TCBoneBits* bits) const {
  for (int32_t i = 0; i < constraints.GetCount(); ++i)
    if (TDeformationConstraints* entry = ConstraintsAt(constraints, i)) entry->MarkBones(bits);
}

// Stops at the first failure as ResolveLinks does, leaving the entries after it untouched by this
// call.
int32_t TDeformationConfiguration::ReleaseLinks() {
  for (int32_t i = 0; i < constraints.GetCount(); ++i)
    if (TDeformationConstraints* entry = ConstraintsAt(constraints, i); entry && entry->ReleaseLinks() < 0)
      return -1;
  return 0;
}

// The numbers 10 to 15 are taken here. TLookAtConfiguration writes into the same stream after this
// call and therefore starts at 20; a new field must avoid both ranges.
void TDeformationConfiguration::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 10);
  stream->SerializeEmbedded(&constraints, this, 11);
  // The default given for these four floats is 0 for every subclass, not the starting value its
  // constructor sets.
  stream->SerializeFloatDefault(priority, 0.0f, 12);
  stream->SerializeFloatDefault(fadeIn, 0.0f, 13);
  stream->SerializeFloatDefault(fadeOut, 0.0f, 14);
  stream->SerializeFloatDefault(crossFade, 0.0f, 15);
}

// The base class gets the request first, then the properties of this level are offered. Priority
// has no bounds and may be negative, while the three times have a lower bound of 0 and no upper
// one.
void TDeformationConfiguration::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float(
      "Priority",
      "Priority that determines the order in which deformations are applied. Lower is sooner, meaning it can "
      "be overridden by higher priority",
      &priority);
  ClampedFloat(answer, "Fade In",
               "Time in seconds to blend in the deformation on activation. 0 is instantly.", &fadeIn, 0.0f,
               kNoBound);
  ClampedFloat(answer, "Fade Out",
               "Time in seconds to blend out the deformation after deactivation. 0 is instantly.", &fadeOut,
               0.0f, kNoBound);
  ClampedFloat(answer, "Cross Fade",
               "Speed to turn towards a new target, in seconds per 180 degrees turning.", &crossFade, 0.0f,
               kNoBound);
}

// Priority 2 lies between look-at (1) and aim-at (3). As lower priorities are applied sooner,
// aiming can override pointing, and pointing can override looking.
TPointAtConfiguration::TPointAtConfiguration() {
  priority = 2.0f;
  fadeIn = 0.5f;
  fadeOut = 0.5f;
  crossFade = 0.5f;
}

// A crossFade of 0 seconds per 180 degrees means a change of target takes no turning time.
TAimAtConfiguration::TAimAtConfiguration() {
  priority = 3.0f;
  fadeIn = 0.5f;
  fadeOut = 0.5f;
  crossFade = 0.0f;
}

// With a crossFade of 1 second per 180 degrees, turning 90 degrees to a new target takes half a
// second.
TLookAtConfiguration::TLookAtConfiguration() {
  priority = 1.0f;
  fadeIn = 0.5f;
  fadeOut = 0.5f;
  crossFade = 1.0f;
}

void TLookAtConfiguration::SerializeFields(TEStorageStream* stream) {
  TDeformationConfiguration::SerializeFields(stream);
  // The order of this array fixes the storage numbers: reaction gets 20 and fieldOfView 27.
  // Reordering it would load values into the wrong fields.
  float* const floats[] = {&reaction, &cool,      &attention,     &concentration,
                           &memory,   &awareness, &inconsistency, &fieldOfView};
  int32_t id = 20;
  for (float* field : floats) stream->SerializeFloatDefault(*field, 0.0f, id++);
  // The counter runs on from the floats, so the nine modifiers take 28 to 36, just below the fixed
  // 37 of variation. Another float or modifier added to these loops would collide with it.
  for (float& modifier : modifiers) stream->SerializeFloatDefault(modifier, 0.0f, id++);
  // A variation of 1 is the neutral value: SetConfiguration then copies the settings unchanged.
  stream->SerializeFloatDefault(variation, 1.0f, 37);
  stream->SerializeFloatDefault(groupQuota, 1.0f, 38);
  stream->SerializeByteDefault(cameraFollow, 0, 39);
  stream->SerializeFloatDefault(forcedTarget, 1.0f, 40);
}

void TLookAtConfiguration::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDeformationConfiguration::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  ClampedFloat(answer, "Reaction", "Minimum time (in seconds [0...]) before picking another target ",
               &reaction, 0.0f, kNoBound);
  ClampedFloat(answer, "Cool", "Minimum score [0..1] of a considered target", &cool, 0.0f, 1.0f);
  ClampedFloat(
      answer, "Attention",
      "Minimum improvement in score to switch to a new target. This is a fraction [0...] so 0.1 = 10% better "
      "score needed.",
      &attention, 0.0f, kNoBound);
  ClampedFloat(
      answer, "Concentration",
      "Rate at which the interest in the current target is lost as a fraction per second [0...]. At 0.5, the "
      "interest is halved every second.",
      &concentration, 0.0f, kNoBound);
  ClampedFloat(answer, "Memory", "Minimum time before switching back to a previous target in seconds [0...]",
               &memory, 0.0f, kNoBound);
  ClampedFloat(answer, "Awareness", "Distance at which targets start being less interesting [0...]",
               &awareness, 0.0f, kNoBound);
  ClampedFloat(answer, "Inconsistency",
               "Fraction that the significance score of a target can be misjudged [0..1]", &inconsistency,
               0.0f, 1.0f);
  // InView widens the summed bone limits by this angle on every side, so the full field is twice
  // the value.
  ClampedFloat(
      answer, "Field of View",
      "Half angle (in radians [0..PI]) of what the eye can focus on. This angle is added to the deformation "
      "to determine what can be seen.",
      &fieldOfView, 0.0f, 3.14159265f);
  // The lower bound is 1 because the value is a ratio: 3 lets a setting range from a third to
  // three times its configured value.
  ClampedFloat(
      answer, "Variation",
      "Variation between individual lookat entities. Varies from 1/V to V times the normal reaction, cool, "
      "attention, concentration, awareness, inconsistency",
      &variation, 1.0f, kNoBound);
  // GroupQuotaAllows raises the member count to 1 / (1 + Group Quota). For 9 members, 1 gives 3
  // lookers and 0 gives 9.
  ClampedFloat(
      answer, "Group Quota",
      "The quota of lookats in one group is an exponential function of which the exponent is 1/1+Group "
      "Quota. [0...] 0.0f means no quota, 1.0f means square root and so on",
      &groupQuota, 0.0f, kNoBound);
  // Row i edits modifiers[i], so the rows must stay in the order of the modifier enum in
  // LookAtTargets.cpp. Treasure, for instance, is row 4 and kTreasure is 4.
  static const struct {
    const char* name;
    const char* description;
  } kModifiers[kModifierCount] = {
      {"Type mod: Vorthane",
       "Significance modifier for Vorthane Characters [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 "
       "gives a 50% "
       "bonus, -0.25 a 25% penaly."},
      {"Type mod: Minion",
       "Significance modifier for Minion Characters [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 gives "
       "a 50% "
       "bonus, -0.25 a 25% penaly."},
      {"Type mod: NPC",
       "Significance modifier for NPC Characters [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 gives a "
       "50% "
       "bonus, -0.25 a 25% penaly."},
      {"Type mod: Usable",
       "Significance modifier for Usable Objects [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 gives a "
       "50% "
       "bonus, -0.25 a 25% penaly."},
      {"Type mod: Treasure",
       "Significance modifier for Treasure Items [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 gives a "
       "50% "
       "bonus, -0.25 a 25% penaly."},
      {"Type mod: Hazard",
       "Significance modifier for Hazard Objects [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 gives a "
       "50% "
       "bonus, -0.25 a 25% penaly."},
      {"Relation mod: Friendly",
       "Significance modifier for Friendly characters [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 "
       "gives a 50% "
       "bonus, -0.25 a 25% penaly."},
      {"Relation mod: Hostile",
       "Significance modifier for Hostile characters [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 "
       "gives a 50% "
       "bonus, -0.25 a 25% penaly."},
      {"Script mod: Custom",
       "Significance modifier for Scripted perceptions [-1..1]. -1 makes it insignificant, 1 maximum, 0.5 "
       "gives a "
       "50% bonus, -0.25 a 25% penaly."},
  };
  // The bounds of -1 and 1 keep ApplyLookAtModifier from moving a score out of the range 0 to 1.
  for (int32_t i = 0; i < kModifierCount; ++i)
    ClampedFloat(answer, kModifiers[i].name, kModifiers[i].description, &modifiers[i], -1.0f, 1.0f);
  answer.Bool("Camera Follow",
              "If enabled, the look at will point in the camera direction if there is no forced or "
              "perception target. "
              "This only works for the avatar.",
              &cameraFollow);
  ClampedFloat(answer, "Forced Target",
               "Look At score [0..1] of the forced target. 1 is unbeatable and 0 will never be forced",
               &forcedTarget, 0.0f, 1.0f);
}

namespace {

// Looks up a configuration by its place in the owner's list. No owner, an empty slot or an object
// of another kind gives nullptr.
TEObject* ConfigurationAt(TCharacterR* owner, int32_t index) {
  TEObject* item = owner ? owner->deformationConfigs.GetItem(index) : nullptr;
  return item && item->IsKindOf(TDeformationConfiguration::kClassId) ? item : nullptr;
}

}  // namespace

// Stores the configuration as its position in the owner's list, not as an object, so the list must
// hold the same order when the link is read back.
void TDeformationLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // When writing, the index is worked out anew before it goes to the stream, as the list may have
  // changed since it was last set. Without an owner there is no list to refer to, so writing also
  // drops the held configuration.
  if (!IsReadingStorage(stream)) {
    if (!owner) {
      configuration.ReleaseRef();
      index = -1;
    } else {
      index = configuration.Get() ? owner->deformationConfigs.IndexOf(configuration.Get()) : -1;
    }
  }
  stream->SerializeInt(index, 11);
  // This has to follow the read of index. If the owner is not known yet, just the number is kept
  // and SetOwner does the lookup later.
  if (IsReadingStorage(stream) && owner) configuration = ConfigurationAt(owner, index);
}

// Completes a link that was read before its owner was known. If the index leads to nothing, the
// configuration already held is kept, unlike on reading, where it becomes null.
void TDeformationLink::SetOwner(TCharacterR* newOwner) {
  owner = newOwner;
  if (TEObject* found = ConfigurationAt(owner, index)) configuration = found;
}

