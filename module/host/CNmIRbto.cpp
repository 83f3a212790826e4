// The module's twelve entry points: load and unload, the application server's identity, and the
// resize entries that pass the host's sizes to the main form.
#include "data/DNmIRbto.h"
#include "form/UNmIRbto.h"
#include "host/ExtraerParametros.h"
#include "host/ServerIdentity.h"
#include "lookup/DLLUFORM.h"
#include "nmirbto/CNmIRbtoApi.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "veltra/SessionGlobals.h"
#include "win/ComString.h"
#include "win/UString.h"
#include "win/WinDefs.h"

namespace {

// The main form for the resize entries and the returned handle.
TFrmNmIRbto* gFrmPrincipal = nullptr;

// A null pointer becomes an empty string. Other text is read up to its terminating zero, as no
// length is passed.
QString FromW(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The order matters: the main form's constructor uses DtmNmIRbto for its connection and data
// sources, so the data module is created first.
void CrearFormas() {
    vcl::Application().CreateForm(DtmNmIRbto);
    vcl::Application().CreateForm(FrmNmIRbto);
    vcl::Application().CreateForm(Captura);
    gFrmPrincipal = FrmNmIRbto;
}

win::HWND32 Load(const QString& protocolo, const QString& alias, const QString& servidor,
                 const QString& usuario, const QString& clave, const QString& empresa,
                 const QString& parametros, const QString& versionFecha) {
    // A second set of forms would leave the first one unreachable: one load per unload.
    if (FrmNmIRbto || DtmNmIRbto || Captura)
        throw rtl::Exception(QStringLiteral(
            "El módulo CNmIRbto ya está cargado; descárguelo antes de cargarlo de nuevo."));
    // The session globals are all filled before CrearFormas, so code that runs while the forms are
    // created can already read them.
    gStParSrv = servidor;
    gStParUsu = usuario;
    gStParPas = clave;
    gStParEmp = empresa;
    gStParHpv = parametros;
    gStAliasCnx = alias;
    // Splits the string in place: X1 "AND A = 1" leaves X1 in gSlParams and AND A = 1 in
    // gStParHpv.
    if (!rtl::Trim(gStParHpv).isEmpty())
        ExtraerParametros(gStParHpv);
    gStProtocolo = protocolo;
    gStServerGUID = nmirbto::kServerClsid;
    gStServerName = nmirbto::kServerProgId;
    gStServerGUIDNet = nmirbto::kServerGuidNet;
    gStServerNameNet = nmirbto::kServerNameNet;
    gStPublicKeyToken = nmirbto::PublicKeyToken();
    // Everything after the first semicolon is the date; without one the date is empty.
    const qsizetype semicolon = versionFecha.indexOf(u';');
    // Only the first semicolon divides: 7.1;A;B gives version 7.1 and date text A;B.
    gStVersionCliente = semicolon < 0 ? versionFecha : versionFecha.left(semicolon);
    gStFechaCliente = semicolon < 0 ? QString() : versionFecha.mid(semicolon + 1);
    CrearFormas();
    return gFrmPrincipal->Handle();
}

// Replaces the caller's string. The variable must hold null or a valid BSTR on entry, because the
// old value is freed; SysFreeString accepts null.
void AssignCopy(win::BSTR* variable, const QString& value) {
    if (!variable)
        return;
    win::SysFreeString(*variable);
    *variable = win::BstrFromQString(value);
}

} // namespace

VL_EXPORT win::HWND32 VOpLoadDll(int32_t, win::BSTR protocolo, win::BSTR alias, win::BSTR servidor,
                                 win::BSTR usuario, win::BSTR clave, win::BSTR empresa,
                                 win::BSTR parametros, win::BSTR versionFecha) {
    using win::BstrToQString;
    return Load(BstrToQString(protocolo), BstrToQString(alias), BstrToQString(servidor),
                BstrToQString(usuario), BstrToQString(clave), BstrToQString(empresa),
                BstrToQString(parametros), BstrToQString(versionFecha));
}

// Takes zero-terminated UTF-16 text instead of BSTRs and ends in the same Load, so both entries
// share its one-load rule.
VL_EXPORT win::HWND32 VL_STDCALL VOpLoadDllW(int32_t, const char16_t* protocolo,
                                             const char16_t* alias, const char16_t* servidor,
                                             const char16_t* usuario, const char16_t* clave,
                                             const char16_t* empresa, const char16_t* parametros,
                                             const char16_t* versionFecha) {
    return Load(FromW(protocolo), FromW(alias), FromW(servidor), FromW(usuario), FromW(clave),
                FromW(empresa), FromW(parametros), FromW(versionFecha));
}

VL_EXPORT void VOpUnLoadDll() {
    // The references are cleared, so a second unload does nothing and a new load may follow.
    if (FrmNmIRbto) {
        // The form goes first because it works on the data module's datasets, and the data module
        // goes last. gFrmPrincipal points to the same form and is cleared with it, so no resize
        // entry is left with a dangling pointer.
        FrmNmIRbto->Close();
        delete FrmNmIRbto;
        FrmNmIRbto = nullptr;
        gFrmPrincipal = nullptr;
    }
    if (Captura) {
        delete Captura;
        Captura = nullptr;
    }
    if (DtmNmIRbto) {
        delete DtmNmIRbto;
        DtmNmIRbto = nullptr;
    }
}

VL_EXPORT void getServerGuidNet(win::BSTR* value) {
    AssignCopy(value, nmirbto::kServerGuidNet);
}
VL_EXPORT void getServerNameNet(win::BSTR* value) {
    AssignCopy(value, nmirbto::kServerNameNet);
}
VL_EXPORT void getServerPublicT(win::BSTR* value) {
    AssignCopy(value, nmirbto::PublicKeyToken());
}

// The W variants hand out a pointer without making a copy, unlike the BSTR ones, which allocate a
// new string for the caller. A null argument is ignored.
VL_EXPORT void VL_STDCALL getServerGuidNetW(const char16_t** value) {
    if (value)
        *value = nmirbto::ServerGuidNetW();
}
VL_EXPORT void VL_STDCALL getServerNameNetW(const char16_t** value) {
    if (value)
        *value = nmirbto::ServerNameNetW();
}
VL_EXPORT void VL_STDCALL getServerPublicTW(const char16_t** value) {
    if (value)
        *value = nmirbto::PublicKeyTokenW();
}

// The resize entries use gFrmPrincipal without a test, so they may be called only between a load
// and its unload.
VL_EXPORT void CambiarAltura(int32_t a) {
    gFrmPrincipal->CambiarAltura(a);
}

VL_EXPORT void CambiarTamano(int32_t a, int32_t b) {
    gFrmPrincipal->CambiarTamano(a, b);
}

// Both holds exist before the first conversion, so if either StrToInt throws, the destructors of
// both still run. The texts 800 and 600 become width 800 and height 600.
VL_EXPORT void VL_STDCALL CambiarTamanoW(win::UString* a, win::UString* b) {
    const win::UStrHold holdA(a);
    const win::UStrHold holdB(b);
    const int32_t width = rtl::StrToInt(holdA.Text());
    const int32_t height = rtl::StrToInt(holdB.Text());
    CambiarTamano(width, height);
}
