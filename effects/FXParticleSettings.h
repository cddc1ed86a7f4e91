// Particle settings: one kind of particle of an effect resource, how it
// moves, lives, animates its size, image, colour and opacity, how it is drawn
// and which events (sub-emitters and sounds) it carries.
#pragma once
#include <cstdint>

#include "effects/FXEvents.h"

class TEResourceManager;

class TFXParticleSettings : public TFXAbstractSettings {
  TE_CLASS_INFO(TFXParticleSettings, TFXAbstractSettings, 0x730004)

 public:
  // Animation modes (size, image, colour).
  static constexpr int32_t kAnimateRandom = 0;
  static constexpr int32_t kAnimateConstant = 13;
  // Image modes drawn otherwise than as a plain particle.
  static constexpr int32_t kImageGhosts = 8;
  static constexpr int32_t kImageLight = 9;
  static constexpr int32_t kImageGhostsFixedSize = 11;
  static constexpr int32_t kImageSprite = 12;
  // Fade modes.
  static constexpr int32_t kFadeRandom = 12;
  static constexpr int32_t kFadeIn = 13;
  static constexpr int32_t kFadeOut = 14;
  static constexpr int32_t kFadeInOut = 15;
  static constexpr int32_t kFadePulse = 16;
  static constexpr int32_t kFadeFlicker = 17;
  // Particle types.
  static constexpr int32_t kFlat = 0;
  static constexpr int32_t kRotated = 1;
  static constexpr int32_t kOriented = 3;

  TFXParticleSettings();

  // The shared fields, then 58/69 colours, 67 colour time, 68 colour mode,
  // 56/57 fade range, 53 fade time, 55 fade mode, 52/59 image range, 62 image
  // time, 60 image mode, 61 size time, 50 the events, 65/66 two spare
  // vectors, 71 blend, 72 particle type, 70/64/63 max, far and near cull
  // distances.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Detaches the events' sample links.
  void Detach() override;
  // An endless visible particle, or an event that is endless; each record
  // is asked once per question.
  bool IsEndless(TEObjectList* visited) override;
  bool HoldsEvent(const TEObject* event) const override;

  // Readies the record for playing: default cull distance, older fade modes
  // split into fade and blend, the events resolved against `list` and
  // `table`, constant colour and size found, rates derived.
  void PrepareLinks(TEResourceManager* table, TFXAbstractSettingsList* list);
  // Reciprocals of the four animation times (0 for a time of 0) and the
  // colour differences by channel.
  void PrepareRates();
  int32_t GetEventCount() const { return events.GetCount(); }
  // Image Mode 9 and 12 records carry an object (light) of their own.
  bool IsAdvanced() const { return imageMode == kImageLight || imageMode == kImageSprite; }
  // Life used for ending: ghost trails outlive the particle.
  float EffectiveLife(float life) const;

  uint32_t colorMin = 0xffffff;
  uint32_t colorMax = 0xffffff;
  float colorTime = 0.0f;
  int32_t colorMode = 0;
  float fadeMin = 1.0f;
  float fadeMax = 1.0f;
  float fadeTime = 0.0f;
  int32_t fadeMode = kFadeRandom;
  int32_t imageMin = -1;
  int32_t imageMax = -1;
  float imageTime = 0.1f;
  int32_t imageMode = 0;
  float sizeTime = 0.0f;
  TFXEventSettingsList events;
  TEVector3 spare1{0.0f, 0.0f, 0.0f};
  TEVector3 spare2{0.0f, 0.0f, 0.0f};
  int32_t blendMode = 0;
  int32_t particleType = kFlat;
  float fadeRate = 0.0f;
  float colorRate = 0.0f;
  float imageRate = 0.0f;
  float sizeRate = 0.0f;
  int32_t colorDelta[3] = {0, 0, 0};  // blue, green, red: Max - Min
  float maxCullDistance = 100.0f;
  float farCullDistance = 40.0f;
  float nearCullDistance = 20.0f;
};

class TFXParticleSettingsList : public TFXAbstractSettingsList {
  TE_CLASS_INFO(TFXParticleSettingsList, TFXAbstractSettingsList, 0x730005)

 public:
  const char* GetNamePrefix() const override { return "FX"; }
  uint32_t GetItemClassId() const override { return TFXParticleSettings::kClassId; }
};
