#include "kz/World/KZAnnouncement.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr double kInt64Limit = 9.2233720368547758e18;

float SecondsFromMicroseconds(int64_t microseconds) {
  return static_cast<float>(static_cast<double>(microseconds) * 0.000001);
}

// a + b + c without overflow (saturated).
int64_t AddSaturated(int64_t a, int64_t b, int64_t c) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) sum = b > 0 ? INT64_MAX : INT64_MIN;
  int64_t total;
  if (__builtin_add_overflow(sum, c, &total)) total = c > 0 ? INT64_MAX : INT64_MIN;
  return total;
}

// A value in [-variance, +variance], both ends included, from the
// simulation thread's generator.
int64_t DrawOffset(int64_t variance) {
  double unit = static_cast<double>(RandomInt()) / 2147483648.0;
  unit = unit < 0.0 ? 0.0 : (unit > 1.0 ? 1.0 : unit);
  const double v = static_cast<double>(variance);
  // Rounded down, so that every whole value of the range is as likely.
  double drawn = std::floor(-v + unit * (2.0 * v + 1.0));
  const double low = -v < v ? -v : v;
  const double high = -v < v ? v : -v;
  drawn = drawn < low ? low : (drawn > high ? high : drawn);
  if (drawn >= kInt64Limit) return INT64_MAX;
  if (drawn <= -kInt64Limit) return INT64_MIN;
  return static_cast<int64_t>(drawn);
}

// A 64-bit field through its raw 8 bytes.
void SerializeMicroseconds(TEStorageStream* stream, int64_t& field, int32_t id) {
  uint64_t raw = static_cast<uint64_t>(field);
  stream->Serialize8Bytes(raw, id);
  field = static_cast<int64_t>(raw);
}

// A seconds property over a microsecond field; `floorZero` stores negative
// values as 0.
bool SecondsProperty(TEPropertyAnswer& answer, const char* name, int64_t* field, bool floorZero) {
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return false;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromFloat(SecondsFromMicroseconds(*field)));
  } else {
    float seconds = FloatFromPropertyWord(answer.Word());
    if (floorZero && !(seconds > 0.0f)) seconds = 0.0f;
    *field = MicrosecondsFromSeconds(seconds);
  }
  answer.Answered();
  return true;
}

void ByteFlagProperty(TEPropertyAnswer& answer, const char* name, uint8_t* field) {
  if (!answer.Declare(name, "", kPropertyTypeBool)) return;
  if (answer.IsGet())
    answer.SetWord(*field);
  else
    *field = answer.Word() != 0 ? 1 : 0;
  answer.Answered();
}

bool PassesCheck(TKZScriptTrigger& trigger, TKZEntity* character) {
  if (trigger.links.GetCount() == 0) return true;
  TKZScriptTriggerArgs args;
  args.entity = character;
  int32_t outcome = 0;
  trigger.Execute(&args, &outcome);
  return outcome == 1;
}

}  // namespace

int64_t MicrosecondsFromSeconds(float seconds) {
  return ClampedMicroseconds(static_cast<double>(seconds) * 1000000.0);
}

int64_t ClampedMicroseconds(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kInt64Limit) return INT64_MAX;
  if (value <= -kInt64Limit) return INT64_MIN;
  return static_cast<int64_t>(value);
}

int64_t AddMicrosecondsSaturated(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// ---------------------------------------------------------------------------
// Script controls.

TKZAnnouncementSetSC::TKZAnnouncementSetSC() : onCheck(this, "OnCheck") { AddTrigger(&onCheck); }

TKZAnnouncementSetSC::~TKZAnnouncementSetSC() { GetTriggers().Remove(&onCheck); }

void TKZAnnouncementSetSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onCheck, this, 30);
}

void TKZAnnouncementSetSC::CreateInstance(TERef& out) { TECreateObject<TKZAnnouncementSetSC>(out); }

TKZAnnouncementSC::TKZAnnouncementSC()
    : onCheck(this, "OnCheck"),
      onStart(this, "OnStartAnnouncement"),
      onEnd(this, "OnEndAnnouncement"),
      onInterrupted(this, "OnInterruptedAnnouncement"),
      onFinalize(this, "OnFinalizeAnnouncement") {
  for (TKZScriptTrigger* trigger : {&onCheck, &onStart, &onEnd, &onInterrupted, &onFinalize}) AddTrigger(trigger);
}

