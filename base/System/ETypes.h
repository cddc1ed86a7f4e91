// Result codes and small shared types of the base library.
#pragma once
#include <cstddef>
#include <cstdint>

// Operations that can fail return a signed 32-bit result: negative is failure.
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr bool Succeeded(HRESULT r) { return r >= 0; }
constexpr bool Failed(HRESULT r) { return r < 0; }
