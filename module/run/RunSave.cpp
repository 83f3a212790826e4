#include "run/RunSave.h"

#include "veltra/SessionGlobals.h"

namespace {

// The session's database file is known only here, through the session; the hosts add the files
// they own (the connection settings).
void ProtectSessionDatabase() {
    if (gStProtocolo.isEmpty() ||
        gStProtocolo.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0)
        rtl::ProtectFromSaves(gStParSrv, true);
}

} // namespace

void CheckRunTargets(const QStringList& fileNames) {
    ProtectSessionDatabase();
    rtl::CheckSaveTargets(fileNames);
}

bool SaveRunFiles(IProgreso& progress, bool endedInError, const std::vector<rtl::SaveTarget>& files,
                  const std::function<void()>& beforeError) {
    // A run that ended in an error saves nothing: a partial file would be a wrong ledger.
    if (endedInError || !progress.ContinuarProceso())
        return false;
    try {
        // The session's database is protected already: every run checks its names first.
        rtl::SaveFilesTogether(files);
    } catch (...) {
        progress.LiberarAlCerrar();
        if (beforeError)
            beforeError();
        throw;
    }
    return true;
}
