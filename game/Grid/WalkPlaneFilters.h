// The game's node filters for walk planes: a node on a moving walk plane that
// counts as a wall is only for movers that can move on walls. The verdict per
// plane is remembered from one BeginSearch to the next (layers 128..383 in a
// table, others in two lists until EndSearch).
#pragma once
#include <cstdint>
#include <vector>

#include "kz/Grid/KZNodeFilter.h"

class TKZWorld;
class TLocalEntity;

// True for a node on a walk plane that is a wall: surface type 1, or type 0
// with the plane's up direction's y below the threshold. Terrain, block
// fields and planes the world does not know are no walls.
bool IsWallPlaneNode(const TKZNode& node, TKZWorld* world, float threshold);

class TWalkPlaneNodeFilter : public TKZWalkPlaneNodeFilter {
  TE_CLASS_INFO(TWalkPlaneNodeFilter, TKZWalkPlaneNodeFilter, 0x46A031)

 public:
  enum : int32_t { kAcceptAll = 0, kSameKind = 1, kNoWalls = 2 };
  static constexpr int32_t kCacheLayers = 256;  // layers 128..383

  TWalkPlaneNodeFilter() { Reset(); }
  ~TWalkPlaneNodeFilter() override { Reset(); }

  // Mode 0, no reference, no world, both lists emptied (the table stays).
  void Reset();
  // Reset, then the mode, world, wall threshold and the reference (when
  // given).
  void Setup(const TKZNode* reference, int32_t mode, TKZWorld* world, float threshold);

  int32_t BeginSearch() override;
  int32_t EndSearch() override;
  // Mode 0 every node; 1 the reference's layer or the same side of 128; 2
  // the wall check; any other mode none.
  bool AcceptNode(const TKZNode& node) override;

  int32_t mode = kAcceptAll;
  TKZNode reference = {-1, -1, -1};
  TKZWorld* world = nullptr;
  float wallThreshold = __builtin_huge_valf();
  uint8_t verdicts[kCacheLayers] = {};  // 0 not judged, 1 accepted, 2 refused
  std::vector<int32_t> refusedLayers;
  std::vector<int32_t> acceptedLayers;
  int32_t judgements = 0;  // wall judgements made (planes looked up)

 private:
  bool AcceptWallCheck(const TKZNode& node);
};

class TCharacterWalkPlaneNodeFilter : public TWalkPlaneNodeFilter {
  TE_CLASS_INFO(TCharacterWalkPlaneNodeFilter, TWalkPlaneNodeFilter, 0x46A032)

 public:
  // -1 without a character or its resource; else mode 0 for a character
  // that moves on walls, 2 for one that does not, with its world: 0.
  int32_t SetupForCharacter(TLocalEntity* character, TKZWorld* world, float threshold);

  TLocalEntity* character = nullptr;  // borrowed
};
