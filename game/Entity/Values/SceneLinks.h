// Entity links to what the map's scenes play: camera sequences and
// cut-scenes. Placed objects (entry points, towers) hold them as well as the
// camera and cut-scene code, so they live below both.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntityComponent.h"

// An entity link that accepts camera sequences only.
class TCameraSequenceELink : public TKZELink {
  TE_CLASS_INFO(TCameraSequenceELink, TKZELink, 0x460738)

 public:
  static constexpr uint32_t kCameraSequenceMRClassId = 0x460731;

  const uint32_t* GetClassFilter() override;
};

// An entity link that accepts cut-scene map resources only.
class TCutsceneMRLink : public TKZELink {
  TE_CLASS_INFO(TCutsceneMRLink, TKZELink, 0x46065a)

 public:
  static constexpr uint32_t kCutSceneMRClassId = 0x460653;

  const uint32_t* GetClassFilter() override;
};
