// "FaceExpressions" of a character resource: seven facial-animation links,
// one per mood, edited with the resource and resolved with its links.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "game/Entity/Values/FaceFXLink.h"

class TEResourceManager;
class TELibrary;

class TCFaceExpressions : public TEObject {
  TE_CLASS_INFO(TCFaceExpressions, TEObject, 0x4640e0)

 public:
  static constexpr int32_t kCount = 7;
  // The moods in their order; saved as 30 to 36.
  static const char* const kNames[kCount];

  // The expression object is the notify target of each link.
  TCFaceExpressions();
  // 30-36 the links, embedded, in order.
  void SerializeFields(TEStorageStream* stream) override;
  // The seven names, each the embedded link.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Attaches each link's resource link, in order.
  void ResolveLinks(TEResourceManager* manager, TELibrary* library);
  // Detaches them, in the same order.
  void ReleaseLinks();

  TFaceFXLink& Link(int32_t index) { return links[index]; }

  // Smile, Mad, Arrogant, Stupid, Pain, Surprised, Sad; members are
  // destroyed in reverse order.
  TFaceFXLink links[kCount];
};

