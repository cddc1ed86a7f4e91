// Level-of-detail cross-fading: images whose resource has a high- and a
// low-detail model switch between them with a distance hysteresis and blend
// them by a dithered cross-fade. The resource side (TLODCrossFaderR) may
// override the distances of the detail level; the live state
// (TLODCrossFaderI) sits in the image.
#pragma once
#include <cstdint>

#include "game/Settings/System/DetailSettings.h"

class TKZLocalImage;
class TRECamera;
class TREModelResource;
class TLODCrossFaderI;

class TLODCrossFaderR : public TSettingsGroup {
  VT_SETTINGS_CLASS(TLODCrossFaderR, TSettingsGroup, 0x46309e)

 public:
  // Resets the fader to {fade 1, threshold 0, no resource, no image, steady,
  // time 0}; with an image it then takes the resource, the image and the
  // scene time and waits for its first decision: 0. Without an image it
  // stays reset: -1.
  static int32_t SetupFader(int64_t sceneTime, TLODCrossFaderI* fader, const TLODCrossFaderR* resource,
                            TKZLocalImage* image);

  bool useOverrides = false;
  TLODCrossFaderDistancesR overrideDistances;
};

// The nine-word record a draw of the owning image takes: bit 0 of the first
// word, the fade factor (a float: negative selects the complementary dither
// pattern) in the seventh, the draw pass argument in the eighth.
struct TLODDrawParameters {
  uint32_t words[9] = {};

  float GetFadeFactor() const;
  void SetFadeFactor(float factor);
};

struct TLODDrawRequest {
  TREModelResource* highDetail = nullptr;
  TREModelResource* lowDetail = nullptr;  // null: no cross-fading
  const TRECamera* camera = nullptr;
  float scale = 1.0f;
  TLODDrawParameters parameters;
};

class TLODCrossFaderI {
 public:
  enum State : int32_t { kUninitialised = 0, kSteady = 1, kFadingIn = 2, kFadingOut = 3 };

  virtual ~TLODCrossFaderI() = default;

  // Draws one model of the owning image; negative on failure. The image
  // classes draw here; the base draws nothing.
  virtual int32_t DrawModel(TREModelResource* model, const TLODDrawParameters& parameters);

  // The distances in effect: the resource's overrides when it uses them, else
  // the scene's detail level's; without a resource 0, 0 and speed 1.
  float GetHighDetailRange() const;
  float GetLowDetailRange() const;
  float GetFadeSpeed() const;

  // 1 when the camera is within the threshold of the model's bounding sphere
  // (scaled, then placed by the image), 0 otherwise or without a model.
  float TestInRange(const TREModelResource* highDetail, const TRECamera* camera, float scale) const;
  // The first decision takes the test as it is; later ones start a fade when
  // the test crosses the fade value, with the threshold of the hysteresis.
  void UpdateTarget(const TREModelResource* highDetail, const TRECamera* camera, float scale);
  // Moves a fade on by the microseconds since the last update (a clock that
  // went back advances nothing); the time is kept in every state.
  void Advance(int64_t time);
  // Draws the high-detail model, the low one, or both cross-faded.
  int32_t Render(const TLODDrawRequest& request);
  int32_t DrawSingle(TREModelResource* model, const TLODDrawRequest& request);
  int32_t DrawCrossFaded(const TLODDrawRequest& request, float fade);

  // The detail level whose distances apply to images without overrides (the
  // display's chosen level); null: the distances' built-in values.
  static void SetSceneDistances(const TLODCrossFaderDistancesR* distances);

  const TLODCrossFaderR* resource = nullptr;
  TKZLocalImage* image = nullptr;
  float fade = 1.0f;
  int32_t state = kSteady;
  float threshold = 0.0f;
  int64_t lastTime = 0;
  TKZLocalImage* owner = nullptr;  // set by the image
};

void RegisterLODCrossFaderClasses();
