/*
 * Tests the frame hierarchy of a model: adding frames, finding them by name, computing matrices,
 * storing, and merging in the frames of meshes. Frames refer to each other by index through
 * parent, first child and next sibling, with -1 for none. Only some of them own a matrix, numbered
 * separately from the frames, so both numberings appear side by side in the checks. Damaged links
 * are fed to the reader and to the merge, which have to end without following them forever.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REModelLinks.h"
#include "render/Resources/REMeshResource.h"
#include "render/Module/RenderModule.h"

namespace {

TEMatrix4x4 FrameSetTranslation(float x, float y, float z) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, {x, y, z});
  return m;
}

class FrameSets : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // root "Hips" (1, 0, 0) > "Spine" (0, 2, 0) > "Head" (0, 0, 3); "Leg" under
  // Hips after Spine; a second root "Prop".
  static void Build(TREModelFrameSet& set) {
    // The frames get indices 0 to 4 in the order they are added, and the tests rely on these
    // numbers.
    const int32_t hips = set.AddFrame(FrameSetTranslation(1, 0, 0), "Hips", -1);
    const int32_t spine = set.AddFrame(FrameSetTranslation(0, 2, 0), "Spine", hips);
    set.AddFrame(FrameSetTranslation(0, 0, 3), "Head", spine);
    set.AddFrame(FrameSetTranslation(0, -1, 0), "Leg", hips);
    set.AddFrame(FrameSetTranslation(5, 5, 5), "Prop", -1);
    // Matrix indices are handed out in order of assignment: Hips gets 0, Head 1 and Leg 2. Spine
    // and Prop stay without one.
    for (int32_t f : {0, 2, 3}) set.AssignMatrixIndex(f);
  }

  // Returns false if either the write or the read fails. Some callers ignore the result and look
  // only at what the target set holds.
  static bool RoundTrip(TREModelFrameSet& from, TREModelFrameSet* to) {
    TEMemoryStream stream;
    if (WriteObjectToStream(&from, &stream) != S_OK) return false;
    stream.Seek(0, 0);
    return ReadObjectFromStream(to, &stream) == S_OK;
  }
};

TEST_F(FrameSets, AddingLinksChildrenInOrderAndGrowsInSteps) {
  TREModelFrameSet set;
  Build(set);
  EXPECT_EQ(set.GetFirstRoot(), 0);
  EXPECT_EQ(set.GetFrame(0).firstChild, 1);
  EXPECT_EQ(set.GetFrame(1).nextSibling, 3);
  // Roots are chained through nextSibling just like children, so Hips leads to Prop.
  EXPECT_EQ(set.GetFrame(0).nextSibling, 4);
  EXPECT_EQ(set.GetMatrixCount(), 3);
  // With five frames the last valid parent is 4, and -1 is the only negative value accepted. A
  // refused frame leaves the set unchanged.
  EXPECT_EQ(set.AddFrame(FrameSetTranslation(0, 0, 0), "Bad", 5), -1);
  EXPECT_EQ(set.AddFrame(FrameSetTranslation(0, 0, 0), "Bad", -2), -1);
  EXPECT_EQ(set.GetCount(), 5);

  TREModelFrameSet grown;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 95; ++i) {
    grown.AddFrame(FrameSetTranslation(0, 0, 0), "f", i == 0 ? -1 : i - 1);
    if (capacities.empty() || capacities.back() != grown.GetCapacity()) capacities.push_back(grown.GetCapacity());
  }
  // The capacity grows by 4 up to 12, then by 16 up to 76, and then by 19, a quarter of 76. The
  // 77th frame causes the last step.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
}

TEST_F(FrameSets, AFrameAddedFromOneOfTheSetsOwnFramesWhileItGrows) {
  TREModelFrameSet set;
  set.AddFrame(FrameSetTranslation(0, 0, 0), "Root", -1);
  set.AddFrame(FrameSetTranslation(1, 2, 3), "Elbow", 0);
  set.AddFrame(FrameSetTranslation(0, 0, 0), "Hand", 1);
  set.AddFrame(FrameSetTranslation(0, 0, 0), "Tip", 2);
  ASSERT_EQ(set.GetCount(), set.GetCapacity()) << "the next frame grows the set";
  // The matrix and the name come from the set's own storage, which this call has to enlarge. They
  // must be read before the old storage goes, or the new frame would be filled from freed memory.
  const int32_t copy = set.AddFrame(set.GetFrame(1).local, set.GetFrame(1).name, 0);
  ASSERT_EQ(copy, 4);
  EXPECT_STREQ(set.GetFrame(copy).name, "Elbow");
  EXPECT_EQ(set.GetFrame(copy).position.x, 1.0f);
  EXPECT_EQ(set.GetFrame(copy).local.m[3][2], 3.0f);
  // Both frames are children of frame 0, so the copy is linked in behind the original, which was
  // the last child.
  EXPECT_EQ(set.GetFrame(1).nextSibling, copy);
}

TEST_F(FrameSets, NamesCompareWithoutCaseAndTheLaterWins) {
  TREModelFrameSet set;
  Build(set);
  EXPECT_EQ(set.FindFrame("SPINE"), 1);
  // This is the matrix index, not the frame index: Head is frame 2 but was the second to be given
  // a matrix.
  EXPECT_EQ(set.GetFrameMatrixIndex("head"), 1);
  EXPECT_EQ(set.GetFrameMatrixIndex("Spine"), -1);
  EXPECT_EQ(set.FindFrame(nullptr), -1);
  EXPECT_EQ(set.FindFrame("Tail"), -1);
  const int32_t again = set.AddFrame(FrameSetTranslation(0, 0, 0), "spine", 0);
  // When names repeat, the frame added last is found, here 5 instead of 1.
  EXPECT_EQ(set.FindFrame("Spine"), again);
  EXPECT_EQ(set.FindFrameByMatrixIndex(2), 3);
  EXPECT_EQ(set.FindFrameByMatrixIndex(7), -1);

  const std::string longName(40, 'x');
  const int32_t cut = set.AddFrame(FrameSetTranslation(0, 0, 0), longName.c_str(), -1);
  // The name field has 32 bytes and the last is kept for the terminator, so 31 of the 40
  // characters remain. The hash is taken from the shortened name; otherwise a lookup by the stored
  // name would miss.
  EXPECT_EQ(std::string(set.GetFrame(cut).name), longName.substr(0, 31));
  EXPECT_EQ(set.FindFrame(longName.substr(0, 31).c_str()), cut);
  EXPECT_EQ(set.GetNameHash(cut), FrameNameHash(longName.substr(0, 31).c_str()));
}

TEST_F(FrameSets, MatricesAreInModelSpace) {
  TREModelFrameSet set;
  Build(set);
  TEMatrix4x4 out[3];
  // Values that no frame produces, so that a matrix left unwritten would be noticed.
  for (TEMatrix4x4& m : out) m = FrameSetTranslation(-9, -9, -9);
  EXPECT_EQ(set.ComputeAllFrameMatrices(out), 0);
  EXPECT_FLOAT_EQ(out[0].m[3][0], 1.0f);  // Hips
  // Offsets add up from the root: (1, 0, 0) + (0, 2, 0) + (0, 0, 3) gives (1, 2, 3). Spine has no
  // matrix of its own but still moves its children.
  EXPECT_FLOAT_EQ(out[1].m[3][1], 2.0f);  // Head through the unindexed Spine
  EXPECT_FLOAT_EQ(out[1].m[3][2], 3.0f);
  EXPECT_FLOAT_EQ(out[2].m[3][1], -1.0f);  // Leg

  TEMatrix4x4 head;
  ASSERT_EQ(set.ComputeFrameModelMatrix(2, &head), 0);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(head.m[3][c], out[1].m[3][c]);
  EXPECT_EQ(set.ComputeFrameModelMatrix(5, &head), -1);
  EXPECT_EQ(set.ComputeFrameModelMatrix(-1, &head), -1);

  // A chain deeper than the walk's path still reaches its end.
  TREModelFrameSet deep;
  // The first frame gets parent -1 and each later one hangs under the one before; 150 steps of 1
  // along x put the tip at 150.
  for (int32_t i = 0; i < 150; ++i) deep.AddFrame(FrameSetTranslation(1, 0, 0), "d", i - 1);
  deep.AssignMatrixIndex(149);
  TEMatrix4x4 tip;
  deep.ComputeAllFrameMatrices(&tip);
  EXPECT_FLOAT_EQ(tip.m[3][0], 150.0f);

  TREModelFrameSet none;
  none.AddFrame(FrameSetTranslation(0, 0, 0), "a", -1);
  EXPECT_EQ(none.GetMatrixCount(), 0);
  // With no matrix index assigned nothing is written, so a null target is accepted.
  EXPECT_EQ(none.ComputeAllFrameMatrices(nullptr), 0);
}

TEST_F(FrameSets, StoredSetsRoundTripAndBrokenLinksAreRefused) {
  TREModelFrameSet set;
  Build(set);
  TREModelFrameSet read;
  ASSERT_TRUE(RoundTrip(set, &read));
  ASSERT_EQ(read.GetCount(), 5);
  EXPECT_EQ(read.GetMatrixCount(), 3);
  EXPECT_EQ(read.FindFrame("leg"), 3);
  EXPECT_EQ(read.GetNameHash(3), FrameNameHash("Leg"));

  // Each case changes one link of a good set of five frames. The reader must find every frame
  // exactly once from the first root: cutting Hips from Prop leaves Prop unreached, and linking
  // Leg to Head reaches Head a second time, after Spine. One bad link is enough to refuse the
  // whole set.
  struct Case {
    const char* what;
    void (*corrupt)(TREModelFrameSet&);
  } cases[] = {
      {"parent equal to count", [](TREModelFrameSet& s) { s.GetFrame(2).parent = 5; }},
      {"child cycle", [](TREModelFrameSet& s) { s.GetFrame(2).firstChild = 1; }},
      {"sibling past the end", [](TREModelFrameSet& s) { s.GetFrame(4).nextSibling = 9; }},
      {"matrix index past the count", [](TREModelFrameSet& s) { s.GetFrame(0).matrixIndex = 5; }},
      {"frame not reached", [](TREModelFrameSet& s) { s.GetFrame(0).nextSibling = -1; }},
      {"frame reached twice", [](TREModelFrameSet& s) { s.GetFrame(3).nextSibling = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TREModelFrameSet broken;
    Build(broken);
    c.corrupt(broken);
    TREModelFrameSet got;
    // The result is ignored on purpose, as the rule tested is that a refused set ends up empty,
    // with no root and no matrices.
    RoundTrip(broken, &got);
    EXPECT_EQ(got.GetCount(), 0);
    EXPECT_EQ(got.GetFirstRoot(), -1);
    EXPECT_EQ(got.GetMatrixCount(), 0);
  }

  // Names end inside their field.
  TREModelFrameSet unterminated;
  Build(unterminated);
  // Fills the whole field and leaves no terminator; reading has to put one in the last byte, which
  // leaves 31 characters.
  std::memset(unterminated.GetFrame(1).name, 'a', 32);
  TREModelFrameSet got;
  ASSERT_TRUE(RoundTrip(unterminated, &got));
  EXPECT_EQ(std::strlen(got.GetFrame(1).name), 31u);

  // Truncated data reads empty at every cut.
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&set, &stream), S_OK);
  const int64_t size = stream.GetSize();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  stream.Seek(0, 0);
  stream.Read(bytes.data(), static_cast<int32_t>(size));
  // Cuts the data every 7 bytes. The set must be either empty or complete, never partly filled; a
  // cut near the end may still leave all five frames readable.
  for (int64_t cut = 0; cut < size; cut += 7) {
    TREModelFrameSet part;
    ReadObjectFromMemory(&part, bytes.data(), static_cast<int32_t>(cut));
    EXPECT_TRUE(part.GetCount() == 0 || part.GetCount() == 5);
    if (part.GetCount() == 0) {
      EXPECT_EQ(part.GetFirstRoot(), -1);
    }
  }
}

}  // namespace

namespace {

// A mesh frame set built frame by frame; parents are linked as the loader's
// data would be.
class MeshFrames {
 public:
  // Adds a frame at the end of its parent's children, or of the roots if the parent is negative.
  // The slot is the frame's place among the mesh's bone offsets, or -1 for none.
  int32_t Add(const char* name, int32_t parent, int32_t slot, float x = 0, uint8_t flags = 0, uint8_t level = 0) {
    TREMeshFrame frame = {};
    std::strncpy(frame.name, name, sizeof frame.name - 1);
    const TEMatrix4x4 m = FrameSetTranslation(x, 0, 0);
    std::memcpy(frame.local, m.m, sizeof frame.local);
    frame.matrixIndex = slot;
    frame.parent = parent;
    frame.nextSibling = frame.firstChild = -1;
    frame.flags = flags;
    frame.level = level;
    const int32_t index = static_cast<int32_t>(set.frames.size());
    set.frames.push_back(frame);
    // Follows the chain by the address of each link, so an empty chain and a full one are handled
    // alike. The address is taken only after push_back, which may move the frames.
    int32_t* link = parent < 0 ? &set.frameIndexA : &set.frames[static_cast<size_t>(parent)].firstChild;
    while (*link != -1) link = &set.frames[static_cast<size_t>(*link)].nextSibling;
    *link = index;
    // The bone offsets have to cover the highest slot in use: slot 1 needs two entries.
    if (slot >= 0) set.boneOffsets.SetCount(std::max(set.boneOffsets.GetCount(), slot + 1));
    return index;
  }
  TREMeshFrameSet set;
};

std::vector<int32_t> Entries(const TREModelMatrixMap& map) {
  return std::vector<int32_t>(map.GetItems(), map.GetItems() + map.GetCount());
}

TEST_F(FrameSets, MergingMeshesSharesFramesByName) {
  TREModelFrameSet model;
  const int32_t spine = model.AddFrame(FrameSetTranslation(7, 0, 0), "SPINE", -1);
  model.AssignMatrixIndex(spine);

  MeshFrames body;
  const int32_t root = body.Add("Root", -1, -1, 1, 0, 2);
  body.Add("Spine", root, 0, 2, 0, 5);
  body.Add("Hips", root, 1, 3);
  MeshFrames legs;
  legs.Add("Root", -1, -1);
  legs.Add("hips", 0, 0, 9, 0, 1);
  legs.Add("Knee", 1, 1, 4);

  // The result is the model's index for the mesh's first root, whether the frame was added or
  // already there.
  EXPECT_EQ(model.MergeMeshFrameSet(body.set), 1);  // Root, added after SPINE
  EXPECT_EQ(model.MergeMeshFrameSet(legs.set), 1);
  ASSERT_EQ(model.GetCount(), 4);  // SPINE, Root, Hips, Knee
  EXPECT_EQ(model.GetFrame(spine).matrixIndex, 0);
  // The model's own frame keeps its offset of 7 and its matrix index; the mesh's offset of 2 is
  // dropped and only its level of 5 is taken over.
  EXPECT_FLOAT_EQ(model.GetFrame(spine).local.m[3][0], 7.0f);
  EXPECT_EQ(model.GetFrame(spine).level, 5);
  EXPECT_EQ(model.GetFrame(1).matrixIndex, -1);  // no slot, not animatable
  const int32_t hips = model.FindFrame("HIPS");
  EXPECT_FLOAT_EQ(model.GetFrame(hips).local.m[3][0], 3.0f);  // the first mesh decides
  EXPECT_EQ(model.GetFrame(hips).matrixIndex, 1);
  EXPECT_EQ(model.GetFrame(model.FindFrame("Knee")).parent, hips);
  EXPECT_EQ(model.GetMatrixCount(), 3);

  TERef map;
  map.Adopt(new TREModelMatrixMap);
  auto& m = *static_cast<TREModelMatrixMap*>(map.Get());
  BuildMatrixMap(&m, legs.set, model);
  // The position is the mesh's slot and the value the model's matrix index. In the legs, slot 0 is
  // "hips" with 1 and slot 1 is "Knee" with 2.
  EXPECT_EQ(Entries(m), (std::vector<int32_t>{1, 2}));
  BuildMatrixMap(&m, body.set, model);
  EXPECT_EQ(Entries(m), (std::vector<int32_t>{0, 1}));

  // Rigid meshes: one entry for the attach frame, none without one.
  MeshFrames sword;
  sword.Add("Hand", -1, -1);
  sword.set.frameIndexB = 0;
  EXPECT_EQ(model.MergeMeshFrameSet(sword.set), 4);
  BuildMatrixMap(&m, sword.set, model);
  // "Hand" has no slot, but as the attach frame it still gets a matrix, the fourth, with index 3.
  EXPECT_EQ(Entries(m), (std::vector<int32_t>{3}));
  sword.set.frameIndexB = -1;
  BuildMatrixMap(&m, sword.set, model);
  EXPECT_EQ(m.GetCount(), 0);

  MeshFrames empty;
  EXPECT_EQ(model.MergeMeshFrameSet(empty.set), -1);
  EXPECT_EQ(model.GetCount(), 5);
}

TEST_F(FrameSets, DamagedMeshLinksEndTheirBranch) {
  MeshFrames mesh;
  mesh.Add("A", -1, 0);
  mesh.Add("B", 0, 1);
  mesh.set.frames[1].firstChild = 0;   // back to the root
  mesh.set.frames[1].nextSibling = 1;  // itself
  mesh.set.frames[0].nextSibling = 77;
  // Far beyond the two bone offsets, so the slot can't be used as a position in the map.
  mesh.set.frames[1].matrixIndex = 1 << 30;
  TREModelFrameSet model;
  EXPECT_EQ(model.MergeMeshFrameSet(mesh.set), 0);
  EXPECT_EQ(model.GetCount(), 2);
  TERef map;
  map.Adopt(new TREModelMatrixMap);
  auto& m = *static_cast<TREModelMatrixMap*>(map.Get());
  BuildMatrixMap(&m, mesh.set, model);
  // The map still has two entries, one per bone offset. The first leads to A's matrix 0, and the
  // second stays at 0 because no frame claims that slot any more.
  EXPECT_EQ(Entries(m), (std::vector<int32_t>{0, 0}));
}

}  // namespace
