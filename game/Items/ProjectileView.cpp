/*
 * Carries a projectile's state from the simulation to the render side and records how it was
 * drawn. CopyFromEntity takes a snapshot of the entity into the view, ApplyToImage passes it on,
 * and ApplyFromView stores it in the image, where Render reads it. Render needs a model from the
 * image's resource and leaves its result in lastDraw.
 */
#include "game/Items/ProjectileView.h"

#include <limits>

#include "game/Items/ProjectileResources.h"
#include "game/Items/Projectiles.h"
#include "kz/Entity/KZImage.h"

namespace {

bool g_debugDraw = false;

void ResetCapsule(TRECapsule* capsule) { CapsuleReset(capsule); }

}  // namespace

// --- TProjectileV ---------------------------------------------------------------------

TProjectileV::TProjectileV() { ResetCapsule(&capsule); }

void TProjectileV::CreateImage(TERef& out) {
  TERef made(new TProjectileI);
  // The handle holds its own reference, so the one that came with new is given up here; otherwise
  // the image would never be freed.
  made.Get()->Release();
  out = made;
}

void TProjectileV::CopyFromEntity(int32_t refresh, TKZEntity* source) {
  TLocalView::CopyFromEntity(refresh, source);
  if (!source || !source->IsKindOf(TProjectileE::kClassId)) return;
  auto* projectile = static_cast<TProjectileE*>(source);
  position = projectile->worldTransform.position;
  rotation = projectile->worldTransform.rotation;
  scale = projectile->GetScale();
  if (projectile->bodyCapsuleValid) {
    capsule = projectile->bodyCapsule;
    capsuleValid = 1;
  } else {
    capsuleValid = 0;
  }
  launchPoint = projectile->launchPointCopy;
  fade = projectile->fade;
}

void TProjectileV::ApplyToImage(int32_t update, TKZImage* image) {
  TLocalView::ApplyToImage(update, image);
  // An update value of 0 counts as the first transfer. An image of another class gets only what
  // the base copies.
  if (image && image->IsKindOf(TProjectileI::kClassId))
    static_cast<TProjectileI*>(image)->ApplyFromView(update == 0, *this);
}

// --- TProjectileI ---------------------------------------------------------------------

void TProjectileI::SetDebugDraw(bool on) { g_debugDraw = on; }

TProjectileI::TProjectileI() {
  ResetCapsule(&capsule);
  MatrixIdentity(&worldMatrix);
}

TProjectileR* TProjectileI::GetProjectileResource() const {
  return resource && resource->IsKindOf(TProjectileR::kClassId) ? static_cast<TProjectileR*>(resource) : nullptr;
}

void TProjectileI::EnterScene(TKZScene* scene) {
  TLocalImage::EnterScene(scene);
  range = kRange;
  // The flag stops a second insertion when the image enters a scene again. Without a manager it
  // stays clear, so a later call can still register the image.
  if (!manager || updatedImageRegistered || (imageFlags & 0x2u)) return;
  updatedImageRegistered = 1;
  manager->InsertUpdatedImage(this);
}

void TProjectileI::SetTransform(const Transform& placement) {
  TLocalImage::SetTransform(placement);
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &worldMatrix);
}

void TProjectileI::ApplyFromView(bool firstTime, const TProjectileV& view) {
  Transform placement = transform;
  placement.position = view.position;
  placement.rotation = view.rotation;
  // Only the first transfer goes through SetTransform and so through the base; later ones write
  // the fields and rebuild the matrix directly.
  if (firstTime) SetTransform(placement);
  transform.position = view.position;
  transform.rotation = view.rotation;
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &worldMatrix);
  capsule = view.capsule;
  capsuleValid = view.capsuleValid;
  launchPoint = view.launchPoint;
  scale = view.scale;
  fade = view.fade;
}

bool TProjectileI::PicksModel() const {
  TProjectileR* res = GetProjectileResource();
  return res && res->GetModel();
}

void TProjectileI::Render(void* argument) {
  TLocalImage::Render(argument);
  if (hidden) return;
  TProjectileR* res = GetProjectileResource();
  TREModelResource* model = res ? res->GetModel() : nullptr;
  if (!model) return;
  TProjectileDrawRecord record;
  record.model = model;
  TEMatrix4x4 offset;
  MatrixIdentity(&offset);
  MatrixTranslate(&offset, 0.0f, res->modelOffset, 0.0f);
  MatrixMultiply(offset, worldMatrix, &record.matrix);
  // The highlight wins over the fade: a highlighted projectile at fade 0.5 gets mode 2 and keeps
  // the record's alpha of 1.
  if (imageFlags & 0x10u) {
    record.mode = 2;
    record.colour = kHighlightColour;
  } else if (fade == 1.0f) {
    record.mode = 1;
  } else {
    record.mode = 3;
    record.alpha = fade;
  }
  if (g_debugDraw) {
    if (capsuleValid) {
      DrawCapsule(capsule);
      record.capsuleDrawn = 1;
    }
    record.lineDrawn = 1;
    record.lineColour = kLineColour;
  }
  // Reached only when something was drawn; the early returns leave lastDraw and drawCount as they
  // were.
  lastDraw = record;
  ++drawCount;
}
