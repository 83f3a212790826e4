/*
 * Keeps the record of runs in a SQLite file and answers whether a run repeats an earlier one.
 * Overlapping, Add and All each open the file anew through Db, which checks the path, prepares the
 * tables and remembers the first failure; after one, Exec and Prepare do nothing, so a caller may
 * test once at the end. A run is one row of corridas, its files are rows of archivos, and the
 * run's id ties them. The other functions place or move the file on disk, name databases so that
 * they compare as text, and word the records for people.
 */
#include "RunHistory.h"

#include "os/FileNames.h"
#include "os/PathKind.h"
#include "os/UserFolders.h"
#include "rtl/SaveRules.h"
#include "rtl/SaveSystem.h"
#include "rtl/SystemErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

namespace hosts {

namespace {

// Run at each opening, so the statements must do no harm to a file that already has its tables.
// The column base is not listed: AddDatabaseColumn adds it to new and old files alike. The dates
// of a period are ISO text, year first, so comparing them as text compares them as days. Amounts
// are text too, which keeps their decimals just as they were written.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS corridas ("
    " id INTEGER PRIMARY KEY, momento TEXT NOT NULL, programa TEXT NOT NULL,"
    " empresa INTEGER NOT NULL, reporte TEXT NOT NULL, desde TEXT, hasta TEXT, prototipo TEXT,"
    " filtros TEXT, lineas INTEGER, totales_conocidos INTEGER, debito TEXT, credito TEXT);"
    "CREATE TABLE IF NOT EXISTS archivos ("
    " corrida INTEGER NOT NULL REFERENCES corridas(id), orden INTEGER NOT NULL,"
    " ruta TEXT NOT NULL, bytes INTEGER, sha256 TEXT, lineas INTEGER);"
    "CREATE INDEX IF NOT EXISTS corridas_periodo ON corridas (empresa, reporte, desde, hasta);"
    "CREATE INDEX IF NOT EXISTS archivos_corrida ON archivos (corrida, orden);";

// ReadRecord reads these by position, from 0 for id to 13 for base. Add drops the first four
// characters, "id, ", and binds the other thirteen in this order. A column added or moved here
// must change in both.
constexpr const char* kColumns = "id, momento, programa, empresa, reporte, desde, hasta, "
                                 "prototipo, filtros, lineas, totales_conocidos, debito, credito, "
                                 "base";

QString SessionDatabase() {
    return QStringLiteral("es la base de datos de la sesión, y el historial no se escribe en ella");
}

// Why the history may not be opened, empty when it may; name receives the name to open. The
// history is written, so it is protected as the connection settings are: a link is followed only
// when the link and the folder that holds it are the user's (another user's link in a shared
// folder would aim the history's tables at any SQLite file), never into the session's database,
// and only a regular file (a pipe would hang the open).
QString Unusable(const QString& path, QByteArray& name) {
    namespace sys = rtl::savesys;
    const QFileInfo info(path);
    // An absolute name has a slash in it, which look and the folder step further down rely on.
    name = QFile::encodeName(info.absoluteFilePath());
    // The entry as it stands in its folder, its link not followed.
    const auto look = [](const QByteArray& file, sys::Folder& folder, sys::Entry& entry) {
        // /a/h.sqlite splits into the folder /a and the entry h.sqlite; /h.sqlite has its slash at
        // 0, and its folder is then "/".
        const qsizetype slash = file.lastIndexOf('/');
        if (const int err =
                sys::OpenFolder(nullptr, slash <= 0 ? QByteArray("/") : file.left(slash), folder))
            return err;
        return sys::StatEntry(folder, file.mid(slash + 1), entry);
    };
    sys::Folder folder;
    sys::Entry entry;
    // A missing file is no obstacle: name is already set, and SQLite creates the file when it
    // opens it.
    if (const int err = look(name, folder, entry))
        return err == ENOENT ? QString() : rtl::SystemErrorClause(err);
    if (entry.kind == sys::Kind::Link) {
        sys::FolderInfo holder;
        if (const int err = sys::StatFolder(folder, holder))
            return rtl::SystemErrorClause(err);
        if (entry.owner != sys::CurrentUser() || holder.owner != sys::CurrentUser())
            return QStringLiteral("es un enlace simbólico de otro usuario, o en una carpeta de "
                                  "otro usuario; no se sigue");
        // Empty when the link leads nowhere: such a link is refused, and no file is created at its
        // far end.
        const QString target = info.canonicalFilePath();
        if (target.isEmpty())
            return rtl::SystemErrorClause(ENOENT);
        name = QFile::encodeName(target);
        // From here on entry describes the target, so the kind check below judges the file and not
        // the link.
        if (const int err = look(name, folder, entry))
            return err == ENOENT ? QString() : rtl::SystemErrorClause(err);
    }
    // SQLite refuses a link anywhere in the name it opens: the folders' own links (a home or a
    // state folder that is a link) are resolved here, the file's was judged above.
    if (const qsizetype slash = name.lastIndexOf('/'); slash > 0) {
        // Only the folder part changes: if /home/u leads to /data/u, /home/u/h.sqlite becomes
        // /data/u/h.sqlite.
        const QString folderPath =
            QFileInfo(QFile::decodeName(name.left(slash))).canonicalFilePath();
        if (!folderPath.isEmpty())
            name = QFile::encodeName(folderPath) + name.mid(slash);
    }
    // A folder is the engine's to refuse, as ever; a pipe or a device would hang its open.
    if (entry.kind == sys::Kind::Other)
        return QStringLiteral("es %1, no un historial").arg(rtl::FileKindText(entry.mode));
    if (rtl::IsSessionDatabase(QFile::decodeName(name)))
        return SessionDatabase();
    return {};
}

// One open history file; the failure of any step is kept as text.
class Db {
public:
    // Once built, either Ok() is true and the tables are ready, or Error() says why the history
    // cannot be used.
    explicit Db(const QString& path) {
        // SQLite creates the file but not the folders above it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QByteArray name;
        m_error = Unusable(path, name);
        if (!Ok())
            return;
        // With NOFOLLOW SQLite refuses links, so it is given the name that Unusable has resolved
        // and not the path as it came.
        if (sqlite3_open_v2(name.constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK) {
            // A failed open still leaves a handle, except when memory ran out. Fail reads the
            // cause from it, and the destructor closes it.
            Fail();
            return;
        }
        // A file swapped in between the check and the open is the check's to judge again.
        if (rtl::IsSessionDatabase(QFile::decodeName(name))) {
            m_error = SessionDatabase();
            return;
        }
        // Another host's run may be recording: wait a little, never long.
        sqlite3_busy_timeout(m_db, 2000);
        if (Exec(kSchema))
            AddDatabaseColumn();
    }
    // A null handle is accepted. Statements must be finalized by then, because sqlite3_close does
    // not close a connection that still has one.
    ~Db() { sqlite3_close(m_db); }

    bool Ok() const { return m_error.isEmpty(); }
    const QString& Error() const { return m_error; }

    bool Exec(const char* sql) {
        if (!Ok())
            return false;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail();
            return false;
        }
        return true;
    }

