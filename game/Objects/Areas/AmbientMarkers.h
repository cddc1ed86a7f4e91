// Ambient markers: area markers that switch the map's ambient sound stream.
// Entering an ambient start marker's area starts its stream from the folder
// of ambient songs unless a stream plays already or a level script holds
// the music; entering an ambient end marker's area fades the playing stream
// out. Both raise the ordinary "OnEnter" and "OnLeave" events too. Their
// area is the area marker's in its ambient form: kinds 0 (sphere) and 1
// (box turned by "Box Angle"); any other kind contains nothing.
//
// Simulation thread only; the play and stop requests cross to the main
// thread as view messages.
#pragma once
#include <cstdint>

#include "game/Objects/Areas/AreaMarkers.h"
#include "kz/Sound/KZSoundRecords.h"

class TKZWorld;

class TAmbientMarkerSC : public TAreaMarkerSC {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientMarkerSC, TAreaMarkerSC, 0x4646b4, 0x4000098)

 public:
  void CreateInstance(TERef& out) override;
};

class TAmbientStartMarkerOR : public TAreaMarkerOR {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientStartMarkerOR, TAreaMarkerOR, 0x4646b3, 0x464603)

 public:
  const char* GetTypeTag() override { return "Ambient Start Marker"; }
  const char* GetDisplayName() const override { return "Ambient Start Marker"; }
  HRESULT CreateEntity(TERef& out) override;
  uint32_t GetTypeEnum() const override { return 0x4646b5; }
};

class TAmbientEndMarkerOR : public TAreaMarkerOR {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientEndMarkerOR, TAreaMarkerOR, 0x4646ba, 0x464603)

 public:
  const char* GetTypeTag() override { return "Ambient End Marker"; }
  const char* GetDisplayName() const override { return "Ambient End Marker"; }
  HRESULT CreateEntity(TERef& out) override;
  uint32_t GetTypeEnum() const override { return 0x4646b5; }
};

// The fields and behaviour both ambient markers share.
class TAmbientMarkerOE : public TAreaMarkerOE {
 public:
  TAmbientMarkerOE();
  // 70-78, 86 anchor, 84 offset (no pivot: a marker read from a map has it
  // off); the subclass's own fields follow.
  void SerializeFields(TEStorageStream* stream) override;
  bool IsAmbientForm() const override { return true; }
  uint32_t GetTypeEnum() const override { return 0x4646b5; }
  uint32_t GetAnchorEnum() const override { return 0x4646b6; }
  // Kinds 0 and 1 only.
  bool AreaContains(const TKZERegionSphere& sphere) override;
  // As the area marker's, without the paused check.
  void AreaEnter(TKZEntity* entity) override;
  void AreaLeave(TKZEntity* entity) override;

  // A time property in seconds stored as microseconds (below 0 taken as 0).
  static void TimeProperty(TEPropertyAnswer& answer, const char* name, const char* description, int64_t* field);
};

class TAmbientStartMarkerOE : public TAmbientMarkerOE {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientStartMarkerOE, TAmbientMarkerOE, 0x4646b0, 0x464600)

 public:
  static constexpr const char* kAmbientFolder = "Resources\\Songs\\Ambient\\";

  // The shared fields, then 88 stream file, 89 loop stream, 90 fade-in time.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TAmbientStartMarkerOR::kClassId; }
  // The events, then the stream starts unless one plays or a script holds
  // the music.
  void OnEntityEnter(TKZEntity* entity) override;

  // The stream's path in the ambient folder: the text after its last
  // backslash, or, without one, the whole text with every "/" turned into a
  // backslash (sub-folders kept). False (logged) for a path that would leave
  // the folder (a ".." part, a drive, a leading separator) or that does not
  // fit the play record; nothing is cut.
  static bool BuildStreamPath(const char* file, TEString* out);
  // The play record for the marker's stream, false when the path is refused.
  bool BuildPlayRecord(TSEStreamPlayInfo* out) const;

  TEString streamFile;
  uint8_t loopStream = 1;
  int64_t fadeInTime = 0;  // microseconds
};

class TAmbientEndMarkerOE : public TAmbientMarkerOE {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientEndMarkerOE, TAmbientMarkerOE, 0x4646b7, 0x464600)

 public:
  // The shared fields, then 88 fade-out time.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TAmbientEndMarkerOR::kClassId; }
  // The events, then the playing stream fades out (unless a script holds
  // the music); the world's stream record is reset in any case.
  void OnEntityEnter(TKZEntity* entity) override;

  int64_t fadeOutTime = 0;  // microseconds
};

class TAmbientStartMarkerOV : public TAreaMarkerOV {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientStartMarkerOV, TAreaMarkerOV, 0x4646b2, 0x464602)

 public:
  void CreateImage(TERef& out) override;
};
class TAmbientStartMarkerOI : public TAreaMarkerOI {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientStartMarkerOI, TAreaMarkerOI, 0x4646b1, 0x464601)
};
class TAmbientEndMarkerOV : public TAreaMarkerOV {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientEndMarkerOV, TAreaMarkerOV, 0x4646b9, 0x464602)

 public:
  void CreateImage(TERef& out) override;
};
class TAmbientEndMarkerOI : public TAreaMarkerOI {
  TE_CLASS_INFO_WITH_BASE_ID(TAmbientEndMarkerOI, TAreaMarkerOI, 0x4646b8, 0x464601)
};

void RegisterAmbientMarkerSupportClasses();
void RegisterAmbientMarkerClasses();
