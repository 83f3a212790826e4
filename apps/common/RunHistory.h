#pragma once
// The hosts' history of the runs that wrote files, in a SQLite file of the user's data folder
// ($XDG_DATA_HOME/veltra/historial.sqlite), so that the same month is not posted twice unseen.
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
    // The default file: $XDG_DATA_HOME (else ~/.local/share)/veltra/historial.sqlite.
    static QString DefaultPath();
    explicit RunHistory(QString path = DefaultPath());

    const QString& Path() const { return m_path; }

    // The latest earlier run of the same database, report type and company whose period
    // overlaps; a run recorded without its database never is one.
    // error receives why the history could not be read.
    std::optional<RunRecord> Overlapping(const RunRecord& run, QString& error) const;
    // Adds the run; an empty text when it is recorded, else why not.
    QString Add(const RunRecord& run) const;
    // Every run, the latest last.
    QList<RunRecord> All(QString& error) const;

private:
    QString m_path;
};

// "Atención: la interfaz Nómina de la empresa 1 del 01/12/2024 al 31/12/2024 ya se generó el
// 01/12/2026 10:32, con los mismos totales"; without the totals when now is not yet run.
QString OverlapWarning(const RunRecord& earlier, const RunRecord* now);

// One record as the batch host lists it.
QString HistoryText(const RunRecord& record);

} // namespace hosts
