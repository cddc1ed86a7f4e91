/*
 * Implements the tree node that widgets build on: children, input routing, lazy loading and
 * layout, drawing and searches. Children stay sorted by rising priority_; drawing runs first to
 * last and input last to first, so what is drawn later is offered events earlier. The flags
 * resourcesResolved_, layoutValid_ and valid_ tell which work is still owed, and most changes only
 * clear a flag and leave the work to a later UpdateLayout, Update or drawing pass. The child list
 * holds references, while parent_ is a back pointer that must be kept in step with it.
 */
#include "ui/Widgets/Component.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "ui/WidgetManager.h"

// ---------------------------------------------------------------------------
// Lists

TintComponent* TintComponentList::At(int32_t index) const { return static_cast<TintComponent*>(GetItem(index)); }

void TintComponentList::SerializeItems(TEStorageStream* stream) {
  TEObjectList::SerializeItems(stream);
  if (!stream->TestMode(5, kStorageModeRead)) return;
  // Archived trees are outside data: only components may sit in a tree.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TintComponent::kClassId)) continue;
    DebugPrintf("Interface tree: refused a child of class 0x%x that is not a component", kDebugWarning,
                item ? item->GetClassId() : 0u);
    RemoveAt(i);
  }
}

void SerializeComponentTree(TEStorageStream* stream, TintComponentList* list, TEObject* context, int32_t id) {
  if (!stream || !list) return;
  const bool reading = stream->TestMode(5, kStorageModeRead);
  // The earlier error state is kept so that the list is emptied here only if this very read
  // failed, not because the stream had already failed before.
  const HRESULT before = stream->GetError();
  stream->SerializeEmbedded(list, context, id);
  if (reading && before >= 0 && stream->GetError() < 0) {
    DebugPrintf("Interface tree: the archive failed to read; no components kept", kDebugWarning);
    list->SetCount(0);
  }
}

// ---------------------------------------------------------------------------
// Component

TintComponent::~TintComponent() {
  // manager_ may be this very object, which then must not be called while it is being destroyed.
  if (manager_ && manager_ != static_cast<TEObject*>(this)) manager_->RemoveComponentLink(this);
  pressListeners.Clear();
  // Children that go keep no pointer to this component.
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintComponent* child = children_.At(i); child && child->parent_ == this) child->parent_ = nullptr;
  // Drops the references only after the back pointers are cleared: a child held elsewhere outlives
  // this component and would otherwise keep a dangling parent_.
  children_.SetCount(0);
  padEventListeners.Clear();
  afterDrawListeners.Clear();
  beforeDrawListeners.Clear();
  hintListeners.Clear();
}

void TintComponent::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = stream->TestMode(5, kStorageModeRead);
  SerializeComponentTree(stream, &children_, this, 20);
  stream->SerializeString(name_, 22);
  stream->SerializeInt(left_, 23);
  stream->SerializeInt(top_, 24);
  stream->SerializeInt(width_, 25);
  stream->SerializeInt(height_, 26);
  stream->SerializeByte(visible_, 27);
  stream->SerializeInt(priority_, 28);
  bool buffer = buffer_ != 0;
  stream->SerializeBool(buffer, 29);
  stream->SerializeInt(tag_, 30);
  stream->SerializeByte(transparent_, 31);
  stream->SerializeInt(id_, 33);
  stream->SerializeByteDefault(enabled_, 1, 34);
  stream->SerializeByteDefault(ignoresFade_, 0, 35);
  if (reading && stream->GetError() < 0) {
    // Never half-built: a damaged subtree keeps no children.
    children_.SetCount(0);
  } else if (reading) {
    buffer_ = buffer ? 1 : 0;
    // The archive stores no parent, so the link is set here. SortChildren follows because AddChild
    // relies on a sorted list when it looks for its place.
    for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->parent_ = this;
    SortChildren();
  }
}

