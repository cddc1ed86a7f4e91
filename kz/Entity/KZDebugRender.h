// The debug render family: an entity that records debug drawing on the
// simulation thread and carries it along the ordinary entity, view and image
// road to the render side. The recorder implements the debug-renderer
// interface; it accepts the line and triangle calls, the two flush steps and
// the flat arrow and records nothing, so the family draws nothing. The
// device operations, user primitives, the queue flushes and the screen line
// keep the interface's "not supported".
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZView.h"
#include "render/Device/REDebugRenderer.h"

class TKZDebugRenderData : public TREDebugRenderer {
  TE_CLASS_INFO(TKZDebugRenderData, TREDebugRenderer, 0x400080D)

 public:
  HRESULT AddTriangle(const TEVector3&, const TEVector3&, const TEVector3&, uint32_t) override { return 0; }
  HRESULT DrawLine(const TEVector3&, const TEVector3&, uint32_t, uint8_t) override { return 0; }
  HRESULT DrawLines(const TEVector3*, int32_t, uint32_t, uint8_t) override { return 0; }
  // The second flush step.
  HRESULT ClearTriangles() override { return 0; }
  // The first flush step.
  HRESULT ClearLines() override { return 0; }
  HRESULT DrawArrow2D(const TEVector2&, const TEVector2&, uint32_t) override { return 0; }
  // Draws what was recorded: nothing.
  virtual void DrawRecorded(void* argument);
};

class TKZDebugRenderE : public TKZEntity {
  TE_CLASS_INFO(TKZDebugRenderE, TKZEntity, 0x400080A)

 public:
  // A TKZDebugRenderV by class id.
  void CreateView(TERef& out) override;
  // The base's, then scheduled at once.
  void Activate(TKZWorld* world) override;
  // Queues the view for refresh and reschedules at once, so the drawing is
  // flushed once per simulation update.
  void Update(int64_t time, int64_t elapsed) override;
  uint32_t GetPresenceFlags() override { return kPresenceView; }

  TKZDebugRenderData recorder;
};

class TKZDebugRenderV : public TKZView {
  TE_CLASS_INFO(TKZDebugRenderV, TKZView, 0x400080B)

 public:
  // A TKZDebugRenderI by class id.
  void CreateImage(TERef& out) override;
  // Flushes the entity's recorder with the entity's world heap current.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // Nothing: the image keeps its own recorder.
  void ApplyToImage(int32_t, TKZImage*) override {}
};

class TKZDebugRenderI : public TKZImage {
  TE_CLASS_INFO(TKZDebugRenderI, TKZImage, 0x400080C)

 public:
  TKZDebugRenderData recorder;
};

// The debug render images of a scene's image manager.
class TKZDebugRenderSelectionI : public TKZImageSelection {
  TE_CLASS_INFO(TKZDebugRenderSelectionI, TKZImageSelection, 0x400080E)

 public:
  bool AcceptsImage(TKZImage* image) override;

  // Set while the selection asks for the physics worlds' debug drawing.
  uint8_t showPhysics = 0;
};

// DrawRecorded(argument) of every image's recorder, in order.
void RenderDebugImages(const TKZImageSelection& images, void* argument);

// The physics worlds' debug drawing (the physics system's debug render
// manager), installed by the program's start-up.
using TKZPhysicsDebugDraw = void (*)(TREDebugRenderer* lines);
void SetPhysicsDebugDraw(TKZPhysicsDebugDraw draw);
// RenderDebugImages(selection, argument); then, while the selection asks for
// physics and a drawing is installed, that drawing through `lines` (none:
// no drawing).
void RenderDebugSelection(const TKZDebugRenderSelectionI& selection, void* argument, TREDebugRenderer* lines);

void RegisterDebugRenderClasses();
