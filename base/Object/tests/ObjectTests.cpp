#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EString.h"

namespace {

int g_liveNodes = 0;

// Counted object that tracks how many instances are alive and can own a child.
class Node : public TEObject {
  TE_CLASS_INFO(Node, TEObject, 0x7F0011)

 public:
  Node() { ++g_liveNodes; }
  ~Node() override { --g_liveNodes; }

  TERef child;
};

class LeafNode : public Node {
  TE_CLASS_INFO(LeafNode, Node, 0x7F0012)
};

class OtherNode : public TEObject {
  TE_CLASS_INFO(OtherNode, TEObject, 0x7F0013)
};

// Registered under 0x7F0016 with a base that is never registered.
class OrphanNode : public TEObject {
  TE_CLASS_INFO_WITH_BASE_ID(OrphanNode, TEObject, 0x7F0016, 0x7F0017)
};

// A chain whose names take every form of the name key: one character, three,
// five, exactly eight and longer than sixteen, with digits and underscores
// (characters whose bit-5 partners are not their case partners).
class Q : public TEObject {
  TE_CLASS_INFO(Q, TEObject, 0x7F0021)
};
class Q_7 : public Q {
  TE_CLASS_INFO(Q_7, Q, 0x7F0022)
};
class Qu1_x : public Q_7 {
  TE_CLASS_INFO(Qu1_x, Q_7, 0x7F0023)
};
class Q8_chars : public Qu1_x {
  TE_CLASS_INFO(Q8_chars, Qu1_x, 0x7F0024)
};
class QuiteLongName_Of_24Chars : public Q8_chars {
  TE_CLASS_INFO(QuiteLongName_Of_24Chars, Q8_chars, 0x7F0025)
};

// The test classes; registering again (a repeated test run) is refused and harmless.
void RegisterTestClasses() {
  RegisterObjectClass<Node>();
  RegisterObjectClass<LeafNode>();
  RegisterObjectClass<OtherNode>();
  RegisterObjectClass<OrphanNode>();
}

// A new node whose only reference is the returned one.
TERef MakeNode() {
  TERef ref;
  ref.Adopt(new Node);
  return ref;
}

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_liveNodes = 0;
    RegisterTestClasses();
  }
  void TearDown() override { EXPECT_EQ(g_liveNodes, 0) << "nodes leaked or freed twice"; }
};

TEST_F(ObjectTest, RootObjectAnswers) {
  TEObject object;
  EXPECT_EQ(object.GetRefCount(), 1);
  EXPECT_EQ(object.GetClassId(), 0x400009u);
  EXPECT_EQ(object.GetBaseClassId(), 0u);
  EXPECT_STREQ(object.GetClassName(), "TEObject");
  EXPECT_EQ(object.GetInstanceSize(), sizeof(TEObject));
  EXPECT_TRUE(object.IsKindOf(0x400009));
  EXPECT_FALSE(object.IsKindOf(0));
  for (const char* name : {"TEObject", "teobject", "tEoBjEcT", "TEOBJECT"})
    EXPECT_TRUE(object.IsKindOfName(name));
  for (const char* name : {static_cast<const char*>(nullptr), "", "TEObjec", "TEObjectList", "TEObject "})
    EXPECT_FALSE(object.IsKindOfName(name)) << (name ? name : "(null)");
  // Only letters fold: characters 0x20 apart that are not letters differ.
  EXPECT_TRUE(TEClassNameMatches("a_b[1]", "A_B[1]"));
  EXPECT_FALSE(TEClassNameMatches("T@", "T`"));
  EXPECT_FALSE(TEClassNameMatches("T{", "T["));
  EXPECT_FALSE(TEClassNameMatches("T\xc9", "T\xe9"));

  // A copy starts with its own count.
  object.AddRef();
  TEObject copy(object);
  EXPECT_EQ(copy.GetRefCount(), 1);
  copy = object;
  EXPECT_EQ(copy.GetRefCount(), 1);
  EXPECT_EQ(object.GetRefCount(), 2);
}

