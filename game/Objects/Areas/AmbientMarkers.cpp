/*
 * Switches a world's ambient sound stream on and off as entities enter marker areas. AreaEnter and
 * AreaLeave test the filter, world, enabled flag and pulses before OnEntityEnter or OnEntityLeave
 * raises the ordinary events. A start marker then builds a play record from its file name and
 * posts it; an end marker posts a fade-out. The two meet only through the world's ambientPosted
 * flag and ambientStream record, so one marker can stop what another started. Times are kept in
 * microseconds, while the properties speak in seconds.
 */
#include "game/Objects/Areas/AmbientMarkers.h"

#include <cstring>
#include <string>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kAmbientFloatType = 0x400201;
constexpr uint32_t kAmbientFileType = 0x46600f;

// A marker without a world counts as quiet too, so both ambient handlers stop there; the plain
// area marker goes on without one.
bool IsQuiet(TKZWorld* world) { return !world || world->IsPassive(); }

}  // namespace

void TAmbientMarkerSC::CreateInstance(TERef& out) { TECreateObject<TAmbientMarkerSC>(out); }

HRESULT TAmbientStartMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TAmbientStartMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

HRESULT TAmbientEndMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TAmbientEndMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Shared --------------------------------------------------------------------------------

TAmbientMarkerOE::TAmbientMarkerOE() : TAreaMarkerOE(new TAmbientMarkerSC) {}

void TAmbientMarkerOE::SerializeFields(TEStorageStream* stream) {
  // Skips the area marker's version, which would write these same ids a second time and the pivot
  // byte with them.
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeFloatDefault(area.radius, 10.0f, 70);
  stream->SerializeEmbedded(control, this, 71);
  stream->SerializeEmbedded(&area.filter, this, 72);
  stream->SerializeIntDefault(area.enterPulses, -1, 73);
  stream->SerializeEnumDefault(&area.kind, 4, 0, 74);
  stream->SerializeFloatDefault(area.sizeX, 5.0f, 75);
  stream->SerializeFloatDefault(area.sizeY, 5.0f, 76);
  stream->SerializeFloatDefault(area.sizeZ, 5.0f, 77);
  stream->SerializeFloatDefault(area.angle, 0.0f, 78);
  stream->SerializeEnumDefault(&area.anchor, 4, TAreaWatch::kAnchorBottom, 86);
  stream->SerializeVector3(area.offset, 84);
}

bool TAmbientMarkerOE::AreaContains(const TKZERegionSphere& sphere) {
  // A box turned with the marker has to be refused here: area.Contains would accept that kind, yet
  // the ambient form of Rebuild turns the box by its angle only.
  if (area.kind != TAreaWatch::kSphere && area.kind != TAreaWatch::kBoxTurnedByAngle) return false;
  return area.Contains(sphere);
}

void TAmbientMarkerOE::AreaEnter(TKZEntity* entity) {
  if (!area.PassesFilter(entity) || IsQuiet(GetEntityWorld()) || !enabled) return;
  // The pulse is spent last, so an entity that the filter refuses, or one that comes while the
  // marker is disabled, costs nothing.
  if (!TAreaWatch::UsePulse(area.enterPulses)) return;
  ReportEvent();
  OnEntityEnter(entity);
}

void TAmbientMarkerOE::AreaLeave(TKZEntity* entity) {
  if (!area.PassesFilter(entity) || IsQuiet(GetEntityWorld()) || !enabled) return;
  if (!TAreaWatch::UsePulse(area.leavePulses)) return;
  ReportEvent();
  OnEntityLeave(entity);
}

void TAmbientMarkerOE::TimeProperty(TEPropertyAnswer& answer, const char* name, const char* description,
                                    int64_t* field) {
  if (!answer.Declare(name, description, kAmbientFloatType)) return;
  if (answer.IsGet()) {
    // 1500000 microseconds are handed out as 1.5; the float's bits travel in a word cleared first,
    // so no stray upper bytes go along.
    const float seconds = static_cast<float>(static_cast<double>(*field) * 0.000001);
    uintptr_t word = 0;
    std::memcpy(&word, &seconds, sizeof seconds);
    answer.SetWord(word);
  } else {
    const uintptr_t word = answer.Word();
    float seconds;
    std::memcpy(&seconds, &word, sizeof seconds);
    // Written as a negated test so that NaN becomes 0 as well. The 0.5 below rounds to the nearest
    // microsecond: 2.5 seconds is stored as 2500000.
    if (!(seconds > 0.0f)) seconds = 0.0f;
    *field = static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0 + 0.5);
  }
  answer.Answered();
}

// --- Start marker --------------------------------------------------------------------------

void TAmbientStartMarkerOE::SerializeFields(TEStorageStream* stream) {
  TAmbientMarkerOE::SerializeFields(stream);
  stream->SerializeString(streamFile, 88);
  stream->SerializeByteDefault(loopStream, 1, 89);
  loopStream = loopStream ? 1 : 0;
  uint64_t fade = static_cast<uint64_t>(fadeInTime);
  stream->Serialize8BytesDefault(fade, 0, 0, 90);
  fadeInTime = static_cast<int64_t>(fade);
}

void TAmbientStartMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAmbientMarkerOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Ambient stream file", "Ambient stream", kAmbientFileType)) {
    if (answer.IsGet()) {
      answer.SetWord(reinterpret_cast<uintptr_t>(streamFile.CStr()));
    } else {
      streamFile.Assign(reinterpret_cast<const char*>(answer.Word()));
    }
    answer.Answered();
  }
  answer.Bool("Loop Stream", "Enables or disables whether the stream should be looped.", &loopStream);
  TimeProperty(answer, "Fade-in time", "The fade in time of the stream.", &fadeInTime);
}

