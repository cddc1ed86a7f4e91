// Multiplayer match settings (TMultiplayerRS): the respawn gate's safe range,
// the item a Vorthane drops in a plunder match, the players' score limits,
// and the eleven player colours with their lobby icons; the rule that turns
// up to four players' colour wishes into distinct colours.
#pragma once
#include <cstdint>

#include "game/Entity/Values/ItemLink.h"
#include "game/Settings/System/ResourceSettings.h"
#include "render/Resources/REImage.h"

class TELibrary;
class TEResourceManager;

// The colour table: eleven engine colours (red in the low byte, alpha in the
// high byte) and their lobby icons.
class TMultiplayerPlayerColors : public TSettingsGroup {
  VT_SETTINGS_CLASS(TMultiplayerPlayerColors, TSettingsGroup, 0x4600ce)

 public:
  static constexpr int32_t kColourCount = 11;
  enum Colour : int32_t { kBlack, kWhite, kYellow, kOrange, kPink, kRed, kPurple, kBlue, kGreen, kBrown, kSilver };

  TMultiplayerPlayerColors();

  virtual const char* GetDisplayName() const { return "Multiplayer Player Colors"; }
  // Attaches every icon link with these arguments.
  virtual void AttachIcons(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  // Detaches every icon link.
  virtual void DetachIcons();

  uint32_t colours[kColourCount] = {};
  TREImageLink icons[kColourCount];

 protected:
  // An edited colour is always opaque.
  void OnSettingSet(int32_t row) override;
};

class TMultiplayerRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TMultiplayerRS, TResourceSettings, 0x46009b)

 public:
  TMultiplayerRS();
  ~TMultiplayerRS() override;

  // The plunder item (treasure items only), then the icons with the settings
  // object as owner and no library.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // The plunder item, then the icons.
  int32_t ReleaseLinks() override;

  float gateSpawnSafeRange = 30.0f;
  TItemLinkR plunderGoldDropItem;
  // The constructor leaves the limits 0; the archive defaults apply when read.
  int32_t minPlunderScoreLimit = 0;
  int32_t maxPlunderScoreLimit = 0;
  int32_t plunderScoreLimitStep = 0;
  int32_t minDeathMatchScoreLimit = 0;
  int32_t maxDeathMatchScoreLimit = 0;
  int32_t deathMatchScoreLimitStep = 0;
  TMultiplayerPlayerColors playerColours;
};

// --- Colour assignment --------------------------------------------------------------

constexpr int32_t kNoPlayerColour = 128;
constexpr int32_t kColourRequestCount = 4;

// One player's wish: two colour indices (128 none), the colour it received
// (128 not yet) and that colour as floats.
struct TPlayerColourRequest {
  int32_t firstChoice = kNoPlayerColour;
  int32_t secondChoice = kNoPlayerColour;
  int32_t assigned = kNoPlayerColour;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct TColourAssignmentState {
  const TMultiplayerPlayerColors* table = nullptr;
  uint8_t taken[TMultiplayerPlayerColors::kColourCount] = {};
};

enum class TColourChoice { First, Second };

void InitPlayerColourRequest(TPlayerColourRequest* request);
// First choices for every colour, then second choices, then the lowest free
// colour for each request still without one; ties go to the lower request.
void AssignPlayerColours(const TMultiplayerPlayerColors* table, TPlayerColourRequest requests[kColourRequestCount],
                         TColourAssignmentState* state);
// Whether colour c is taken afterwards: the first unassigned request whose
// choice is c receives it.
bool TryAssignPlayerColour(int32_t c, TColourChoice choice, TPlayerColourRequest requests[kColourRequestCount],
                           TColourAssignmentState* state);
void ClearColourAssignment(TColourAssignmentState* state);

void RegisterMultiplayerSettingsClasses();
