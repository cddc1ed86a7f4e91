// Sound events: one entry of an effect's or a sound's event list. In a
// particle effect an event emits particles of another record or moves the
// effect; as a sound it names a sample and how to vary it. A list of events
// is one sound of the game: each play picks one of its entries at random
// (never the same twice running), and the list is the group that limits how
// many of its sounds play at once and how soon the next may follow.
//
// Every draw here comes from the calling thread's presentation generator:
// sounds never touch the simulation's generator.
#pragma once
#include <atomic>
#include <cstdint>

#include "effects/FXSettings.h"
#include "kz/Sound/KZSoundRecords.h"
#include "sound/SoundResources.h"

class TEResourceManager;
class TFXEventSettingsList;

// The calling thread's presentation generator (the base generator's step on
// a state of its own per thread).
int32_t PresentationRandomRange(int32_t low, int32_t high);
float PresentationRandomRangeFloat(float low, float high);  // clamped to [low, high]
void SeedPresentationRandom(uint32_t state);

class TFXEventSettings : public TFXAbstractSettings {
  TE_CLASS_INFO(TFXEventSettings, TFXAbstractSettings, 0x730008)

 public:
  // Event types.
  static constexpr int32_t kPlay = 0;
  static constexpr int32_t kMove = 1;
  static constexpr int32_t kPlayAtDeath = 2;
  static constexpr int32_t kSound = 3;

  TFXEventSettings();

  // The shared fields, then 50 effect id, 51 start, 52 type, 54-55
  // particles, 56-57 delay, 58 start again, 59 start delta, 60 play mode,
  // 61-62 frequency, 63-64 volume, 65-66 distances, 69 priority, 70 the
  // sample link, 72 fade time, 74 linear falloff, 75 reverb, 76-77 low-pass
  // distances. Absent fields keep their values, 74-77 take their defaults.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Detaches the sample link.
  void Detach() override;
  // Endless life with a positive delay; else what the record it emits says.
  bool IsEndless(TEObjectList* visited) override;

  // Attaches the sample link (a resolving sample makes the event a sound),
  // finds the record it emits in `list` and keeps the low-pass maximum above
  // its minimum.
  void ResolveLinks(TEResourceManager* table, TFXAbstractSettingsList* list);
  // Hz, or -1: the sample keeps its rate.
  int32_t GetRandomFrequency();
  // The linked sample, or null.
  TSESFXResource* GetSample();

  TFXAbstractSettingsList* owner = nullptr;  // the list the emitted record is found in
  int32_t eventType = kPlay;
  int32_t playMode = 0;  // 1: emitted particles follow the parent
  int32_t spare = 0;
  float delay = 1.0f;
  float delayDelta = 0.0f;
  int32_t particles = 1;
  int32_t particlesDelta = 0;
  int32_t effectId = -1;
  TFXAbstractSettings* effect = nullptr;  // not counted
  float start = 0.0f;
  float startDelta = 0.0f;
  TSESFXResourceLink sample;
  int32_t priority = 0;
  int32_t frequency = -1;
  int32_t frequencyDelta = 0;
  float volume = 1.0f;
  float volumeDelta = 0.0f;
  float minDistance = 5.0f;
  float maxDistance = 80.0f;
  float reverb = 0.3f;
  float fadeTime = 0.0f;  // seconds
  uint8_t linearFalloff = 0;
  float lowPassMin = -1.0f;
  float lowPassMax = 0.0f;
};

class TFXEventSettingsList : public TFXAbstractSettingsList {
  TE_CLASS_INFO(TFXEventSettingsList, TFXAbstractSettingsList, 0x730017)

 public:
  const char* GetNamePrefix() const override { return "Event"; }
  uint32_t GetItemClassId() const override { return TFXEventSettings::kClassId; }
  // The list's next id (10), then 20 MaxSimultaneous, 21-22 NextDelay.
  void SerializeFields(TEStorageStream* stream) override;
  // "MaxSimultaneous", "NextDelay (s)" and "NextDelay (+-)" only.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Resolves every entry in order.
  void ResolveLinks(TEResourceManager* table, TFXAbstractSettingsList* list);
  // An entry at random, never the last one picked while there are two or
  // more; null for an empty list.
  TFXEventSettings* PickRandomEntry();
  // Microseconds.
  int64_t GetRandomNextDelay();

  std::atomic<int32_t> lastPick{-1};  // shared by the threads that play the list
  int32_t maxSimultaneous = 0;
  float nextDelay = 0.0f;
  float nextDelayDelta = 0.0f;
};

// A settings link naming an event of a list by its id.
class TFXEventSettingsLink : public TESettingsLink {
  TE_CLASS_INFO(TFXEventSettingsLink, TESettingsLink, 0x73003e)
};

// Fills a play record from the event (sample, variation, group of the list,
// distances, looping); the position and play id stay as they are. -1 when
// the event names no sample that can be found.
int32_t FillSamplePlayInfoFromEvent(TSESamplePlayInfo* info, TFXEventSettings* event,
                                    TFXEventSettingsList* list, bool looping);
// The same for an entry picked at random, not looping.
int32_t FillRandomSamplePlayInfo(TFXEventSettingsList* list, TSESamplePlayInfo* info);

