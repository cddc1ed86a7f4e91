/*
 * Carries out the commands an entity posts to its image and works out what the image shows in a
 * frame. HandleCommand decodes raw blocks, then drives the multimedia player or stores fade and
 * icon values. UpdateFrame keeps the frame times and elapsed time that later commands, LeaveScene
 * and RenderFrame rely on. RenderFrame steps the distance alpha and then calls Render, which
 * queues the icon and uses up its strength. The player may be null, as it is in this base class,
 * so its users check for it.
 */
#include "game/Entity/LocalImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "sound/Multimedia.h"

namespace {

// Reads the 4-byte word at the given word index. The copy avoids any alignment demand on the
// block; the length isn't checked here, so callers must do that first.
int32_t Word(const void* data, int32_t index) {
  int32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(data) + index * 4, sizeof(value));
  return value;
}

}  // namespace

void TLocalImage::EnterScene(TKZScene* scene) {
  TKZLocalImage::EnterScene(scene);
  if (TMultimediaI* player = GetMultimediaPlayer()) player->EnterScene(this, scene, sceneIndex);
}

void TLocalImage::LeaveScene() {
  if (TMultimediaI* player = GetMultimediaPlayer()) {
    // Brings the player up to the last frame before stopping it. Without the flag the times are
    // still -1, so the step is skipped.
    if (frameState & kFrameTimesTaken) player->Advance(frameTimes);
    player->StopAll();
  }
  TKZLocalImage::LeaveScene();
}

void TLocalImage::UpdateFrame(const TKZImageFrameRecord& frame) {
  TKZLocalImage::UpdateFrame(frame);
  frameTimes[0] = frame.frameTime[0];
  frameTimes[1] = frame.frameTime[1];
  frameState |= kFrameTimesTaken;
  lastFrameElapsed = frame.elapsed;
  if (TMultimediaI* player = GetMultimediaPlayer()) player->Advance(frameTimes);
  // Strength decays by 1 per second: a frame of 16000 microseconds takes off 0.016.
  if (iconStrength > 0.0f)
    iconStrength = std::max(0.0f, iconStrength - static_cast<float>(static_cast<double>(frame.elapsed) * 0.000001));
}

void TLocalImage::HandleCommand(int32_t command, const void* data, int32_t length) {
  TMultimediaI* player = GetMultimediaPlayer();
  switch (command) {
    case kCommandStart:
      if (!player || !data) return;
      player->Start(data);
      SetWantsFrameUpdate(true);
      // Moves the new entry to the current frame times at once instead of leaving it until the
      // next frame update.
      if (frameState & kFrameTimesTaken) player->Advance(frameTimes);
      return;
    case kCommandStop:
      if (player && data) player->Stop(data);
      return;
    case kCommandSetItem:
    case kCommandClearItem: {
      if (!player || !data || length < TMultimediaI::kItemRecordSize) return;
      // The item record: key at word 0, slot at word 1.
      const int32_t key = Word(data, 0);
      const int32_t slot = Word(data, 1);
      if (slot < 0 || slot >= TMultimediaI::kItemSlots) {
        DebugPrintf("Image command %d: item slot %d outside 0-4 ignored", 2, command, slot);
        return;
      }
      if (command == kCommandSetItem)
        player->SetItem(key, slot, data);
      else
        player->ClearItem(key, slot);
      return;
    }
    case kCommandStopAll:
      if (player) player->StopAll();
      return;
    case kCommandFadeOut: {
      if (!data || length < 16) return;
      int64_t span[2];
      std::memcpy(span, data, sizeof(span));
      // At scene time 1000000, a block of {500000, 2000000} gives a fade from 1500000 to 3500000.
      fadeStartTime = GetSceneTime() + span[0];
      fadeEndTime = fadeStartTime + span[1];
      return;
    }
    case kCommandCameraEffect:
    case kCommandPlayEffect:
      // The scene's players and effects player take these once the scene
      // carries them; nothing of the image changes.
      return;
    case kCommandIconReference:
      if (data && length >= 4) iconReference = Word(data, 0);
      return;
    case kCommandSetArray: {
      if (!player || !data || length < 12) return;
      const int32_t key = Word(data, 0);
      const int32_t count = Word(data, 2);
      // Records of 16 bytes follow a 12-byte head, so 3 records need 60 bytes. The 64-bit product
      // keeps a huge count from overflowing and passing the test.
      if (count < 0 || static_cast<int64_t>(length) < 12 + 16 * static_cast<int64_t>(count)) {
        DebugPrintf("Image command 8307: %d records do not fit a block of %d bytes", 2, count, length);
        return;
      }
      std::vector<TMultimediaI::ArrayRecord> records(static_cast<size_t>(count));
      if (count > 0) std::memcpy(records.data(), static_cast<const uint8_t*>(data) + 12, 16 * static_cast<size_t>(count));
      player->SetArray(key, records.data(), count);
      return;
    }
    default:
      return;
  }
}