TKZAnnouncementSC::~TKZAnnouncementSC() {
  for (TKZScriptTrigger* trigger : {&onFinalize, &onInterrupted, &onEnd, &onStart, &onCheck})
    GetTriggers().Remove(trigger);
}

void TKZAnnouncementSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  int32_t id = 30;
  for (TKZScriptTrigger* trigger : {&onCheck, &onStart, &onEnd, &onInterrupted, &onFinalize})
    stream->SerializeEmbedded(trigger, this, id++);
}

void TKZAnnouncementSC::CreateInstance(TERef& out) { TECreateObject<TKZAnnouncementSC>(out); }

// ---------------------------------------------------------------------------
// Links.

const uint32_t* TKZAnnouncementSetLinkE::GetClassFilter() {
  static const uint32_t kFilter[] = {TKZAnnouncementSetE::kClassId, kFilterEnd};
  return kFilter;
}

void TKZAnnouncementSetLinkListE::ResolveLinks(TKZWorld* world) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TKZELink::kClassId))
      static_cast<TKZELink*>(item)->Resolve(world ? &world->GetEntityManager() : nullptr);
  }
}

void TKZAnnouncementSetLinkListE::ReleaseLinks() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (!item || !item->IsKindOf(TKZELink::kClassId)) continue;
    auto* link = static_cast<TKZELink*>(item);
    link->target.ReleaseRef();
    link->manager = nullptr;
  }
}

const uint32_t* TKZAnnouncementLinkE::GetClassFilter() {
  static const uint32_t kFilter[] = {TKZAnnouncementE::kClassId, kFilterEnd};
  return kFilter;
}

void TKZAnnouncementLinkE::CollectCandidates(TEObjectList* list) {
  if (!list || !manager || !set) return;
  for (int32_t i = 0; i < set->announcements.GetCount(); ++i)
    if (TEObject* item = set->announcements.GetItem(i)) list->Add(item);
}

// ---------------------------------------------------------------------------
// Sets.

TKZAnnouncementSetE::TKZAnnouncementSetE() = default;
TKZAnnouncementSetE::~TKZAnnouncementSetE() = default;

void TKZAnnouncementSetE::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  SerializeMicroseconds(stream, repeatDelay, 21);
  SerializeMicroseconds(stream, repeatDelayVariance, 22);
  stream->SerializeFloatDefault(minimumDistance, 30.0f, 23);
  stream->SerializeByteDefault(enabled, 1, 24);
  stream->SerializeIntDefault(lineLimit, -1, 25);
  stream->SerializeEmbedded(&announcements, this, 26);
  stream->SerializeEmbedded(&scriptControl, this, 27);
}

void TKZAnnouncementSetE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  SecondsProperty(answer, "Repeat delay (ms)", &repeatDelay, false);
  SecondsProperty(answer, "Repeat delay variance (ms)", &repeatDelayVariance, false);
  answer.Float("Minimum distance", "", &minimumDistance);
  ByteFlagProperty(answer, "Enabled", &enabled);
  answer.Int("Lines played from set", "", &lineLimit);
  if (answer.Declare("Total announcements", "", kPropertyTypeInt)) {
    if (answer.IsGet()) answer.SetWord(PropertyWordFromInt(announcements.GetCount()));
    answer.Answered();
  }
  answer.Member("Script Control", "", 0x400A006, &scriptControl);
}

void TKZAnnouncementSetE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  if (world) TKZScriptControl::Attach(world->GetScriptManager(), &scriptControl, world);
}

void TKZAnnouncementSetE::Deactivate() {
  TKZEntity::Deactivate();
  scriptControl.Detach();
}

bool TKZAnnouncementSetE::TakesPart(TKZEntity* asker, float distance) {
  if (!enabled) return false;
  if (lineLimit != -1 && linesPlayed >= lineLimit) return false;
  if (!PassesCheck(scriptControl.onCheck, asker)) return false;
  if (GetEntityWorldTime() < AddSaturated(lastPlayed, drawnOffset, repeatDelay)) return false;
  return distance < minimumDistance;
}

