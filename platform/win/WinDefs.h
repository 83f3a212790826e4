#pragma once
// What the module's boundary needs of Windows: the calling convention of the W entries, the export
// marker of the twelve entries and the 32-bit window handle that the load entries return.
#include <cstdint>

// The platform's standard convention for exported functions: stdcall on 32-bit Windows, where it
// differs from the native one; elsewhere there is a single convention.
#if defined(_WIN32) && !defined(_WIN64)
#define VL_STDCALL __stdcall
#else
#define VL_STDCALL
#endif

// An entry point found by name, unmangled, visible even when the rest of the library is hidden.
#if defined(_WIN32)
#define VL_EXPORT extern "C" __declspec(dllexport)
#else
#define VL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace win {

// Window handles cross the boundary as 32-bit values, as 32-bit hosts exchange them.
using HWND32 = uint32_t;

} // namespace win