void TAmbientStartMarkerOE::CreateView(TERef& out) { TECreateObject<TAmbientStartMarkerOV>(out); }

bool TAmbientStartMarkerOE::BuildStreamPath(const char* file, TEString* out) {
  const char* text = file ? file : "";
  // The cut comes before any slash is turned: "a\b/c" leaves "b/c", which then becomes "b\c",
  // while turning first would leave just "c".
  const char* last = std::strrchr(text, '\\');
  std::string part = last ? last + 1 : text;
  for (char& c : part)
    if (c == '/') c = '\\';
  // The text comes from the map: the path must stay inside the ambient
  // folder, whole.
  bool safe = part.find(':') == std::string::npos && (part.empty() || part[0] != '\\');
  // Walks the parts between backslashes and refuses only one that is exactly "..": "Cave\..\x"
  // fails, "a..b" passes.
  for (size_t at = 0; safe && at <= part.size();) {
    const size_t end = part.find('\\', at);
    const std::string piece = part.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (piece == "..") safe = false;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const std::string path = std::string(kAmbientFolder) + part;
  // A path of exactly kNameSize characters is refused too, which leaves room for the closing zero.
  if (!safe || path.size() >= static_cast<size_t>(TSEStreamPlayInfo::kNameSize)) {
    DebugPrintf("Ambient stream \"%s\" refused: not a file inside the ambient songs folder.", kDebugWarning, text);
    return false;
  }
  out->Assign(path.c_str());
  return true;
}

bool TAmbientStartMarkerOE::BuildPlayRecord(TSEStreamPlayInfo* out) const {
  TEString path;
  // The path comes first, so a refusal leaves the caller's record as it was.
  if (!BuildStreamPath(streamFile.CStr(), &path)) return false;
  out->Reset();
  out->SetName(path.CStr());
  out->SetLooping(loopStream != 0);
  out->fadeTime = fadeInTime;
  out->channel = TSEStreamPlayInfo::kAmbient;
  return true;
}

void TAmbientStartMarkerOE::OnEntityEnter(TKZEntity* entity) {
  // The events may run scripts that drop the marker, so a reference is held, and the world is
  // fetched only after they have run.
  TERef self(this);
  TAreaMarkerOE::OnEntityEnter(entity);
  TKZWorld* in = GetEntityWorld();
  if (!in || !IsActive()) return;
  TSEStreamPlayInfo record;
  // Comes before the check of the flags, so a refused file name is logged even while another
  // stream plays.
  if (!BuildPlayRecord(&record)) return;
  // A start that meets a set flag is dropped, not queued: an entity has to enter again once both
  // flags are clear.
  if (in->cutsceneStreamPosted || in->ambientPosted) return;
  in->ambientPosted = 1;
  in->ambientStream.CopyFrom(record);
  in->PostPlayStream(record);
}

// --- End marker ----------------------------------------------------------------------------

void TAmbientEndMarkerOE::SerializeFields(TEStorageStream* stream) {
  TAmbientMarkerOE::SerializeFields(stream);
  uint64_t fade = static_cast<uint64_t>(fadeOutTime);
  stream->Serialize8BytesDefault(fade, 0, 0, 88);
  fadeOutTime = static_cast<int64_t>(fade);
}

void TAmbientEndMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAmbientMarkerOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  TimeProperty(answer, "Fade-out time", "The fade in time of the stream.", &fadeOutTime);
}

void TAmbientEndMarkerOE::CreateView(TERef& out) { TECreateObject<TAmbientEndMarkerOV>(out); }

void TAmbientEndMarkerOE::OnEntityEnter(TKZEntity* entity) {
  TERef self(this);
  TAreaMarkerOE::OnEntityEnter(entity);
  TKZWorld* in = GetEntityWorld();
  if (!in) return;
  // With the cutscene flag set nothing is posted and ambientPosted is left as it is, so a stream
  // marked as playing goes on blocking start markers.
  if (in->ambientPosted && !in->cutsceneStreamPosted) {
    in->ambientPosted = 0;
    const int64_t fade = fadeOutTime;
    in->PostSceneMessage(kSceneStopAmbient, &fade, 8);
  }
  in->ambientStream.Reset();
}

void TAmbientStartMarkerOV::CreateImage(TERef& out) { TECreateObject<TAmbientStartMarkerOI>(out); }
void TAmbientEndMarkerOV::CreateImage(TERef& out) { TECreateObject<TAmbientEndMarkerOI>(out); }

void RegisterAmbientMarkerSupportClasses() {
  RegisterObjectClass<TAmbientMarkerSC>();
  RegisterObjectClass<TAmbientStartMarkerOV>();
  RegisterObjectClass<TAmbientStartMarkerOI>();
  RegisterObjectClass<TAmbientEndMarkerOV>();
  RegisterObjectClass<TAmbientEndMarkerOI>();
}

void RegisterAmbientMarkerClasses() {
  RegisterObjectClass<TAmbientStartMarkerOR>();
  RegisterObjectClass<TAmbientStartMarkerOE>();
  RegisterObjectClass<TAmbientEndMarkerOR>();
  RegisterObjectClass<TAmbientEndMarkerOE>();
  RegisterAmbientMarkerSupportClasses();
}