TKZAnnouncementE* TKZAnnouncementSetE::GetAnnouncement(int32_t index) const {
  TEObject* item = announcements.GetItem(index);
  return item && item->IsKindOf(TKZAnnouncementE::kClassId) ? static_cast<TKZAnnouncementE*>(item) : nullptr;
}

// ---------------------------------------------------------------------------
// Announcements.

TKZAnnouncementE::TKZAnnouncementE() {
  text = TELocalizedString::FromUtf8("0");
  animation.SetOwner(this);
}

TKZAnnouncementE::~TKZAnnouncementE() = default;

void TKZAnnouncementE::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeByteDefault(enabled, 1, 22);
  stream->SerializeByteDefault(automatic, 1, 23);
  stream->SerializeByteDefault(reserved, 1, 24);
  stream->SerializeByteDefault(playIn3D, 1, 25);
  stream->SerializeFloatDefault(maximumDistance, 30.0f, 26);
  stream->SerializeEmbedded(&text, this, 27);
  stream->SerializeByteDefault(canBeInterrupted, 1, 28);
  stream->SerializeFloatDefault(volumeModifier, 1.0f, 29);
  stream->SerializeByteDefault(stopAnimationOnEnd, 1, 30);
  stream->SerializeEmbedded(&scriptControl, this, 31);
  SerializeMicroseconds(stream, repeatDelay, 32);
  SerializeMicroseconds(stream, repeatDelayVariance, 33);
  stream->SerializeEmbedded(&next, this, 34);
  stream->SerializeEmbedded(&animation, this, 35);
  SerializeMicroseconds(stream, nextDelay, 36);
  stream->SerializeByteDefault(ducking, 1, 37);
}

void TKZAnnouncementE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Next announcement alias", "", 0x40000A8, &next);
  SecondsProperty(answer, "Repeat delay next announcement (s)", &nextDelay, true);
  answer.Member("Localized String", "", kPropertyTypeLocalizedText, &text);
  ByteFlagProperty(answer, "Enabled", &enabled);
  ByteFlagProperty(answer, "Automatic", &automatic);
  SecondsProperty(answer, "Repeat delay (s)", &repeatDelay, true);
  SecondsProperty(answer, "Repeat delay variance (s)", &repeatDelayVariance, true);
  ByteFlagProperty(answer, "PlayIn3D", &playIn3D);
  answer.Float("Maximum distance", "", &maximumDistance);
  ByteFlagProperty(answer, "Can be interrupted?", &canBeInterrupted);
  answer.Float("Volume Modifier", "", &volumeModifier);
  ByteFlagProperty(answer, "Stop Animation on End", &stopAnimationOnEnd);
  answer.Member("LookAt", "", 0x40000A8, &lookAt);
  answer.Member("Animation: ", "", kPropertyTypeObject, &animation);
  answer.Member("Script Control", "", 0x400A006, &scriptControl);
  ByteFlagProperty(answer, "Ducking", &ducking);
}

void TKZAnnouncementE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  if (!world) return;
  TKZScriptControl::Attach(world->GetScriptManager(), &scriptControl, world);
  next.Resolve(&world->GetEntityManager());
  next.set = set;
  animation.AttachAnimation(this, world->GetResourceManager());
}

void TKZAnnouncementE::Deactivate() {
  TKZEntity::Deactivate();
  scriptControl.Detach();
  next.target.ReleaseRef();
  next.manager = nullptr;
  animation.DetachAnimation();
}

// ---------------------------------------------------------------------------
// Operations.

void RegisterSetAnnouncements(TKZEntityManagerRoot* root, TKZAnnouncementSetE* set) {
  if (!root || !set) return;
  for (int32_t i = 0; i < set->announcements.GetCount(); ++i) {
    TKZAnnouncementE* announcement = set->GetAnnouncement(i);
    if (!announcement) continue;
    root->AddEntity(announcement);
    announcement->set = set;
  }
}

