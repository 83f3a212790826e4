#include "run/RunSave.h"

#include "rtl/Errors.h"
#include "veltra/SessionGlobals.h"

#include <exception>

namespace {

// The session's database file is known only here, through the session; the hosts add the files
// they own (the connection settings).
void ProtectSessionDatabase() {
    if (gStProtocolo.isEmpty() ||
        gStProtocolo.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0)
        rtl::ProtectFromSaves(gStParSrv, true);
}

// The text of the error being handled.
QString CurrentCause() {
    try {
        throw;
    } catch (const std::exception& e) {
        return rtl::ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("error desconocido");
    }
}

} // namespace

void CheckRunTargets(const QStringList& fileNames) {
    ProtectSessionDatabase();
    rtl::CheckSaveTargets(fileNames);
}

RunFrame::RunFrame(RunHost host) : m_host(std::move(host)) {}

void RunFrame::RunInFrame() {
    QString fileName;
    if (!m_host.chooseFile(fileName))
        return;
    // A name that may not be written is refused before the run begins.
    CheckRunTargets(Targets(fileName));

    ProgressHandle progress = m_host.createProgress();
    std::exception_ptr error;
    try {
        Write(*progress);
    } catch (...) {
        error = std::current_exception();
    }

    progress->Finalizar();
    const bool stopped = !error && Stopped(*progress);
    // A run that ended in an error saves nothing: a partial file would be a wrong ledger.
    bool saved = false;
    if (!error && progress->ContinuarProceso()) {
        try {
            // The session's database is protected already: the names were checked first.
            rtl::SaveFilesTogether(Files());
        } catch (...) {
            Ended(stopped, false);
            progress->FalloAlGuardar(CurrentCause());
            progress.release()->LiberarAlCerrar();
            ShowResult();
            throw;
        }
        saved = true;
    }
    Ended(stopped, saved);
    progress.reset();
    Release();
    ShowResult();
    if (error) {
        CloseAtEnd();
        std::rethrow_exception(error);
    }
    m_host.informEnd(ClosingMessage(stopped));
    CloseAtEnd();
}
