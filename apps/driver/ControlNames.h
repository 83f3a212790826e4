#pragma once
// The component names of the module's windows that the hosts find the controls by (the driver of
// the batch host's run and of the end-to-end tests, the review of a run, the progress line); the
// condition editor's come from the platform.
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
// The status panel's result of the last run.
inline QString Result() {
    return QStringLiteral("LblResultado");
}
inline QString SaveDialog() {
    return QStringLiteral("SaveDialog");
}
// The main window's connection to the application server.
inline QString Connection() {
    return QStringLiteral("DCOMCnction");
}

// The progress window of a run, a top-level window of its own.
inline QString ProgressWindow() {
    return QStringLiteral("FrmInfoP50");
}

} // namespace hosts::names