void TintComponent::SortChildren() {
  // Insertion sort: stable, and archived lists are short.
  for (int32_t i = 1; i < children_.GetCount(); ++i)
    for (int32_t j = i; j > 0 && children_.At(j - 1)->priority_ > children_.At(j)->priority_; --j)
      children_.Swap(j - 1, j);
}

void TintComponent::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name_);
  // A set goes through the setter handed in, so a change made by property invalidates the
  // component just as one made in code.
  const auto integer = [&](const char* name, int32_t current, auto set) {
    if (!answer.Declare(name, "", kPropertyTypeInt)) return;
    if (answer.IsGet()) answer.SetWord(PropertyWordFromInt(current));
    else set(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  const auto boolean = [&](const char* name, const char* description, bool current, auto set) {
    if (!answer.Declare(name, description, kPropertyTypeBool)) return;
    if (answer.IsGet()) answer.SetWord(current ? 1 : 0);
    else set(answer.Word() != 0);
    answer.Answered();
  };
  integer("Left", left_, [this](int32_t v) { SetLeft(v); });
  integer("Top", top_, [this](int32_t v) { SetTop(v); });
  integer("Width", width_, [this](int32_t v) { SetWidth(v); });
  integer("Height", height_, [this](int32_t v) { SetHeight(v); });
  boolean("Transparent", "", transparent_ != 0, [this](bool v) {
    transparent_ = v ? 1 : 0;
    Invalidate(false, !IsSeeThrough());
  });
  boolean("Visible", "", visible_ != 0, [this](bool v) { SetVisible(v); });
  boolean("Enabled", "", enabled_ != 0, [this](bool v) { SetEnabled(v); });
  integer("Tag", tag_, [this](int32_t v) { tag_ = v; });
  boolean("Ignores Fade", "Toggles whether this window can be faded or not. true=no fade.", ignoresFade_ != 0,
          [this](bool v) { ignoresFade_ = v ? 1 : 0; });
}

// Hidden children are skipped together with their subtrees; they get their own OnShow when
// SetVisible turns them on.
void TintComponent::OnShow() {
  ResetInput();
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintComponent* child = children_.At(i); child->visible_) child->OnShow();
}

void TintComponent::OnHide() {
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintComponent* child = children_.At(i); child->visible_) child->OnHide();
}

void TintComponent::Invalidate(bool valid, bool opaque) {
  valid_ = valid ? 1 : 0;
  // A see-through component shows what lies behind it, so its parent has to be drawn again as
  // well. The climb ends at an opaque ancestor or below the root: in root > A > B > C with C
  // see-through and B opaque, C and B become invalid and A does not. The root is left out because
  // it has no parent.
  if (!valid && !opaque && parent_ && parent_->parent_)
    parent_->Invalidate(false, !parent_->IsSeeThrough());
}

void TintComponent::SetVisible(bool visible) {
  if ((visible_ != 0) == visible) return;
  visible_ = visible ? 1 : 0;
  // Passed as not opaque whatever the component is, since showing or hiding it changes what is
  // seen of the parent.
  Invalidate(false, false);
  if (visible) OnShow();
  else OnHide();
}

void TintComponent::UpdateLayout() {
  if (!resourcesResolved_) {
    LoadImages();
    // If loading did not succeed, the flag is still 0 and the next pass tries again; layout needs
    // the images and has to wait.
    if (!resourcesResolved_) return;
  }
  if (!visible_ || !attached_) return;
  // The parent goes first: Relayout clears layoutValid_ in the children, and the loop below then
  // lays them out in the same pass.
  if (!layoutValid_) Relayout();
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->UpdateLayout();
}

void TintComponent::Update(const int64_t* now, int64_t elapsed) {
  if (!resourcesResolved_ || !visible_ || !attached_) return;
  if (!valid_)
    for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->Invalidate(false, true);
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->Update(now, elapsed);
}

void TintComponent::Relayout() {
  // Set before the rest, so the layout counts as done; a later size change clears it again.
  layoutValid_ = 1;
  Invalidate(false, false);
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->layoutValid_ = 0;
}

