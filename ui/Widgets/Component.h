// TintComponent: the node of the interface widget tree. A component owns its
// children (sorted by Priority), has a name, an id and a rectangle on the
// widget manager's virtual canvas, visibility, enabled and transparency
// flags; it routes input down the tree (the child drawn on top first), runs
// the per-frame passes (resources, layout, update, drawing) and keeps the
// listener lists the window code fills. Trees are archived objects whose
// children are re-created by class id. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TintComponent;
class TintManager;
class TintResourceManager;
class TREDevice;

// The owning, Priority-sorted list of a component's children. A reader keeps
// only the archived items that are components: anything else is refused with
// its subtree (logged).
class TintComponentList : public TEObjectList {
  TE_CLASS_INFO(TintComponentList, TEObjectList, 0x710003)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  TintComponent* At(int32_t index) const;
};

// A non-owning list of components (the manager's component links).
class TintComponentLinkList : public TEList {
  TE_CLASS_INFO(TintComponentLinkList, TEList, 0x710005)
};

// What RenderTree passes down: the device, the pass (0 before the screen
// fade, 1 after it; a child is drawn in the pass equal to its Ignores Fade
// byte), whether a 3D scene was drawn and the split-screen mode.
struct TintRenderContext {
  TREDevice* device = nullptr;
  uint8_t pass = 0;
  uint8_t withScene = 0;
  int32_t splitMode = 0;
};

// A pad event as the manager hands it down: a button (codes 256 and up) or
// a direction (dx, dy of -1, 0 or 1).
struct TintPadEvent {
  int32_t code = 0;
  int32_t dx = 0;
  int32_t dy = 0;
  uint8_t pressed = 0;
  uint8_t direction = 0;
};

// Handlers the control kinds call when they claim an event (pointer move,
// pointer up, pointer event, mouse item A, mouse item B, six more).
using TintEventHandler = void (*)(TintComponent* control, int32_t a, int32_t b, int32_t x, int32_t y);
constexpr int32_t kComponentHandlerCount = 11;

class TintComponent : public TEObject {
  TE_CLASS_INFO(TintComponent, TEObject, 0x710000)

 public:
  TintComponent() = default;
  // Leaves the manager's component links, then frees the listeners and
  // releases the children.
  ~TintComponent() override;
  TintComponent(const TintComponent&) = delete;
  TintComponent& operator=(const TintComponent&) = delete;

  // 20 children (embedded list of objects by class id), 22 name, 23-26 left,
  // top, width, height, 27 visible, 28 priority, 29 buffer, 30 tag,
  // 31 transparent, 33 id, 34 enabled (default 1), 35 ignores fade
  // (default 0). A reader sorts the children by Priority.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Left", "Top", "Width", "Height", "Transparent", "Visible",
  // "Enabled", "Tag", "Ignores Fade".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // --- Frame and tree operations --------------------------------------------
  virtual void OnShow();
  virtual void OnHide();
  virtual const char* GetTypeWord() const { return ""; }
  virtual void FocusPrevious(bool /*playSound*/) {}
  virtual void FocusNext(bool /*playSound*/) {}
  virtual void FocusChild(TintComponent* /*child*/) {}
  // Stores `valid`; with both false climbs to the parent (never to the
  // root): the parent is invalidated with opaque = not see-through.
  virtual void Invalidate(bool valid, bool opaque);
  virtual void SetVisible(bool visible);
  virtual int32_t GetContentLeft() const { return 0; }
  virtual int32_t GetContentTop() const { return 0; }
  virtual int32_t GetContentRight() const { return width_; }
  virtual int32_t GetContentBottom() const { return height_; }
  virtual bool IsPickable() const { return true; }
  virtual void ResetInput() {}
  // Resolves (LoadImages) and lays out the subtree; an unresolved component
  // skips its subtree this frame.
  virtual void UpdateLayout();
  virtual void Update(const int64_t* now, int64_t elapsed);
  virtual void Layout(int32_t /*a*/, int32_t /*b*/) {}
  virtual void Relayout();
  virtual void RenderTree(const TintRenderContext& context);
  virtual void DrawSubtree(int32_t argument);
  virtual void Render(int32_t, int32_t, int32_t, int32_t, int32_t) {}
  // Acts only once the kind has resolved (resources-resolved set): Buffer 2
  // under the manager, 2 back to 0 elsewhere; the children resolve again.
  virtual void LoadImages();

