// The item's view and image: the view copies what drawing an item needs on
// the simulation side (placement, visibility with the borrowed-appearance
// rule, scale, tint, carrier, state, avatar colour); the image applies it
// on the render side, fades its tint, takes its opacity from the character
// that carries it and draws the model.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LocalImage.h"
#include "base/Math/EMatrix.h"

class TItemE;
class TItemR;

class TItemV : public TLocalView {
  TE_CLASS_INFO(TItemV, TLocalView, 0x462002)

 public:
  TItemV() = default;

  // A TItemI.
  void CreateImage(TERef& out) override;
  // The item's snapshot; a carried item of a carrier that shows a borrowed
  // appearance is hidden unless it is a usable item, life force, treasure,
  // an explosive, a potion or a flag.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The local view's transfer, then the image's ApplyFromView (first time
  // when update is 0).
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t visible = 1;
  float scale = 1.0f;
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t carrierId = -1;
  int32_t state = 1;
  uint8_t avatarColourKnown = 0;
  uint32_t avatarColour = 0;
};

// What one draw of the item carries: mode 3, the colour and the alpha.
struct TItemDrawRecord {
  int32_t mode = 3;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float alpha = 1.0f;
  float scale = 1.0f;
  bool withHighlight = false;
};

class TItemI : public TLocalImage {
  TE_CLASS_INFO(TItemI, TLocalImage, 0x462001)

 public:
  static constexpr int32_t kCommandTint = 8251;

  TItemI() = default;
  ~TItemI() override;

  // The base's; the carrier image reference bound once; registered with the
  // manager's updated images once.
  void EnterScene(TKZScene* scene) override;
  // The carrier reference dropped, image flag bit 2 cleared.
  void LeaveScene() override;
  // The tint fade, then the base's frame.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // The base's commands; 8251 {r, g, b, a, rate} sets the tint (shorter
  // records are ignored).
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // Nothing for a Carried or invisible item or one without model; else the
  // model with the tint (times the avatar colour), alpha times the opacity
  // and the occlusion fade seen from the scene's camera.
  void Render(void* argument) override;
  void UpdateBoundingSphere() override;
  bool AcceptsQuery(uint32_t filter) override;
  // The base's; with image flag bit 2 the world matrix is rebuilt.
  void SetTransform(const Transform& transform) override;
  float GetScale() override { return scale; }
  // Mode 1 probes only: the ray against the model drawn with the image's
  // scale and world matrix; a nearer hit records the image.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;

  bool IsPlaced() const { return state == 1; }
  // The carrying character image's transparency, clamped into the
  // resource's minimum .. 1 while Equipped; 1.0 without a character carrier.
  virtual float GetOpacity();
  void ApplyFromView(bool firstTime, const TItemV& view);
  TREModelResource* GetModel() const;
  TItemR* GetItemResource() const;
  // The tint moved toward its target by elapsed x rate.
  void AdvanceTint(int64_t elapsed);
  // The draw itself (the model renderer's pose calls): the record is kept.
  virtual void DrawItemModel(const TItemDrawRecord& record);
  TKZImage* GetCarrierImage() const { return carrierLink.image; }

  // What every apply from the view writes or compares comes first, so that
  // it touches one cache line of the image's own fields.
  float scale = 1.0f;
  uint8_t visible = 1;
  int32_t state = 1;
  uint8_t avatarColourKnown = 0;
  uint8_t imageFlags = 0;  // bit 2: the world matrix follows the transform
  uint32_t avatarColour = 0;
  TKZImageLink carrierLink;
  float currentTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float targetTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float fadeRate = 1.0f;
  uint8_t carrierLinkBound = 0;
  uint8_t updatedImageRegistered = 0;
  TEMatrix4x4 worldMatrix{};
  uint8_t hasHighlight = 0;
  // The last draw, for the renderer's and the tests' reading.
  TItemDrawRecord lastDraw;
  int32_t drawCount = 0;
};

// Unpacks a packed colour (a8r8g8b8) into r, g, b, a in 0..1.
void UnpackItemColour(uint32_t packed, float out[4]);
