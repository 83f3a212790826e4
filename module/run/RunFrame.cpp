#include "run/RunFrame.h"

#include "rtl/Errors.h"

#include <exception>

namespace run {

namespace {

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

// The hosts protect the files they own (the connection settings); the session's database comes
// with the run.
void CheckRunTargets(const QStringList& fileNames, const QString& sessionDatabase) {
    if (!sessionDatabase.isEmpty())
        rtl::ProtectFromSaves(sessionDatabase, true);
    rtl::CheckSaveTargets(fileNames);
    // A pair that a killed run left half-way in these folders is put right before this run.
    rtl::RecoverSaves(fileNames);
}

RunFrame::RunFrame(RunHost host) : m_host(std::move(host)) {}

void RunFrame::RunInFrame() {
    QString fileName;
    if (!m_host.chooseFile(fileName))
        return;
    // A name that may not be written is refused before the run begins.
    CheckRunTargets(Targets(fileName), m_host.sessionDatabase);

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

} // namespace run
