#pragma once
// The frame of a run that writes files under a progress window: the save dialog, the check of its
// names, the window (owned through a handle), the writer's own work, and the closing steps however
// that work ends, with the closing save of the files together. Both writers build on it.
#include "rtl/TextFile.h"
#include "run/IProgreso.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace run {

// The window's release: a handle frees the window through it, however the run ends.
struct ProgressRelease {
    void operator()(IProgreso* progress) const { progress->Liberar(); }
};
using ProgressHandle = std::unique_ptr<IProgreso, ProgressRelease>;

// What the form hands a run: its save dialog, the factory of its progress window, its closing
// message box, and the session's database file, which no run may replace.
struct RunHost {
    // The chosen file name, or false when the user cancels.
    std::function<bool(QString& fileName)> chooseFile;
    std::function<ProgressHandle()> createProgress;
    std::function<void(const QString& text)> informEnd;
    QString sessionDatabase; // empty when the session has no database file (PostgreSQL)
    // Held over a long read before the save dialog (what: "Resumiendo los movimientos"): what
    // the person sees meanwhile, and how a stop reaches the read. Empty: nothing.
    std::function<std::shared_ptr<void>(const QString& what)> longRead;
};

// Refuses, before anything is written, a name that would replace the session's database (or its
// -journal, -wal and -shm files), a protected file, or one file under two names. Raises
// rtl::Exception naming the file and the cause.
void CheckRunTargets(const QStringList& fileNames, const QString& sessionDatabase);

class RunFrame {
public:
    explicit RunFrame(RunHost host);
    virtual ~RunFrame() = default;
    RunFrame(const RunFrame&) = delete;
    RunFrame& operator=(const RunFrame&) = delete;

protected:
    // The save dialog (a cancel ends the run quietly, before any window), the check of the names,
    // then the window and Write. The closing steps: Finalizar; the save, only when Write ended
    // without an error and the person did not stop; the window freed and Release; ShowResult;
    // then CloseAtEnd and the error passes on, or the closing message shows and CloseAtEnd runs.
    // A failed save leaves the finished window to the person (closing it ends its life), shows
    // the result and passes the error on: the remaining closing steps do not run, and every
    // earlier file stays as it was.
    void RunInFrame();

    // Records the chosen name; the names the run saves, in the order they are saved.
    virtual QStringList Targets(const QString& chosenFile) = 0;
    // The run's own work under the window; an error ends it.
    virtual void Write(IProgreso& progress) = 0;
    // What Write built, to be saved together under the names Targets gave.
    virtual std::vector<rtl::SaveTarget> Files() = 0;
    // After a run without error: whether the person stopped it.
    virtual bool Stopped(const IProgreso& progress) const { return !progress.ContinuarProceso(); }
    // How the run ended, for its result: stopped, and whether the files were saved.
    virtual void Ended(bool stopped, bool saved) = 0;
    // Once the window is freed, before the result shows: what the run holds goes.
    virtual void Release() = 0;
    virtual void ShowResult() const = 0;
    virtual QString ClosingMessage(bool stopped) const = 0;
    // The last closing step: after the closing message, or before the error passes on.
    virtual void CloseAtEnd() {}
    // The host's hold over a long read, for as long as the returned object lives.
    std::shared_ptr<void> LongRead(const QString& what) const {
        return m_host.longRead ? m_host.longRead(what) : nullptr;
    }

private:
    RunHost m_host;
};

} // namespace run