void UnregisterSetAnnouncements(TKZEntityManagerRoot* root, TKZAnnouncementSetE* set) {
  if (!root || !set) return;
  for (int32_t i = 0; i < set->announcements.GetCount(); ++i)
    if (TKZAnnouncementE* announcement = set->GetAnnouncement(i)) root->RemoveEntity(announcement);
}

void MarkSetPlayed(TKZAnnouncementSetE* set) {
  if (!set) return;
  set->lastPlayed = set->GetEntityWorldTime();
  set->drawnOffset = DrawOffset(set->repeatDelayVariance);
}

void MarkAnnouncementPlayed(TKZAnnouncementE* announcement) {
  if (!announcement) return;
  announcement->lastPlayed = announcement->GetEntityWorldTime();
  announcement->drawnOffset = DrawOffset(announcement->repeatDelayVariance);
}

bool IsRepeatDelayOver(const TKZAnnouncementE* announcement, const TKZWorld* world) {
  if (!announcement || !world) return false;
  return world->GetCurrentTime() >
         AddSaturated(announcement->lastPlayed, announcement->repeatDelay, announcement->drawnOffset);
}

bool CheckAnnouncement(TKZScriptControl* control, TKZEntity* character) {
  if (!control) return true;
  TKZScriptTrigger* check = control->FindTrigger("OnCheck");
  return !check || PassesCheck(*check, character);
}

bool CanPlayAnnouncement(TKZEntity* character, TKZAnnouncementE* announcement) {
  if (!announcement || !announcement->enabled) return false;
  if (!CheckAnnouncement(&announcement->scriptControl, character)) return false;
  return announcement->set && announcement->set->enabled;
}

bool IsAnnouncementCandidate(TKZAnnouncementE* announcement, TKZEntity* character, float distance,
                             const TKZWorld* world) {
  return announcement && announcement->enabled && IsRepeatDelayOver(announcement, world) &&
         announcement->automatic && distance < announcement->maximumDistance &&
         CheckAnnouncement(&announcement->scriptControl, character);
}

namespace {

TKZEntity* FindOfKind(TKZWorld* world, const char* alias, uint32_t classId) {
  if (!world || !alias) return nullptr;
  TKZEntity* entity = FindEntityByAlias(&world->GetEntityManager().GetAliasTable(), alias);
  return entity && entity->IsKindOf(classId) ? entity : nullptr;
}

}  // namespace

int32_t SetAnnouncementSetEnabled(TKZWorld* world, const char* setAlias, bool enabled) {
  auto* set = static_cast<TKZAnnouncementSetE*>(FindOfKind(world, setAlias, TKZAnnouncementSetE::kClassId));
  if (!set) return -1;
  set->enabled = enabled ? 1 : 0;
  return 0;
}

int32_t SetAnnouncementEnabled(TKZWorld* world, const char* alias, bool enabled) {
  auto* announcement = static_cast<TKZAnnouncementE*>(FindOfKind(world, alias, TKZAnnouncementE::kClassId));
  if (!announcement) return -1;
  announcement->enabled = enabled ? 1 : 0;
  return 0;
}

int32_t SetAnnouncementAutomatic(TKZWorld* world, const char* alias, bool automatic) {
  auto* announcement = static_cast<TKZAnnouncementE*>(FindOfKind(world, alias, TKZAnnouncementE::kClassId));
  if (!announcement) return -1;
  announcement->automatic = automatic ? 1 : 0;
  return 0;
}

void RegisterAnnouncementClasses() {
  RegisterObjectClass<TKZAnnouncementSetE>();
  RegisterObjectClass<TKZAnnouncementSetListE>();
  RegisterObjectClass<TKZAnnouncementE>();
  RegisterObjectClass<TKZAnnouncementListE>();
  RegisterObjectClass<TKZAnnouncementSC>();
  RegisterObjectClass<TKZAnnouncementSetSC>();
  RegisterObjectClass<TKZAnnouncementLinkE>();
  RegisterObjectClass<TKZAnnouncementSetLinkE>();
  RegisterObjectClass<TKZAnnouncementSetLinkListE>();
  RegisterHookUpClasses();
}
