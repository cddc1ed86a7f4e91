/*
 * Loads, edits and links event records, then turns a chosen event into a filled play record.
 * Reading a stream leaves just an effect id and a sample reference; ResolveLinks has to follow, as
 * it turns these into a record pointer and a sample. To play a sound, a list picks an entry, and
 * the fill function draws its volume and rate and the group's next delay. The draws share one
 * state per thread, so each of them shifts the ones after it.
 */
#include "effects/FXEvents.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"

// --- The presentation generator ---------------------------------------------------

namespace {

// Threads start from the same constant, so two threads that were not seeded draw identical
// sequences. The mask keeps 31 bits, as SeedPresentationRandom does.
thread_local uint32_t t_presentationState = 0x2545F491u & 0x7FFFFFFFu;

constexpr uint32_t kTypeEffectReference = 0x73000b;
constexpr uint32_t kTypeEventType = 0x73000c;
constexpr uint32_t kTypePlayMode = 0x730011;
constexpr uint32_t kTypePriority = 0x730030;
constexpr uint32_t kTypeResourceLink = 0x410801;

double PresentationUnit() { return RandomUnitFromState(&t_presentationState); }

}  // namespace

void SeedPresentationRandom(uint32_t state) { t_presentationState = state & 0x7FFFFFFFu; }

// Both ends can be drawn. With low 3 and high 5 the span is 3, and a unit draw of 0.7 gives 2.1,
// cut to 2, so the result is 5. An empty or reversed range returns low and leaves the generator
// where it was.
int32_t PresentationRandomRange(int32_t low, int32_t high) {
  if (high <= low) return low;
  const int64_t span = static_cast<int64_t>(high) - low + 1;
  int64_t offset = static_cast<int64_t>(PresentationUnit() * static_cast<double>(span));
  if (offset >= span) offset = span - 1;
  return static_cast<int32_t>(low + offset);
}

float PresentationRandomRangeFloat(float low, float high) {
  if (!(high > low)) return low;
  const float value = static_cast<float>(low + PresentationUnit() * (static_cast<double>(high) - low));
  return value < low ? low : (value > high ? high : value);
}

// --- TFXEventSettings ----------------------------------------------------------------

TFXEventSettings::TFXEventSettings() { sample.SetNotifyTarget(this); }

void TFXEventSettings::SerializeFields(TEStorageStream* stream) {
  TFXAbstractSettings::SerializeFields(stream);
  // Absent fields keep what the record holds: the default is its own value
  // on reading, the construction default on writing.
  const bool reading = stream->HasMode(kStorageModeRead);
  // With frequency at 22050, a stream without id 61 leaves 22050 on reading, while writing uses -1
  // as the default. The made values repeat the member initialisers in the header and have to
  // change with them.
  auto keepInt = [&](int32_t& field, int32_t made, int32_t id) {
    stream->SerializeIntDefault(field, reading ? field : made, id);
  };
  auto keepFloat = [&](float& field, float made, int32_t id) {
    stream->SerializeFloatDefault(field, reading ? field : made, id);
  };
  keepInt(effectId, -1, 50);
  keepFloat(start, 0.0f, 51);
  keepInt(eventType, kPlay, 52);
  keepInt(particles, 1, 54);
  keepInt(particlesDelta, 0, 55);
  keepFloat(delay, 1.0f, 56);
  keepFloat(delayDelta, 0.0f, 57);
  // The same field under a second id: when both are in the stream, 58 is read later and wins; when
  // 58 is absent, the value read under 51 stays.
  keepFloat(start, 0.0f, 58);
  keepFloat(startDelta, 0.0f, 59);
  keepInt(playMode, 0, 60);
  keepInt(frequency, -1, 61);
  keepInt(frequencyDelta, 0, 62);
  keepFloat(volume, 1.0f, 63);
  keepFloat(volumeDelta, 0.0f, 64);
  keepFloat(minDistance, 5.0f, 65);
  keepFloat(maxDistance, 80.0f, 66);
  keepInt(priority, 0, 69);
  stream->SerializeEmbedded(&sample, this, 70);
  keepFloat(fadeTime, 0.0f, 72);
  stream->SerializeByteDefault(linearFalloff, 0, 74);
  stream->SerializeFloatDefault(reverb, 0.3f, 75);
  stream->SerializeFloatDefault(lowPassMin, -1.0f, 76);
  stream->SerializeFloatDefault(lowPassMax, 0.0f, 77);
}

void TFXEventSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFXAbstractSettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Start (s)", "Time before the event starts", &start);
  answer.Float("Start (+-)", "Random delta for Start", &startDelta);
  if (answer.Declare("Delay (s)", "Delay between event triggerings", 0x400201)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(delay));
    } else {
      const float set = FloatFromPropertyWord(answer.Word());
      // Zero, negative and NaN values are dropped and the old delay stays, though the request
      // still counts as answered.
      if (set > 0.0f) delay = set;
    }
    answer.Answered();
  }
  answer.Float("Delay (+-)", "Random delta for Delay", &delayDelta);
  answer.Int("Particles", "Number of particles to spawn", &particles);
  answer.Int("Particles (+-)", "Random delta for Particles", &particlesDelta);
  if (answer.Declare("Effect", "The Effect to trigger", kTypeEffectReference)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromPointer(effect));
    } else {
      auto* item = reinterpret_cast<TEObject*>(answer.Word());
      auto* settings = item && item->IsKindOf(TFXAbstractSettings::kClassId) ? static_cast<TFXAbstractSettings*>(item)
                                                                             : nullptr;
      // Setting the value already held changes nothing: an event whose effectId 7 was not found
      // has a null effect, and setting null keeps the 7.
      if (settings != effect) {
        effect = settings;
        effectId = settings ? settings->id : -1;
      }
    }
    answer.Answered();
  }
  answer.Enum("Event Type", "Play=normal, PlayAtDeath=Play when the owner particle dies", kTypeEventType, &eventType);
  answer.Enum("Play Mode", "Normal=default, Follow=Follows the parent particles movement", kTypePlayMode, &playMode);
  answer.Member("SFX", "", kTypeResourceLink, &sample);
  answer.Float("SFX Volume (0-1)", "", &volume);
  answer.Float("SFX Volume (+-)", "", &volumeDelta);
  answer.Int("SFX Frequency", "", &frequency);
  answer.Int("SFX Frequency (+-)", "", &frequencyDelta);
  answer.Float("SFX Min Distance", "", &minDistance);
  answer.Float("SFX Max Distance", "", &maxDistance);
  answer.Enum("SFX Priority", "", kTypePriority, &priority);
  answer.Float("SFX Reverb Volume", "", &reverb);
  answer.Float("SFX FadeInOut Time (s)", "Time the sample is faded in/out when played/stopped", &fadeTime);
  answer.Bool("SFX LinearFalloff", "Sets whether the sample uses linear falloff for volume over distance",
              &linearFalloff);
  answer.Float("SFX Low Pass Filter Min Distance",
               "Distance at which the low pass filter starts affecting the sample (negative disables the feature)",
               &lowPassMin);
  answer.Float("SFX Low Pass Filter Max Distance",
               "Distance at which the low pass filter cuts off the sample completely (ignored if the min distance is "
               "negative)",
               &lowPassMax);
}

void TFXEventSettings::Detach() {
  sample.Detach();
  TFXAbstractSettings::Detach();
}

bool TFXEventSettings::IsEndless(TEObjectList* visited) {
  if (time < 0.0f && delay > 0.0f) return true;
  return effect ? effect->IsEndless(visited) : false;
}

void TFXEventSettings::ResolveLinks(TEResourceManager* table, TFXAbstractSettingsList* list) {
  // The link has to be attached before GetResource can decide the event type below. A sample that
  // does not resolve leaves eventType as it was.
  sample.Attach(this, table, nullptr);
  if (!sample.GetReference().IsEmpty() && sample.GetResource()) eventType = kSound;
  owner = list;
  // Cleared first so that a pointer from an earlier list does not survive a null list or an id
  // that is no longer found; effectId itself stays.
  effect = nullptr;
  if (list) {
    // Searched from the end, so of several records with the same id the last one wins, unless it
    // holds this event; then an earlier one is tried.
    for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
      TESettings* item = list->GetSettings(i);
      if (!item || item->id != effectId || !item->IsKindOf(TFXAbstractSettings::kClassId)) continue;
      // A record whose own events hold this one would emit itself.
      auto* settings = static_cast<TFXAbstractSettings*>(item);
      if (settings->HoldsEvent(this)) continue;
      effect = settings;
      break;
    }
  }
  // A maximum of 15 with a minimum of 20 becomes 21. The negated test catches NaN as well.
  if (!(lowPassMax > lowPassMin)) lowPassMax = lowPassMin + 1.0f;
}

TSESFXResource* TFXEventSettings::GetSample() {
  if (sample.GetReference().IsEmpty()) return nullptr;
  TEResource* resource = sample.GetResource();
  return resource && resource->IsKindOf(TSESFXResource::kClassId) ? static_cast<TSESFXResource*>(resource) : nullptr;
}

int32_t TFXEventSettings::GetRandomFrequency() {
  // Computed in 64 bits because the sum or difference can leave the int32_t range. 22050 with
  // delta 1000 draws from 21050 to 23050; a negative delta makes low exceed high and gives the
  // plain frequency.
  const int64_t low = static_cast<int64_t>(frequency) - frequencyDelta;
  const int64_t high = static_cast<int64_t>(frequency) + frequencyDelta;
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  const int32_t f = low <= high ? PresentationRandomRange(clamp(low), clamp(high)) : frequency;
  if (f == -1) return -1;
  TSESFXResource* resource = GetSample();
  return resource ? ScaleEventFrequency(resource, f) : f;
}

