/*
 * Exercises the render list directly: shader objects built in its arena, filing into buckets,
 * sorting and drawing, and the bone-matrix blocks that sit in a second arena. The tests build
 * logging shaders through the fixture's Make, file them with AddToBucket, draw with
 * DrawRenderListBucket and compare the shared log with the expected lines. State changes made on
 * the way are read from a recording device. Objects live in the list's memory, so they end by a
 * release, by Destroy or by ResetRenderList, not by delete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderList.h"

namespace {

// A per-draw object that logs its calls by name.
class TLogShader : public TREShader {
 public:
  TLogShader(TREShaderBuffer* list, std::string name, std::vector<std::string>* log)
      : TREShader(list), name_(std::move(name)), log_(log) {}
  ~TLogShader() override { log_->push_back("~" + name_); }

  HRESULT Draw(TRERenderer*, TREDevice*) override { return Log("Draw"); }
  HRESULT DrawBucket5(TRERenderer*, TREDevice*) override { return Log("DrawBucket5"); }
  HRESULT DrawShadowCaster(TRERenderer*, TREDevice*, int32_t map) override {
    return Log("DrawShadowCaster" + std::to_string(map));
  }
  HRESULT DrawBuckets8And9(TRERenderer*, TREDevice*) override { return Log("DrawBuckets8And9"); }
  // Logged without the object's name, so a test can count preparations and Draws can filter them
  // out by prefix.
  void PrepareForBucket(TRERenderer*, int32_t bucket) override { log_->push_back("Prepare" + std::to_string(bucket)); }

  HRESULT result = 0;

 private:
  HRESULT Log(const std::string& what) {
    log_->push_back(what + " " + name_);
    return result;
  }
  std::string name_;
  std::vector<std::string>* log_;
};

struct RenderListFixture : ::testing::Test {
  // 4,096 bytes for objects and 32,768 for parameters are small enough for a short loop to exhaust
  // either one.
  void SetUp() override { ASSERT_EQ(list.SetCapacities(4096, 32768), 0); }

  // Takes raw bytes from the list and constructs in place, so a refused allocation shows up as
  // null. The caller holds the first reference. Flags must be set before filing, which acts on
  // them and may clear some.
  TLogShader* Make(const std::string& name, float depth = 0, uint32_t state = 0, uint8_t flags = 0) {
    void* memory = AllocateRenderListShader(&list, sizeof(TLogShader));
    if (memory == nullptr) return nullptr;
    auto* shader = new (memory) TLogShader(&list, name, &log);
    shader->sortDepth = depth;
    shader->sortState = state;
    shader->flags = flags;
    return shader;
  }
  std::vector<std::string> Draws() const {
    std::vector<std::string> draws;
    for (const std::string& line : log)
      if (line.rfind("Prepare", 0) != 0) draws.push_back(line);
    return draws;
  }

  std::vector<std::string> log;  // outlives the list, whose objects log their end
  TRecordingDevice device;
  TRERenderList list;
};

TEST_F(RenderListFixture, DestroyingTheNewestReturnsBothMarks) {
  TLogShader* a = Make("a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(ReserveBoneMatrices(a, 2), nullptr);
  const int32_t objectMark = list.objectUsed;
  const int32_t parameterMark = list.parameterUsed;
  EXPECT_GT(parameterMark, 0);

  TLogShader* b = Make("b");
  ASSERT_NE(ReserveBoneMatrices(b, 3), nullptr);
  EXPECT_EQ(b->previous, a);
  // b's matrices start where a's block ended, so dropping b can hand back both arenas by moving
  // the marks down.
  EXPECT_EQ(b->parameterOffset, parameterMark);
  EXPECT_EQ(list.objectCount, 2);
  ReleaseRenderListShader(b);  // never filed: the creator's reference was the last
  EXPECT_EQ(list.objectUsed, objectMark);
  EXPECT_EQ(list.parameterUsed, parameterMark);
  EXPECT_EQ(list.tail, a);
  EXPECT_EQ(list.objectCount, 1);

  // An older object is only unlinked.
  TLogShader* c = Make("c");
  const int32_t used = list.objectUsed;
  // c lies above a in the arena, so a's bytes stay counted until c goes too; then both marks fall
  // to 0, past the gap a left.
  a->Destroy(1);
  EXPECT_EQ(list.head, c);
  EXPECT_EQ(c->previous, nullptr);
  EXPECT_EQ(list.objectUsed, used);
  ReleaseRenderListShader(c);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.objectUsed, 0);
  EXPECT_EQ(list.parameterUsed, 0);
  EXPECT_EQ(list.objectCount, 0);
}

TEST_F(RenderListFixture, AllocationRefusesWhenEitherArenaIsShort) {
  // The parameter arena must keep 16,384 bytes.
  TLogShader* big = Make("big");
  // Sixty matrices of 48 bytes take 2,880 bytes, within the 4,095 a 12-bit size can state; the 100
  // tried at the end would take 4,800.
  ASSERT_NE(ReserveBoneMatrices(big, 60), nullptr);
  // Of 32,768 bytes, the loop ends once more than 16,384 are used, which needs at most six blocks
  // of 2,880 or more.
  while (list.parameterCapacity - list.parameterUsed >= TREShaderBuffer::kParameterReserve) {
    TLogShader* more = Make("more");
    ASSERT_NE(more, nullptr);
    ASSERT_NE(ReserveBoneMatrices(more, 60), nullptr);
  }
  // A refused allocation must leave the list as it was.
  const int32_t count = list.objectCount;
  EXPECT_EQ(AllocateRenderListShader(&list, sizeof(TLogShader)), nullptr);
  EXPECT_EQ(list.objectCount, count);

  ResetRenderList(&list);
  // These objects reserve no matrices, so this time the object arena is the one to run out.
  while (Make("fill") != nullptr) {
  }
  EXPECT_LT(list.objectCapacity - list.objectUsed, static_cast<int32_t>(sizeof(TLogShader)));
  // A record beyond the 12-bit size word is refused rather than mislabelled.
  EXPECT_EQ(ReserveBoneMatrices(list.head, 100), nullptr);
}

TEST_F(RenderListFixture, FilingFollowsTheBucketRules) {
  TLogShader* fur = Make("fur", 0, 0, TREShader::kAlsoDepthPrePass);
  ASSERT_EQ(AddToBucket(3, fur, &list), 0);
  EXPECT_EQ(list.buckets[3].count, 1);
  ASSERT_EQ(list.buckets[11].count, 1);
  EXPECT_EQ(list.buckets[11].items[0], fur);
  // One reference each for the creator, bucket 3 and bucket 11.
  EXPECT_EQ(fur->referenceCount, 3);

  // Buckets 0 and 2 strip both flags, whereas bucket 1 below keeps kDepthPrePass.
  for (int32_t bucket : {0, 2}) {
    TLogShader* opaque = Make("opaque", 0, 0, TREShader::kDepthPrePass | TREShader::kChained);
    ASSERT_EQ(AddToBucket(bucket, opaque, &list), 0);
    EXPECT_EQ(opaque->flags, 0) << bucket;
  }
  TLogShader* kept = Make("kept", 0, 0, TREShader::kDepthPrePass);
  AddToBucket(1, kept, &list);
  EXPECT_EQ(kept->flags, TREShader::kDepthPrePass);

  // Bucket 14 is accepted elsewhere in these tests, so 15 and -1 are the first indices outside the
  // range on either side.
  EXPECT_EQ(AddToBucket(15, kept, &list), -1);
  EXPECT_EQ(AddToBucket(-1, kept, &list), -1);

  // Released by its creator while a bucket holds it, the object lives on.
  ReleaseRenderListShader(fur);
  EXPECT_EQ(fur->referenceCount, 2);
  EXPECT_TRUE(log.empty());
}

TEST_F(RenderListFixture, ChainedEntriesDrawRightAfterTheirLeader) {
  // Empty bucket: the chaining flag is dropped and the object is an entry.
  TLogShader* lone = Make("lone", 1, 0, TREShader::kChained);
  AddToBucket(14, lone, &list);
  EXPECT_EQ(lone->flags & TREShader::kChained, 0);

  TLogShader* a = Make("a", 50);
  TLogShader* b = Make("b", 90, 0, TREShader::kChained);
  TLogShader* c = Make("c", 10);
  TLogShader* d = Make("d", 5, 0, TREShader::kChained);
  // A chained object hangs on the entry filed just before it, and its own depth plays no part. As
  // separate entries, farthest first would give b, a, c, d and nearest first d, c, a, b; neither
  // matches the order expected below.
  for (TLogShader* s : {a, b, c, d}) AddToBucket(4, s, &list);
  EXPECT_EQ(a->chained, b);
  EXPECT_EQ(c->chained, d);

  ASSERT_EQ(DrawRenderListBucket(4, 4, &list, nullptr, &device), 0);
  const std::vector<std::string> expected = {"Draw a", "Draw b", "Draw c", "Draw d"};
  EXPECT_EQ(Draws(), expected);
  // Every entry is prepared, chained ones too, before the sort.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Prepare4"), 4);
}

// Modes 9 and 3 draw farthest first and mode 11 nearest first. Modes 5, 6 and 7 put the higher
// sortState first: mid has state 2 and leads, then far precedes near at equal state 1, although
// near was filed first. Modes 6 and 7 pass shadow map 0 and 1.
TEST_F(RenderListFixture, ModesSortAndCallTheirOperation) {
  struct Case {
    int32_t mode;
    std::vector<std::string> expected;
  };
  // Depths 5, 20, 12; states 1, 1, 2.
  const Case cases[] = {
      {9, {"DrawBuckets8And9 far", "DrawBuckets8And9 mid", "DrawBuckets8And9 near"}},
      {11, {"Draw near", "Draw mid", "Draw far"}},
      {5, {"DrawBucket5 mid", "DrawBucket5 far", "DrawBucket5 near"}},
      {6, {"DrawShadowCaster0 mid", "DrawShadowCaster0 far", "DrawShadowCaster0 near"}},
      {7, {"DrawShadowCaster1 mid", "DrawShadowCaster1 far", "DrawShadowCaster1 near"}},
      {3, {"Draw far", "Draw mid", "Draw near"}},
  };
  for (const Case& c : cases) {
    ResetRenderList(&list);
    for (TREShaderBucket& bucket : list.buckets) ASSERT_EQ(bucket.count, 0);
    // Cleared after the reset, because the reset logs the destructors of the previous case's
    // objects.
    log.clear();
    TLogShader* shaders[] = {Make("near", 5, 1), Make("far", 20, 1), Make("mid", 12, 2)};
    for (TLogShader* s : shaders) AddToBucket(c.mode, s, &list);
    // Filed first, released second: the bucket's reference is what keeps the objects alive for the
    // draw.
    for (TLogShader* s : shaders) ReleaseRenderListShader(s);
    device.calls.clear();
    EXPECT_EQ(DrawRenderListBucket(c.mode, c.mode, &list, nullptr, &device), 0);
    // Drawing does not end the objects, or their "~" lines would appear here.
    EXPECT_EQ(Draws(), c.expected) << "mode " << c.mode;
    if (c.mode == 11) {
      EXPECT_EQ(device.colorWriteEnable, 1);
      EXPECT_EQ(device.Count("SetColorWriteEnable"), 2);
    }
  }
  // Reset destroys the objects through their destructors.
  log.clear();
  ResetRenderList(&list);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(list.objectCount, 0);
}

TEST_F(RenderListFixture, TheFirstFailureEndsAPerOperationBucket) {
  TLogShader* a = Make("a", 0, 3);
  TLogShader* b = Make("b", 0, 2);
  TLogShader* c = Make("c", 0, 1);
  // States 3, 2, 1 make the draw order a, b, c, so b's -4 comes back with c still undrawn.
  b->result = -4;
  for (TLogShader* s : {a, b, c}) AddToBucket(12, s, &list);
  EXPECT_EQ(DrawRenderListBucket(13, 13, &list, nullptr, &device), 0);  // another bucket, empty
  // Bucket 12's operation is the base's: it answers 0 for every entry.
  EXPECT_EQ(DrawRenderListBucket(12, 12, &list, nullptr, &device), 0);
  for (TLogShader* s : {a, b, c}) AddToBucket(5, s, &list);
  EXPECT_EQ(DrawRenderListBucket(5, 5, &list, nullptr, &device), -4);
  const std::vector<std::string> expected = {"DrawBucket5 a", "DrawBucket5 b"};
  EXPECT_EQ(Draws(), expected);
}

TEST_F(RenderListFixture, DepthPrePassEntriesDrawTwice) {
  TLogShader* s = Make("s", 0, 0, TREShader::kDepthPrePass);
  AddToBucket(3, s, &list);
  // Set to 0 beforehand, so the check after the draw shows that the earlier value is kept, not a
  // fixed one.
  device.SetDepthWriteEnable(0);
  device.calls.clear();
  ASSERT_EQ(DrawRenderListBucket(3, 3, &list, nullptr, &device), 0);
  const std::vector<std::string> expected = {"Draw s", "Draw s"};
  EXPECT_EQ(Draws(), expected);
  EXPECT_EQ(device.colorWriteEnable, 1);
  EXPECT_EQ(device.GetDepthWriteEnable(), 0);
  EXPECT_EQ(device.Count("SetColorWriteEnable"), 2);
}

TEST_F(RenderListFixture, BoneMatricesKeepTheirPlaceAndNeighbours) {
  TLogShader* a = Make("a");
  // Starts at -1 so that the 0 below shows the count is written even when there is no block.
  int32_t n = -1;
  EXPECT_EQ(GetBoneMatrices(a, &n), nullptr);
  EXPECT_EQ(n, 0);

  float* m = ReserveBoneMatrices(a, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
  EXPECT_EQ(GetBoneMatrices(a, &n), m);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(a->parameterReserved % 16, 0);

  // A later object's matrices survive the earlier object's growth and shrink.
  TLogShader* b = Make("b");
  float* mb = ReserveBoneMatrices(b, 2);
  ASSERT_NE(mb, nullptr);
  // Two matrices of 12 floats each, numbered so that a shifted or overwritten value shows.
  for (int32_t i = 0; i < 24; ++i) mb[i] = static_cast<float>(i);
  // From 4, the counts grow, shrink, grow and end at none. Going to 9 takes 432 bytes of matrices
  // instead of 192, so b's block has to move up while a's start stays put.
  for (int32_t count : {9, 1, 4, 0}) {
    float* grown = ReserveBoneMatrices(a, count);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown, m);
    // Reserving zero matrices still succeeds, yet reading them back gives null.
    EXPECT_EQ(GetBoneMatrices(a, &n), count == 0 ? nullptr : m);
    EXPECT_EQ(n, count);
    EXPECT_EQ(b->parameterOffset, a->parameterOffset + a->parameterReserved);
    // Fetched again because resizing a shifts b's data, which leaves the earlier pointer stale.
    mb = GetBoneMatrices(b, &n);
    ASSERT_EQ(n, 2);
    for (int32_t i = 0; i < 24; ++i) ASSERT_EQ(mb[i], static_cast<float>(i)) << count;
  }
  // After the last shrink the mark sits exactly at the end of b's block, with no bytes lost
  // between.
  EXPECT_EQ(list.parameterUsed, b->parameterOffset + b->parameterReserved);
}

}  // namespace
