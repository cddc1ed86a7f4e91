// Picking the player's focus target: the candidates the player may focus
// or lock on, scored by priority, by angle from the reference direction and
// by distance; the history that makes repeated lock presses step through
// them; and what a candidate answers to the interaction query on behalf of
// the player.
//
// Simulation thread only; candidates come in the entity octree's order, so
// every station picks alike.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "game/Entity/Core/LocalEntityList.h"
#include "render/Device/REFrustumRecord.h"

class TKZEntity;
class TPlayerE;

// Targets recently picked as the best one.
class TFocusHateList : public TLocalEntityList {
  TE_CLASS_INFO(TFocusHateList, TLocalEntityList, 0x46BC3A)
};

// What a candidate answers to the interaction query asked for the player.
struct TFocusInteraction {
  int32_t kind = -1;  // -1: no interaction
  bool targetable = false;
  bool autoFocusable = false;
  int32_t basePriority = 0;
  int32_t colourPriorities[4] = {0, 0, 0, 0};  // brown, red, green, blue
  const void* description = nullptr;           // the same for candidates of one description
};
// Installed by the program: how a candidate answers the query (the player
// asking, with the lock flag). False when it answers nothing.
using FocusInteractionQuery = bool (*)(TKZEntity* candidate, TPlayerE* player, bool useLock, TFocusInteraction* out);
void SetFocusInteractionQuery(FocusInteractionQuery query);
bool QueryFocusInteraction(TKZEntity* candidate, TPlayerE* player, bool useLock, TFocusInteraction* out);

// A request to the picker.
struct TPickRequest {
  static constexpr int32_t kBest = 0;
  static constexpr int32_t kNegativeSide = 1;
  static constexpr int32_t kPositiveSide = 2;
  int32_t mode = kBest;
  TKZEntity* current = nullptr;  // modes 1 and 2
  bool useLock = false;
  int32_t colourMask = 0xFFFF;
  float maxAngle = -1.0f;  // radians; negative: the settings' focus angle
};

// The control settings the picker reads.
struct TFocusSettings {
  float range = 25.0f;
  float angleDegrees = 35.0f;
  float anglePriority = 0.5f;
  float distancePriority = 1.0f;
  float distancePriorityMin = 1.0f;
};

// One candidate as the picker scores it.
struct TFocusCandidate {
  TKZEntity* entity = nullptr;  // not counted
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector3 centre = {0.0f, 0.0f, 0.0f};  // of its bounding sphere
  float radius = 0.0f;
  TFocusInteraction interaction;
};

// Where the picker looks from: the acting character's position, the
// horizontal unit reference direction and the view frustum.
struct TFocusFrame {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector2 forward = {0.0f, 1.0f};
  TREFrustumRecord frustum;
};

// Whether the point lies inside the frustum (its far distance as given).
bool FrustumHoldsPoint(const TREFrustumRecord& frustum, const TEVector3& point);
// The signed horizontal angle of the point from the frame's forward.
float SignedFocusAngle(const TFocusFrame& frame, const TEVector3& point);

// The index of the best candidate, or -1. In mode 0 a candidate in the
// history weighs 10,000,000 less, one sharing a description with a history
// entry 8,000,000 less. Higher priority wins; at equal priority the higher
// score; equal scores keep the earlier candidate.
int32_t PickBestCandidate(const std::vector<TFocusCandidate>& candidates, const TPickRequest& request,
                          const TFocusFrame& frame, const TFocusSettings& settings, const TFocusHateList* history,
                          const std::vector<const void*>& historyDescriptions);

// The automatic focus among the candidates: auto-focusable ones within the
// search box ahead (5 m long, 5 tan(pi/8) m to each side), in front, inside
// the view and the focus angle; the highest mode-0 score wins. -1: none.
int32_t PickAutoFocusCandidate(const std::vector<TFocusCandidate>& candidates, const TFocusFrame& frame,
                               const TFocusSettings& settings);
constexpr float kAutoFocusLength = 5.0f;

// A best pick joins the history, stamped with the world time; when it is
// in the history already (every candidate has been picked) the history
// starts over with it.
void NoteBestPick(TFocusHateList* history, int64_t* stamp, TKZEntity* picked, int64_t now);

