/*
 * Ties each exported entry's declaration to the pointer type through which a host calls it. The Fn
 * aliases take their types from the declarations by decltype, the static_asserts prove that
 * getters sharing an alias have one signature, and Entries::From fills a table of pointers from a
 * loaded library. The pointers hold only while that library stays loaded.
 */
#pragma once
// The twelve entry points of CNmIRbto.odvl as a host calls them, and their lookup by name.
#include "win/ComString.h"
#include "win/DynamicLibrary.h"
#include "win/UString.h"
#include "win/WinDefs.h"

#include <cstdint>
#include <type_traits>

// The entries as the module defines them: CNmIRbto.cpp includes this, so a definition that
// differs from its declaration here does not compile, and the hosts' pointer types follow from it.
VL_EXPORT win::HWND32 VOpLoadDll(int32_t, win::BSTR protocolo, win::BSTR alias, win::BSTR servidor,
                                 win::BSTR usuario, win::BSTR clave, win::BSTR empresa,
                                 win::BSTR parametros, win::BSTR versionFecha);
// The W forms take char16_t pointers in place of BSTR and carry VL_STDCALL. Where that macro names
// a calling convention, the convention is part of the function's type, so decltype passes it on to
// the host's pointer.
VL_EXPORT win::HWND32 VL_STDCALL VOpLoadDllW(int32_t, const char16_t* protocolo,
                                             const char16_t* alias, const char16_t* servidor,
                                             const char16_t* usuario, const char16_t* clave,
                                             const char16_t* empresa, const char16_t* parametros,
                                             const char16_t* versionFecha);
VL_EXPORT void VOpUnLoadDll();
VL_EXPORT void getServerGuidNet(win::BSTR* value);
VL_EXPORT void getServerNameNet(win::BSTR* value);
VL_EXPORT void getServerPublicT(win::BSTR* value);
VL_EXPORT void VL_STDCALL getServerGuidNetW(const char16_t** value);
VL_EXPORT void VL_STDCALL getServerNameNetW(const char16_t** value);
VL_EXPORT void VL_STDCALL getServerPublicTW(const char16_t** value);
VL_EXPORT void CambiarAltura(int32_t a);
VL_EXPORT void CambiarTamano(int32_t a, int32_t b);
// This takes pointers to two win::UString where CambiarTamano takes two int32_t values, so the
// pair cannot share an alias.
VL_EXPORT void VL_STDCALL CambiarTamanoW(win::UString* a, win::UString* b);

namespace nmirbto {

using VOpLoadDllFn = decltype(&::VOpLoadDll);
using VOpLoadDllWFn = decltype(&::VOpLoadDllW);
using VOpUnLoadDllFn = decltype(&::VOpUnLoadDll);
using GetServerFn = decltype(&::getServerGuidNet);
using GetServerWFn = decltype(&::getServerGuidNetW);
using CambiarAlturaFn = decltype(&::CambiarAltura);
using CambiarTamanoFn = decltype(&::CambiarTamano);
using CambiarTamanoWFn = decltype(&::CambiarTamanoW);
// The three getters of each kind share one pointer type.
static_assert(std::is_same_v<decltype(&::getServerNameNet), GetServerFn> &&
              std::is_same_v<decltype(&::getServerPublicT), GetServerFn>);
// A getter whose signature drifts from its siblings stops the build here. Otherwise From would
// look it up under the wrong pointer type, and the mismatch would show only when a host called it.
static_assert(std::is_same_v<decltype(&::getServerNameNetW), GetServerWFn> &&
              std::is_same_v<decltype(&::getServerPublicTW), GetServerWFn>);

// A default-made table holds null pointers; call through one that From has returned.
struct Entries {
    VOpLoadDllFn VOpLoadDll = nullptr;
    VOpLoadDllWFn VOpLoadDllW = nullptr;
    VOpUnLoadDllFn VOpUnLoadDll = nullptr;
    GetServerFn getServerGuidNet = nullptr;
    GetServerFn getServerNameNet = nullptr;
    GetServerFn getServerPublicT = nullptr;
    GetServerWFn getServerGuidNetW = nullptr;
    GetServerWFn getServerNameNetW = nullptr;
    GetServerWFn getServerPublicTW = nullptr;
    CambiarAlturaFn CambiarAltura = nullptr;
    CambiarTamanoFn CambiarTamano = nullptr;
    CambiarTamanoWFn CambiarTamanoW = nullptr;

    // Raises rtl::Exception when one is missing.
    static Entries From(const win::DynamicLibrary& library) {
        // The compiler cannot check a name's text against its Fn type, so name, type and member
        // must be kept matching by hand. A new entry needs its declaration, a member and a lookup
        // here. An exception on the way leaves the caller with no half-filled table.
        Entries e;
        e.VOpLoadDll = library.Entry<VOpLoadDllFn>("VOpLoadDll");
        e.VOpLoadDllW = library.Entry<VOpLoadDllWFn>("VOpLoadDllW");
        e.VOpUnLoadDll = library.Entry<VOpUnLoadDllFn>("VOpUnLoadDll");
        e.getServerGuidNet = library.Entry<GetServerFn>("getServerGuidNet");
        e.getServerNameNet = library.Entry<GetServerFn>("getServerNameNet");
        e.getServerPublicT = library.Entry<GetServerFn>("getServerPublicT");
        e.getServerGuidNetW = library.Entry<GetServerWFn>("getServerGuidNetW");
        e.getServerNameNetW = library.Entry<GetServerWFn>("getServerNameNetW");
        e.getServerPublicTW = library.Entry<GetServerWFn>("getServerPublicTW");
        e.CambiarAltura = library.Entry<CambiarAlturaFn>("CambiarAltura");
        e.CambiarTamano = library.Entry<CambiarTamanoFn>("CambiarTamano");
        e.CambiarTamanoW = library.Entry<CambiarTamanoWFn>("CambiarTamanoW");
        return e;
    }
};

} // namespace nmirbto
