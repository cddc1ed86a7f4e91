// The player's debug drawings: markers, quads, boxes, spheres, capsules,
// lines and circles, each with its colour and (but markers) a lifetime in
// seconds, -1 for permanent. The player entity gathers them, its view takes
// them over after each change and its image keeps and ages them.
#pragma once
#include <cstdint>
#include <vector>

#include <cmath>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

struct TPlayerDebugDrawings {
  static constexpr float kPermanent = -1.0f;
  // The most the image keeps of each kind; lines may be more.
  static constexpr int32_t kLimit = 2000;
  static constexpr int32_t kLineLimit = 5000;

  struct Marker {
    TEVector3 point;
    uint32_t colour;
  };
  struct Quad {
    TEVector3 corners[4];
    uint32_t colour;
    float lifetime;
  };
  struct Box {
    TEVector3 corners[8];
    uint32_t colour;
    float lifetime;
  };
  struct Sphere {
    TEVector3 centre;
    float radius;
    uint32_t colour;
    float lifetime;
  };
  struct Capsule {
    TEVector3 ends[2];
    float radius;
    uint32_t colour;
    float lifetime;
  };
  struct Line {
    TEVector3 ends[2];
    uint32_t colour;
    float lifetime;
  };
  struct Circle {
    TEVector3 centre;
    TEVector3 axis;
    float radius;
    uint32_t colour;
    float lifetime;
  };

  std::vector<Marker> markers;
  std::vector<Quad> quads;
  std::vector<Box> boxes;
  std::vector<Sphere> spheres;
  std::vector<Capsule> capsules;
  std::vector<Line> lines;
  std::vector<Circle> circles;

  bool IsEmpty() const;
  void Clear();
  // Every drawing of `from` joins the end of these lists; `from` is left
  // empty.
  void TakeAll(TPlayerDebugDrawings& from);
  // The batch joins the end of these lists up to each kind's limit; a kind
  // whose batch would pass its limit takes only what still fits and logs
  // "Too many debug <kind> to render!" at level 4.
  void AppendLimited(const TPlayerDebugDrawings& batch);
  // Every drawing with a lifetime other than -1 loses the elapsed
  // microseconds and goes when its lifetime reaches 0 or less; a lifetime
  // that is no number goes at once.
  void Age(int64_t elapsed);
};

// A sound set to play at a point for one player's screen (none: set null,
// player -1, position +infinity).
struct TPlayerPositionalSound {
  TERef set;  // the sound-set resource
  int32_t playerId = -1;
  TEVector3 position = {INFINITY, INFINITY, INFINITY};
};
