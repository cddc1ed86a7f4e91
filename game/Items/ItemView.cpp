/*
 * Carries an item's look from the simulation to the screen in two steps. CopyFromEntity snapshots
 * the entity into the view, and ApplyToImage hands that snapshot to the image, which draws from
 * its own copies. The carrier travels as an id, which the image binds through its manager to reach
 * the carrier's image. Tint has a path of its own: the view sets it on the first apply, later
 * changes arrive as command 8251, and UpdateFrame moves the current tint toward the target.
 */
#include "game/Items/ItemView.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "game/Characters/View/CharacterImage.h"
#include "game/Items/Item.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/World/KZScene.h"
#include "render/Models/REModelResource.h"

namespace {

// Item kinds whose carried items stay visible on a borrowed appearance:
// usable items (beer and food with them), life force, treasure, explosives,
// potions and flags.
constexpr uint32_t kShownOnBorrowedAppearance[] = {0x462033, 0x462037, 0x462039, 0x46203f, 0x462127, 0x462048};

// An item without a resource answers false, so it is hidden along with the ordinary kinds.
bool ShownOnBorrowedAppearance(const TKZEntityResource* resource) {
  if (!resource) return false;
  for (uint32_t id : kShownOnBorrowedAppearance)
    if (resource->IsKindOf(id)) return true;
  return false;
}

}  // namespace

void UnpackItemColour(uint32_t packed, float out[4]) {
  out[0] = static_cast<float>((packed >> 16) & 0xFFu) / 255.0f;
  out[1] = static_cast<float>((packed >> 8) & 0xFFu) / 255.0f;
  out[2] = static_cast<float>(packed & 0xFFu) / 255.0f;
  out[3] = static_cast<float>((packed >> 24) & 0xFFu) / 255.0f;
}

// --- TItemV -------------------------------------------------------------------------

void TItemV::CreateImage(TERef& out) { CreateItemObject<TItemI>(out); }

void TItemV::CopyFromEntity(int32_t refresh, TKZEntity* source) {
  // One kind test: an item is a local entity, so the local view's parts are
  // taken here without the base's test of its own.
  if (!source || !source->IsKindOf(TItemE::kClassId)) {
    TLocalView::CopyFromEntity(refresh, source);
    return;
  }
  auto* item = static_cast<TItemE*>(source);
  TKZView::CopyFromEntity(refresh, source);
  CopyLocalParts(*item);
  position = item->worldTransform.position;
  rotation = item->worldTransform.rotation;
  visible = item->visible;
  scale = item->GetScale();
  std::memcpy(tint, item->tint, sizeof tint);
  // The id crosses to the render side instead of the pointer; -1 stands for no carrier.
  carrierId = item->carrier ? item->carrier->id : -1;
  state = item->state;
  avatarColourKnown = item->carrierColourKnown;
  avatarColour = item->carrierColour;
  // Must come after visible is copied above: this step only ever hides, and an item that is
  // already invisible skips the carrier test.
  if (item->carrier && visible && CarrierShowsBorrowedAppearance(item->carrier) &&
      !ShownOnBorrowedAppearance(item->resource))
    visible = 0;
}

void TItemV::ApplyToImage(int32_t update, TKZImage* image) {
  // One kind test as well: an item image is a local image.
  if (!image || !image->IsKindOf(TItemI::kClassId)) {
    TLocalView::ApplyToImage(update, image);
    return;
  }
  auto* itemImage = static_cast<TItemI*>(image);
  TKZView::ApplyToImage(update, image);
  ApplyLocalParts(*itemImage);
  itemImage->ApplyFromView(update == 0, *this);
}

// --- TItemI -------------------------------------------------------------------------

TItemI::~TItemI() {
  // The manager was given the address of carrierLink, a member of this image, so the link is
  // unbound before the member is destroyed.
  if (manager) manager->UnbindLink(&carrierLink);
}

