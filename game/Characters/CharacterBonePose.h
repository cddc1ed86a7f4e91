// What the character resource's forward direction asks of a character's
// mixer: the pose matrix of a bone slot (20 the root, 21 the "Forward"
// marker), null when the model lacks the bone. The character mixer answers
// it; tests answer fixed poses.
#pragma once
#include <cstdint>

struct TEMatrix4x4;

class TCharacterBonePose {
 public:
  virtual const TEMatrix4x4* GetBoneMatrix(int32_t slot) = 0;

 protected:
  ~TCharacterBonePose() = default;
};
