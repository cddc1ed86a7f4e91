// What the character resource asks of a character's mixer: the pose matrix
// of a bone slot for its forward direction (20 the root, 21 the "Forward"
// marker), null when the model lacks the bone, which the character mixer
// answers and tests answer with fixed poses; and the bone bits its
// deformation configurations mark.
#pragma once
#include <cstdint>
#include <vector>

struct TEMatrix4x4;

class TCharacterBonePose {
 public:
  virtual const TEMatrix4x4* GetBoneMatrix(int32_t slot) = 0;

 protected:
  ~TCharacterBonePose() = default;
};

// One bit per pose-matrix index, grown zero-filled on demand.
class TCBoneBits {
 public:
  void Clear() { bytes_.clear(); }
  void Set(int32_t index);
  bool Test(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index >> 3) < bytes_.size() &&
           (bytes_[static_cast<size_t>(index >> 3)] >> (index & 7) & 1) != 0;
  }
  int32_t GetByteCount() const { return static_cast<int32_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};
