#include "progress/RunSave.h"

#include "rtl/TextFile.h"

bool SaveRunFile(IProgreso& progress, bool endedInError, const QStringList& lines,
                 const QString& fileName, const std::function<void()>& beforeError) {
    // A run that ended in an error saves nothing: a partial file would be a wrong ledger.
    if (endedInError || !progress.ContinuarProceso())
        return false;
    try {
        rtl::SaveLinesToFile(lines, fileName);
    } catch (...) {
        progress.LiberarAlCerrar();
        if (beforeError)
            beforeError();
        throw;
    }
    return true;
}
