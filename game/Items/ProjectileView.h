// The projectile's view (its snapshot on the simulation thread) and image
// (the render side's copy, drawn with the fade value as alpha).
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Entity/Core/LocalImage.h"
#include "render/Geometry/REGeometry.h"

class TProjectileR;
class TREModelResource;

class TProjectileV : public TLocalView {
  TE_CLASS_INFO(TProjectileV, TLocalView, 0x463002)

 public:
  TProjectileV();

  // A TProjectileI.
  void CreateImage(TERef& out) override;
  // Position and rotation, scale, the body capsule and its valid flag (only
  // the flag is cleared for an invalid one), the launch point and the fade.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TRECapsule capsule;
  float scale = 1.0f;
  uint8_t capsuleValid = 0;
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};
  float fade = 1.0f;
};

// What the image drew last: the model, its matrix and parameters; for the
// renderer's and the tests' reading.
struct TProjectileDrawRecord {
  TREModelResource* model = nullptr;  // not counted
  TEMatrix4x4 matrix{};
  int32_t mode = 0;  // 1 default parameters, 2 with the packed colour, 3 fading
  uint32_t colour = 0;
  float alpha = 1.0f;
  uint8_t capsuleDrawn = 0;
  uint8_t lineDrawn = 0;
  uint32_t lineColour = 0;
};

class TProjectileI : public TLocalImage {
  TE_CLASS_INFO(TProjectileI, TLocalImage, 0x463001)

 public:
  static constexpr int32_t kRange = 150;
  static constexpr uint32_t kHighlightColour = 0xff00;
  static constexpr uint32_t kLineColour = 0xffff;

  TProjectileI();

  // The base's; the range becomes 150; the first time, the image joins the
  // manager's updated images.
  void EnterScene(TKZScene* scene) override;
  // Nothing when hidden or without a model; else the model at the model
  // offset above the world matrix, with the fade value as alpha.
  void Render(void* argument) override;
  // False for kind 1.
  bool AcceptsQuery(uint32_t filter) override { return filter != 1; }
  void SetTransform(const Transform& transform) override;
  float GetScale() override { return scale; }

  void ApplyFromView(bool firstTime, const TProjectileV& view);
  TProjectileR* GetProjectileResource() const;
  // Pick test against the model posed at the world matrix: false without a
  // model.
  bool PicksModel() const;

  // Image flag bit 4: draw with the highlight colour. The render debug
  // switch draws the capsule and the launch line.
  static void SetDebugDraw(bool on);

  float scale = 1.0f;
  uint8_t hidden = 0;
  TEMatrix4x4 worldMatrix{};
  TRECapsule capsule;
  uint8_t capsuleValid = 0;
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};
  float fade = 1.0f;
  int32_t range = 80;
  uint8_t imageFlags = 0;
  uint8_t updatedImageRegistered = 0;
  TProjectileDrawRecord lastDraw;
  int32_t drawCount = 0;
};
