/*
 * Exercises TintComponent trees: child order, visibility, input, redraws, searches, layout and the
 * stored form. Most cases build a small tree of Probe components that write the calls they receive
 * into one shared journal, so a single expected vector pins both which calls happen and their
 * order. Those cases are rows of a table run by one test, with a fresh tree per row. The archive
 * cases register the widget classes first, build the expected bytes field by field and compare
 * them with what the writer produces. TERef objects hold the references; the raw pointers used
 * everywhere else only borrow. Where a case clears the journal, it does so because the setup has
 * already written into it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/LightingSet.h"

namespace {

using testsupport::ArchiveChunk;

// A component that keeps a journal of the calls the base makes on it and
// claims every input event it is offered.
class Probe : public TintComponent {
  // The separate class id lets the search case collect probes by kind.
  TE_CLASS_INFO(Probe, TintComponent, 0x71ff01)

 public:
  // A null journal is allowed and simply records nothing. The flag visible_ is set directly
  // because SetVisible would run Invalidate and OnShow and leave entries in the journal; the
  // disabling case compares the whole journal without clearing it first.
  explicit Probe(std::vector<std::string>* journal = nullptr, const char* name = "") : journal_(journal) {
    SetName(name);
    visible_ = 1;
  }
  // Records without handing on to the base, unlike the other overrides here.
  void ResetInput() override { Note("ResetInput"); }
  void Invalidate(bool valid, bool opaque) override {
    // The two digits are valid, then opaque: "Invalidate 01" means not valid, opaque.
    Note(std::string("Invalidate ") + (valid ? "1" : "0") + (opaque ? "1" : "0"));
    TintComponent::Invalidate(valid, opaque);
  }
  // The entry is written before the base runs, and the base passes the event down the tree. A
  // parent therefore stands ahead of its children in the journal.
  void OnShow() override {
    Note("OnShow");
    TintComponent::OnShow();
  }
  void OnHide() override {
    Note("OnHide");
    TintComponent::OnHide();
  }
  void LoadImages() override {
    // Stands in for loaded images. The flag is set before the base call and is not cleared here,
    // so switching resolves off later does not make a resolved probe unresolved again.
    if (resolves) resourcesResolved_ = 1;
    TintComponent::LoadImages();
  }
  void Update(const int64_t* now, int64_t elapsed) override {
    Note("Update");
    TintComponent::Update(now, elapsed);
  }
  void Relayout() override {
    Note("Relayout");
    TintComponent::Relayout();
  }
  // The claim is made before the base offers the event to the children, so a parent probe wins
  // over its own child, which still gets an entry.
  void OnPointerDown(TintComponent** claim, int32_t b, int32_t e, int32_t x, int32_t y) override {
    Event("down", claim);
    TintComponent::OnPointerDown(claim, b, e, x, y);
  }
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t m) override {
    Event("key", claim);
    TintComponent::OnKeyDown(claim, key, m);
  }
  void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) override {
    Event("pad", claim);
    TintComponent::OnPadButtonDown(claim, code, event);
  }
  bool resolves = true;

 private:
  void Note(const std::string& text) {
    if (journal_) journal_->push_back(GetName().CStr() + std::string(":") + text);
  }
  // The first claimant stays: a later probe finds the claim set, writes its entry and leaves the
  // pointer alone.
  void Event(const char* kind, TintComponent** claim) {
    Note(kind);
    if (!*claim) *claim = this;
  }
  // Borrowed, so the vector must outlive the probes. The cases declare it ahead of their
  // references, which makes it the later one to be destroyed.
  std::vector<std::string>* journal_;
};

// Adopt takes over the reference a new object starts with and adds none, which is why the first
// case counts 2 once a list holds the probe too. The priority is set while there is no parent, so
// nothing is sorted yet.
TERef Make(std::vector<std::string>* journal, const char* name, int32_t priority = 0) {
  TERef ref;
  ref.Adopt(new Probe(journal, name));
  ref.As<Probe>()->SetPriority(priority);
  return ref;
}

// Borrows the pointer; it stays good while the reference or a parent's list holds the probe.
Probe* P(const TERef& ref) { return ref.As<Probe>(); }

// Joins the names from index 0 upwards, so with one-letter names "cabd" reads as the child list
// from lowest to highest priority.
std::string Order(const TintComponent& parent) {
  std::string out;
  for (int32_t i = 0; i < parent.GetChildCount(); ++i) out += parent.GetChild(i)->GetName().CStr();
  return out;
}

// The null first argument is the resource source; probes resolve by their own flag and look
// nothing up. A null parent detaches the child.
void Attach(TintComponent* child, TintComponent* parent, TintManager* manager) {
  child->SetParent(nullptr, parent, manager);
}

// The behaviours of the component base, one row each.
struct EdgeCase {
  const char* name;
  std::function<void()> check;
};

// The lambdas capture nothing, so a row cannot lean on what an earlier one left behind and rows
// can be moved or added freely.
const EdgeCase kEdgeCases[] = {
    {"equal priority keeps insertion order; re-adding moves behind equals",
     [] {
       std::vector<std::string> j;
       TERef root = Make(&j, "r"), a = Make(&j, "a", 1), b = Make(&j, "b", 1), c = Make(&j, "c", 0),
             d = Make(&j, "d", 2);
       // Added as a(1), d(2), b(1), c(0). Sorted by rising priority this gives c, a, b, d, with a
       // ahead of b because it came first.
       for (const TERef* x : {&a, &d, &b, &c}) P(root)->AddChild(P(*x));
       EXPECT_EQ(Order(*P(root)), "cabd");
       P(root)->AddChild(P(a));
       EXPECT_EQ(Order(*P(root)), "cbad");
       EXPECT_EQ(P(a)->GetRefCount(), 2);  // the test's and the list's
       EXPECT_FALSE(P(root)->IsValid());
       EXPECT_FALSE(P(root)->IsLayoutValid());
     }},
    {"priority moves a child at once; parentless it only stores",
     [] {
       TERef root = Make(nullptr, "r"), a = Make(nullptr, "a", 1), b = Make(nullptr, "b", 2);
       Attach(P(a), P(root), nullptr);
       Attach(P(b), P(root), nullptr);
       // From 1 to 3 the child passes b, which has 2, without being added again.
       P(a)->SetPriority(3);
       EXPECT_EQ(Order(*P(root)), "ba");
       TERef lone = Make(nullptr, "l");
       lone.As<Probe>()->SetPriority(5);
       EXPECT_EQ(P(lone)->GetPriority(), 5);
       EXPECT_EQ(P(lone)->GetParent(), nullptr);
     }},
    {"under the manager Buffer 2 and placement 0,0; elsewhere the 2 goes; a 1 stays",
     [] {
       TERef manager;
       manager.Adopt(new TintManager);
       auto* m = manager.As<TintManager>();
       m->Activate();
       TERef panel = Make(nullptr, "p"), child = Make(nullptr, "c"), other = Make(nullptr, "o");
       P(panel)->SetLeft(100);
       P(panel)->SetTop(50);
       P(child)->SetLeft(7);
       P(child)->SetTop(9);
       Attach(P(child), P(panel), m);
       Attach(P(panel), m, m);
       m->Update(0, 0);
       EXPECT_EQ(P(panel)->GetBuffer(), 2);
       // The panel's own place of (100, 50) is left out of its placement but still counts on the
       // screen: the child at (7, 9) keeps placement 7 and lands at 100 + 7 = 107 and 50 + 9 = 59.
       EXPECT_EQ(P(panel)->GetPlacementLeft(), 0);
       EXPECT_EQ(P(panel)->GetPlacementTop(), 0);
       EXPECT_EQ(P(child)->GetPlacementLeft(), 7);
       EXPECT_EQ(P(child)->GetScreenLeft(), 107);
       EXPECT_EQ(P(child)->GetScreenTop(), 59);
       // Moved under another parent it loses the 2 on its next resolve.
       Attach(P(panel), P(other), m);
       // The new parent hangs under nothing, so a frame of the manager would not get here; the
       // resolve is called by hand.
       P(panel)->LoadImages();
       EXPECT_EQ(P(panel)->GetBuffer(), 0);
       EXPECT_EQ(P(panel)->GetPlacementLeft(), 100);
       // A Buffer of 1 goes through one resolve under the manager and one elsewhere. Only the 2
       // that came from being under the manager is taken back.
       P(panel)->SetBuffer(1);
       Attach(P(panel), m, m);
       P(panel)->LoadImages();
       Attach(P(panel), P(other), m);
       P(panel)->LoadImages();
       EXPECT_EQ(P(panel)->GetBuffer(), 1);
       Attach(P(panel), nullptr, nullptr);
     }},
    {"disabling resets input before the redraw; enabling does not",
     [] {
       std::vector<std::string> j;
       TERef a = Make(&j, "a");
       P(a)->SetEnabled(false);
       EXPECT_EQ(j, (std::vector<std::string>{"a:ResetInput", "a:Invalidate 01"}));
       j.clear();
       P(a)->SetEnabled(true);
       EXPECT_EQ(j, (std::vector<std::string>{"a:Invalidate 01"}));
       j.clear();
       // Setting the state it already has makes no call at all.
       P(a)->SetEnabled(true);
       EXPECT_TRUE(j.empty());
     }},
    {"visibility: no call when unchanged; show resets and shows visible children",
     [] {
       std::vector<std::string> j;
       TERef a = Make(&j, "a"), b = Make(&j, "b"), h = Make(&j, "h");
       // Hidden before it is attached. Its name is missing from both expected lists below: a child
       // hidden in its own right hears nothing of its parent's changes.
       P(h)->SetVisible(false);
       Attach(P(b), P(a), nullptr);
       Attach(P(h), P(a), nullptr);
       j.clear();
       P(a)->SetVisible(true);
       EXPECT_TRUE(j.empty());
       P(a)->SetVisible(false);
       EXPECT_EQ(j, (std::vector<std::string>{"a:Invalidate 00", "a:OnHide", "b:OnHide"}));
       j.clear();
       P(a)->SetVisible(true);
       // Show and reset run component by component, the parent's pair finished before the child's
       // begins.
       EXPECT_EQ(j, (std::vector<std::string>{"a:Invalidate 00", "a:OnShow", "a:ResetInput", "b:OnShow",
                                              "b:ResetInput"}));
     }},
    {"hidden or disabled subtrees get no input; the top child is offered first; pad listeners still run",
     [] {
       std::vector<std::string> j;
       TERef root, box;
       // Plain components are used for the two outer levels because they write no entries and
       // claim nothing, so the journal and the claim speak of the probes alone. They start hidden
       // and have to be shown.
       root.Adopt(new TintComponent);
       box.Adopt(new TintComponent);
       auto* r = root.As<TintComponent>();
       auto* b = box.As<TintComponent>();
       r->SetVisible(true);
       b->SetVisible(true);
       TERef low = Make(&j, "l", 0), top = Make(&j, "t", 1), inner = Make(&j, "i");
       Attach(P(low), b, nullptr);
       Attach(P(top), b, nullptr);
       Attach(P(inner), P(top), nullptr);
       Attach(b, r, nullptr);
       TintComponent* claim = nullptr;
       r->OnPointerDown(&claim, 1, 0, 5, 5);
       EXPECT_EQ(claim, P(top));
       // The child with the highest priority is last in the list but is asked first, followed by
       // its own child and then by the lower sibling. A claim does not end the walk.
       EXPECT_EQ(j, (std::vector<std::string>{"t:down", "i:down", "l:down"}));
       int32_t listened = 0;
       b->padEventListeners.Add(&listened, [](void* user, void*) { ++*static_cast<int32_t*>(user); });
       // The first round is hidden but enabled, the second visible but disabled, so either state
       // has to block the input by itself.
       for (bool hide : {true, false}) {
         b->SetVisible(!hide);
         b->SetEnabled(hide);
         j.clear();
         claim = nullptr;
         int32_t key = 13;
         TintPadEvent pad;
         r->OnPointerDown(&claim, 1, 0, 5, 5);
         r->OnKeyDown(&claim, &key, 0);
         r->OnPadButtonDown(&claim, 256, &pad);
         r->OnPadEvent(&claim, &pad);
         EXPECT_EQ(claim, nullptr);
         EXPECT_TRUE(j.empty()) << j.size();
       }
       // One call per round from OnPadEvent, although no probe below the box heard anything.
       EXPECT_EQ(listened, 2);
     }},
    {"a transparent grandchild's redraw climbs to its opaque ancestor, never the root",
     [] {
       std::vector<std::string> j;
       TERef root = Make(&j, "r"), mid = Make(&j, "m"), low = Make(&j, "l"), leaf = Make(&j, "g");
       Attach(P(mid), P(root), nullptr);
       Attach(P(low), P(mid), nullptr);
       Attach(P(leaf), P(low), nullptr);
       P(low)->SetTransparent(true);
       P(leaf)->SetTransparent(true);
       // Drawing marks the tree valid first. Otherwise the checks that the root is still valid
       // after the change would say nothing.
       for (Probe* p : {P(root), P(mid), P(low), P(leaf)}) p->DrawSubtree(0);
       j.clear();
       P(leaf)->SetLeft(3);
       // The leaf and its parent are transparent, so what lies behind them must be drawn again;
       // the climb ends at the first opaque level, whose entry has the opaque digit set.
       EXPECT_EQ(j, (std::vector<std::string>{"g:Invalidate 00", "l:Invalidate 00", "m:Invalidate 01"}));
       EXPECT_TRUE(P(root)->IsValid());
       // With every level transparent the climb still stops below the root.
       P(mid)->SetTransparent(true);
       j.clear();
       P(leaf)->SetTop(3);
       EXPECT_EQ(j, (std::vector<std::string>{"g:Invalidate 00", "l:Invalidate 00", "m:Invalidate 00"}));
       EXPECT_TRUE(P(root)->IsValid());
     }},
    {"searches: direct children, self, ids below, pre-order first hit",
     [] {
       // Two components share the name "x": one below a, one directly under the root. FindChild
       // looks one level down and gets the second; FindDescendant goes through a first and meets
       // the deeper one.
       TERef root = Make(nullptr, "root"), a = Make(nullptr, "a"), x = Make(nullptr, "x"), b = Make(nullptr, "x");
       Attach(P(a), P(root), nullptr);
       Attach(P(x), P(a), nullptr);
       Attach(P(b), P(root), nullptr);
       P(root)->SetId(9);
       P(x)->SetId(9);
       EXPECT_EQ(P(root)->FindChild("x"), P(b));
       EXPECT_EQ(P(root)->FindDescendant("x"), P(x));
       EXPECT_EQ(P(root)->FindComponent("root"), P(root));
       EXPECT_EQ(P(root)->FindChild("X"), nullptr);
       // The root has id 9 as well but is not considered, since the search starts below the
       // component it is called on. Called on x, which has no children, it finds nothing.
       EXPECT_EQ(P(root)->FindById(9), P(x));
       EXPECT_EQ(P(x)->FindById(9), nullptr);
       testsupport::DebugCapture log;
       EXPECT_EQ(P(a)->FindChildOrReport("gone"), nullptr);
       EXPECT_TRUE(log.Contains(kDebugInfo, "\"gone\""));
       TEObjectList kinds;
       P(root)->CollectByKind(Probe::kClassId, &kinds);
       // Root, a and both components named "x": unlike FindById, the collection includes its
       // starting point, and puts it first.
       EXPECT_EQ(kinds.GetCount(), 4);
       EXPECT_EQ(kinds.GetItem(0), P(root));
     }},
    {"an unresolved subtree is skipped by the layout and the update of the same frame",
     [] {
       std::vector<std::string> j;
       TERef manager;
       manager.Adopt(new TintManager);
       auto* m = manager.As<TintManager>();
       m->Activate();
       TERef a = Make(&j, "a"), b = Make(&j, "b");
       // Only the parent is held back. Its child resolves normally and must be skipped just for
       // lying under an unresolved one.
       P(a)->resolves = false;
       Attach(P(b), P(a), m);
       Attach(P(a), m, m);
       j.clear();
       m->Update(0, 0);
       const auto has = [&j](const char* entry) { return std::find(j.begin(), j.end(), entry) != j.end(); };
       EXPECT_FALSE(has("a:Relayout"));
       EXPECT_FALSE(has("b:Relayout"));
       EXPECT_FALSE(has("b:Update"));
       P(a)->resolves = true;
       j.clear();
       m->Update(0, 0);
       EXPECT_TRUE(has("a:Relayout"));
       EXPECT_TRUE(has("b:Relayout"));
       EXPECT_TRUE(has("b:Update"));
       P(a)->SetParent(nullptr, nullptr, nullptr);
     }},
};

TEST(Component, EdgeCases) {
  for (const EdgeCase& edge : kEdgeCases) {
    // Adds the row's name to a failure message. A failed check inside a row does not stop the rows
    // after it.
    SCOPED_TRACE(edge.name);
    edge.check();
  }
}

TEST(Component, DetachAllMakesTheSubtreeInertAndADestroyedChildLeavesTheLinks) {
  TERef manager;
  manager.Adopt(new TintManager);
  auto* m = manager.As<TintManager>();
  m->Activate();
  TERef a = Make(nullptr, "a"), b = Make(nullptr, "b");
  Attach(P(b), P(a), m);
  Attach(P(a), m, m);
  EXPECT_TRUE(P(b)->IsAttached());
  EXPECT_EQ(P(b)->GetManager(), m);
  m->GetComponentLinks().Add(P(b));
  m->GetComponentLinks().Add(P(a));
  P(a)->DetachAll();
  EXPECT_FALSE(P(b)->IsAttached());
  EXPECT_EQ(P(b)->GetManager(), nullptr);
  // Detaching clears the manager down the tree but keeps the parent links, so attaching the top
  // again is enough to bring the subtree back.
  EXPECT_EQ(P(b)->GetParent(), P(a));
  Attach(P(a), m, m);
  P(a)->RemoveChild(P(b));
  // The parent's list has let go already, so this drops the last reference and destroys the child.
  // The link list holds bare addresses, not references, and must lose the entry at that moment:
  // from two links to one.
  b.ReleaseRef();
  ASSERT_EQ(m->GetComponentLinks().GetCount(), 1);
  EXPECT_EQ(m->GetComponentLinks().GetAt(0), reinterpret_cast<uintptr_t>(P(a)));
}

// Answers the mouse question as told.
class MouseLeaf : public TintComponent {
 public:
  explicit MouseLeaf(bool needs) : needs_(needs) {}
  bool NeedsMouse() const override { return needs_; }

 private:
  bool needs_;
};

TEST(Component, NeedsMouseWhenAnyChildDoes) {
  TERef root, no, yes;
  root.Adopt(new TintComponent);
  no.Adopt(new MouseLeaf(false));
  yes.Adopt(new MouseLeaf(true));
  auto* r = root.As<TintComponent>();
  EXPECT_FALSE(r->NeedsMouse());
  r->AddChild(no.As<TintComponent>());
  EXPECT_FALSE(r->NeedsMouse());
  r->AddChild(yes.As<TintComponent>());
  EXPECT_TRUE(r->NeedsMouse());
}

TEST(Component, EditorPropertiesGetAndSet) {
  std::vector<std::string> j;
  TERef a = Make(&j, "a");
  ASSERT_TRUE(SetObjectProperty(P(a), "Width", 40));
  EXPECT_EQ(P(a)->GetWidth(), 40);
  // Property values travel as an unsigned word, so a negative number goes through the conversion
  // helper.
  ASSERT_TRUE(SetObjectProperty(P(a), "Left", PropertyWordFromInt(-3)));
  EXPECT_EQ(P(a)->GetLeft(), -3);
  ASSERT_TRUE(SetObjectProperty(P(a), "Ignores Fade", 2));
  EXPECT_TRUE(P(a)->IgnoresFade());
  j.clear();
  ASSERT_TRUE(SetObjectProperty(P(a), "Transparent", 1));
  EXPECT_EQ(j, (std::vector<std::string>{"a:Invalidate 00"}));
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(P(a), "Enabled", &word));
  EXPECT_EQ(word, 1u);
  EXPECT_FALSE(GetObjectProperty(P(a), "Priority", &word));
  TEPropertyInfoList list;
  EnumerateObjectProperties(P(a), &list);
  // Asserted rather than expected because the index is used on the next line.
  ASSERT_GE(list.IndexOf("Ignores Fade"), 0);
  EXPECT_STREQ(list.items[list.IndexOf("Ignores Fade")].description,
               "Toggles whether this window can be faded or not. true=no fade.");
  EXPECT_EQ(list.IndexOf("Name"), 0);
}

// --- The archived form --------------------------------------------------------

class ComponentArchive : public ::testing::Test {
 protected:
  // Stored children name their class by id, so the classes must be registered before an archive
  // can be read.
  void SetUp() override { ASSERT_GE(RegisterWidgetClasses(), 0); }
  void TearDown() override { ShutdownWidgetClasses(); }
};

// A component's chunk: 20 children, 22 name, 23-26 rectangle, 27 visible,
// 28 priority, 29 buffer, 30 tag, 31 transparent, 33 id, 34 enabled and 35
// ignores fade; the writer leaves out zero values and values at their
// default.
ArchiveChunk Fields(ArchiveChunk children, const char* name, int32_t left, int32_t top, int32_t w, int32_t h,
                    uint8_t visible, int32_t priority, int32_t tag, int32_t id) {
  // The expected bytes follow the writer's order, and zero fields are skipped as the writer skips
  // them. The children chunk is the exception: it is there even when the list is empty.
  ArchiveChunk c;
  c.Chunk(20, children);
  if (*name) c.String(22, name);
  for (const auto& [field, v] : {std::pair{23, left}, std::pair{24, top}, std::pair{25, w}, std::pair{26, h}})
    if (v) c.Int(field, v);
  if (visible) c.Byte(27, visible);
  if (priority) c.Int(28, priority);
  if (tag) c.Int(30, tag);
  if (id) c.Int(33, id);
  return c;
}

ArchiveChunk NoChildren() { return ArchiveChunk().Chunk(1, ArchiveChunk()); }

// The panel: "Panel" at (100, 50) 400 x 300, visible, with "Button" (id 7,
// priority 2) and "Caption" (priority 1, hidden, tag 5) stored in that order.
std::vector<uint8_t> PanelFixture() {
  ArchiveChunk children;
  children.Object(0, TintComponent::kClassId,
                  Fields(NoChildren(), "Button", 20, 200, 160, 40, 1, 2, 0, 7));
  // Stored second but with the lower priority, so that reading has to sort.
  children.Object(1, TintComponent::kClassId,
                  Fields(NoChildren(), "Caption", 20, 20, 360, 30, 0, 1, 5, 0));
  return Fields(ArchiveChunk().Chunk(1, children), "Panel", 100, 50, 400, 300, 1, 0, 0, 1).Bytes();
}

TEST_F(ComponentArchive, APanelWithTwoChildrenReadsAndWritesItsStoredForm) {
  TERef panel;
  panel.Adopt(new TintComponent);
  ASSERT_TRUE(testsupport::ReadArchive(*panel.As<TintComponent>(), PanelFixture()));
  auto* p = panel.As<TintComponent>();
  EXPECT_STREQ(p->GetName().CStr(), "Panel");
  EXPECT_EQ(p->GetLeft(), 100);
  EXPECT_EQ(p->GetHeight(), 300);
  EXPECT_EQ(p->GetId(), 1);
  EXPECT_TRUE(p->IsVisible());
  EXPECT_TRUE(p->IsEnabled());
  // Sorted by Priority on reading: the caption comes first.
  ASSERT_EQ(p->GetChildCount(), 2);
  TintComponent* caption = p->GetChild(0);
  TintComponent* button = p->GetChild(1);
  EXPECT_STREQ(caption->GetName().CStr(), "Caption");
  EXPECT_EQ(caption->GetTag(), 5);
  EXPECT_FALSE(caption->IsVisible());
  EXPECT_EQ(button->GetId(), 7);
  EXPECT_EQ(button->GetParent(), p);
  EXPECT_EQ(p->FindById(7), button);

  // Written back in the sorted order; read back it writes the same again.
  std::vector<uint8_t> again = testsupport::WriteArchive(*p);
  ArchiveChunk children;
  // The stored indices follow the new order: the caption becomes 0 and the button 1.
  children.Object(0, TintComponent::kClassId, Fields(NoChildren(), "Caption", 20, 20, 360, 30, 0, 1, 5, 0));
  children.Object(1, TintComponent::kClassId, Fields(NoChildren(), "Button", 20, 200, 160, 40, 1, 2, 0, 7));
  EXPECT_EQ(again, Fields(ArchiveChunk().Chunk(1, children), "Panel", 100, 50, 400, 300, 1, 0, 0, 1).Bytes());
}

TEST_F(ComponentArchive, EnabledAndIgnoresFadeAreStoredOnlyWhenNotTheirDefaults) {
  TintComponent c;
  // A stack object takes a reference of its own, so that one taken and dropped during the write
  // cannot bring its count to zero.
  c.AddRef();
  c.SetEnabled(false);
  c.SetIgnoresFade(true);
  ArchiveChunk expected = Fields(NoChildren(), "", 0, 0, 0, 0, 0, 0, 0, 0);
  // Enabled starts at 1, so here the 0 is the value that must be written; leaving it out would
  // read back as enabled.
  expected.Byte(34, 0).Byte(35, 1);
  EXPECT_EQ(testsupport::WriteArchive(c), expected.Bytes());
  TintComponent read;
  read.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  EXPECT_FALSE(read.IsEnabled());
  EXPECT_TRUE(read.IgnoresFade());
  // Absent, they keep the constructor's values.
  TintComponent bare;
  bare.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().String(22, "n").Bytes()));
  EXPECT_TRUE(bare.IsEnabled());
  EXPECT_FALSE(bare.IgnoresFade());
}

TEST_F(ComponentArchive, ABadChildIsRefusedWithItsSubtreeAndAFailedTreeKeepsNothing) {
  // A lighting set among the children is no component: refused and logged.
  ArchiveChunk children;
  children.Object(0, TintLightingSet::kClassId, ArchiveChunk().Int(33, 5));
  children.Object(1, TintComponent::kClassId, Fields(NoChildren(), "Kept", 0, 0, 1, 1, 1, 0, 0, 0));
  {
    testsupport::DebugCapture log;
    TintComponent panel;
    panel.AddRef();
    // A refused child does not fail the read; the rest of the list is kept.
    ASSERT_TRUE(testsupport::ReadArchive(panel, Fields(ArchiveChunk().Chunk(1, children), "P", 0, 0, 1, 1, 1, 0,
                                                       0, 0).Bytes()));
    ASSERT_EQ(panel.GetChildCount(), 1);
    EXPECT_STREQ(panel.GetChild(0)->GetName().CStr(), "Kept");
    EXPECT_TRUE(log.Contains(kDebugWarning, "0x71002d"));
  }
  // Cut anywhere, the tree keeps no component at all.
  const std::vector<uint8_t> whole = PanelFixture();
  int32_t failed = 0;
  // Runs from one byte up to one short of the whole. A cut that still reads is passed over, and
  // the count after the loop makes sure that some cuts really failed.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    TintComponent panel;
    panel.AddRef();
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    if (testsupport::ReadArchive(panel, part)) continue;
    ++failed;
    EXPECT_EQ(panel.GetChildCount(), 0) << cut;
  }
  EXPECT_GT(failed, 0);
}

TEST_F(ComponentArchive, NestingPastTheArchiveLimitLeavesNoTree) {
  ArchiveChunk tree = Fields(NoChildren(), "deep", 0, 0, 0, 0, 1, 0, 0, 0);
  // The outermost chunk is read into the root itself, which leaves 200 levels of children below
  // it.
  for (int32_t depth = 0; depth < 200; ++depth)
    tree = Fields(ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TintComponent::kClassId, tree)), "n", 0, 0, 0,
                  0, 1, 0, 0, 0);
  TintComponent root;
  root.AddRef();
  EXPECT_FALSE(testsupport::ReadArchive(root, tree.Bytes()));
  EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(Component, ClassesAnswerTheirIdsAndKinds) {
  TintComponentList list;
  TintComponentLinkList links;
  TintComponent component;
  EXPECT_EQ(list.GetClassId(), 0x710003u);
  EXPECT_TRUE(list.IsKindOfName("TEObjectList"));
  EXPECT_EQ(links.GetClassId(), 0x710005u);
  EXPECT_TRUE(links.IsKindOf(0x40000D));
  EXPECT_EQ(component.GetClassId(), 0x710000u);
  EXPECT_STREQ(component.GetTypeWord(), "");
  TintManager* manager = new TintManager;
  EXPECT_TRUE(manager->IsKindOf(TintComponent::kClassId));
  EXPECT_STREQ(manager->GetTypeWord(), "Manager");
  // Drops the reference the manager was created with, which destroys it.
  manager->Release();
}

}  // namespace