TEST_F(ObjectTest, DerivedClassAnswersWalkTheAncestors) {
  LeafNode leaf;
  EXPECT_EQ(leaf.GetClassId(), 0x7F0012u);
  EXPECT_EQ(leaf.GetBaseClassId(), 0x7F0011u);
  EXPECT_STREQ(leaf.GetClassName(), "LeafNode");
  EXPECT_EQ(leaf.GetInstanceSize(), sizeof(LeafNode));
  EXPECT_TRUE(leaf.IsKindOf(0x7F0012));
  EXPECT_TRUE(leaf.IsKindOf(0x7F0011));
  EXPECT_TRUE(leaf.IsKindOf(0x400009));
  EXPECT_FALSE(leaf.IsKindOf(0x7F0013));
  EXPECT_TRUE(leaf.IsKindOfName("leafnode"));
  EXPECT_TRUE(leaf.IsKindOfName("NODE"));
  EXPECT_TRUE(leaf.IsKindOfName("tEoBjEcT"));
  EXPECT_FALSE(leaf.IsKindOfName("OtherNode"));
  EXPECT_FALSE(leaf.IsKindOfName(nullptr));

  Node node;
  EXPECT_FALSE(node.IsKindOf(0x7F0012));
  EXPECT_FALSE(node.IsKindOfName("LeafNode"));

  OrphanNode orphan;
  EXPECT_EQ(orphan.GetBaseClassId(), 0x7F0017u);
}

TEST_F(ObjectTest, NameTestsMatchEveryAncestorWhateverTheCaseAndNothingElse) {
  const QuiteLongName_Of_24Chars leaf;
  const Q root;
  struct Case {
    const char* name;
    bool leafIs;  // the leaf's answer
    bool rootIs;  // the chain's root's answer
  };
  const Case cases[] = {
      {"Q", true, true},
      {"q", true, true},
      {"Q_7", true, false},
      {"q_7", true, false},
      {"QU1_X", true, false},
      {"q8_CHARS", true, false},
      {"quitelongname_of_24chars", true, false},
      {"QUITELONGNAME_OF_24CHARS", true, false},
      {"teobject", true, true},
      // Keys agree (the same length, and the same characters once bit 5 is
      // set) but the names differ: only the comparison of the names tells.
      {"Q\x7f\x17", false, false},        // '_' with bit 5 set, '7' with it clear
      {"Qu\x11\x7fx", false, false},      // '1' with bit 5 clear, '_' with it set
      {"Q\x18\x7f" "chars", false, false},
      {"QuiteLonXName_Of_24Chars", false, false},  // first and last eight agree
      {"QuiteLongName\x7fOf_24Chars", false, false},
      // Length or content differ.
      {"", false, false},
      {"Q_", false, false},
      {"Q_77", false, false},
      {"Q8_char", false, false},
      {"Q8_charss", false, false},
      {"QuiteLongName_Of_24Char", false, false},
      {"R", false, false},
      {"Node", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leaf.IsKindOfName(c.name), c.leafIs) << c.name;
    EXPECT_EQ(root.IsKindOfName(c.name), c.rootIs) << c.name;
    // A name not held in a literal: the key of the asked name is computed at
    // run time, the classes' keys when compiling.
    const std::string copy = c.name;
    EXPECT_EQ(leaf.IsKindOfName(copy.c_str()), c.leafIs) << c.name;
  }
  // Each ancestor by its own class name, up the chain.
  for (const char* name : {Q::kClassName, Q_7::kClassName, Qu1_x::kClassName, Q8_chars::kClassName,
                           QuiteLongName_Of_24Chars::kClassName, TEObject::kClassName})
    EXPECT_TRUE(leaf.IsKindOfName(name)) << name;
  EXPECT_FALSE(leaf.IsKindOfName(nullptr));
}