  // Input events: a visible and enabled component offers them to every
  // child, the last (drawn on top) first. The first handler stores itself
  // in *claim.
  virtual void OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y);
  virtual void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y);
  virtual void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y);
  virtual void OnPointerEvent(TintComponent** claim, int32_t a, int32_t b, int32_t x, int32_t y);
  virtual void OnMouseItemA(TintComponent** claim, int32_t extra, int32_t x, int32_t y);
  virtual void OnMouseItemB(TintComponent** claim, int32_t extra, int32_t x, int32_t y);
  virtual void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers);
  virtual void OnChar(TintComponent** claim, uint16_t* character);
  virtual void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers);
  virtual void OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent* event);
  virtual void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event);
  virtual void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event);
  // The pad-event listeners first (whatever the state), then routed.
  virtual void OnPadEvent(TintComponent** claim, TintPadEvent* event);

  // Takes the child out of the children (releasing it) and clears valid.
  virtual void RemoveChild(TintComponent* child);
  // Inserts after every child of lower or equal Priority (moving it when
  // present) and clears valid and layout-valid. Does not set the Parent.
  virtual void AddChild(TintComponent* child);
  // Joins the parent (its AddChild, the old parent's RemoveChild), then
  // attaches the subtree to the manager and resource source.
  virtual void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager);
  // Makes the subtree inert: not attached, no manager, no source.
  virtual void DetachAll();
  virtual void ReleaseDeviceObjects();
  virtual int32_t GetNavigationDirection() const { return 0; }
  virtual void ForwardToChildren(intptr_t a, intptr_t b);
  virtual bool NeedsMouse() const;
  virtual void SetResourceManager(TintResourceManager* manager);

  // What the manager's fades and slides animate: the control kinds keep an
  // alpha and a top offset; the base has neither.
  virtual void SetAlpha(float /*alpha*/) {}
  virtual void SetTopOffset(int32_t /*offset*/) {}
  // Whether the component has a hint text of its own (the control kinds).
  virtual bool HasHintText() const { return false; }

  // --- Non-virtual operations -----------------------------------------------
  void SetOwner(TintComponent* parent);
  TintComponent* FindChild(const char* name) const;
  TintComponent* FindChildOrReport(const char* name) const;
  TintComponent* FindComponent(const char* name);
  TintComponent* FindDescendant(const char* name) const;
  TintComponent* FindById(int32_t id) const;
  // Appends (counted) every component of the kind, this one included, in
  // pre-order.
  void CollectByKind(uint32_t classId, TEObjectList* list);

  int32_t GetPlacementLeft() const;
  int32_t GetPlacementTop() const;
  void GetPlacementRect(int32_t* rect) const;
  int32_t GetScreenLeft() const;
  int32_t GetScreenTop() const;

  void SetLeft(int32_t value);
  void SetTop(int32_t value);
  void SetWidth(int32_t value);
  void SetHeight(int32_t value);
  void SetEnabled(bool enabled);
  void SetPriority(int32_t value);
  bool IsVisibleInTree() const;
  bool IsEnabledInTree() const;

  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  const TEString& GetName() const { return name_; }
  void SetName(const char* name) { name_.Assign(name ? name : ""); }
  int32_t GetLeft() const { return left_; }
  int32_t GetTop() const { return top_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetPriority() const { return priority_; }
  int32_t GetTag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }
  bool IsVisible() const { return visible_ != 0; }
  bool IsEnabled() const { return enabled_ != 0; }
  bool IsTransparent() const { return transparent_ != 0; }
  void SetTransparent(bool value) { transparent_ = value ? 1 : 0; }
  bool IgnoresFade() const { return ignoresFade_ != 0; }
  void SetIgnoresFade(bool value) { ignoresFade_ = value ? 1 : 0; }
  uint8_t GetBuffer() const { return buffer_; }
  void SetBuffer(uint8_t value) { buffer_ = value; }
  bool IsAttached() const { return attached_ != 0; }
  bool IsValid() const { return valid_ != 0; }
  bool IsLayoutValid() const { return layoutValid_ != 0; }
  bool AreResourcesResolved() const { return resourcesResolved_ != 0; }
  void SetResourcesResolved(bool value) { resourcesResolved_ = value ? 1 : 0; }
  TintComponent* GetParent() const { return parent_; }
  TintManager* GetManager() const { return manager_; }
  TEObject* GetResourceSource() const { return resourceSource_; }
  TintResourceManager* GetResourceManager() const { return resourceManager_; }
  TintComponentList& GetChildren() { return children_; }
  const TintComponentList& GetChildren() const { return children_; }
  int32_t GetChildCount() const { return children_.GetCount(); }
  TintComponent* GetChild(int32_t index) const { return children_.At(index); }

  TECallbackList hintListeners;
  TECallbackList beforeDrawListeners;
  TECallbackList afterDrawListeners;
  TECallbackList padEventListeners;
  TECallbackList pressListeners;
  TintEventHandler handlers[kComponentHandlerCount] = {};

  // Whether a change of this component shows through to its parent: a
  // framed control without a filling, or "Transparent" set. Every setter's
  // redraw request spares the parent exactly when this is false.
  bool IsSeeThrough() const { return seeThrough_ != 0 || transparent_ != 0; }
  // The component measures and lays itself out again on its next frame.
  void InvalidateLayout() { layoutValid_ = 0; }

 protected:
  // Sorts the children by Priority, keeping the order of equal ones (after
  // reading an archive).
  void SortChildren();

  int32_t id_ = 0;
  TEString name_;
  uint8_t attached_ = 0;
  uint8_t resourcesResolved_ = 0;
  uint8_t valid_ = 0;
  uint8_t visible_ = 0;
  uint8_t ignoresFade_ = 0;
  int32_t priority_ = 0;
  uint8_t seeThrough_ = 0;
  uint8_t enabled_ = 1;
  uint8_t transparent_ = 0;
  uint8_t buffer_ = 0;
  int32_t tag_ = 0;
  TintComponentList children_;
  TintManager* manager_ = nullptr;      // not counted
  TEObject* resourceSource_ = nullptr;  // not counted
  uint8_t layoutValid_ = 0;
  TintResourceManager* resourceManager_ = nullptr;  // not counted
  TintComponent* parent_ = nullptr;                 // not counted
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The components of a resource's archived list (property `id`): read into
// `list`, which a failed read leaves empty (never half-built).
void SerializeComponentTree(TEStorageStream* stream, TintComponentList* list, TEObject* context, int32_t id);
