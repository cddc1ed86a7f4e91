// The SDK's memory streams and cooked convex meshes from pack data.
#include <gtest/gtest.h>

#include <cstring>

#include "physics/PhysicsMemory.h"
#include "physics/tests/PhysicsTestWorld.h"

namespace {

namespace pp = plat::physics;

TEST(PhysicsMemory, WriteBufferGrowsPastTheNeedAndReadBufferStopsAtItsEnd) {
  TXMemoryWriteBuffer out;
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  out.StoreBuffer(ten, 10);
  // The buffer grows to what is needed plus 4096 spare bytes: 10 + 4096 = 4106.
  EXPECT_EQ(out.maxSize, 4106u);
  EXPECT_EQ(out.currentSize, 10u);
  std::vector<uint8_t> big(5000, 7);
  out.StoreBuffer(big.data(), 5000);
  // 5010 bytes no longer fit in 4106, so it grows again, counting from the bytes in use and not
  // from the old capacity.
  EXPECT_EQ(out.maxSize, 10u + 5000u + 4096u);
  out.StoreByte(0xAB).StoreWord(0x1234).StoreDword(0xDEADBEEF).StoreFloat(1.0f).StoreDouble(2.0);
  EXPECT_EQ(out.currentSize, 5010u + 1 + 2 + 4 + 4 + 8);
  // The last of the first ten bytes is still in place, so growing kept the earlier contents.
  EXPECT_EQ(out.data[9], 10);
  EXPECT_EQ(out.data[5010], 0xAB);

  // Covers just the 19 bytes of the five single values (1 + 2 + 4 + 4 + 8). They carry no type
  // marks, so they must be read in the order they were stored.
  TXMemoryReadBuffer in(out.data + 5010, 19);
  EXPECT_EQ(in.ReadByte(), 0xAB);
  EXPECT_EQ(in.ReadWord(), 0x1234);
  EXPECT_EQ(in.ReadDword(), 0xDEADBEEFu);
  EXPECT_EQ(in.ReadFloat(), 1.0f);
  EXPECT_EQ(in.ReadDouble(), 2.0);
  // Reading exactly up to the end is still good; only the read beyond it gives 0 and clears the
  // flag.
  EXPECT_TRUE(in.IsGood());
  EXPECT_EQ(in.ReadByte(), 0) << "past the end";
  EXPECT_FALSE(in.IsGood());
}

// A block of cooked meshes: a 16-bit count, then each mesh as "VCVX", its
// point count and the points, little-endian.
class CookedBlock {
 public:
  // The count is written as given and never compared with the meshes added, so a test can make a
  // block that promises too many.
  explicit CookedBlock(uint16_t count) { Put(&count, 2); }
  CookedBlock& Mesh(uint32_t points, const char* tag = "VCVX") {
    Put(tag, 4);
    Put(&points, 4);
    for (uint32_t i = 0; i < points; ++i) {
      // The bits of i choose the corner: i = 5 gives (1, 0, 1).
      const float p[3] = {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)};
      Put(p, 12);
    }
    return *this;
  }
  CookedBlock& Cut(size_t bytes) {
    bytes_.resize(bytes_.size() - bytes);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  // Copies the bytes as the host holds them, which gives the stored little-endian form on a
  // little-endian machine.
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  std::vector<uint8_t> bytes_;
};

using CookedMeshes = PhysicsTestWorld;

TEST_F(CookedMeshes, BlocksLoadWhatTheyHoldAndStopAtTheirEnd) {
  // The stored form, byte by byte.
  const std::vector<uint8_t> head = {1, 0, 'V', 'C', 'V', 'X', 4, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> one = CookedBlock(1).Mesh(4).Bytes();
  // The count takes 2 bytes, tag and point count 8, and four points of 12 bytes 48.
  ASSERT_EQ(one.size(), 2u + 8u + 48u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), one.begin()));

  struct Case {
    const char* what;
    CookedBlock block;
    int32_t loaded;
  };
  // A mesh with a wrong tag is skipped and the next one still loads, while one that runs past the
  // end is not loaded. In the last case 200 points need 2400 bytes and 2300 are left.
  const Case cases[] = {
      {"count 0", CookedBlock(0), 0},
      {"two", CookedBlock(2).Mesh(4).Mesh(6), 2},
      {"an unreadable mesh between two", CookedBlock(3).Mesh(4).Mesh(4, "XXXX").Mesh(5), 2},
      {"count past the block", CookedBlock(9).Mesh(4), 1},
      {"the last mesh cut short", CookedBlock(2).Mesh(4).Mesh(4).Cut(1), 1},
      {"the count cut short", CookedBlock(1).Cut(1), 0},
      {"a point count past the block", CookedBlock(1).Mesh(200).Cut(100), 0},
  };
  for (const Case& c : cases) {
    std::vector<pp::ConvexMesh*> meshes;
    // Taken anew for each case, so meshes registered by earlier cases do not count.
    const int32_t before = GetRegisteredConvexMeshCount();
    EXPECT_EQ(LoadCookedConvexMeshes(c.block.Bytes().data(), c.block.Bytes().size(), &meshes), c.loaded) << c.what;
    EXPECT_EQ(static_cast<int32_t>(meshes.size()), c.loaded) << c.what;
    EXPECT_EQ(GetRegisteredConvexMeshCount() - before, c.loaded) << c.what << ": registered, held";
  }
  std::vector<pp::ConvexMesh*> meshes;
  const CookedBlock six = CookedBlock(1).Mesh(6);
  ASSERT_EQ(LoadCookedConvexMeshes(six.Bytes().data(), six.Bytes().size(), &meshes), 1);
  EXPECT_EQ(meshes[0]->GetPoints().size(), 6u);
  // Point 5 is the first with a z of 1 after point 4, since 5 >> 2 is 1.
  EXPECT_EQ(meshes[0]->GetPoints()[5].z, 1.0f);

  // Cooking: the points' form, read back.
  pp::ConvexMesh* cooked = CookConvexMesh(meshes[0]->GetPoints());
  ASSERT_NE(cooked, nullptr);
  EXPECT_EQ(cooked->GetPoints().size(), 6u);
  EXPECT_EQ(CookConvexMesh({{0, 0, 0}, {1, 1, 1}}), nullptr) << "too few points to cook";
}

}  // namespace
