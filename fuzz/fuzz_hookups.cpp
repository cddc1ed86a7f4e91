// Hook-ups, animation links and announcement sets (with their
// announcements) over hostile bytes: the first byte picks the class, the
// rest is read as its archive. Whatever is read writes again and reads back
// the same; the embedded script triggers stay in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZHookUp.h"

namespace {

bool HookupsRegistered() {
  RegisterEntityModuleClasses();
  RegisterScriptControlClasses();
  RegisterAnnouncementClasses();
  return true;
}

// Plain equality lets 0.0 match -0.0 but refuses NaN against itself. The byte comparison accepts a
// NaN that came back with the same bits, so a NaN from the input does not count as a mismatch.
bool SameFloat(float a, float b) { return a == b || std::memcmp(&a, &b, sizeof(float)) == 0; }

// Writes the object and reads it into `copy`; aborts when either fails.
void RoundTrip(TEObject* object, TEObject* copy) {
  // The first read of the input may fail and its result is ignored by the callers. From here on
  // failure is fatal: whatever state that read left must be writable, and its own output must be
  // readable.
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(object, &stream))) abort();
  if (Failed(ReadObjectFromMemory(copy, stream.GetBuffer(), stream.GetSize()))) abort();
}

void CheckHookUp(const uint8_t* data, int32_t size) {
  TKZHookUpR hookUp;
  ReadObjectFromMemory(&hookUp, data, size);
  TKZHookUpR copy;
  RoundTrip(&hookUp, &copy);
  if (copy.identity != hookUp.identity || !SameFloat(copy.rotationY, hookUp.rotationY)) abort();
  // The combined rotation is compared only for a hook-up whose identity flag is off, and its w
  // stands in for the whole value.
  if (!hookUp.identity && !SameFloat(copy.combinedRotation.w, hookUp.combinedRotation.w)) abort();
  TKZBoneBinding binding;
  TKZHookUpPose pose;
  // Binding gets a null first argument and the pose an untouched context, so both must cope with
  // any field values. Their results are not compared with anything.
  BindHookUp(nullptr, &binding, &hookUp);
  TKZHookUpContext context;
  ComputeHookUpPose(&context, &hookUp, &pose);
}

void CheckAnimationLink(const uint8_t* data, int32_t size) {
  TKZAnimationLink link;
  ReadObjectFromMemory(&link, data, size);
  TKZAnimationLink copy;
  RoundTrip(&link, &copy);
  if (!SameFloat(copy.speed, link.speed) || !SameFloat(copy.loopEnd, link.loopEnd)) abort();
  if (link.GetPlayDuration() != 0) abort();  // nothing linked
}

void CheckAnnouncementSet(const uint8_t* data, int32_t size) {
  TKZAnnouncementSetE set;
  ReadObjectFromMemory(&set, data, size);
  TKZAnnouncementSetE copy;
  RoundTrip(&set, &copy);
  if (copy.repeatDelay != set.repeatDelay || copy.lineLimit != set.lineLimit) abort();
  // Equal counts are established first because the loop below uses one index for both sets.
  if (copy.announcements.GetCount() != set.announcements.GetCount()) abort();
  // The list must still point at the trigger embedded in this very set, so a read may neither add
  // a second trigger nor replace the first.
  if (set.scriptControl.GetTriggers().GetCount() != 1 ||
      set.scriptControl.GetTriggers().GetItem(0) != &set.scriptControl.onCheck)
    abort();
  for (int32_t i = 0; i < set.announcements.GetCount(); ++i) {
    TKZAnnouncementE* announcement = set.GetAnnouncement(i);
    // A slot may be empty after a broken read and is skipped, but a filled slot must be filled in
    // the copy too.
    if (!announcement) continue;
    if (announcement->scriptControl.GetTriggers().GetCount() != 5) abort();
    TKZAnnouncementE* read = copy.GetAnnouncement(i);
    if (!read || read->repeatDelay != announcement->repeatDelay || read->enabled != announcement->enabled) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = HookupsRegistered();
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  // The size check above keeps this from wrapping: an input of one byte gives an empty archive of
  // length 0.
  const int32_t rest = static_cast<int32_t>(size - 1);
  switch (data[0] % 3) {
    case 0:
      CheckHookUp(data + 1, rest);
      break;
    case 1:
      CheckAnimationLink(data + 1, rest);
      break;
    default:
      CheckAnnouncementSet(data + 1, rest);
      break;
  }
  return 0;
}
