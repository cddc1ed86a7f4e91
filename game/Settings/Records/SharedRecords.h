// Small records that placed objects, blocks and machines share: the edit
// sphere, the magnet interface base (game/Entity/MagnetInterface.h), the
// suckable-prop link, the speech
// command record with its name field, and the instance block of a
// multimedia item's entries.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Entity/Values/MagnetInterface.h"
#include "kz/Core/KZResourceLink.h"

// The sphere that marks a placed object in the editor and gives area objects
// their extent: 20 radius, 21 centre (always written).
class TEditSphere : public TEObject {
  TE_CLASS_INFO(TEditSphere, TEObject, 0x4600c9)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // "XYZ" (the centre) and "Radius".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEVector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};

// A link to a suckable prop resource (class id kSuckablePropClassId or
// derived); nothing else is accepted.
class TSuckablePropOLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TSuckablePropOLinkR, TKZResourceLink, 0x463126)

 public:
  static constexpr uint32_t kSuckablePropClassId = 0x4646c5;

  uint32_t GetTargetClassId() override { return kSuckablePropClassId; }
  bool AcceptsResource(TEResource* resource) override;
};

// The speech command a speech request posts (image command 8239 to the
// speaker's image, or a scene message without a speaker).
struct TSpeechCommandRecord {
  static constexpr int32_t kImageCommand = 8239;
  static constexpr int32_t kNameSize = 40;  // with the terminator

  int32_t speechId;
  int32_t value;
  float volume;
  uint8_t flags[3];
  float offsets[3];
  float distance;
  float delay;
  uint8_t moreFlags[2];
  int32_t target;
  char speakerName[kNameSize];
  // The speech manager's own fields go here.
  uint8_t lastFlag;
};

// Fills the record's starting values: id -1, value 0, volume 1.0, flags 1,
// offsets 0, distance -1.0, delay 0, flags 1, target -1, an empty name, last
// flag 0.
void InitSpeechCommand(TSpeechCommandRecord* record);
// Copies a name shorter than the name field, with its terminator, and
// answers the position just after the terminator in the name; a null name
// or a longer one is not copied and the name itself is answered.
const char* StoreShortName(const char* name, TSpeechCommandRecord* record);

// The per-instance entries of a multimedia item: the item resource, the
// capacity, the used count and room for the entries (four words each) after
// the header.
struct TMultimediaInstanceEntry {
  int32_t words[4];
};
struct TMultimediaInstanceBlock {
  TEObject* itemResource;
  int32_t capacity;
  int32_t used;

  TMultimediaInstanceEntry* Entries() { return reinterpret_cast<TMultimediaInstanceEntry*>(this + 1); }
};
// A zeroed block with room for the capacity's entries (at least one), from
// the thread's heap; null for a negative capacity, a block that would not
// fit 32 bits, or when no heap can supply it. Freed with ThreadHeapFree.
TMultimediaInstanceBlock* AllocMultimediaInstanceBlock(int32_t capacity, TEObject* itemResource);