bool TLocalImage::IsAnimating() {
  TMultimediaI* player = GetMultimediaPlayer();
  return (player && player->HasRunningEntries()) || iconStrength > 0.0f;
}

void TLocalImage::Render(void*) { RenderImageIcon(); }

void TLocalImage::RenderFrame(void* argument) {
  // Uses the elapsed time of the last UpdateFrame, so rendering twice without an update steps the
  // alpha twice.
  AdvanceDistanceAlpha(static_cast<float>(static_cast<double>(lastFrameElapsed) * 0.000001));
  Render(argument);
}

void TLocalImage::AdvanceDistanceAlpha(float dt) {
  const float target = GetTargetAlpha();
  bool first = false;
  if (distanceAlpha == -1.0f) {
    // The first call starts fully shown when the target is 1, otherwise at 0.
    distanceAlpha = target == 1.0f ? 1.0f : 0.0f;
    first = true;
  }
  if (target >= 1.0f) {
    // The alpha moves by 2 per second, so a full fade-in takes half a second; with dt 0.1 it goes
    // from 0.5 to 0.7.
    distanceAlpha = std::min(1.0f, distanceAlpha + 2.0f * dt);
  } else {
    distanceAlpha = std::max(0.0f, distanceAlpha - 2.0f * dt);
    if (target < distanceAlpha) distanceAlpha = target;
  }
  const bool shown = IsVisible();
  // The low four bits mark an image that was not visible. When it shows again the alpha jumps to
  // the target instead of fading; the very first call keeps its starting value. The mask leaves
  // kFrameTimesTaken untouched.
  if ((frameState & kShownAgainMask) && shown) {
    frameState &= static_cast<uint8_t>(~kShownAgainMask);
    if (!first) distanceAlpha = target;
  } else if (!(frameState & kShownAgainMask) && !shown) {
    frameState |= 1;
  }
}

void TLocalImage::QueueTaskIcon(const TTaskIconRecord&) {}

void TLocalImage::RenderImageIcon() {
  if (oneShotIcon) iconStrength = 1.0f;
  if (!(iconStrength > 0.0f)) return;
  TTaskIconRecord icon;
  if (!GetIconPosition(&icon.position)) {
    // Only the x and z offsets turn with the image. The height is added unrotated, so a tilted
    // image still has its icon straight above that spot.
    TEVector3 offset = {iconOffset.x, 0.0f, iconOffset.z};
    QuaternionRotateVector(transform.rotation, offset, &icon.position);
    icon.position.x += transform.position.x;
    icon.position.y += transform.position.y + iconOffset.y;
    icon.position.z += transform.position.z;
  }
  icon.kind = iconKind;
  icon.size = iconSize;
  icon.strength = iconStrength;
  std::memcpy(icon.words, iconWords, sizeof(icon.words));
  icon.hasReference = iconReference != 0;
  QueueTaskIcon(icon);
  // The strength must be raised again before another icon is queued.
  iconStrength = 0.0f;
  oneShotIcon = 0;
}

float TLocalImage::GetFadeFactor(int64_t sceneTime) const {
  if (fadeEndTime == 0 || sceneTime <= fadeStartTime) return 1.0f;
  const int64_t span = fadeEndTime - fadeStartTime;
  if (span <= 0) return 0.0f;  // a zero span has faded out as soon as it starts
  // For a fade from 1500000 to 3500000, scene time 2000000 gives 0.75. Past the end the clamp
  // holds the result at 0.
  const double factor = 1.0 - static_cast<double>(sceneTime - fadeStartTime) / static_cast<double>(span);
  return static_cast<float>(std::clamp(factor, 0.0, 1.0));
}

void RegisterLocalImageClasses() {
  RegisterObjectClass<TLocalImage>();
  RegisterObjectClass<TLocalView>();
}