void TintComponent::RenderTree(const TintRenderContext& context) {
  TintComponent* self = this;
  for (int32_t i = 0; i < beforeDrawListeners.count; ++i)
    beforeDrawListeners.pairs[i].callback(beforeDrawListeners.pairs[i].userData, &self);
  // A child whose ignoresFade_ differs from the pass is left out with its whole subtree, so a full
  // picture takes one call for each value of pass.
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintComponent* child = children_.At(i); child->ignoresFade_ == context.pass) child->RenderTree(context);
  for (int32_t i = 0; i < afterDrawListeners.count; ++i)
    afterDrawListeners.pairs[i].callback(afterDrawListeners.pairs[i].userData, &self);
}

void TintComponent::DrawSubtree(int32_t argument) {
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->DrawSubtree(argument);
  // Only here does a component become valid again, after its children have been drawn.
  valid_ = 1;
}

void TintComponent::LoadImages() {
  // A derived class sets the flag once its own images are loaded, as the button does, and calls
  // this last.
  if (!resourcesResolved_) return;
  const bool underManager = parent_ && static_cast<TEObject*>(parent_) == static_cast<TEObject*>(manager_) &&
                            manager_ != nullptr;
  // A 1 from data is the designer's and stays.
  if (underManager && buffer_ != 1) buffer_ = 2;
  else if (!underManager && buffer_ == 2) buffer_ = 0;
  layoutValid_ = 0;
  // The children load again when UpdateLayout reaches them, normally later in the same pass.
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->resourcesResolved_ = 0;
}

// Offers an event to every child, last to first, holding each while it runs
// (a handler may change the tree).
#define VT_ROUTE_TO_CHILDREN(call)                                   \
  do {                                                               \
    if (!visible_ || !enabled_) return;                              \
    for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {        \
      if (i >= children_.GetCount()) continue;                       \
      TERef hold(children_.At(i));                                   \
      if (TintComponent* child = hold.As<TintComponent>()) child->call; \
    }                                                                \
  } while (0)

// Every child is called even after one has set the claim, so handlers must check *claim
// themselves. A hidden or disabled component shuts off its whole subtree. If the handler of child
// 2 removes two of three children, the count is 1, index 1 is skipped and index 0 still gets the
// event.
void TintComponent::OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  VT_ROUTE_TO_CHILDREN(OnPointerUp(claim, button, extra, x, y));
}
void TintComponent::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  VT_ROUTE_TO_CHILDREN(OnPointerDown(claim, button, extra, x, y));
}
void TintComponent::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  VT_ROUTE_TO_CHILDREN(OnPointerMove(claim, extra, x, y));
}
void TintComponent::OnPointerEvent(TintComponent** claim, int32_t a, int32_t b, int32_t x, int32_t y) {
  VT_ROUTE_TO_CHILDREN(OnPointerEvent(claim, a, b, x, y));
}
void TintComponent::OnMouseItemA(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  VT_ROUTE_TO_CHILDREN(OnMouseItemA(claim, extra, x, y));
}
void TintComponent::OnMouseItemB(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  VT_ROUTE_TO_CHILDREN(OnMouseItemB(claim, extra, x, y));
}
void TintComponent::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  VT_ROUTE_TO_CHILDREN(OnKeyDown(claim, key, modifiers));
}
void TintComponent::OnChar(TintComponent** claim, uint16_t* character) {
  VT_ROUTE_TO_CHILDREN(OnChar(claim, character));
}
void TintComponent::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  VT_ROUTE_TO_CHILDREN(OnKeyUp(claim, key, modifiers));
}
void TintComponent::OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent* event) {
  VT_ROUTE_TO_CHILDREN(OnPadButtonUp(claim, code, event));
}
void TintComponent::OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) {
  VT_ROUTE_TO_CHILDREN(OnPadButtonDown(claim, code, event));
}
void TintComponent::OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) {
  VT_ROUTE_TO_CHILDREN(OnPadDirection(claim, dx, dy, event));
}
void TintComponent::OnPadEvent(TintComponent** claim, TintPadEvent* event) {
  // These listeners run before the visibility test inside the macro, so they hear pad events even
  // while the component is hidden or disabled.
  for (int32_t i = 0; i < padEventListeners.count; ++i)
    padEventListeners.pairs[i].callback(padEventListeners.pairs[i].userData, event);
  VT_ROUTE_TO_CHILDREN(OnPadEvent(claim, event));
}
#undef VT_ROUTE_TO_CHILDREN

