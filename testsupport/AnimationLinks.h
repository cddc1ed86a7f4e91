// The animation links and float fields an object holds, found through its
// stored form: what its archive writes, at any depth (in embedded members,
// lists and held objects alike). Tests and fuzz targets point the links at
// an animation and give the fields the values a pack could hold.
#pragma once
#include <vector>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/World/KZHookUp.h"

namespace testsupport {

class AnimationLinkFinder : public TEWriteStorageStream {
 public:
  explicit AnimationLinkFinder(TEStream* target) : TEWriteStorageStream(target) {}
  void SerializeEmbedded(TEObject* object, TEObject* holder, int32_t id) override {
    if (object && object->IsKindOf(TKZAnimationLink::kClassId))
      links.push_back(static_cast<TKZAnimationLink*>(object));
    TEWriteStorageStream::SerializeEmbedded(object, holder, id);
  }
  std::vector<TKZAnimationLink*> links;
};

// Gives every float field the object's archive writes (at any depth) the
// value: the values a pack may hold in any of them.
class FloatFieldSetter : public TEWriteStorageStream {
 public:
  FloatFieldSetter(TEStream* target, float value) : TEWriteStorageStream(target), value_(value) {}
  void SerializeFloat(float& field, int32_t id) override {
    field = value_;
    TEWriteStorageStream::SerializeFloat(field, id);
  }
  void SerializeFloatDefault(float& field, float defaultValue, int32_t id) override {
    field = value_;
    TEWriteStorageStream::SerializeFloatDefault(field, defaultValue, id);
  }

 private:
  float value_;
};

inline void SetEveryFloatField(TEObject& object, float value) {
  TEMemoryStream bytes;
  FloatFieldSetter setter(&bytes, value);
  object.Serialize(&setter);
}

inline std::vector<TKZAnimationLink*> AnimationLinksOf(TEObject& object) {
  TEMemoryStream bytes;
  AnimationLinkFinder finder(&bytes);
  object.Serialize(&finder);
  return finder.links;
}

}  // namespace testsupport
