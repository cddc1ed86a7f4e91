/*
 * Decides which entities each player sees and carries the result from the simulation thread to the
 * main thread's images. Regions report entities entering or leaving; each player view collects
 * them in two lists, and Publish turns these into player bits on views, creating or retiring views
 * as needed. PublishViews refreshes the changed snapshots, hands them over in the apply vector and
 * swaps the command rings. HandOff applies them to images, drains the commands and releases
 * removed views. Both sides meet in the shared manager under the view-list lock; the ring lock is
 * taken inside it, not the other way round.
 */
#include "kz/Entity/KZViewManager.h"

#include "base/System/EDebug.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"

namespace {

// Null for a null entity and for one that holds no view.
TKZView* ViewOf(TKZEntity* entity) { return entity ? entity->view.As<TKZView>() : nullptr; }

bool CanBeSeen(TKZEntity* entity) { return (entity->GetPresenceFlags() & TKZEntity::kPresenceView) != 0; }

bool IsSuspended(TKZEntity* entity) { return (entity->flags & TKZEntity::kFlagSuspended) != 0; }

float KZViewManagerDistanceSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Index 0 gives bit 1 and index 1 gives bit 2, the two bits that the tests with playerMask & 3
// cover. The index is folded, so 2 would share the bit of 0.
uint8_t PlayerBit(int32_t index) { return static_cast<uint8_t>(1u << (index & 1)); }

}  // namespace

// ---------------------------------------------------------------------------
// View regions.

TKZEntityViewRegion::TKZEntityViewRegion(TKZPlayerViewManager* owner, int32_t regionKind)
    : playerView(owner), kind(regionKind) {}

// Suspended entities are passed over here and in OnLeave, so a region's events do not change
// whether a player sees them.
void TKZEntityViewRegion::OnEnter(TKZEntity* entity) {
  if (playerView && entity && !IsSuspended(entity)) playerView->EnterView(entity);
}

void TKZEntityViewRegion::OnLeave(TKZEntity* entity) {
  if (playerView && entity && !IsSuspended(entity)) playerView->LeaveView(entity);
}

bool TKZEntityViewRegion::Overlaps(const TKZERegionSphere& sphere) {
  if (sphere.IsNone()) return false;
  // Squares are compared to spare the root. A region of radius 10 and an entity of radius 2 reach
  // 12, so at distance 11 the test is 121 < 144 and they overlap.
  const float sum = currentRadius + sphere.radius;
  return KZViewManagerDistanceSquared(currentCentre, sphere.centre) < sum * sum;
}

// The limit is a squared distance: the centre must be more than 3 units away from the current one.
// A change of radius alone does not count.
bool TKZEntityViewRegion::WantsMove() const { return KZViewManagerDistanceSquared(wantedCentre, currentCentre) > 9.0f; }

// Makes the wanted sphere the current one and reports the difference. The octree is visited with
// the old and the new sphere together, because entities under the old one alone must still hear
// that they left. Entities under both are reported as entering again, which EnterView tolerates.
// Without an entity manager the sphere moves but nothing is reported.
void TKZEntityViewRegion::Refresh() {
  const TRESphere old = {currentCentre, currentRadius};
  currentCentre = wantedCentre;
  currentRadius = wantedRadius;
  radiusSquared = currentRadius * currentRadius;
  TKZSimulationViewManager* simulation = playerView ? playerView->simulation : nullptr;
  TKZEntityManager* manager = simulation ? simulation->GetEntityManager() : nullptr;
  if (!manager) return;
  TKZEOctreeHandler handler;
  handler.user = this;
  handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
    auto* region = static_cast<TKZEntityViewRegion*>(user);
    // Each kind has its own region and radius, so a region passes over entities of the other kinds
    // that the octree finds.
    if (entity->GetViewRegionKind() != region->kind) return;
    const float reach = region->currentRadius + entity->boundingSphere.radius;
    if (KZViewManagerDistanceSquared(region->currentCentre, entity->boundingSphere.centre) <= reach * reach) {
      region->OnEnter(entity);
    } else {
      region->OnLeave(entity);
    }
  };
  manager->GetEntityOctree().VisitSpherePair(old, TRESphere{currentCentre, currentRadius}, handler);
}

void TKZEntityViewRegion::OnOpen() {
  // The current sphere is parked far away with radius 0 first, so that Refresh treats the wanted
  // sphere as newly covered ground and reports what lies under it.
  currentCentre = {kFarAway, kFarAway, kFarAway};
  currentRadius = 0.0f;
  Refresh();
}

