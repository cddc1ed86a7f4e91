// The default character classes: the plain character classes under their
// own class ids.
#pragma once
#include <cstdint>

#include "game/Characters/Core/Character.h"
#include "game/Characters/View/CharacterImage.h"

class TKZScriptManager;

class TDefaultCE : public TCharacterE {
  TE_CLASS_INFO(TDefaultCE, TCharacterE, 0x464000)

 public:
  // A new TDefaultCV.
  void CreateView(TERef& out) override;
  bool KeepsOwnOccupancyTest() const override;
};

class TDefaultCI : public TCharacterI {
  TE_CLASS_INFO(TDefaultCI, TCharacterI, 0x464001)
};

class TDefaultCV : public TCharacterV {
  TE_CLASS_INFO(TDefaultCV, TCharacterV, 0x464002)

 public:
  // A new TDefaultCI.
  void CreateImage(TERef& out) override;
};

// Makes plain TCharacterE entities (the base's CreateEntity).
class TDefaultCR : public TCharacterR {
  TE_CLASS_INFO(TDefaultCR, TCharacterR, 0x464003)

 public:
  const char* GetTypeTag() override { return "Default"; }
};

// Notes a raised event id in the script manager's list of raised events.
void AppendEventId(TKZScriptManager* manager, int32_t id);