    // The caller owns the statement and must finalize it, through Run or by itself. Null means
    // that this step or an earlier one failed, and the cause is already kept.
    sqlite3_stmt* Prepare(const QByteArray& sql) {
        sqlite3_stmt* st = nullptr;
        if (Ok() && sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            Fail();
            st = nullptr;
        }
        return st;
    }

    // Steps to the end of a statement that returns no rows; finalizes it.
    bool Run(sqlite3_stmt* st) {
        if (!st)
            return false;
        // A single step carries out a whole INSERT and returns SQLITE_DONE; a row or an error
        // counts as a failure here.
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            Fail();
            return false;
        }
        return true;
    }

    // The id of the latest insert on this connection, whatever its table.
    long long LastId() const { return sqlite3_last_insert_rowid(m_db); }
    void Fail() {
        // The first cause is kept, since a later failure may be no more than its consequence.
        if (m_error.isEmpty())
            m_error = Cause();
    }

private:
    // A history written before runs knew their database gets the column, empty for its runs.
    void AddDatabaseColumn() {
        sqlite3_stmt* st =
            Prepare("SELECT 1 FROM pragma_table_info('corridas') WHERE name = 'base'");
        if (!st)
            return;
        // A row means that the column exists and SQLITE_DONE that it does not; any other code is a
        // failure. The check is needed because SQLite's ADD COLUMN fails on a column that is
        // already there.
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc == SQLITE_DONE)
            Exec("ALTER TABLE corridas ADD COLUMN base TEXT");
        else if (rc != SQLITE_ROW)
            Fail();
    }