void TKZEntityViewRegion::OnClose() {
  // Closing is a move to a far, empty sphere, which makes Refresh report the entities under the
  // old one as leaving. The radius is put back for a later opening; the wanted centre stays far
  // away until SetViewCentre writes a new one.
  const float radius = wantedRadius;
  wantedCentre = {kFarAway, kFarAway, kFarAway};
  wantedRadius = 0.0f;
  Refresh();
  wantedRadius = radius;
}

// ---------------------------------------------------------------------------
// Player views.

TKZPlayerViewManager::TKZPlayerViewManager(int32_t index, int32_t owner, TKZScene* playerScene)
    : playerIndex(index), ownerId(owner), scene(playerScene) {
  // Each region points back to this player view with a plain pointer, which the destructor has to
  // clear.
  for (int32_t kind = 0; kind < kKinds; ++kind) regions[kind].Adopt(new TKZEntityViewRegion(this, kind));
}

TKZPlayerViewManager::~TKZPlayerViewManager() {
  for (TERef& region : regions) {
    if (TKZEntityViewRegion* view = region.As<TKZEntityViewRegion>()) {
      // The region leaves its manager and loses its back pointer, so a region that some other
      // reference keeps alive can no longer call into the destroyed player view; OnEnter, OnLeave
      // and Refresh all test the pointer.
      if (view->owner) view->owner->RemoveViewRegion(view);
      view->playerView = nullptr;
    }
  }
}

// Answers from the published bit in the view's mask. Entities still waiting in the entered or left
// list do not change the answer until Publish has run.
bool TKZPlayerViewManager::Shows(TKZEntity* entity) const {
  const TKZView* view = ViewOf(entity);
  return view && (view->playerMask & PlayerBit(playerIndex));
}

// Together with LeaveView this keeps an entity in at most one of the two lists. A shown local
// entity that left and came back before Publish is just taken off the left list, so its view and
// images survive.
void TKZPlayerViewManager::EnterView(TKZEntity* entity) {
  if (entity->IsKindOf(TKZLocalEntity::kClassId) && Shows(entity)) {
    left.Remove(entity);
    return;
  }
  if (!CanBeSeen(entity)) return;
  entered.AddUnique(entity);
  left.Remove(entity);
}

void TKZPlayerViewManager::LeaveView(TKZEntity* entity) {
  if (!CanBeSeen(entity)) return;
  // Only a shown entity has something to undo. One that entered and left between two publications
  // merely drops out of the entered list, and no view is made for it.
  if (Shows(entity) && left.IndexOf(entity) < 0) left.Add(entity);
  entered.Remove(entity);
}

// This can only bring an entity in; leaving is left to the region events. A kind outside the
// range, such as the -1 of an entity that is not local, is not tested.
void TKZPlayerViewManager::TestEntity(TKZEntity* entity) {
  if (!entity || !CanBeSeen(entity)) return;
  const int32_t kind = GetEntityViewRegionKind(entity);
  if (kind < 0 || kind >= kKinds) return;
  if (GetRegion(kind)->Overlaps(MakeRegionSphere(entity, entity->IsActive())) && !Shows(entity)) EnterView(entity);
}

// Turns the two lists into mask bits and empties them. The simulation pointer must be set
// beforehand, which UpdatePlayerViews does just before the call.
void TKZPlayerViewManager::Publish() {
  const uint8_t bit = PlayerBit(playerIndex);
  for (int32_t i = 0; i < left.GetCount(); ++i) {
    TKZEntity* entity = left.GetEntity(i);
    TKZView* view = ViewOf(entity);
    if (!view) continue;
    view->playerMask &= static_cast<uint8_t>(~bit);
    simulation->MarkViewDirty(view);
    // The view goes when its last player leaves. Seen by both players the mask is 3; player 0
    // leaving makes it 2 and the view stays, player 1 leaving then makes it 0. It is only marked
    // and queued here and remains in the live list until PublishViews moves it.
    if (!(view->playerMask & 3)) {
      view->state |= TKZView::kStateRemoved;
      simulation->QueueViewUpdate(view);
      view->entity = nullptr;
      entity->DetachView();
    }
  }
  for (int32_t i = 0; i < entered.GetCount(); ++i) {
    TKZEntity* entity = entered.GetEntity(i);
    TKZView* view = ViewOf(entity);
    if (!view) {
      view = simulation->CreateView(entity);
      // The entered list is emptied below in any case, so an entity whose view could not be made
      // is not tried again until it is entered anew.
      if (!view) continue;
      simulation->QueueViewUpdate(view);
    }
    view->playerMask |= bit;
    simulation->MarkViewDirty(view);
  }
  left.SetCapacity(0);
  entered.SetCapacity(0);
}

// Sets the wanted centre only. What the player sees changes when a region's Refresh takes it over.
void TKZPlayerViewManager::SetViewCentre(const TEVector3& centre) {
  for (int32_t kind = 0; kind < kKinds; ++kind) GetRegion(kind)->wantedCentre = centre;
}

