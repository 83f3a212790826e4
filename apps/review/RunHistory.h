#pragma once
// The hosts' history of the runs that wrote files, in a SQLite file of the user's state folder
// ($XDG_STATE_HOME/veltra/historial.sqlite), so that the same month is not posted twice unseen.
// The history never stops a run: every operation reports its failure as text and the run goes
// on. It holds no password, nor the session's extra parameters.
#include "CommandLine.h"
#include "Verification.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace hosts {

struct RunRecord {
    long long id = 0;
    QDateTime time; // local time of the end of the run
    QString host;   // "nmirbto-export", "veltra-host"
    // The session's database (DatabaseOf); empty for a run recorded before the history kept it.
    QString database;
    int company = 0;
    QString report; // the report type's caption
    QDate from;
    QDate to;
    QString prototype;
    QString filters; // the query-by-example conditions, one per line
    long long lines = 0;
    bool totalsKnown = true;
    QString debit; // at the run's precision; empty for a partner run
    QString credit;
    QList<WrittenFile> files;

    // The same lines and, for a journal, the same Debit and Credit.
    bool SameTotals(const RunRecord& other) const;
};

// The database a session reads, as the history tells runs apart: for SQLite "SQLite " and the
// file's full path with its device and inode, so a copy elsewhere or a file put in its place is
// another database; for PostgreSQL "PostgreSQL " host:port/database (never a user or password).
QString DatabaseOf(const SessionOptions& session);
// "base desconocida" for a run recorded without its database.
QString DatabaseText(const RunRecord& record);

// The record of a verified run, without time, host and the run's own keys.
RunRecord RecordOf(const Verification& verification);

class RunHistory {
public:
    // The file in use: StatePath, unless only a former history is there (one that could not be
    // moved), which then stays in use.
    static QString DefaultPath();
    // Its place, state of the user's runs: $XDG_STATE_HOME (else
    // ~/.local/state)/veltra/historial.sqlite.
    static QString StatePath();
    // Where earlier versions kept it: $XDG_DATA_HOME (else ~/.local/share)/veltra/historial.sqlite.
    static QString FormerPath();
    // Moves the history at from, with its journal, to to, once: only when to does not exist, never
    // over it, never losing from (which stays where it is when the move fails). What happened, in
    // Spanish, for the person; empty when there was nothing to move.
    static QString MoveFormer(const QString& from = FormerPath(), const QString& to = StatePath());
    explicit RunHistory(QString path = DefaultPath());

    const QString& Path() const { return m_path; }

    // The latest earlier run of the same database, report type and company whose period
    // overlaps; a run recorded without its database never is one.
    // error receives why the history could not be read.
    std::optional<RunRecord> Overlapping(const RunRecord& run, QString& error) const;
    // Adds the run; an empty text when it is recorded, else why not.
    QString Add(const RunRecord& run) const;
    // The last runs (every run when last is negative), the latest last.
    QList<RunRecord> All(QString& error, long long last = -1) const;

private:
    QString m_path;
};

// "Atención: la interfaz Nómina de la empresa 1 del 01/12/2024 al 31/12/2024 ya se generó el
// 01/12/2026 10:32, con los mismos totales"; without the totals when now is not yet run.
QString OverlapWarning(const RunRecord& earlier, const RunRecord* now);

// One record as the batch host lists it.
QString HistoryText(const RunRecord& record);

} // namespace hosts