    // The engine's own texts are English: a person reads the cause in Spanish.
    QString Cause() const {
        // Without a handle there is nothing to ask for an error code; SQLite leaves it null only
        // when it cannot allocate one.
        if (!m_db)
            return QStringLiteral("no hay memoria suficiente para abrirlo");
        // The low byte is the primary code, so the extended codes fall in with their family:
        // SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
        switch (sqlite3_extended_errcode(m_db) & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("otro programa lo tiene bloqueado");
        case SQLITE_CORRUPT:
            return QStringLiteral("el archivo está dañado");
        case SQLITE_NOTADB:
            return QStringLiteral("el archivo no es una base de datos");
        case SQLITE_CANTOPEN:
            return QStringLiteral("no se puede abrir el archivo (una carpeta, o sin permiso)");
        case SQLITE_IOERR:
            return QStringLiteral("no se pudo leer o escribir el archivo");
        case SQLITE_READONLY:
            return QStringLiteral("el archivo o su carpeta son de solo lectura");
        case SQLITE_FULL:
            return QStringLiteral("no queda espacio en el disco");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("permiso denegado");
        case SQLITE_NOMEM:
            return QStringLiteral("no hay memoria suficiente");
        default:
            return QStringLiteral("el motor SQLite respondió: %1")
                .arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    }

    sqlite3* m_db = nullptr;
    QString m_error;
};

void Bind(sqlite3_stmt* st, int i, const QString& text) {
    // utf8 is gone when this function returns, so SQLITE_TRANSIENT has SQLite make its own copy.
    // Parameters count from 1, while the columns of a result count from 0.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString Column(sqlite3_stmt* st, int i) {
    // The text is asked for before its length, because that call settles the UTF-8 form that
    // sqlite3_column_bytes then measures. NULL becomes an empty string, as for base in rows older
    // than that column.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, i)) : QString();
}

RunRecord ReadRecord(sqlite3_stmt* st) {
    // The statement must stand on a row of a query that selects kColumns. The files are left out,
    // for ReadFiles or All to add, and a date that cannot be read becomes an invalid one.
    RunRecord r;
    r.id = sqlite3_column_int64(st, 0);
    r.time = QDateTime::fromString(Column(st, 1), Qt::ISODate);
    r.host = Column(st, 2);
    r.company = sqlite3_column_int(st, 3);
    r.report = Column(st, 4);
    r.from = QDate::fromString(Column(st, 5), Qt::ISODate);
    r.to = QDate::fromString(Column(st, 6), Qt::ISODate);
    r.prototype = Column(st, 7);
    r.filters = Column(st, 8);
    r.lines = sqlite3_column_int64(st, 9);
    r.totalsKnown = sqlite3_column_int(st, 10) != 0;
    r.debit = Column(st, 11);
    r.credit = Column(st, 12);
    r.database = Column(st, 13);
    return r;
}

void ReadFiles(Db& db, RunRecord& r) {
    // orden is the file's index in the list that Add received, so the files come back in that
    // order.
    sqlite3_stmt* st = db.Prepare(
        "SELECT ruta, bytes, sha256, lineas FROM archivos WHERE corrida = ? ORDER BY orden");
    if (!st)
        return;
    sqlite3_bind_int64(st, 1, r.id);
    while (sqlite3_step(st) == SQLITE_ROW)
        r.files << WrittenFile{Column(st, 0), sqlite3_column_int64(st, 1), Column(st, 2).toLatin1(),
                               sqlite3_column_int64(st, 3)};
    sqlite3_finalize(st);
}

QString Failure(const QString& path, const QString& why) {
    return QStringLiteral("el historial de corridas %1 no se pudo usar: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

// "1 línea", "2 líneas": a header always has one.
QString Count(long long n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

QString DateText(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

bool RunRecord::SameTotals(const RunRecord& o) const {
    // Amounts are compared as text, so "5.0" and "5.00" differ. The files, the period and the time
    // play no part.
    return lines == o.lines && totalsKnown == o.totalsKnown && debit == o.debit &&
           credit == o.credit;
}

// Names a database so that sessions on the same one can give the same text, which Overlapping
// compares as a whole. With the server srv, the alias ventas and no PGPORT, the result is
// "PostgreSQL srv:5432/ventas".
QString DatabaseOf(const SessionOptions& s) {
    if (s.protocol == QStringLiteral("postgresql")) {
        QString server = s.server.isEmpty() ? qEnvironmentVariable("PGHOST") : s.server;
        // A port already in the server is its last ":digits" (after "]" for an IPv6 address).
        const qsizetype colon = server.lastIndexOf(u':');
        bool hasPort = false;
        // A colon inside the brackets of an IPv6 address stands before the last "]" and does not
        // count. For srv:6000 the part after the colon is a number, so the name stays as it is and
        // PGPORT is not looked at.
        if (colon > 0 && colon > server.lastIndexOf(u']'))
            server.mid(colon + 1).toInt(&hasPort);
        if (!hasPort) {
            const QString port = qEnvironmentVariable("PGPORT");
            server += u':' + (port.isEmpty() ? QStringLiteral("5432") : port);
        }
        return QStringLiteral("PostgreSQL %1/%2").arg(server, s.alias);
    }
    const QFileInfo info(s.server);
    // canonicalFilePath resolves links but is empty for a missing file, so a missing one keeps its
    // absolute path, cleaned of "." and "..".
    const QString path =
        info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const os::PathKind file = os::KindOfPath(path);
    // When the file cannot be examined, the path alone has to name it.
    if (file.error || !file.mode)
        return QStringLiteral("SQLite ") + path;
    // With the device and inode in the text, a different file put under the same path counts as
    // another database.
    return QStringLiteral("SQLite %1 (dispositivo %2, nodo %3)")
        .arg(path)
        .arg(qulonglong(file.device))
        .arg(qulonglong(file.inode));
}

QString DatabaseText(const RunRecord& r) {
    return r.database.isEmpty() ? QStringLiteral("base desconocida") : r.database;
}

RunRecord RecordOf(const Verification& v) {
    // Only what a verification knows is filled in; the host, company, report, period, time and
    // database are left for the caller to set.
    RunRecord r;
    r.lines = v.rows;
    r.files = v.files;
    r.totalsKnown = v.totalsKnown;
    // Other files, and journals whose totals are not known, keep empty amounts, and HistoryText
    // chooses its wording by that emptiness.
    if (v.journal && v.totalsKnown) {
        r.debit = v.debit.ToString(u'.', v.decimals);
        r.credit = v.credit.ToString(u'.', v.decimals);
    }
    return r;
}

namespace {

QString HistoryIn(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("veltra/historial.sqlite"));
}

// The rollback journal and the write-ahead files that go with a SQLite file under its name.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// Copies from to a new file to, never over an existing one; false (errno set) when it failed,
// with nothing left at to.
bool CopyNew(const QByteArray& from, const QByteArray& to) {
    // The copy grows under a name of its own, so the final name appears only once the file is
    // whole.
    const QByteArray part = to + ".moviendo";
    bool ok = QFile::copy(QFile::decodeName(from), QFile::decodeName(part));
    // A failed QFile::copy gives no errno to pass on, so it counts as EIO. The sync comes before
    // the link, so that the final name is not given to data still on its way to the disk.
    int err = ok ? os::SyncFile(part) : EIO;
    if (!err)
        err = os::LinkNew(part, to);
    ok = err == 0;
    // unlink may change errno, which MoveFormer reads after a failure. The temporary name is
    // removed either way; after a success the data lives on under the final one.
    const int saved = err;
    unlink(part.constData());
    errno = saved;
    return ok;
}

} // namespace

QString RunHistory::StatePath() {
    return HistoryIn(os::StateFolder());
}

QString RunHistory::DefaultPath() {
    // A former history that could not be moved stays in use, so that no month is posted twice.
    QString state = StatePath(), former = FormerPath();
    // A history at the new place wins, and the former one counts only as a regular file. With
    // neither, the new place is returned, and the first opening creates it.
    if (!QFileInfo::exists(state) && QFileInfo(former).isFile())
        return former;
    return state;
}

QString RunHistory::FormerPath() {
    return HistoryIn(os::LocalDataFolder());
}

// Returns what to tell the person, empty when there was nothing to move. Within one file system
// the history gets its new name before it loses the old one, so a stop in between leaves both
// names on the same file, and the next call ends the move at the SameFile test.
QString RunHistory::MoveFormer(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (!os::IsRegularFile(source))
        return {};
    const QString fromText = QDir::toNativeSeparators(from), toText = QDir::toNativeSeparators(to);
    // Both folders one (the same variable's value, or a link to the other): nothing to move.
    const QFileInfo fromInfo(from), toInfo(to);
    // Empty while the new folder does not exist, and then the two folders cannot be the same one.
    const QString toFolder = QFileInfo(toInfo.absolutePath()).canonicalFilePath();
    if (fromInfo.fileName() == toInfo.fileName() && !toFolder.isEmpty() &&
        QFileInfo(fromInfo.absolutePath()).canonicalFilePath() == toFolder)
        return {};
    // Both names of one file: a move that stopped between its two steps.
    if (os::SameFile(source, target)) {
        unlink(source.constData());
        return QStringLiteral("el historial de corridas pasó de %1 a %2").arg(fromText, toText);
    }
    // For refusals that leave no file under the new name, so that the former history goes on being
    // used, as DefaultPath does.
    auto keep = [&](const QString& why) {
        return QStringLiteral("el historial de corridas de %1 no se pasó a %2 y se sigue "
                              "guardando allí: %3")
            .arg(fromText, toText, why);
    };
    // Two histories are not merged: both stay as they are, and the person is told which one is in
    // use.
    if (QFileInfo::exists(to))
        return QStringLiteral("hay dos historiales de corridas: se usa %1; el anterior, %2, queda "
                              "como estaba")
            .arg(toText, fromText);
    const QString folder = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(folder))
        return keep(
            QStringLiteral("no se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(folder)));
    // link never replaces a file, so a history that appeared meanwhile is kept too.
    const int linked = os::LinkNew(source, target);
    if (linked == 0) {
        for (const char* companion : kCompanions) {
            // SQLite looks for these under the main file's name plus the suffix, so they have to
            // change names with it; an unfinished write left in historial.sqlite-journal could not
            // be undone otherwise.
            const QByteArray a = source + companion, b = target + companion;
            if (access(a.constData(), F_OK) == 0 && rename(a.constData(), b.constData()) != 0) {
                // Read before unlink, which may overwrite errno.
                const QString why = rtl::SystemErrorClause(errno);
                unlink(target.constData());
                return keep(why);
            }
        }
        unlink(source.constData());
    } else if (linked == EXDEV) {
        // Another file system: a copy, only of a history that no interrupted write left open.
        for (const char* companion : kCompanions)
            if (access((source + companion).constData(), F_OK) == 0)
                return keep(QStringLiteral("tiene una escritura sin terminar (%1)")
                                .arg(QFile::decodeName(source + companion)));
        if (!CopyNew(source, target))
            return keep(rtl::SystemErrorClause(errno));
        // The old file goes only now, with a whole copy under the new name.
        unlink(source.constData());
    } else if (linked == EEXIST) {
        // The other file appeared after the exists test above; neither of the two is touched.
        return QStringLiteral("hay dos historiales de corridas: se usa %1; el anterior, %2, queda "
                              "como estaba")
            .arg(toText, fromText);
    } else {
        return keep(rtl::SystemErrorClause(linked));
    }
    return QStringLiteral("el historial de corridas pasó de %1 a %2").arg(fromText, toText);
}

// Only the path is kept. Each operation opens and closes the file itself, so no lock is held
// between them.
RunHistory::RunHistory(QString path) : m_path(std::move(path)) {}

std::optional<RunRecord> RunHistory::Overlapping(const RunRecord& run, QString& error) const {
    if (run.database.isEmpty())
        return std::nullopt; // nothing to compare it with
    Db db(m_path);
    // Two periods meet when each begins no later than the other ends, so the new run's end is
    // bound against desde and its start against hasta. An earlier run of days 1 to 10 meets a new
    // one of days 10 to 20, as 1 <= 20 and 10 >= 10; a start on day 11 would not. Of several
    // matches the one with the highest id, the last recorded, is taken.
    sqlite3_stmt* st = db.Prepare(QByteArray("SELECT ") + kColumns +
                                  " FROM corridas WHERE empresa = ? AND reporte = ? AND "
                                  "desde <= ? AND hasta >= ? AND base = ? "
                                  "ORDER BY id DESC LIMIT 1");
    std::optional<RunRecord> found;
    if (st) {
        sqlite3_bind_int(st, 1, run.company);
        Bind(st, 2, run.report);
        Bind(st, 3, run.to.toString(Qt::ISODate));
        Bind(st, 4, run.from.toString(Qt::ISODate));
        Bind(st, 5, run.database);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            found = ReadRecord(st);
        else if (rc != SQLITE_DONE)
            db.Fail();
        sqlite3_finalize(st);
    }
    if (found)
        ReadFiles(db, *found);
    // A failure that db has noted, even after a run was found, gives no record at all. On success
    // error is left untouched, with or without a match.
    if (!db.Ok()) {
        error = Failure(m_path, db.Error());
        return std::nullopt;
    }
    return found;
}

// Writes the run and its files in one transaction, so the history has both or neither: SQLite
// undoes an uncommitted transaction when the connection closes. The result is empty on success. A
// run already added would match itself, so Overlapping has to be asked before this.
QString RunHistory::Add(const RunRecord& r) const {
    Db db(m_path);
    // IMMEDIATE takes the write lock here, so any wait for another writer comes before the inserts
    // and not between them. A history that could not be opened also ends here.
    if (!db.Exec("BEGIN IMMEDIATE"))
        return Failure(m_path, db.Error());
    sqlite3_stmt* st =
        db.Prepare(QByteArray("INSERT INTO corridas (") + QByteArray(kColumns).mid(4) +
                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (st) {
        Bind(st, 1, r.time.toString(Qt::ISODate));
        Bind(st, 2, r.host);
        sqlite3_bind_int(st, 3, r.company);
        Bind(st, 4, r.report);
        Bind(st, 5, r.from.toString(Qt::ISODate));
        Bind(st, 6, r.to.toString(Qt::ISODate));
        Bind(st, 7, r.prototype);
        Bind(st, 8, r.filters);
        sqlite3_bind_int64(st, 9, r.lines);
        sqlite3_bind_int(st, 10, r.totalsKnown ? 1 : 0);
        Bind(st, 11, r.debit);
        Bind(st, 12, r.credit);
        // In SQL nothing equals NULL, so the test base = ? in Overlapping does not find runs whose
        // database is unknown.
        if (r.database.isEmpty())
            sqlite3_bind_null(st, 13);
        else
            Bind(st, 13, r.database);
    }
    if (db.Run(st)) {
        // Read before the loop, because each insert into archivos sets a new last id.
        const long long id = db.LastId();
        for (int i = 0; i < r.files.size() && db.Ok(); ++i) {
            sqlite3_stmt* f = db.Prepare("INSERT INTO archivos (corrida, orden, ruta, bytes, "
                                         "sha256, lineas) VALUES (?, ?, ?, ?, ?, ?)");
            if (!f)
                break;
            const WrittenFile& w = r.files[i];
            sqlite3_bind_int64(f, 1, id);
            sqlite3_bind_int(f, 2, i);
            // Stored as an absolute path, since a relative one would lose its meaning in another
            // working folder.
            Bind(f, 3, QFileInfo(w.path).absoluteFilePath());
            sqlite3_bind_int64(f, 4, w.size);
            Bind(f, 5, QString::fromLatin1(w.sha256));
            sqlite3_bind_int64(f, 6, w.lines);
            db.Run(f);
        }
    }
    // COMMIT can fail too, on a full disk for instance, so success is reported only after it.
    if (db.Ok() && db.Exec("COMMIT"))
        return {};
    QString error = Failure(m_path, db.Error());
    db.Exec("ROLLBACK");
    return error;
}

QList<RunRecord> RunHistory::All(QString& error, long long last) const {
    QList<RunRecord> records;
    Db db(m_path);
    // The inner query takes the newest runs and the outer one puts them back in ascending order:
    // of ids 1 to 5 with last = 2 it picks 5 and 4 and gives 4, 5. To SQLite a negative LIMIT
    // means no limit.
    if (sqlite3_stmt* st = db.Prepare(QByteArray("SELECT * FROM (SELECT ") + kColumns +
                                      " FROM corridas ORDER BY id DESC LIMIT ?) ORDER BY id")) {
        sqlite3_bind_int64(st, 1, last);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            records << ReadRecord(st);
        // The loop also ends on an error; the runs read before it are kept and returned together
        // with the error text.
        if (rc != SQLITE_DONE)
            db.Fail();
        sqlite3_finalize(st);
    }
    // The files of all those runs in one pass, in the runs' order.
    if (!records.isEmpty()) {
        if (sqlite3_stmt* st = db.Prepare("SELECT corrida, ruta, bytes, sha256, lineas FROM "
                                          "archivos WHERE corrida >= ? ORDER BY corrida, orden")) {
            // The first record has the lowest id, so the files of older runs are not read.
            sqlite3_bind_int64(st, 1, records.first().id);
            // Runs and file rows both ascend by run id, so i only moves forward. With records 7
            // and 9 and file rows for 7, 8 and 9, the row for 8 moves i on to record 9, does not
            // match it and is passed over; the row for 9 then matches.
            qsizetype i = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const long long run = sqlite3_column_int64(st, 0);
                while (i < records.size() && records[i].id < run)
                    ++i;
                // File rows past the last record belong to runs added between the two queries, and
                // end the pass.
                if (i == records.size())
                    break;
                if (records[i].id == run)
                    records[i].files
                        << WrittenFile{Column(st, 1), sqlite3_column_int64(st, 2),
                                       Column(st, 3).toLatin1(), sqlite3_column_int64(st, 4)};
            }
            sqlite3_finalize(st);
        }
    }
    if (!db.Ok())
        error = Failure(m_path, db.Error());
    return records;
}

// now is the run to compare with the earlier one. When it is null, the text says only what was
// generated and when.
QString OverlapWarning(const RunRecord& earlier, const RunRecord* now) {
    const bool partners = earlier.report == QStringLiteral("Registro de Terceros");
    QString text = QStringLiteral("Atención: %1 de la empresa %2 del %3 al %4 ya se generó el %5")
                       .arg(partners ? QStringLiteral("el Registro de Terceros")
                                     : QStringLiteral("la interfaz ") + earlier.report)
                       .arg(earlier.company)
                       .arg(DateText(earlier.from), DateText(earlier.to),
                            earlier.time.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    if (!now)
        return text;
    if (earlier.SameTotals(*now))
        return text + QStringLiteral(", con los mismos totales");
    // For this report the line count is a number of third parties, and no amounts are given.
    if (partners)
        return text + QStringLiteral(", con otros totales (%1 terceros entonces, %2 ahora)")
                          .arg(earlier.lines)
                          .arg(now->lines);
    auto totals = [](const RunRecord& r) {
        const QString lines = Count(r.lines, "línea", "líneas");
        // Unknown totals leave the amounts empty, so the text says that they are not available and
        // does not print blanks.
        return r.totalsKnown
                   ? QStringLiteral("%1, Débito %2, Crédito %3").arg(lines, r.debit, r.credit)
                   : QStringLiteral("%1, totales no disponibles").arg(lines);
    };
    return text + QStringLiteral(", con otros totales (entonces %1; ahora %2)")
                      .arg(totals(earlier), totals(*now));
}

// Gives one heading line, then an indented line for the filters, if there are any, and another for
// each file.
QString HistoryText(const RunRecord& r) {
    QString text = QStringLiteral("%1  %2  empresa %3  %4  del %5 al %6")
                       .arg(r.id)
                       .arg(r.time.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                       .arg(r.company)
                       .arg(r.report, DateText(r.from), DateText(r.to));
    if (!r.prototype.isEmpty())
        text += QStringLiteral("  prototipo ") + r.prototype;
    // A record with neither amount is counted in "filas", any other in "líneas".
    const bool rows = r.debit.isEmpty() && r.credit.isEmpty();
    text +=
        QStringLiteral("  ") + Count(r.lines, rows ? "fila" : "línea", rows ? "filas" : "líneas");
    // A record without amounts whose totals are known gets neither text: it had no debit or credit
    // to show.
    if (!r.debit.isEmpty() || !r.credit.isEmpty())
        text += QStringLiteral("  Débito %1  Crédito %2").arg(r.debit, r.credit);
    else if (!r.totalsKnown)
        text += QStringLiteral("  totales no disponibles");
    text += QStringLiteral("  (%1)  %2").arg(r.host, DatabaseText(r));
    // replace works in place and r is const, hence the copy. Filters kept on several lines come
    // out on one, joined by "; ".
    if (!r.filters.isEmpty())
        text += QStringLiteral("\n    filtros: ") +
                QString(r.filters).replace(u'\n', QStringLiteral("; "));
    for (const WrittenFile& f : r.files)
        text += QStringLiteral("\n    %1  %2 bytes  %3  sha256 %4")
                    .arg(f.path)
                    .arg(f.size)
                    .arg(Count(f.lines, "línea", "líneas"))
                    .arg(QString::fromLatin1(f.sha256));
    return text;
}

} // namespace hosts