// --- TFXEventSettingsList --------------------------------------------------------------

void TFXEventSettingsList::SerializeFields(TEStorageStream* stream) {
  TFXAbstractSettingsList::SerializeFields(stream);
  stream->SerializeIntDefault(maxSimultaneous, 0, 20);
  stream->SerializeFloatDefault(nextDelay, 0.0f, 21);
  stream->SerializeFloatDefault(nextDelayDelta, 0.0f, 22);
}

void TFXEventSettingsList::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Int("MaxSimultaneous", "Maximum number of sounds from this group that can be plated at once",
             &maxSimultaneous);
  answer.Float("NextDelay (s)", "Minimum time that must pass before another sound from this group can be played",
               &nextDelay);
  answer.Float("NextDelay (+-)", "+- added to NextDelay", &nextDelayDelta);
}

void TFXEventSettingsList::ResolveLinks(TEResourceManager* table, TFXAbstractSettingsList* list) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TFXEventSettings::kClassId)) static_cast<TFXEventSettings*>(item)->ResolveLinks(table, list);
  }
}

// Draws an index, rejects the one stored in lastPick and draws again until an event turns up. With
// three entries and lastPick 1, a draw of 0.5 gives 1.5, cut to 1, and is rejected.
TFXEventSettings* TFXEventSettingsList::PickRandomEntry() {
  const int32_t n = GetCount();
  if (n <= 0) return nullptr;
  // Without at least one event in the list, the loop below would not end for two or more entries.
  bool any = false;
  for (int32_t i = 0; i < n && !any; ++i) any = GetItem(i) && GetItem(i)->IsKindOf(TFXEventSettings::kClassId);
  if (!any) return nullptr;
  // A sole entry would match its own last pick on each later call and be rejected for ever, so the
  // memory is cleared.
  if (n == 1) lastPick.store(-1);
  for (;;) {
    int32_t i = static_cast<int32_t>(PresentationUnit() * n);
    if (i > n - 1) i = n - 1;
    int32_t last = lastPick.load();
    if (i == last) continue;
    // Stored even for an entry that is not an event: with an event at 0 and another object at 1,
    // picking 1 is what frees 0 for the next turn.
    lastPick.store(i);
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TFXEventSettings::kClassId)) return static_cast<TFXEventSettings*>(item);
    if (n == 1) return nullptr;
  }
}

int64_t TFXEventSettingsList::GetRandomNextDelay() {
  const double seconds = PresentationRandomRangeFloat(nextDelay - nextDelayDelta, nextDelay + nextDelayDelta);
  const double micro = seconds * 1000000.0;
  // Converting a double beyond the int64_t range is undefined, so both ends saturate. The negated
  // test also catches NaN, which becomes 0.
  if (!(micro > -9.2e18)) return micro != micro ? 0 : INT64_MIN;
  if (micro > 9.2e18) return INT64_MAX;
  return static_cast<int64_t>(micro);
}

// --- Filling play records ------------------------------------------------------------

int32_t FillSamplePlayInfoFromEvent(TSESamplePlayInfo* info, TFXEventSettings* event, TFXEventSettingsList* list,
                                    bool looping) {
  // The failing returns come before the first write, so on -1 the record is unchanged.
  if (!info || !event) return -1;
  TSESFXResource* resource = event->GetSample();
  if (!resource) return -1;
  info->sample = resource;
  info->volume = PresentationRandomRangeFloat(event->volume - event->volumeDelta, event->volume + event->volumeDelta);
  info->rate = event->GetRandomFrequency();
  info->priority = event->priority;
  info->reverbLevel = event->reverb;
  // Reset before the list is looked at, so a record used earlier for a grouped sound does not keep
  // that group when list is null.
  info->group = nullptr;
  info->nextDelay = 0;
  info->groupLimit = 0;
  if (list) info->SetGroup(list, list->GetRandomNextDelay(), list->maxSimultaneous);
  info->lowPassStart = event->lowPassMin;
  info->lowPassEnd = event->lowPassMax;
  info->minimumDistance = event->minDistance;
  info->maximumDistance = event->maxDistance;
  info->loopCount = looping ? 0 : 1;
  info->linearFalloff = event->linearFalloff;
  const double micro = static_cast<double>(event->fadeTime) * 1000000.0;
  info->fadeTime = micro != micro ? 0 : (micro > 9.2e18 ? INT64_MAX : (micro < -9.2e18 ? INT64_MIN : static_cast<int64_t>(micro)));
  return 0;
}

int32_t FillRandomSamplePlayInfo(TFXEventSettingsList* list, TSESamplePlayInfo* info) {
  if (!list) return -1;
  // An empty list picks null, which the fill function turns into -1. The pick is made before info
  // is tested, so lastPick moves on even when nothing gets filled.
  return FillSamplePlayInfoFromEvent(info, list->PickRandomEntry(), list, false);
}