// Leaves the child's parent_ alone; SetParent and SetOwner assign it right after.
void TintComponent::RemoveChild(TintComponent* child) {
  children_.Remove(child);
  valid_ = 0;
}

void TintComponent::AddChild(TintComponent* child) {
  if (!child) return;
  // Removing a child that is already in the list could drop its last reference before it is
  // inserted again.
  TERef hold(child);
  // Taking it out first prevents a duplicate and lets SetPriority use this method to move a child.
  children_.Remove(child);
  int32_t at = children_.GetCount();
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (children_.At(i)->priority_ > child->priority_) {
      at = i;
      break;
    }
  children_.Insert(at, child);
  valid_ = 0;
  layoutValid_ = 0;
}

void TintComponent::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  // RemoveChild may drop the last reference, above all when the new parent is null, and the rest
  // of the method still uses this object.
  TERef hold(this);
  resourceSource_ = resourceSource;
  if (parent != parent_) {
    if (parent) parent->AddChild(this);
    if (parent_) parent_->RemoveChild(this);
    parent_ = parent;
    resourcesResolved_ = 0;
  }
  manager_ = manager;
  // The children already have this component as parent, so for them the call only renews source,
  // manager and the attached state.
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i)
    if (TintComponent* child = children_.At(i)) child->SetParent(resourceSource, this, manager);
  attached_ = 1;
}

// Changes the tree link alone: manager_, resourceSource_ and attached_ keep their values, here and
// in the children. SetParent is the one that hands those down.
void TintComponent::SetOwner(TintComponent* parent) {
  if (parent == parent_) return;
  TERef hold(this);
  if (parent) parent->AddChild(this);
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  resourcesResolved_ = 0;
}

void TintComponent::DetachAll() {
  // UpdateLayout and Update stop at a component that is not attached. The parent and child links
  // remain, so a later SetParent can put the whole subtree back to use.
  attached_ = 0;
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i)
    if (TintComponent* child = children_.At(i)) child->DetachAll();
  manager_ = nullptr;
  resourceSource_ = nullptr;
}

void TintComponent::ReleaseDeviceObjects() {
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->ReleaseDeviceObjects();
}

void TintComponent::ForwardToChildren(intptr_t a, intptr_t b) {
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->ForwardToChildren(a, b);
}

// This level has no need of its own and answers for its children; the first yes ends the search.
bool TintComponent::NeedsMouse() const {
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (children_.At(i)->NeedsMouse()) return true;
  return false;
}

void TintComponent::SetResourceManager(TintResourceManager* manager) {
  resourceManager_ = manager;
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->SetResourceManager(manager);
}

// --- Searches -----------------------------------------------------------------

TintComponent* TintComponent::FindChild(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < children_.GetCount(); ++i)
    if (TintComponent* child = children_.At(i); std::strcmp(child->name_.CStr(), name) == 0) return child;
  return nullptr;
}

TintComponent* TintComponent::FindChildOrReport(const char* name) const {
  TintComponent* found = FindChild(name);
  if (!found)
    DebugPrintf("Code tried to find the interface component \"%s\" but failed.\n", kDebugInfo, name ? name : "");
  return found;
}

// Includes this component in the search, unlike FindDescendant and FindById. Names are compared
// with case.
TintComponent* TintComponent::FindComponent(const char* name) {
  if (name && std::strcmp(name_.CStr(), name) == 0) return this;
  return FindDescendant(name);
}