void TKZPlayerViewManagerList::EnterEntity(TKZEntity* entity) {
  for (TKZPlayerViewManager* view : views_) view->EnterView(entity);
}

void TKZPlayerViewManagerList::LeaveEntity(TKZEntity* entity) {
  for (TKZPlayerViewManager* view : views_) view->LeaveView(entity);
}

void TKZPlayerViewManagerList::UpdateEntity(TKZEntity* entity) {
  for (TKZPlayerViewManager* view : views_) view->TestEntity(entity);
}

void TKZPlayerViewManagerList::DestroyAll() {
  std::vector<TKZPlayerViewManager*> views;
  // The list is emptied before the deletions, so nothing run by a destructor finds a half-deleted
  // player view in it.
  views.swap(views_);
  for (TKZPlayerViewManager* view : views) delete view;
}

// Ownership passes to the other list with the plain pointers. Clearing this list keeps DestroyAll
// from deleting the player views twice.
void TKZPlayerViewManagerList::MoveAllTo(TKZPlayerViewManagerList& other) {
  other.views_.insert(other.views_.end(), views_.begin(), views_.end());
  views_.clear();
}

TKZPlayerViewManager* TKZPlayerViewManagerList::FindOwner(int32_t ownerId) const {
  for (TKZPlayerViewManager* view : views_)
    if (view->ownerId == ownerId) return view;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Shared view manager.

TKZSharedViewManager::TKZSharedViewManager() : writeRing_(&rings_[0]), readRing_(&rings_[1]) {
  TEHeapCreateInfo info;
  info.growthStep = kHeapGrowth;
  if (heap_.Create(info) < 0) DebugPrintf("View heap could not be created", kDebugError);
  heap_.SetName("View");
  // The rings are set up inside the heap scope, so what they allocate comes from the view heap.
  // The destructor enters the same scope before it releases them.
  TEHeapScopeGuard scope(&heap_);
  for (TKZCommandRing& ring : rings_)
    if (ring.SetUp(kRingEntries, kRingBytes, kRingBlockLimit) < 0)
      DebugPrintf("Entity command ring could not be set up", kDebugError);
}

TKZSharedViewManager::~TKZSharedViewManager() {
  TEHeapScopeGuard scope(&heap_);
  playerViews_.DestroyAll();
  retiredPlayerViews_.DestroyAll();
  // The apply vector holds plain pointers, so it is emptied before the views it names are
  // released.
  apply_.clear();
  ClearRemovedViews();
  // The live list goes node by node: a chain of counted next references
  // must not unwind recursively.
  while (TKZView* view = GetFirstLive()) Unlink(liveHead_, liveTail_, view);
  for (TKZCommandRing& ring : rings_) ring.Release();
}

// Commands collect in the write ring, and the main thread does not see them until PublishViews
// swaps the rings. A push that fails is answered with -1.
int32_t TKZSharedViewManager::PostEntityCommand(int32_t entityId, int32_t command, const void* data,
                                                int32_t length) {
  TECriticalSectionGuard guard(ringLock_);
  return writeRing_->Push(entityId, command, data, length) < 0 ? -1 : 0;
}

// Empties both rings, whichever is being written at the moment, without handling the commands. Pop
// answers a negative value once a ring is empty.
void TKZSharedViewManager::FlushCommandRings() {
  TECriticalSectionGuard guard(ringLock_);
  for (TKZCommandRing& ring : rings_)
    while (ring.Pop() >= 0) {
    }
}

void TKZSharedViewManager::SwapRings() {
  TECriticalSectionGuard guard(ringLock_);
  TKZCommandRing* ring = writeRing_;
  writeRing_ = readRing_;
  readRing_ = ring;
}

// The head and each next reference are counted and own the node they name; tail and previous are
// plain. The view must be out of any list, with an empty next.
void TKZSharedViewManager::Append(TERef& head, TKZView*& tail, TKZView* view) {
  view->previous = tail;
  if (tail) {
    tail->next = view;
  } else {
    head = view;
  }
  tail = view;
}

void TKZSharedViewManager::Unlink(TERef& head, TKZView*& tail, TKZView* view) {
  // The list's counted link may be the last reference to the view, so this one keeps it alive
  // until the end. The head and tail passed must be those of the list the view is in.
  TERef hold(view);
  // The rest of the list is taken out of the view first, so that releasing the view does not
  // release its followers. In A, B, C, unlinking B sets C's previous to A and A's next to C;
  // unlinking C instead makes B the tail.
  TERef after(static_cast<TERef&&>(view->next));
  view->next.ReleaseRef();
  TKZView* before = view->previous;
  view->previous = nullptr;
  if (after) after.As<TKZView>()->previous = before;
  if (tail == view) tail = before;
  if (before) {
    before->next = static_cast<TERef&&>(after);
  } else {
    head = static_cast<TERef&&>(after);
  }
}

void TKZSharedViewManager::AppendLiveView(TKZView* view) { Append(liveHead_, liveTail_, view); }

void TKZSharedViewManager::MoveToRemoved(TKZView* view) {
  // Between the two lists no list owns the view, so a reference is held across the move.
  TERef hold(view);
  Unlink(liveHead_, liveTail_, view);
  view->entity = nullptr;
  Append(removedHead_, removedTail_, view);
}

void TKZSharedViewManager::DropFromApplyVector(TKZView* view) {
  for (size_t i = 0; i < apply_.size(); ++i) {
    if (apply_[i] != view) continue;
    apply_.erase(apply_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void TKZSharedViewManager::ClearRemovedViews() {
  while (TKZView* view = GetFirstRemoved()) Unlink(removedHead_, removedTail_, view);
}

void TKZSharedViewManager::DestroyPlayerViews() {
  TECriticalSectionGuard guard(viewLock_);
  // Both flags drop under the same lock as the player views, so a HandOff that follows takes its
  // branch for views that are not live and does not look for players.
  SetPlayerViewsPresent(false);
  SetViewsLive(false);
  playerViews_.DestroyAll();
  retiredPlayerViews_.DestroyAll();
}

bool TKZSharedViewManager::SetViewCentre(int32_t ownerId, const TEVector3& centre) {
  TECriticalSectionGuard guard(viewLock_);
  TKZPlayerViewManager* view = playerViews_.FindOwner(ownerId);
  if (!view) return false;
  view->SetViewCentre(centre);
  return true;
}

bool TKZSharedViewManager::GetViewCentre(int32_t ownerId, TEVector3* centre) {
  TECriticalSectionGuard guard(viewLock_);
  TKZPlayerViewManager* view = playerViews_.FindOwner(ownerId);
  if (!view) return false;
  // SetViewCentre gives all kinds the same centre, so region 0 answers for them. This is the
  // wanted centre, which the region may not have taken over yet. With a null pointer the call just
  // tells whether the owner has a player view.
  if (centre) *centre = view->GetRegion(0)->wantedCentre;
  return true;
}

// Stores one radius per kind, a negative one as 0, so -5 becomes 0. The spheres change at the
// regions' next Refresh.
int32_t TKZSharedViewManager::SetPlayerViewRadii(int32_t ownerId, const float radii[4]) {
  TECriticalSectionGuard guard(viewLock_);
  TKZPlayerViewManager* view = playerViews_.FindOwner(ownerId);
  if (!view || !radii) return -1;
  for (int32_t kind = 0; kind < TKZPlayerViewManager::kKinds; ++kind)
    view->GetRegion(kind)->wantedRadius = radii[kind] < 0.0f ? 0.0f : radii[kind];
  return 0;
}

int32_t TKZSharedViewManager::GetPlayerViewRadii(int32_t ownerId, float radii[4]) {
  TECriticalSectionGuard guard(viewLock_);
  TKZPlayerViewManager* view = playerViews_.FindOwner(ownerId);
  if (!view || !radii) return -1;
  for (int32_t kind = 0; kind < TKZPlayerViewManager::kKinds; ++kind) radii[kind] = view->GetRegion(kind)->wantedRadius;
  return 0;
}

// ---------------------------------------------------------------------------
// Simulation side.

TKZSimulationViewManager::~TKZSimulationViewManager() {
  TECriticalSectionGuard guard(GetLock());
  // The lists grew inside the view heap's scope, so they are also emptied in it.
  TEHeapScopeGuard scope(shared_->GetHeap());
  changed_.SetCapacity(0);
  dirty_.SetCapacity(0);
  pending_.SetCapacity(0);
}

void TKZSimulationViewManager::QueueViewUpdate(TKZView* view) {
  // The queued byte keeps a view from entering the changed list twice; PublishViews and Reset
  // clear it. Null is accepted because the queue hook passes on whatever view an entity has, even
  // none.
  if (!view || view->queued) return;
  view->queued = 1;
  TEHeapScopeGuard scope(shared_->GetHeap());
  changed_.Add(view);
}

void TKZSimulationViewManager::MarkViewDirty(TKZView* view) {
  // The bit stays set while the view waits in the dirty list and then in the apply vector, until
  // the main thread applies it. A further change in that time adds no second entry, and the
  // waiting one delivers the newest snapshot.
  if (view->dirty & 1) return;
  view->dirty |= 1;
  TEHeapScopeGuard scope(shared_->GetHeap());
  dirty_.Add(view);
}

// The new view starts with an empty player mask; Publish adds the player's bit afterwards. Null
// means that the entity produced no view, and then its reference is emptied.
TKZView* TKZSimulationViewManager::CreateView(TKZEntity* entity) {
  TEHeapScopeGuard scope(shared_->GetHeap());
  entity->MakeView();
  TKZView* view = ViewOf(entity);
  if (!view) {
    entity->view.ReleaseRef();
    return nullptr;
  }
  view->entity = entity;
  view->entityId = entity->id;
  view->layerId = entity->layerId;
  view->resource = entity->resource;
  // The main thread reads live views when a player view is added: the
  // first snapshot is taken before the lock lets go.
  TECriticalSectionGuard guard(GetLock());
  shared_->AppendLiveView(view);
  view->CopyFromEntity(0, entity);
  MarkViewDirty(view);
  return view;
}

void TKZSimulationViewManager::EnterEntity(TKZEntity* entity) {
  TECriticalSectionGuard guard(GetLock());
  // Until the first update with player views present there are no registered regions or players to
  // tell, so entities wait in the pending list. UpdatePlayerViews hands them on when it primes.
  if (primed_) {
    shared_->GetPlayerViews().EnterEntity(entity);
  } else {
    TEHeapScopeGuard scope(shared_->GetHeap());
    pending_.AddUnique(entity);
  }
}

void TKZSimulationViewManager::LeaveEntity(TKZEntity* entity) {
  TECriticalSectionGuard guard(GetLock());
  // An entity that goes before the priming must not stay in the pending list, which would
  // otherwise offer it to the players later.
  pending_.Remove(entity);
  if (primed_) shared_->GetPlayerViews().LeaveEntity(entity);
}

void TKZSimulationViewManager::RefreshEntity(TKZEntity* entity) {
  TECriticalSectionGuard guard(GetLock());
  if (primed_) shared_->GetPlayerViews().RefreshEntity(entity);
}

void TKZSimulationViewManager::UpdateEntity(TKZEntity* entity) {
  TECriticalSectionGuard guard(GetLock());
  if (primed_) shared_->GetPlayerViews().UpdateEntity(entity);
}

void TKZSimulationViewManager::DropRetiredPlayerViews() {
  TKZPlayerViewManagerList& retired = shared_->GetRetiredPlayerViews();
  if (retired.GetCount() == 0) return;
  for (int32_t i = 0; i < retired.GetCount(); ++i) {
    // A retired player's bit is stripped from the live views before this update's Publish. A new
    // player view may already have the same index, and its bits are set only afterwards, so the
    // two do not mix.
    const uint8_t bit = PlayerBit(retired.Get(i)->playerIndex);
    for (TKZView* view = shared_->GetFirstLive(); view; view = view->next.As<TKZView>()) {
      if (!(view->playerMask & bit)) continue;
      view->playerMask &= static_cast<uint8_t>(~bit);
      MarkViewDirty(view);
      if (view->playerMask & 3) continue;
      view->state |= TKZView::kStateRemoved;
      // Queuing does not unlink the view, so the walk over the next references stays valid.
      QueueViewUpdate(view);
      if (TKZEntity* entity = view->entity) {
        view->entity = nullptr;
        entity->DetachView();
      }
    }
  }
  // Their regions leave the region manager with them.
  retired.DestroyAll();
}

void TKZSimulationViewManager::RegisterRegions(TKZPlayerViewManager* player) {
  // Set before the regions are added, because a region's Refresh reaches the entity manager
  // through this pointer.
  player->simulation = this;
  TKZERegionManager* regions = entityManager_ ? &entityManager_->GetRegionManager() : nullptr;
  if (!regions) return;
  for (int32_t kind = 0; kind < TKZPlayerViewManager::kKinds; ++kind)
    if (!player->GetRegion(kind)->owner) regions->AddViewRegion(player->GetRegion(kind));
}

void TKZSimulationViewManager::UpdatePlayerViews() {
  {
    TECriticalSectionGuard guard(GetLock());
    TEHeapScopeGuard scope(shared_->GetHeap());
    // Comes before the test for present player views, since RemovePlayerViews clears that flag in
    // the same step that retires them.
    DropRetiredPlayerViews();
  }
  if (!shared_->ArePlayerViewsPresent()) return;
  TECriticalSectionGuard guard(GetLock());
  TEHeapScopeGuard scope(shared_->GetHeap());
  TKZPlayerViewManagerList& players = shared_->GetPlayerViews();
  if (primed_) {
    // A player view added after the priming (a scene activated again while
    // the world runs) sees from now on.
    for (int32_t i = 0; i < players.GetCount(); ++i)
      if (!players.Get(i)->simulation) RegisterRegions(players.Get(i));
  } else {
    // Priming happens once per world: regions are registered, then the waiting entities are
    // offered to every player without a sphere test, and finally the views are declared live,
    // which lets HandOff begin to apply them.
    for (int32_t i = 0; i < players.GetCount(); ++i) RegisterRegions(players.Get(i));
    for (int32_t i = 0; i < pending_.GetCount(); ++i) {
      TKZEntity* entity = pending_.GetEntity(i);
      if (TKZView* view = ViewOf(entity)) MarkViewDirty(view);
      players.EnterEntity(entity);
    }
    pending_.SetCapacity(0);
    primed_ = true;
    shared_->SetViewsLive(true);
  }
  for (int32_t i = 0; i < players.GetCount(); ++i) {
    players.Get(i)->simulation = this;
    players.Get(i)->Publish();
  }
}

// Ends the simulation's part of a tick. Removed views go to the removed list, the others take a
// fresh snapshot, and the dirty ones are handed to the main thread. The lock is held throughout,
// so a hand-off sees either all of it or nothing.
void TKZSimulationViewManager::PublishViews() {
  TECriticalSectionGuard guard(GetLock());
  TEHeapScopeGuard scope(shared_->GetHeap());
  for (int32_t i = 0; i < changed_.GetCount(); ++i) {
    TERef hold(changed_.GetItem(i));
    TKZView* view = changed_.GetView(i);
    // Cleared before the snapshot is taken, so a later change can queue the view again.
    view->queued = 0;
    if (view->IsRemoved()) {
      if (view->dirty & 1) {
        // A dirty view waits in the dirty list or, published but not yet
        // applied, in the apply vector. It leaves either: the main thread
        // may release the removed list (and the view with it) before its
        // next hand-off applies the vector.
        view->dirty &= static_cast<uint8_t>(~1);
        if (dirty_.Remove(view) < 0) shared_->DropFromApplyVector(view);
      }
      shared_->MoveToRemoved(view);
    } else {
      if (view->entity) view->CopyFromEntity(1, view->entity);
      MarkViewDirty(view);
    }
  }
  changed_.SetCount(0);
  std::vector<TKZView*>& apply = shared_->GetApplyVector();
  for (int32_t i = 0; i < dirty_.GetCount(); ++i)
    if (!dirty_.GetView(i)->IsRemoved()) apply.push_back(dirty_.GetView(i));
  dirty_.SetCount(0);
  // Swapping under the view-list lock releases the commands along with the snapshots published
  // here.
  shared_->SwapRings();
}

void TKZSimulationViewManager::Reset() {
  // Under the view-list lock throughout: the views change lists that the
  // main thread reads and releases.
  TECriticalSectionGuard guard(GetLock());
  TEHeapScopeGuard scope(shared_->GetHeap());
  // Each turn moves the first view out of the live list, which ends the loop. The two pointers
  // between view and entity are cut first, so neither side keeps a way to the other.
  while (TKZView* view = shared_->GetFirstLive()) {
    if (TKZEntity* entity = view->entity) {
      view->entity = nullptr;
      entity->DetachView();
    }
    shared_->MoveToRemoved(view);
  }
  // Retired player views go now; their views were all removed above.
  shared_->GetRetiredPlayerViews().DestroyAll();
  TKZPlayerViewManagerList& players = shared_->GetPlayerViews();
  // Player views may outlast this reset if views were not live yet. They lose their regions'
  // registration, their lists and their simulation pointer, so the next priming can register them
  // afresh.
  for (int32_t i = 0; i < players.GetCount(); ++i) {
    TKZPlayerViewManager* player = players.Get(i);
    for (int32_t kind = 0; kind < TKZPlayerViewManager::kKinds; ++kind) {
      TKZEntityViewRegion* region = player->GetRegion(kind);
      if (region->owner) region->owner->RemoveViewRegion(region);
    }
    player->entered.SetCapacity(0);
    player->left.SetCapacity(0);
    player->simulation = nullptr;
  }
  // The views live on in the removed list, so their marks are cleared along with the lists the
  // marks stand for.
  for (int32_t i = 0; i < changed_.GetCount(); ++i) changed_.GetView(i)->queued = 0;
  changed_.SetCapacity(0);
  for (int32_t i = 0; i < dirty_.GetCount(); ++i) dirty_.GetView(i)->dirty &= static_cast<uint8_t>(~1);
  dirty_.SetCapacity(0);
  pending_.SetCapacity(0);
  // The removed views keep their images: the main thread releases them (its
  // next hand-off or the scene's deactivation), since images are its own.
  if (shared_->AreViewsLive()) {
    shared_->DestroyPlayerViews();
    shared_->GetApplyVector().clear();
  }
  entityManager_ = nullptr;
  primed_ = false;
}

// ---------------------------------------------------------------------------
// Main-thread side.

int32_t TKZApplicationViewManager::HandleView(TKZView* view, int32_t mode) {
  if (mode == 0) {
    ReleaseViewImages(view);
    return 0;
  }
  if (mode == 1) {
    if (shared_->AreViewsLive()) ApplyViewToImages(view);
    return 0;
  }
  return mode - 1;
}

void TKZApplicationViewManager::ApplyViewToImages(TKZView* view) {
  // Cleared first, so that a change made after this application lists the view again. The caller
  // holds the view-list lock, which keeps the simulation from writing the snapshot meanwhile.
  view->dirty &= static_cast<uint8_t>(~1);
  if (view->IsRemoved()) return;
  TKZPlayerViewManagerList& players = shared_->GetPlayerViews();
  // A player's position in the list is both its image slot and its mask bit, so the order of the
  // list must match the player indices.
  for (int32_t i = 0; i < players.GetCount() && i < TKZView::kPlayerViews; ++i) {
    // Images are made even for a player who does not see the view; they are merely hidden. With
    // mask 2, player 0's image is invisible and player 1's is visible.
    const bool visible = (view->playerMask & PlayerBit(i)) != 0;
    if (TKZImage* image = view->GetImage(i)) {
      image->SetVisible(visible);
      view->ApplyToImage(1, image);
      continue;
    }
    TKZScene* scene = players.Get(i)->scene;
    if (!scene) continue;
    TKZImageManager& manager = scene->GetImageManager();
    if (TKZImage* stale = manager.FindImageById(view->entityId)) {
      // An image of an earlier view of the entity: it goes first.
      TERef hold(stale);
      if (stale->IsAttached()) {
        manager.RemoveImage(stale);
        stale->DetachFromManager(&manager);
      }
      // Slots of other live views may still refer to the old image and would keep it alive. The
      // hold above keeps the pointer valid for the comparisons.
      for (TKZView* live = shared_->GetFirstLive(); live; live = live->next.As<TKZView>())
        for (TERef& slot : live->images)
          if (slot == stale) slot.ReleaseRef();
    }
    view->CreateAndInitImage(view->images[i]);
    TKZImage* image = view->GetImage(i);
    if (!image) continue;
    image->SetResource(view->resource);
    image->SetVisible(visible);
    view->ApplyToImage(0, image);
    // The image joins the manager only after it has its resource, visibility and snapshot, so the
    // manager does not receive a half-filled one.
    image->AttachToManager(&manager);
    manager.AddImage(image);
  }
}

void TKZApplicationViewManager::ReleaseViewImages(TKZView* view) {
  for (TERef& slot : view->images) {
    TKZImage* image = slot.As<TKZImage>();
    if (!image) continue;
    if (image->IsAttached() && image->manager) {
      // The manager is copied to a local because the image is still to be detached from it. The
      // slot's reference goes last, as it may be the one that keeps the image alive.
      TKZImageManager* manager = image->manager;
      manager->RemoveImage(image);
      image->DetachFromManager(manager);
    }
    slot.ReleaseRef();
  }
}

void TKZApplicationViewManager::DrainCommandRing() {
  // The player views are guarded by the view-list lock, the ring by the ring
  // lock, taken inside it.
  TECriticalSectionGuard views(GetLock());
  TECriticalSectionGuard ring(shared_->GetRingLock());
  TKZCommandRing& read = shared_->GetReadRing();
  TKZPlayerViewManagerList& players = shared_->GetPlayerViews();
  while (!read.IsEmpty()) {
    int32_t command = 0, length = 0;
    const uint8_t* data = nullptr;
    const int32_t entityId = read.FrontEntityId();
    if (read.Front(&command, &data, &length)) {
      // A command goes to the entity's image in each player's scene. Where there is no such image
      // it is dropped, not kept for later.
      for (int32_t i = 0; i < players.GetCount(); ++i) {
        TKZScene* scene = players.Get(i)->scene;
        TKZImage* image = scene ? scene->GetImageManager().FindImageById(entityId) : nullptr;
        if (image) image->HandleCommand(command, length > 0 ? data : nullptr, length);
      }
    }
    // The entry is given up only after the handlers have used its data. Both locks are held while
    // they run, so a simulation thread that posts a command waits.
    read.Pop();
  }
}

void TKZApplicationViewManager::HandOff() {
  TEHeapScopeGuard scope(shared_->GetHeap());
  if (!shared_->AreViewsLive()) {
    // What the simulation's reset removed: the images are this thread's.
    TECriticalSectionGuard guard(GetLock());
    if (!shared_->GetFirstRemoved()) return;
    for (TKZView* view = shared_->GetFirstRemoved(); view; view = view->next.As<TKZView>()) HandleView(view, 0);
    shared_->ClearRemovedViews();
    return;
  }
  {
    TECriticalSectionGuard guard(GetLock());
    std::vector<TKZView*> apply;
    // The swap takes the whole batch and leaves the shared vector empty for the next publication.
    apply.swap(shared_->GetApplyVector());
    for (TKZView* view : apply) HandleView(view, 1);
  }
  // Commands come after the snapshots, so one for a new entity finds its image, and before the
  // removed views are released, so the last ones for a leaving entity still arrive.
  DrainCommandRing();
  TECriticalSectionGuard guard(GetLock());
  for (TKZView* view = shared_->GetFirstRemoved(); view; view = view->next.As<TKZView>()) HandleView(view, 0);
  shared_->ClearRemovedViews();
}

int32_t TKZApplicationViewManager::AddPlayerView(TKZScene* scene, bool present) {
  if (!scene) return -1;
  TECriticalSectionGuard guard(GetLock());
  TKZPlayerViewManagerList& players = shared_->GetPlayerViews();
  if (playerCount_ >= TKZSharedViewManager::kMaxPlayerViews ||
      players.GetCount() >= TKZSharedViewManager::kMaxPlayerViews) {
    DebugPrintf("AddPlayerView: at most %d player views; scene of owner %d refused", kDebugError,
                TKZSharedViewManager::kMaxPlayerViews, scene->ownerId);
    return -1;
  }
  TEHeapScopeGuard scope(shared_->GetHeap());
  // The index follows the list: player views that went (the simulation's
  // reset destroys them) leave no index behind.
  playerCount_ = players.GetCount();
  players.Add(new TKZPlayerViewManager(playerCount_++, scene->ownerId, scene));
  if (present) {
    shared_->SetPlayerViewsPresent(true);
    // Existing live views get an image for the new scene at once. Visibility follows the mask,
    // which the simulation brings up to date at its next Publish.
    for (TKZView* view = shared_->GetFirstLive(); view; view = view->next.As<TKZView>()) HandleView(view, 1);
  }
  return 0;
}

void TKZApplicationViewManager::RemovePlayerViews() {
  // Commands still waiting are thrown away first, since the images they are meant for are released
  // below.
  shared_->FlushCommandRings();
  {
    TECriticalSectionGuard guard(GetLock());
    TEHeapScopeGuard scope(shared_->GetHeap());
    for (TKZView* view = shared_->GetFirstRemoved(); view; view = view->next.As<TKZView>()) ReleaseViewImages(view);
    for (TKZView* view = shared_->GetFirstLive(); view; view = view->next.As<TKZView>()) ReleaseViewImages(view);
    shared_->ClearRemovedViews();
    shared_->GetApplyVector().clear();
    playerCount_ = 0;
    // The player views go with their scenes: no publication or hand-off
    // reads them again. While views are live their regions are the
    // simulation thread's, which destroys them at its next publication.
    if (shared_->AreViewsLive()) {
      shared_->GetPlayerViews().MoveAllTo(shared_->GetRetiredPlayerViews());
      shared_->SetPlayerViewsPresent(false);
    }
  }
  // Without live views there is no simulation publication to wait for, so the player views are
  // destroyed here.
  if (!shared_->AreViewsLive()) shared_->DestroyPlayerViews();
}

TKZScene* TKZApplicationViewManager::GetScene(int32_t index) {
  TECriticalSectionGuard guard(GetLock());
  TKZPlayerViewManagerList& players = shared_->GetPlayerViews();
  return index >= 0 && index < players.GetCount() ? players.Get(index)->scene : nullptr;
}

// ---------------------------------------------------------------------------
// Hooks.

namespace {

// Null for an entity without a manager, which the hooks below treat as nothing to do or answer
// with -1.
TKZSimulationViewManager* ViewsOf(TKZEntity* entity) {
  return entity && entity->manager ? entity->manager->GetViewManager() : nullptr;
}

int32_t PostCommandHook(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  TKZSimulationViewManager* views = ViewsOf(entity);
  return views ? views->GetShared()->PostEntityCommand(entity->id, command, data, size) : -1;
}

void QueueViewHook(TKZEntity* entity) {
  if (TKZSimulationViewManager* views = ViewsOf(entity)) views->QueueViewUpdate(ViewOf(entity));
}

}  // namespace

void InstallViewHooks() {
  // The present hooks are read, two of them replaced and the set written back, so hooks installed
  // by others stay in place.
  TKZWorldClockHooks hooks = GetWorldClockHooks();
  hooks.postEntityCommand = &PostCommandHook;
  hooks.queueViewUpdate = &QueueViewHook;
  SetWorldClockHooks(&hooks);
}
