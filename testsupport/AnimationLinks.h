// The animation links an object holds, found through its stored form: every
// link its archive writes as an embedded object, at any depth (in embedded
// members, lists and held objects alike). Tests and fuzz targets point them
// at an animation or give them the speeds and fades a pack could hold.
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

inline std::vector<TKZAnimationLink*> AnimationLinksOf(TEObject& object) {
  TEMemoryStream bytes;
  AnimationLinkFinder finder(&bytes);
  object.Serialize(&finder);
  return finder.links;
}

}  // namespace testsupport