TItemR* TItemI::GetItemResource() const {
  return resource && resource->IsKindOf(TItemR::kClassId) ? static_cast<TItemR*>(resource) : nullptr;
}

TREModelResource* TItemI::GetModel() const {
  TItemR* res = GetItemResource();
  return res ? res->GetModel() : nullptr;
}

void TItemI::ApplyFromView(bool firstTime, const TItemV& view) {
  // The tint is taken from the view only once. Copying it on later applies would overwrite a fade
  // that a tint command has started.
  if (firstTime) {
    std::memcpy(currentTint, view.tint, sizeof currentTint);
    std::memcpy(targetTint, view.tint, sizeof targetTint);
  }
  Transform placement;
  placement.position = view.position;
  placement.rotation = view.rotation;
  SetTransform(placement);
  visible = view.visible;
  state = view.state;
  scale = view.scale;
  avatarColourKnown = view.avatarColourKnown;
  avatarColour = view.avatarColour;
  // Rebinding happens only when the carrier changes. The old link is unbound while it still holds
  // the old id, then the new id is written and bound; -1 leaves it unbound.
  if (view.carrierId != carrierLink.entityId) {
    if (manager) manager->UnbindLink(&carrierLink);
    carrierLink.entityId = view.carrierId;
    if (manager && view.carrierId != -1) manager->BindLink(&carrierLink);
  }
}

void TItemI::EnterScene(TKZScene* scene) {
  TLocalImage::EnterScene(scene);
  imageFlags |= 0x4u;
  // SetTransform rebuilds the matrix only while bit 2 is set, so a placement applied before
  // entering has not reached worldMatrix yet and is brought in here.
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &worldMatrix);
  if (!manager) return;
  if (!carrierLinkBound) {
    carrierLinkBound = 1;
    if (carrierLink.entityId != -1) manager->BindLink(&carrierLink);
  }
  // LeaveScene does not reset this flag, so entering again does not insert the image a second
  // time.
  if (!updatedImageRegistered) {
    updatedImageRegistered = 1;
    manager->InsertUpdatedImage(this);
  }
}

void TItemI::LeaveScene() {
  if (manager) manager->UnbindLink(&carrierLink);
  // Cleared so that the next EnterScene binds the carrier again.
  carrierLinkBound = 0;
  TLocalImage::LeaveScene();
  imageFlags &= static_cast<uint8_t>(~0x4u);
}

// Elapsed time is in microseconds and fadeRate in units per second. With 250000 elapsed and a rate
// of 2 the step is 0.5: a channel at 0.2 with target 1.0 goes to 0.7, then stops at 1.0 instead of
// overshooting. Each channel moves on its own, so a short distance finishes earlier than a long
// one.
void TItemI::AdvanceTint(int64_t elapsed) {
  const float step = static_cast<float>(static_cast<double>(elapsed) * 0.000001 * fadeRate);
  if (step == 0.0f) return;
  for (int32_t i = 0; i < 4; ++i) {
    const float target = targetTint[i];
    float& current = currentTint[i];
    if (current < target)
      current = std::fmin(current + step, target);
    else if (current > target)
      current = std::fmax(current - step, target);
  }
}

void TItemI::UpdateFrame(const TKZImageFrameRecord& frame) {
  AdvanceTint(frame.elapsed);
  TLocalImage::UpdateFrame(frame);
}

void TItemI::HandleCommand(int32_t command, const void* data, int32_t length) {
  if (command != kCommandTint) {
    TLocalImage::HandleCommand(command, data, length);
    return;
  }
  if (!data || length < static_cast<int32_t>(5 * sizeof(float))) return;
  float record[5];
  std::memcpy(record, data, sizeof record);
  std::memcpy(targetTint, record, sizeof targetTint);
  // A rate of 0 means no fade: the current tint jumps to the target and the earlier fadeRate is
  // kept for later commands.
  if (record[4] != 0.0f)
    fadeRate = record[4];
  else
    std::memcpy(currentTint, record, sizeof currentTint);
}

