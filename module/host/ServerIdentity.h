#pragma once
// The identity of the module's application server: the COM server that the datasets reach, and
// the .NET server that the host reports. The public key token is a deployment setting.
#include <QString>

namespace nmirbto {

inline const QString kServerClsid = QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214A}");
inline const QString kServerProgId = QStringLiteral("VNmIRbto.VNmIRbtoDmr");
// The .NET server's identity, written once: both the QString and the zero-terminated form that the
// wide entries return come from these texts.
inline constexpr char16_t kServerGuidNetText[] = u"{6E2D4241-1F68-4033-9D77-9E25F2B3B7C2}";
inline constexpr char16_t kServerNameNetText[] = u"VNmIRbtoBD.VNmIRbto";
inline const QString kServerGuidNet = QString::fromUtf16(kServerGuidNetText);
inline const QString kServerNameNet = QString::fromUtf16(kServerNameNetText);

// The environment variable and the file beside the module that set the token.
inline constexpr const char* kPublicKeyTokenVariable = "NMIRBTO_PUBLIC_KEY_TOKEN";
inline constexpr const char* kPublicKeyTokenFile = "CNmIRbto.publickeytoken";
// Used when neither names 16 lowercase hexadecimal digits.
inline constexpr const char* kDefaultPublicKeyToken = "3d259dcd94044433";

// Read once per loaded module: the variable, else the file, else the default.
QString PublicKeyToken();

// Constant zero-terminated texts that stay at one address while the module is loaded.
const char16_t* ServerGuidNetW();
const char16_t* ServerNameNetW();
const char16_t* PublicKeyTokenW();

} // namespace nmirbto
