// Which transportables a commit point accepts: 40 generic, 41 tower parts,
// 42 food, 43 wheel spokes, 44 subdued characters.
#pragma once
#include "base/Object/EObject.h"

class TTransportableCommitAcceptFilter : public TEObject {
  TE_CLASS_INFO(TTransportableCommitAcceptFilter, TEObject, 0x4600d9)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Whether transportables of the kind (0 generic, 1 tower part, 2 food, 3
  // wheel spoke, 4 subdued character) are accepted; false for other kinds.
  bool Accepts(int32_t kind) const;

  bool generic = false;
  bool towerPart = false;
  bool food = false;
  bool wheelSpoke = false;
  bool subduedCharacters = false;
};
