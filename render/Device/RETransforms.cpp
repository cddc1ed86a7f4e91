// The device's view and projection transforms, the matrices derived from
// them, the matrix stacks, and the shadows of the shader constant registers.
#include <cstring>

#include "render/Device/REDevice.h"

void TREDevice::UpdateTransforms() {
  projectionInverseTransposed = projection;
  TEMatrix4x4 inverse;
  // When the projection has no inverse, the copy stored above stays in place, and the transpose
  // below then yields the transposed projection itself.
  if (MatrixInverse(projection.Get(), &inverse) >= 0) projectionInverseTransposed = inverse;
  TransposeAlignedMatrix(projectionInverseTransposed);

  viewProjection = view;
  // The product lands in the second argument, so viewProjection has to start as a copy of view;
  // view itself stays as the caller set it.
  MultiplyAlignedMatrix(projection, viewProjection);
  viewProjectionTransposed = viewProjection;
  TransposeAlignedMatrix(viewProjectionTransposed);
  // A singular product keeps what MatrixInverse leaves (the adjugate).
  MatrixInverse(viewProjection.Get(), &viewProjectionInverse.Get());
  MatrixTransposeInto(&viewProjectionInverseTransposed.Get(), viewProjectionInverse.Get());

  TREConstantList& registers = vertexConstants.registers;
  // The matrix fills four registers, so the shadow must reach kViewProjectionRegister + 3. A
  // shorter shadow is left without the matrix.
  if (registers.GetCount() > kViewProjectionRegister + 3) {
    std::memcpy(registers.GetRegisters() + kViewProjectionRegister, &viewProjectionTransposed.Get(),
                sizeof(TEMatrix4x4));
  }
  // A device that already holds the shadow now has an old matrix, so the registers are sent again
  // at once. When uploaded is 0, the next flush sends them.
  if (vertexConstants.uploaded) SetVertexShaderConstants(0, registers.GetRegisters(), registers.GetCount());
}

HRESULT TREDevice::SetViewTransform(const TEMatrix4x4& matrix) {
  view = matrix;
  UpdateTransforms();
  return 0;
}

HRESULT TREDevice::SetProjectionTransform(const TEMatrix4x4& matrix) {
  projection = matrix;
  UpdateTransforms();
  return 0;
}

HRESULT TREDevice::PopTransform(TEMatrixList4x4& stack, HRESULT (TREDevice::*set)(const TEMatrix4x4&)) {
  const int32_t count = stack.GetCount();
  if (count <= 0) return kDeviceFailed;
  // The matrix is copied out before the setter runs, and the entry is removed whatever the setter
  // returns. An empty stack fails and changes nothing.
  const TEMatrix4x4 top = *stack.GetAt(count - 1);
  const HRESULT result = (this->*set)(top);
  stack.SetCount(count - 1);
  return result;
}

HRESULT TREDevice::PopViewTransform() { return PopTransform(viewStack, &TREDevice::SetViewTransform); }

HRESULT TREDevice::PopProjectionTransform() {
  return PopTransform(projectionStack, &TREDevice::SetProjectionTransform);
}

HRESULT TREDevice::WriteConstants(TREConstantShadow& shadow, int32_t first, const TEVector4* data,
                                  int32_t count) {
  // The sum is formed in 64 bits because a first near INT32_MAX would overflow 32 bits. With 8
  // registers, first 6 passes with count 2 and fails with count 3.
  if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > shadow.registers.GetCount())
    return kDeviceFailed;
  if (count > 0)
    std::memcpy(shadow.registers.GetRegisters() + first, data,
                sizeof(TEVector4) * static_cast<size_t>(count));
  shadow.uploaded = 0;
  return 0;
}

HRESULT TREDevice::SetConstantCount(TREConstantShadow& shadow, int32_t count) {
  if (count < 0) return kDeviceFailed;
  // An unchanged count keeps the uploaded flag, so it causes no extra upload; a real change clears
  // the flag.
  if (count == shadow.registers.GetCount()) return 0;
  shadow.registers.SetCount(count);
  if (shadow.registers.GetCount() != count) return kDeviceFailed;  // storage could not grow
  shadow.uploaded = 0;
  return 0;
}

HRESULT TREDevice::WriteVertexShaderConstants(int32_t first, const TEVector4* data, int32_t count) {
  return WriteConstants(vertexConstants, first, data, count);
}

HRESULT TREDevice::WritePixelShaderConstants(int32_t first, const TEVector4* data, int32_t count) {
  return WriteConstants(pixelConstants, first, data, count);
}

HRESULT TREDevice::SetVertexShaderConstantCount(int32_t count) {
  return SetConstantCount(vertexConstants, count);
}

HRESULT TREDevice::SetPixelShaderConstantCount(int32_t count) {
  return SetConstantCount(pixelConstants, count);
}

HRESULT TREDevice::FlushConstants(TREConstantShadow& shadow,
                                  HRESULT (TREDevice::*set)(int32_t, const TEVector4*, int32_t)) {
  // The whole shadow goes out from register 0 in one call, so several writes between two flushes
  // cost a single upload.
  if (!shadow.uploaded) {
    (this->*set)(0, shadow.registers.GetRegisters(), shadow.registers.GetCount());
    shadow.uploaded = 1;
  }
  return 0;
}

HRESULT TREDevice::FlushVertexShaderConstants() {
  return FlushConstants(vertexConstants, &TREDevice::SetVertexShaderConstants);
}

HRESULT TREDevice::FlushPixelShaderConstants() {
  return FlushConstants(pixelConstants, &TREDevice::SetPixelShaderConstants);
}
