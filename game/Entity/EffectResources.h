// Effect resources as the game's settings hold them so far: the base of the
// effect resources (their kinds and behaviour come with the skills and
// effects) and the owning list of them that settings archive and offer to the
// editor.
#pragma once

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TCEffectR : public TEObject {
  TE_CLASS_INFO(TCEffectR, TEObject, 0x46b002)
};

// Reading keeps effect resources only.
class TCEffectRList : public TEObjectList {
  TE_CLASS_INFO(TCEffectRList, TEObjectList, 0x46b003)

 public:
  void SerializeItems(TEStorageStream* stream) override;
};

void RegisterEffectResourceClasses();