TintComponent* TintComponent::FindDescendant(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    TintComponent* child = children_.At(i);
    if (std::strcmp(child->name_.CStr(), name) == 0) return child;
    // Depth first: a match deep inside the first child is found before a direct child further on,
    // so duplicate names resolve by tree order.
    if (TintComponent* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

TintComponent* TintComponent::FindById(int32_t id) const {
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    TintComponent* child = children_.At(i);
    if (child->id_ == id) return child;
    if (TintComponent* found = child->FindById(id)) return found;
  }
  return nullptr;
}

void TintComponent::CollectByKind(uint32_t classId, TEObjectList* list) {
  if (!list) return;
  // Adds to what the list already holds, a component before its children.
  if (IsKindOf(classId)) list->Add(this);
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_.At(i)->CollectByKind(classId, list);
}

// --- Positions ----------------------------------------------------------------

int32_t TintComponent::GetPlacementLeft() const {
  // A buffered component is the origin for everything inside it. With a buffered panel at 100, a
  // child at 10 and a grandchild at 5, the grandchild's placement is 15, while GetScreenLeft gives
  // 115.
  if (buffer_) return 0;
  return parent_ ? left_ + parent_->GetPlacementLeft() : left_;
}

int32_t TintComponent::GetPlacementTop() const {
  if (buffer_) return 0;
  return parent_ ? top_ + parent_->GetPlacementTop() : top_;
}

// Fills four values: left, top, right and bottom, the last two being position plus size.
void TintComponent::GetPlacementRect(int32_t* rect) const {
  rect[0] = GetPlacementLeft();
  rect[1] = GetPlacementTop();
  rect[2] = rect[0] + width_;
  rect[3] = rect[1] + height_;
}

int32_t TintComponent::GetScreenLeft() const {
  int32_t x = left_;
  // Adds up every ancestor and does not stop at buffers, in contrast to the placement methods.
  for (const TintComponent* p = parent_; p; p = p->parent_) x += p->left_;
  return x;
}

int32_t TintComponent::GetScreenTop() const {
  int32_t y = top_;
  for (const TintComponent* p = parent_; p; p = p->parent_) y += p->top_;
  return y;
}

// --- State --------------------------------------------------------------------

void TintComponent::SetLeft(int32_t value) {
  if (value == left_) return;
  left_ = value;
  Invalidate(false, !IsSeeThrough());
}

void TintComponent::SetTop(int32_t value) {
  if (value == top_) return;
  top_ = value;
  Invalidate(false, !IsSeeThrough());
}

void TintComponent::SetWidth(int32_t value) {
  if (value == width_) return;
  width_ = value;
  // No Invalidate is needed for a new size, because the Relayout that this flag brings about
  // invalidates by itself. A move, as in SetLeft, changes no layout and invalidates directly.
  layoutValid_ = 0;
}

void TintComponent::SetHeight(int32_t value) {
  if (value == height_) return;
  height_ = value;
  layoutValid_ = 0;
}

void TintComponent::SetEnabled(bool enabled) {
  if ((enabled_ != 0) == enabled) return;
  enabled_ = enabled ? 1 : 0;
  // Lets go of a press or hover in progress, so it does not carry over when the component is
  // enabled again.
  if (!enabled) ResetInput();
  Invalidate(false, !IsSeeThrough());
}

void TintComponent::SetPriority(int32_t value) {
  if (value == priority_) return;
  priority_ = value;
  valid_ = 0;
  // AddChild takes the component out and finds its new place, so priority_ has to be assigned
  // before.
  if (parent_) parent_->AddChild(this);
}

bool TintComponent::IsVisibleInTree() const {
  // One hidden ancestor is enough for false, even if the component's own flag is set; SetVisible
  // changes only that own flag.
  for (const TintComponent* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

bool TintComponent::IsEnabledInTree() const {
  for (const TintComponent* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

