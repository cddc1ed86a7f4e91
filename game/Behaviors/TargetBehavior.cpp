/*
 * Stores and edits the tuning of a targeting behaviour, and picks the stop distance that fits a
 * given entity. TTargetBR embeds a TTBRStopRanges, so loading, saving and property editing pass
 * from the resource into the ranges object. Reading also carries the single older stop range over
 * into the per-kind ranges. After loading, ResolveLinks connects the priority set to the system
 * pack's behaviour settings, and ReleaseLinks undoes that. GetStopRangeFor only reads the ranges.
 */
#include "game/Behaviors/TargetBehavior.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Objects/Objects.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntity.h"

namespace {

// The damage blocks' class (their module sits above the characters).
constexpr uint32_t kDamageBlockClassId = 0x465017;

// Both writers of the ranges, SetAll and the property setter, pass through here, so -3.0 is stored
// as 0.0 while 2.5 stays 2.5.
float NonNegative(float value) { return value <= 0.0f ? 0.0f : value; }

}  // namespace

// ---------------------------------------------------------------------------
// Stop ranges.

void TTBRStopRanges::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The field number is 40 plus the Kind value, so kDamageObject (3) is stored as 43. Reordering
  // Kind would make existing archives load distances into the wrong kind.
  for (int32_t i = 0; i < kKindCount; ++i) stream->SerializeFloatDefault(ranges[i], 1.0f, 40 + i);
}

void TTBRStopRanges::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Rows are indexed by Kind, so their order has to match the enum as well as the field numbers.
  static const char* const kNames[kKindCount][2] = {
      {"Default Range",
       "The default stop range (will be used if we could not match a target to any of the specified ranges)."},
      {"Character Range", "Stop range for characters."},
      {"Damage Block Range", "Stop range for damage blocks."},
      {"Damage Object Range", "Stop range for damage objects."},
  };
  for (int32_t i = 0; i < kKindCount; ++i) {
    if (!answer.Declare(kNames[i][0], kNames[i][1], kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(ranges[i]));
    else
      ranges[i] = NonNegative(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TTBRStopRanges::SetAll(float value) {
  for (float& range : ranges) range = NonNegative(value);
}

// The order of the tests settles overlaps: the character test comes first, and a damage block that
// is also a damage object gets the block range.
float GetStopRangeFor(const TTBRStopRanges& ranges, TKZEntity* entity) {
  if (!entity) return ranges.ranges[TTBRStopRanges::kDefault];
  if (entity->IsCharacter()) return ranges.ranges[TTBRStopRanges::kCharacter];
  if (entity->IsKindOf(kDamageBlockClassId)) return ranges.ranges[TTBRStopRanges::kDamageBlock];
  if (entity->IsKindOf(TDamageOE::kClassId)) return ranges.ranges[TTBRStopRanges::kDamageObject];
  return ranges.ranges[TTBRStopRanges::kDefault];
}

// ---------------------------------------------------------------------------
// The resource.

void TTargetBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(maxRange, 64.0f, 30);
  stream->SerializeFloatDefault(maxRangeSpread, 5.0f, 31);
  stream->SerializeEmbedded(&targetPriorities, this, 32);
  stream->SerializeFloatDefault(legacyStopRange, 0.0f, 33);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 34);
  stream->SerializeEmbedded(&stopRanges, this, 35);
  stream->SerializeIntDefault(stopRangesConverted, 0, 36);
  // Runs after fields 33, 35 and 36 have been read, since it needs the old value and overwrites
  // the embedded ranges. With 36 at 0 and an old range of 4.5, all four ranges become 4.5; with 36
  // at 1 the ranges read from 35 stand.
  if (stream->HasMode(kStorageModeRead) && stopRangesConverted == 0) {
    stopRanges.SetAll(legacyStopRange);
    stopRangesConverted = 1;
  }
}

void TTargetBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("MaxRange (m)",
               "How close the target must be for the Behavior to be picked. In Home behaviors, the behavior is "
               "picked more often outside this range",
               &maxRange);
  answer.Float("dMaxRange (+-)", "Random +- to add to MaxRange", &maxRangeSpread);
  answer.Member("Stop Ranges", "How far from a target to stop moving", kPropertyTypeObject, &stopRanges);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
  answer.Bool("Attack Immune Targets",
              "If set to true then candidates that are actually immune to the damage that will be inflicted will "
              "still be targeted.",
              &attackImmuneTargets);
}

void TTargetBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  // A missing kind, a manager of another type or a missing pack leaves the link as it was, without
  // an error.
  auto* manager = kind ? dynamic_cast<TResourceManager*>(kind->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  if (pack) targetPriorities.Resolve(&pack->GetBehaviorSettings().targetPriorities);
}

void TTargetBR::ReleaseLinks() {
  // Undoes ResolveLinks in reverse: the link made last is dropped before the base releases its
  // own.
  targetPriorities.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}
