/*
 * Checks that setting the view or projection matrix rebuilds the products, transposes and inverses
 * kept beside it, and puts the transposed product into vertex constant registers 6 to 9. Expected
 * matrices come from the same maths functions and are compared byte for byte, so a rounding
 * difference fails too. Constants go to a shadow copy first: a flush uploads it and sets its
 * uploaded flag, and a transform set after that uploads at once. The remaining tests cover the
 * matrix stacks and the aligned matrix type.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/Device/REDevice.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

TEMatrix4x4 Translation(float x, float y, float z) {
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  MatrixTranslate(&m, x, y, z);
  return m;
}

TEMatrix4x4 Projection() {
  TEMatrix4x4 m;
  SetPerspectiveFovRH(&m, 1.0f, 1.5f, 0.5f, 200.0f);
  return m;
}

// Stricter than comparing floats: 0.0 and -0.0 count as different, while identical NaN patterns
// count as equal.
bool SameBits(const TEMatrix4x4& a, const TEMatrix4x4& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Tests the address of the matrix that Get returns, not that of the object around it.
bool Aligned(const TREAlignedMatrix& m) { return reinterpret_cast<uintptr_t>(&m.Get()) % 16 == 0; }

TEST(Transforms, DerivedMatricesFollowViewAndProjection) {
  TREDevice device;
  const TEMatrix4x4 view = Translation(1.0f, 2.0f, 3.0f);
  const TEMatrix4x4 projection = Projection();
  EXPECT_EQ(device.SetViewTransform(view), 0);
  EXPECT_EQ(device.SetProjectionTransform(projection), 0);

  TEMatrix4x4 product, transposed, inverse, inverseTransposed, projectionInverse;
  // View comes first, then projection. The order matters, because matrix products do not commute.
  MatrixMultiply(view, projection, &product);
  MatrixTransposeInto(&transposed, product);
  ASSERT_GE(MatrixInverse(product, &inverse), 0);
  MatrixTransposeInto(&inverseTransposed, inverse);
  ASSERT_GE(MatrixInverse(projection, &projectionInverse), 0);
  MatrixTranspose(&projectionInverse);
  EXPECT_TRUE(SameBits(device.view.Get(), view));
  EXPECT_TRUE(SameBits(device.viewProjection.Get(), product));
  EXPECT_TRUE(SameBits(device.viewProjectionTransposed.Get(), transposed));
  EXPECT_TRUE(SameBits(device.viewProjectionInverse.Get(), inverse));
  EXPECT_TRUE(SameBits(device.viewProjectionInverseTransposed.Get(), inverseTransposed));
  EXPECT_TRUE(SameBits(device.projectionInverseTransposed.Get(), projectionInverse));
  for (const TREAlignedMatrix* m : {&device.view, &device.projection, &device.viewProjection,
                                    &device.viewProjectionTransposed, &device.viewProjectionInverseTransposed,
                                    &device.viewProjectionInverse, &device.projectionInverseTransposed})
    EXPECT_TRUE(Aligned(*m));

  // A singular projection leaves itself, transposed.
  TEMatrix4x4 flat = projection;
  // A row of zeros makes the determinant 0, so no inverse exists. The device then stores the
  // transpose of the matrix itself and does not keep the inverse of the previous projection.
  std::memset(flat.m[2], 0, sizeof(flat.m[2]));
  device.SetProjectionTransform(flat);
  TEMatrix4x4 flatTransposed;
  MatrixTransposeInto(&flatTransposed, flat);
  EXPECT_TRUE(SameBits(device.projectionInverseTransposed.Get(), flatTransposed));
}

TEST(Transforms, BothMathsSettingsAgreeBitForBit) {
  // The setting is global to the program, so it is saved here and put back before the comparisons,
  // which keeps it from leaking into other tests.
  const int32_t previous = GetUseOwnMaths();
  TEMatrix4x4 results[2][4];
  for (int own = 0; own < 2; ++own) {
    SetUseOwnMaths(own);
    // A new device for each setting, so no matrix computed under the other one is carried over.
    TREDevice device;
    device.SetViewTransform(Translation(-3.0f, 0.25f, 7.0f));
    device.SetProjectionTransform(Projection());
    results[own][0] = device.viewProjection.Get();
    results[own][1] = device.viewProjectionTransposed.Get();
    results[own][2] = device.viewProjectionInverseTransposed.Get();
    results[own][3] = device.projectionInverseTransposed.Get();
  }
  SetUseOwnMaths(previous);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameBits(results[0][i], results[1][i])) << i;
}

TEST(Transforms, RegistersSixToNineCarryTheTransposedProduct) {
  // The matrix needs registers 6 to 9. With 9 registers the last index is 8, so nothing is
  // written, not even the three rows that would fit; 10 is the smallest count that works.
  for (int32_t count : {9, 10}) {
    TRecordingDevice device;
    ASSERT_EQ(device.SetVertexShaderConstantCount(count), 0);
    const TEVector4 marker = {-1.0f, -1.0f, -1.0f, -1.0f};
    for (int32_t r = 0; r < count; ++r) device.WriteVertexShaderConstants(r, &marker, 1);
    device.SetViewTransform(Translation(1.0f, 2.0f, 3.0f));
    const TEVector4* registers = device.vertexConstants.registers.GetRegisters();
    if (count == 9) {
      for (int32_t r = 6; r < 9; ++r) EXPECT_EQ(registers[r].x, -1.0f) << r;
    } else {
      // Four registers of four floats make the 64 bytes of one matrix.
      EXPECT_EQ(std::memcmp(registers + 6, &device.viewProjectionTransposed.Get(), 64), 0);
      EXPECT_EQ(registers[9].w, 1.0f);
      EXPECT_EQ(registers[6].w, 1.0f);  // row 0 of the transpose: the x column of a translation
    }
    EXPECT_EQ(registers[5].x, -1.0f);
  }
}

TEST(Transforms, AFlushedShadowIsUploadedAgainOnEveryTransform) {
  TRecordingDevice device;
  device.SetVertexShaderConstantCount(12);
  device.SetViewTransform(Translation(1.0f, 0.0f, 0.0f));
  // Nothing has been uploaded yet, so the transform only changes the shadow. The flush then sends
  // all 12 registers from 0, and a second flush has nothing left to send.
  EXPECT_TRUE(device.uploads.empty());  // pending until the flush
  EXPECT_EQ(device.FlushVertexShaderConstants(), 0);
  ASSERT_EQ(device.uploads.size(), 1u);
  EXPECT_EQ(device.uploads[0].first, 0);
  EXPECT_EQ(device.uploads[0].registers.size(), 12u);
  device.FlushVertexShaderConstants();
  EXPECT_EQ(device.uploads.size(), 1u);

  device.SetViewTransform(Translation(5.0f, 0.0f, 0.0f));
  // The shadow was already uploaded, so this transform sends it again without a flush: all 12
  // registers, not just the four that changed. Register 6 carries the new x offset of 5 in w.
  ASSERT_EQ(device.uploads.size(), 2u);
  EXPECT_EQ(device.uploads[1].registers.size(), 12u);
  EXPECT_EQ(device.uploads[1].registers[9].w, 1.0f);
  EXPECT_EQ(device.uploads[1].registers[6].w, 5.0f);
  EXPECT_EQ(device.vertexConstants.uploaded, 1);
}

TEST(Transforms, ShadowWritesStayInside) {
  TRecordingDevice device;
  device.SetPixelShaderConstantCount(4);
  device.FlushPixelShaderConstants();
  EXPECT_EQ(device.pixelConstants.uploaded, 1);
  const TEVector4 two[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // Register 3 plus one is 4, the size of the shadow, so the write just fits. It clears the
  // uploaded flag because the hardware copy is now out of date.
  EXPECT_EQ(device.WritePixelShaderConstants(3, two, 1), 0);
  EXPECT_EQ(device.pixelConstants.uploaded, 0);
  EXPECT_EQ(device.pixelConstants.registers.GetRegisters()[3].w, 4.0f);
  // Sets the flag again, so a refused write that cleared it would be noticed. Starting at 3 with
  // two registers would end at 5, beyond the 4 available.
  device.FlushPixelShaderConstants();
  EXPECT_EQ(device.WritePixelShaderConstants(3, two, 2), kDeviceFailed);
  EXPECT_EQ(device.WritePixelShaderConstants(-1, two, 1), kDeviceFailed);
  EXPECT_EQ(device.WritePixelShaderConstants(0, two, -1), kDeviceFailed);
  EXPECT_EQ(device.pixelConstants.uploaded, 1);                            // refused writes change nothing
  EXPECT_EQ(device.WriteVertexShaderConstants(0, two, 1), kDeviceFailed);  // no registers yet

  // The same count keeps the flag; another clears it and keeps the registers.
  EXPECT_EQ(device.SetPixelShaderConstantCount(4), 0);
  EXPECT_EQ(device.pixelConstants.uploaded, 1);
  EXPECT_EQ(device.SetPixelShaderConstantCount(6), 0);
  EXPECT_EQ(device.pixelConstants.uploaded, 0);
  EXPECT_EQ(device.pixelConstants.registers.GetRegisters()[3].w, 4.0f);
  // A negative count is refused and the size stays at 6.
  EXPECT_EQ(device.SetPixelShaderConstantCount(-2), kDeviceFailed);
  EXPECT_EQ(device.pixelConstants.registers.GetCount(), 6);
}

TEST(Transforms, StacksPopTheirLastEntry) {
  TREDevice device;
  const TEMatrix4x4 saved = Translation(7.0f, 0.0f, 0.0f);
  device.viewStack.Add(saved);
  device.SetViewTransform(Translation(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(device.PopViewTransform(), 0);
  EXPECT_TRUE(SameBits(device.view.Get(), saved));
  // The stack held one entry, so this pop fails and leaves the view as the first pop set it.
  EXPECT_EQ(device.PopViewTransform(), kDeviceFailed);
  EXPECT_TRUE(SameBits(device.view.Get(), saved));

  device.projectionStack.Add(Projection());
  device.projectionStack.Add(saved);
  EXPECT_EQ(device.PopProjectionTransform(), 0);
  EXPECT_TRUE(SameBits(device.projection.Get(), saved));
  EXPECT_EQ(device.projectionStack.GetCount(), 1);
}

TEST(Transforms, AlignedMatricesCopyTheirValue) {
  TREAlignedMatrix a;
  // Only the y offset is set; the sums below rely on a new aligned matrix starting as the
  // identity.
  a.Get().m[3][1] = 2.0f;
  TREAlignedMatrix b(a);
  EXPECT_TRUE(Aligned(b));
  EXPECT_EQ(b.Get().m[3][1], 2.0f);
  TREAlignedMatrix c;
  c = a;
  MultiplyAlignedMatrix(a, c);  // c = c x a: two translations by 2 in y
  EXPECT_EQ(c.Get().m[3][1], 4.0f);
  TEVector3 out;
  AlignedMatrixTransformPoint(c, {1.0f, 1.0f, 1.0f}, &out);
  // The point's y of 1 plus the offset of 4 gives 5.
  EXPECT_EQ(out.y, 5.0f);
  TransposeAlignedMatrix(c);
  // Transposing moves the offset from row 3, column 1 to row 1, column 3.
  EXPECT_EQ(c.Get().m[1][3], 4.0f);
  SetAlignedMatrixIdentity(c);
  EXPECT_EQ(c.Get().m[1][3], 0.0f);
}

}  // namespace