TEST_F(ObjectTest, RefCountsItsObject) {
  TERef a = MakeNode();
  TEObject* node = a.Get();
  EXPECT_EQ(node->GetRefCount(), 1);
  {
    TERef b = a;
    TERef c(node);
    EXPECT_EQ(node->GetRefCount(), 3);
    TERef d = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(node->GetRefCount(), 3);
    c = std::move(d);  // c held the same object: one reference fewer
    EXPECT_EQ(node->GetRefCount(), 2);
  }
  EXPECT_EQ(node->GetRefCount(), 1);

  a = node;  // the pointer already held
  EXPECT_EQ(node->GetRefCount(), 1);
  a = a;
  EXPECT_EQ(node->GetRefCount(), 1);
  EXPECT_TRUE(a == node);
  EXPECT_EQ(a.As<Node>(), node);
  EXPECT_EQ(a.As<LeafNode>(), nullptr);
  EXPECT_EQ(TERef().As<Node>(), nullptr);

  a = nullptr;  // the last reference
  EXPECT_EQ(g_liveNodes, 0);
  a.ReleaseRef();
  EXPECT_FALSE(a);

  TERef adopted;
  adopted.Adopt(new Node);
  adopted.Adopt(new Node);  // drops the first
  EXPECT_EQ(g_liveNodes, 1);
  EXPECT_EQ(adopted->GetRefCount(), 1);
}

TEST_F(ObjectTest, AssigningTheChildOfTheHeldObject) {
  // `ref` holds the parent's only reference and the parent the child's only
  // reference: the child must survive the parent's deletion.
  TERef ref = MakeNode();
  static_cast<Node*>(ref.Get())->child = MakeNode();
  ref = static_cast<Node*>(ref.Get())->child;
  ASSERT_TRUE(ref);
  EXPECT_EQ(g_liveNodes, 1);
  EXPECT_EQ(ref->GetRefCount(), 1);

  static_cast<Node*>(ref.Get())->child = MakeNode();
  ref = static_cast<Node*>(ref.Get())->child.Get();  // by pointer
  EXPECT_EQ(g_liveNodes, 1);
  EXPECT_EQ(ref->GetRefCount(), 1);
}

TEST_F(ObjectTest, RegisteringTwiceKeepsTheFirst) {
  static uint32_t nextId = 0x7F0020;  // a fresh id on every repeated run
  const uint32_t id = nextId++;
  EXPECT_EQ(RegisterObjectClass(id, Node::kClassId, &TECreateObject<LeafNode>), S_OK);
  EXPECT_EQ(RegisterObjectClass(id, 0x400009, &TECreateObject<OtherNode>), E_FAIL);
  uint32_t base = 0;
  EXPECT_EQ(GetBaseClassId(id, &base), S_OK);
  EXPECT_EQ(base, Node::kClassId);
  TERef created;
  EXPECT_EQ(CreateObjectByClassId(id, created), S_OK);
  EXPECT_EQ(created->GetClassId(), LeafNode::kClassId);
}

TEST_F(ObjectTest, UnknownIdsLeaveOutputsUntouched) {
  TERef held = MakeNode();
  TEObject* node = held.Get();
  EXPECT_EQ(CreateObjectByClassId(0x7F00FE, held), E_FAIL);
  EXPECT_EQ(held.Get(), node);
  EXPECT_EQ(node->GetRefCount(), 1);

  uint32_t base = 1234;
  EXPECT_EQ(GetBaseClassId(0x7F00FE, &base), E_FAIL);
  EXPECT_EQ(base, 1234u);

  TEString name("kept");
  EXPECT_EQ(GetClassNameById(0x7F00FE, name), E_FAIL);
  EXPECT_STREQ(name.CStr(), "kept");
}

TEST_F(ObjectTest, CreateReplacesTheHeldObject) {
  TERef held = MakeNode();
  EXPECT_EQ(CreateObjectByClassId(LeafNode::kClassId, held), S_OK);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->GetClassId(), LeafNode::kClassId);
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_EQ(g_liveNodes, 1);  // the old node is gone, the new leaf alive

  // A held object with other owners survives.
  TERef other = held;
  EXPECT_EQ(CreateObjectByClassId(OtherNode::kClassId, held), S_OK);
  EXPECT_EQ(held->GetClassId(), OtherNode::kClassId);
  EXPECT_EQ(other->GetRefCount(), 1);
}

TEST_F(ObjectTest, ClassNameById) {
  TEString name;
  EXPECT_EQ(GetClassNameById(LeafNode::kClassId, name), S_OK);
  EXPECT_STREQ(name.CStr(), "LeafNode");
  EXPECT_EQ(g_liveNodes, 0);  // the temporary instance is released
  EXPECT_EQ(GetClassNameById(OtherNode::kClassId, name), S_OK);
  EXPECT_STREQ(name.CStr(), "OtherNode");
}