// The clamp applies to Equipped items only. With a character alpha of 0.1 and a minimum of 0.3, an
// equipped item gets 0.3, while another state gets 0.1 unchanged.
float TItemI::GetOpacity() {
  TKZImage* carrierImage = carrierLink.image;
  if (!carrierImage || !carrierImage->IsKindOf(TCharacterI::kClassId)) return 1.0f;
  float colour[4];
  static_cast<TCharacterI*>(carrierImage)->GetDrawColor(colour);
  float opacity = colour[3];
  if (state == kItemEquipped) {
    TItemR* res = GetItemResource();
    const float minimum = res ? res->minTransparency : 0.0f;
    opacity = opacity < minimum ? minimum : (opacity > 1.0f ? 1.0f : opacity);
  }
  return opacity;
}

void TItemI::Render(void* argument) {
  TLocalImage::Render(argument);
  // The base has rendered by now, so these exits skip only the item's model. Equipped items pass
  // and are drawn; Carried ones are not.
  if (state == kItemCarried || !visible) return;
  if (!GetModel()) return;
  TItemDrawRecord record;
  record.mode = 3;
  std::memcpy(record.colour, currentTint, sizeof record.colour);
  if (avatarColourKnown) {
    float avatar[4];
    UnpackItemColour(avatarColour, avatar);
    // The avatar colour scales all four channels, alpha included; the opacity goes separately into
    // record.alpha.
    for (int32_t i = 0; i < 4; ++i) record.colour[i] *= avatar[i];
  }
  // The occlusion fade looks from the scene's camera; it answers 1.0 when the
  // scene has fading switched off.
  TKZScene* imageScene = manager ? manager->GetScene() : nullptr;
  record.alpha = 1.0f * GetOpacity() * GetOcclusionFactor(imageScene ? imageScene->GetCamera() : nullptr, nullptr, nullptr);
  record.scale = scale;
  record.withHighlight = hasHighlight != 0;
  DrawItemModel(record);
}

void TItemI::DrawItemModel(const TItemDrawRecord& record) {
  lastDraw = record;
  ++drawCount;
}

void TItemI::UpdateBoundingSphere() {
  TREModelResource* model = GetModel();
  if (!model) {
    // Without a model there is nothing to enclose, so the sphere has radius 0 at no finite point.
    const float inf = std::numeric_limits<float>::infinity();
    SetBoundingSphere({inf, inf, inf}, 0.0f);
    return;
  }
  const TREOrientedBox& box = model->box;
  TEVector3 rotated;
  // The box centre is in model space, so it is rotated before the position is added. The radius is
  // the length of the extents vector, for example 13 for extents 3, 4 and 12, and does not depend
  // on the rotation.
  QuaternionRotateVector(transform.rotation, box.centre, &rotated);
  SetBoundingSphere({rotated.x + transform.position.x, rotated.y + transform.position.y,
                     rotated.z + transform.position.z},
                    std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                              box.extents[2] * box.extents[2]));
}

void TItemI::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result || probe.mode != 1) return;
  TREModelResource* model = GetModel();
  float distance;
  // distance is set by the intersection, so it may be read only after that call succeeds; the
  // order of the && matters. The caller supplies the starting limit in result->distance, and on a
  // tie the earlier hit stays.
  if (model && model->IntersectRayModelPose(PlacedModelPose(worldMatrix, scale), probe.origin, probe.direction, &distance) &&
      distance < result->distance) {
    result->object = this;
    result->distance = distance;
  }
}

bool TItemI::AcceptsQuery(uint32_t filter) {
  if (filter == 1) return (imageFlags & 0x1u) == 0;
  return true;
}

void TItemI::SetTransform(const Transform& placement) {
  // The base goes first because the matrix is built from the stored transform.
  TLocalImage::SetTransform(placement);
  if (imageFlags & 0x4u) MatrixFromQuaternionTranslation(transform.rotation, transform.position, &worldMatrix);
}
