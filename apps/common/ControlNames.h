#pragma once
// The component names of the module's main window that its drivers find the controls by (the
// batch host's run and the end-to-end tests alike); the condition editor's come from the platform.
#include "veltra/QbeNames.h"

#include <QString>

namespace hosts::names {

inline QString ReportType() {
    return QStringLiteral("RdgTipRepo");
}
inline QString FirstDay() {
    return QStringLiteral("EdtFecInic");
}
inline QString LastDay() {
    return QStringLiteral("EdtFecFina");
}
inline QString Prototype() {
    return QStringLiteral("EdtCodProt");
}
// The query-by-example button that opens the condition editor.
inline QString Query() {
    return QStringLiteral("VLDBQbe1");
}
inline QString Preview() {
    return QStringLiteral("DBGrid1");
}
inline QString RecordCount() {
    return QStringLiteral("LblNroRegistros");
}
inline QString Accept() {
    return QStringLiteral("BitBtnAcepta");
}
inline QString SaveDialog() {
    return QStringLiteral("SaveDialog");
}
// The main window's connection to the application server.
inline QString Connection() {
    return QStringLiteral("DCOMCnction");
}

} // namespace hosts::names