TEST_F(ObjectTest, ClassDerivation) {
  struct Case {
    uint32_t classId, ancestorId;
    bool derived;
  };
  // clang-format off
  const Case cases[] = {
      {0x7F00FE, 0x7F00FE, true},   // an id with itself, even unregistered
      {0x7F0012, 0x7F0012, true},
      {0x7F0012, 0x7F0011, true},
      {0x7F0012, 0x400009, true},   // the walk ends at the root
      {0x7F0011, 0x7F0012, false},  // not upwards
      {0x400009, 0x7F0011, false},  // the root is not registered
      {0x7F0013, 0x7F0011, false},
      {0x7F00FE, 0x400009, false},  // unknown id
      {0x7F0016, 0x7F0017, true},   // the base id is reached before its lookup
      {0x7F0016, 0x400009, false},  // the walk runs into an unregistered base
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(IsClassDerivedFrom(c.classId, c.ancestorId), c.derived)
        << std::hex << c.classId << " " << c.ancestorId;
}

TEST_F(ObjectTest, ListClassesDerivedFromAppends) {
  TEClassCreatorList list;
  list.Add(0x7F00FD, nullptr);  // an entry already there stays
  ListClassesDerivedFrom(&list, Node::kClassId);
  ASSERT_GE(list.count, 3);
  EXPECT_EQ(list.items[0].classId, 0x7F00FDu);
  std::vector<uint32_t> ids;
  for (int32_t i = 1; i < list.count; ++i) ids.push_back(list.items[i].classId);
  std::sort(ids.begin(), ids.end());
  // Node itself and LeafNode; ids from 0x7F0020 on are registered with base
  // Node by another test.
  ids.erase(std::remove_if(ids.begin(), ids.end(), [](uint32_t id) { return id >= 0x7F0020; }), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x7F0011, 0x7F0012}));

  // The creators listed are the registered ones.
  for (int32_t i = 1; i < list.count; ++i) {
    if (list.items[i].classId != LeafNode::kClassId) continue;
    TERef made;
    list.items[i].creator(made);
    EXPECT_EQ(made->GetClassId(), LeafNode::kClassId);
  }

  TEClassCreatorList none;
  ListClassesDerivedFrom(&none, 0x7F00FE);
  EXPECT_EQ(none.count, 0);
}

// A stack heap with no room left.
struct UsedUpStackHeap : TEStackHeap {
  UsedUpStackHeap() : TEStackHeap(nullptr) {
    Alloc(kBufferSize - 256);
    while (Alloc(1)) {
    }
  }
};

TEST_F(ObjectTest, AnExhaustedHeapMakesEveryCreationFailCleanly) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  TEClassCreatorList classes;
  ListClassesDerivedFrom(&classes, TEObject::kClassId);
  ASSERT_GE(classes.count, 14);
  TERef held = MakeNode();
  TEObject* node = held.Get();
  TEString name("kept");
  {
    UsedUpStackHeap heap;
    TEHeapScopeGuard scope(&heap);
    // Allocation gives null; no constructor runs on it.
    EXPECT_EQ(new TEObjectList, nullptr);
    EXPECT_EQ(new Node, nullptr);
    // Every creator of the registry fails, leaving the reference as it was.
    for (int32_t i = 0; i < classes.count; ++i) {
      EXPECT_EQ(CreateObjectByClassId(classes.items[i].classId, held), E_FAIL) << std::hex << classes.items[i].classId;
      EXPECT_EQ(held.Get(), node);
    }
    EXPECT_EQ(GetClassNameById(TEObjectList::kClassId, name), E_FAIL);
    EXPECT_STREQ(name.CStr(), "kept");
  }
  EXPECT_EQ(node->GetRefCount(), 1);
  EXPECT_EQ(CreateObjectByClassId(TEObjectList::kClassId, held), S_OK);
  EXPECT_EQ(held->GetClassId(), TEObjectList::kClassId);
  ShutdownBaseLibrary();
}

TEST_F(ObjectTest, GrowthRule) {
  std::vector<int32_t> capacities;
  for (int32_t c = 0; capacities.size() < 10; c = TEGrowCapacity(c)) capacities.push_back(TEGrowCapacity(c));
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
}

}  // namespace
