/*
 * Moves debug drawing from an entity through its view to an image, and draws the images' recorders
 * on request. The entity keeps itself scheduled and queues its view at each update; when the view
 * copies from the entity, it clears the entity's recorder. Physics drawing takes a separate path,
 * through a function installed for the whole program.
 */
#include "kz/Entity/KZDebugRender.h"

#include "base/Memory/EHeap.h"
#include "base/System/EHooks.h"
#include "kz/World/KZWorld.h"

namespace {
TKZPhysicsDebugDraw g_physicsDebugDraw = nullptr;
}  // namespace
VT_HOOK("SetPhysicsDebugDraw", g_physicsDebugDraw != nullptr)

void SetPhysicsDebugDraw(TKZPhysicsDebugDraw draw) { g_physicsDebugDraw = draw; }

void TKZDebugRenderData::DrawRecorded(void*) {}

void TKZDebugRenderE::CreateView(TERef& out) { CreateObjectByClassId(TKZDebugRenderV::kClassId, out); }

void TKZDebugRenderE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  ScheduleNow();
}

void TKZDebugRenderE::Update(int64_t, int64_t) {
  QueueEntityView();
  ScheduleNow();
}

void TKZDebugRenderV::CreateImage(TERef& out) { CreateObjectByClassId(TKZDebugRenderI::kClassId, out); }

void TKZDebugRenderV::CopyFromEntity(int32_t refresh, TKZEntity* source) {
  TKZView::CopyFromEntity(refresh, source);
  // The class is checked before the cast below, since the view may be handed any kind of entity or
  // none.
  if (!source || !source->IsKindOf(TKZDebugRenderE::kClassId)) return;
  TKZWorld* world = source->GetEntityWorld();
  // Keeps the world's creation heap current until the function ends, so that ClearAll runs under
  // it. An entity without a world uses the thread's current heap.
  TEHeapScopeGuard heap(world ? world->GetCreationHeap() : GetThreadHeap());
  static_cast<TKZDebugRenderE*>(source)->recorder.ClearAll();
}

bool TKZDebugRenderSelectionI::AcceptsImage(TKZImage* image) {
  return image && image->IsKindOf(TKZDebugRenderI::kClassId);
}

void RenderDebugImages(const TKZImageSelection& images, void* argument) {
  for (int32_t i = 0; i < images.GetCount(); ++i)
    if (TKZImage* image = images.GetImage(i); image && image->IsKindOf(TKZDebugRenderI::kClassId))
      static_cast<TKZDebugRenderI*>(image)->recorder.DrawRecorded(argument);
}

void RenderDebugSelection(const TKZDebugRenderSelectionI& selection, void* argument, TREDebugRenderer* lines) {
  RenderDebugImages(selection, argument);
  // Needs all three: the selection's request, a line renderer and an installed function. It runs
  // after the images and does not depend on there being any.
  if (selection.showPhysics && lines && g_physicsDebugDraw) g_physicsDebugDraw(lines);
}

void RegisterDebugRenderClasses() {
  RegisterObjectClass<TKZDebugRenderE>();
  RegisterObjectClass<TKZDebugRenderV>();
  RegisterObjectClass<TKZDebugRenderI>();
  RegisterObjectClass<TKZDebugRenderData>();
  RegisterObjectClass<TKZDebugRenderSelectionI>();
}
