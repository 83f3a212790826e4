#include "appserver/SqliteConnection.h"

#include "db/DateTimeText.h"
#include "db/RequestWatch.h"
#include "rtl/Errors.h"
#include "rtl/SystemErrors.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace appserver {
namespace {

// How a result column is read, from its declared type. Expressions (SUM, COUNT) have none and
// take the type of their values.
struct ColumnPlan {
    db::FieldType type = db::FieldType::Unknown;
    int size = 0;
    bool fixed = false; // CHAR(n): trailing blanks are the engine's padding
    // The last date-time text and its value: a month of movements repeats a few dates.
    bool haveLast = false;
    char lastText[32] = {};
    size_t lastLength = 0;
    double lastValue = 0;
};

ColumnPlan PlanColumn(const char* declared) {
    ColumnPlan plan;
    if (!declared)
        return plan;
    const QByteArray d = QByteArray(declared).toUpper().trimmed();
    auto sizeInParens = [&d] {
        const qsizetype open = d.indexOf('(');
        const qsizetype close = d.indexOf(')', open + 1);
        return open < 0 || close < 0 ? 0 : d.mid(open + 1, close - open - 1).trimmed().toInt();
    };
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB")) {
        plan.type = db::FieldType::String;
        plan.fixed = (d.startsWith("CHAR") || d.startsWith("NCHAR")) && !d.contains("VAR");
        plan.size = sizeInParens();
    } else if (d.contains("DATE") || d.contains("TIME")) {
        plan.type = db::FieldType::DateTime;
    } else if (d.contains("INT")) {
        if (d.startsWith("SMALLINT") || d.startsWith("TINYINT") || d == "INT2")
            plan.type = db::FieldType::Smallint;
        else if (d.startsWith("BIGINT") || d == "INT8")
            plan.type = db::FieldType::Largeint;
        else
            plan.type = db::FieldType::Integer;
    } else if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") ||
               d.contains("NUMERIC") || d.contains("DECIMAL")) {
        plan.type = db::FieldType::Float;
    }
    return plan;
}

// True when nothing but blanks, semicolons and comments follows.
bool IsBlankTail(const char* p) {
    while (*p) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end)
                return true; // an unterminated comment runs to the end
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

QString ActionText(int action, const char* a, const char* b) {
    const QString arg1 = a ? QString::fromUtf8(a) : QString();
    const QString arg2 = b ? QString::fromUtf8(b) : QString();
    switch (action) {
    case SQLITE_INSERT:
        return QStringLiteral("INSERT en %1").arg(arg1);
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE en %1").arg(arg1);
    case SQLITE_DELETE:
        return QStringLiteral("DELETE en %1").arg(arg1);
    case SQLITE_ATTACH:
        return QStringLiteral("ATTACH");
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_PRAGMA:
        return QStringLiteral("PRAGMA %1").arg(arg1);
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return QStringLiteral("control de transacciones");
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
        return QStringLiteral("CREATE %1").arg(arg1);
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
        return QStringLiteral("DROP %1").arg(arg1);
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("ALTER TABLE %1").arg(arg2);
    case SQLITE_ANALYZE:
        return QStringLiteral("ANALYZE");
    case SQLITE_REINDEX:
        return QStringLiteral("REINDEX");
    case SQLITE_FUNCTION:
        return QStringLiteral("la función %1").arg(arg2);
    default:
        return QStringLiteral("operación %1").arg(action);
    }
}

// The engine's reasons for refusing a statement, as a person reads them; the names it gives stay.
QString StatementTrouble(const QString& engine) {
    struct Known {
        const char* prefix;
        const char* spanish;
    };
    static const Known known[] = {
        {"no such table: ", "la tabla %1 no existe"},
        {"no such column: ", "la columna %1 no existe"},
        {"no such function: ", "la función %1 no existe"},
        {"ambiguous column name: ", "el nombre de columna %1 es ambiguo"},
    };
    for (const Known& k : known)
        if (engine.startsWith(QLatin1String(k.prefix)))
            return QString::fromUtf8(k.spanish).arg(engine.mid(qsizetype(std::strlen(k.prefix))));
    if (engine.endsWith(QLatin1String(": syntax error")))
        return QStringLiteral("error de sintaxis %1")
            .arg(engine.left(engine.size() - 14)
                     .replace(QLatin1String("near "), QLatin1String("cerca de ")));
    if (engine == QLatin1String("incomplete input"))
        return QStringLiteral("la sentencia está incompleta");
    return QStringLiteral("el motor SQLite respondió: %1").arg(engine);
}

// A date-time value: a number as it is, a text parsed (once for a run of the same text).
void DecodeDateTime(sqlite3_stmt* stmt, int c, int kind, ColumnPlan& plan, db::RowSet& rows) {
    if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
        rows.AppendDateTime(c, sqlite3_column_double(stmt, c));
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    const size_t length = size_t(sqlite3_column_bytes(stmt, c));
    if (!plan.haveLast || length != plan.lastLength || length > sizeof plan.lastText ||
        std::memcmp(text, plan.lastText, length) != 0) {
        if (!db::TryParseIsoDateTime(text, length, plan.lastValue))
            throw rtl::Exception(
                QStringLiteral("La columna '%1' tiene una fecha inválida: '%2'")
                    .arg(rows.ColumnName(c), QString::fromUtf8(text, qsizetype(length))));
        plan.haveLast = length <= sizeof plan.lastText;
        plan.lastLength = plan.haveLast ? length : 0;
        std::memcpy(plan.lastText, text, plan.lastLength);
    }
    rows.AppendDateTime(c, plan.lastValue);
}

// The person can act on these: wait for the writer, restore a copy, pick the right file, let a
// program that may write the file finish what a crashed writer left.
QString FileCause(int code) {
    switch (code) {
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("una escritura interrumpida dejó su diario (el archivo -journal "
                              "al lado) y hay que deshacerla antes de leer, pero la base se abre "
                              "solo para lectura; ábrala una vez con un programa que pueda "
                              "escribirla (por ejemplo sqlite3) para que se recupere");
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
        return QStringLiteral("la base está en modo WAL y su archivo -shm no existe o no se puede "
                              "usar en esta carpeta; ábrala una vez con un programa que pueda "
                              "escribirla (por ejemplo sqlite3), o pásela al modo de diario "
                              "normal");
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral("el archivo se movió o se borró mientras estaba abierto");
    default:
        break;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("la base de datos está bloqueada por otro proceso");
    case SQLITE_CORRUPT:
        return QStringLiteral("la base de datos está dañada");
    case SQLITE_NOTADB:
        return QStringLiteral("el archivo no es una base de datos");
    case SQLITE_IOERR:
        return QStringLiteral("no se pudo leer el archivo");
    case SQLITE_CANTOPEN:
        return QStringLiteral("no se puede abrir el archivo");
    case SQLITE_NOMEM:
        return QStringLiteral("no hay memoria suficiente");
    case SQLITE_READONLY:
        return QStringLiteral("para leerla habría que escribir en ella (un diario o un WAL "
                              "pendiente), y se abre solo para lectura");
    case SQLITE_FULL:
        return QStringLiteral("el disco está lleno");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("no tiene permiso para leer el archivo");
    default:
        return QString();
    }
}

// SQLite opens the file by its name again after the check looked at it: a name swapped in
// between (a pipe, in a folder where someone may rename entries) would hang that open, or hand
// the engine another file than the one checked. Every open of the engine's POSIX files is made
// without blocking, and the database's own open, while a connection opens, is compared with the
// file the check saw.
struct OpenWatch {
    bool active = false;
    QByteArray name; // the database's name as the engine opens it
    dev_t device = 0;
    ino_t inode = 0;
    mode_t swappedMode = 0; // the kind of file found instead, 0 when none
};
thread_local OpenWatch tWatch;
using OpenCall = int (*)(const char*, int, int);
OpenCall gEngineOpen = nullptr;

int CheckedOpen(const char* path, int flags, int mode) {
    const int fd = gEngineOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    OpenWatch& w = tWatch;
    if (w.active && w.name == path) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != w.device || st.st_ino != w.inode) {
            w.swappedMode = st.st_mode ? st.st_mode : S_IFREG;
            ::close(fd);
            errno = EACCES;
            return -1;
        }
    }
    return fd;
}

void WatchEngineOpens() {
    static const bool installed = [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return false;
        gEngineOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        return gEngineOpen &&
               vfs->xSetSystemCall(
                   vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&CheckedOpen)) == SQLITE_OK;
    }();
    (void)installed;
}

// The open of a connection, with its database's file compared to the one checked.
class WatchedOpen {
public:
    WatchedOpen(const QByteArray& path, const struct stat& checked) {
        WatchEngineOpens();
        // The engine opens the name its file layer makes of the one given (its links resolved).
        QByteArray name(4096, '\0');
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs ||
            vfs->xFullPathname(vfs, path.constData(), int(name.size()), name.data()) != SQLITE_OK)
            name = path;
        else
            name.truncate(qsizetype(std::strlen(name.constData())));
        tWatch = OpenWatch{true, name, checked.st_dev, checked.st_ino, 0};
    }
    ~WatchedOpen() { tWatch.active = false; }
    WatchedOpen(const WatchedOpen&) = delete;
    WatchedOpen& operator=(const WatchedOpen&) = delete;
    // What was found in the checked file's place, 0 when it is the same file.
    mode_t Swapped() const { return tWatch.swappedMode; }
};

} // namespace

void SqliteConnection::StatementDeleter::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

SqliteConnection::SqliteConnection(const QString& fileName) : m_fileName(fileName) {
    if (fileName.trimmed().isEmpty())
        throw rtl::Exception(QStringLiteral("No se indicó el archivo de la base de datos"));
    // An absolute path never reads as a "file:" URI, whatever the library's defaults.
    const QFileInfo info(fileName);
    const QByteArray path = info.absoluteFilePath().toUtf8();
    auto fail = [&](const QString& why) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return rtl::Exception(
            QStringLiteral("No se pudo abrir la base de datos '%1': %2").arg(fileName, why));
    };
    // Only a regular file: a FIFO would block the open until some writer came, and a device
    // could be read without end. Opened without blocking, so that the check itself cannot hang.
    struct stat st {};
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw fail(QStringLiteral("el archivo no existe"));
        if (error == EISDIR)
            throw fail(QStringLiteral("es una carpeta, no una base de datos"));
        throw fail(rtl::SystemErrorClause(error));
    }
    const bool statted = fstat(fd, &st) == 0;
    ::close(fd);
    if (statted && S_ISDIR(st.st_mode))
        throw fail(QStringLiteral("es una carpeta, no una base de datos"));
    if (!statted || !S_ISREG(st.st_mode))
        throw fail(QStringLiteral("no es un archivo normal (%1), no una base de datos")
                       .arg(rtl::FileKindText(st.st_mode)));
    // One thread uses a connection: no mutex around every call.
    WatchedOpen watch(path, st);
    const int rc = sqlite3_open_v2(path.constData(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (const mode_t swapped = watch.Swapped()) {
        if (S_ISDIR(swapped))
            throw fail(QStringLiteral("es una carpeta, no una base de datos"));
        if (!S_ISREG(swapped))
            throw fail(QStringLiteral("no es un archivo normal (%1), no una base de datos")
                           .arg(rtl::FileKindText(swapped)));
        throw fail(QStringLiteral("el archivo se cambió por otro mientras se abría"));
    }
    if (rc != SQLITE_OK)
        throw fail(m_db                      ? FileTrouble()
                   : FileCause(rc).isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc))
                                             : FileCause(rc));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // SQLite reads the file lazily: make a file that is no database fail here, not at first use.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw fail(FileTrouble());
    // An empty file is a valid database for SQLite; without the payroll tables it is not ours.
    const QStringList missing = MissingTables();
    if (!missing.isEmpty())
        throw fail(NotPayrollDatabase(missing));
    m_defaultCacheSize = DefaultCacheSize();
    sqlite3_set_authorizer(m_db, &SqliteConnection::Authorize, this);
    // A long read asks its watcher now and then whether to go on (some thousand steps of the
    // engine between two questions, a fraction of a millisecond).
    sqlite3_progress_handler(
        m_db, 20000, [](void*) { return db::KeepReading() ? 0 : 1; }, nullptr);
}

int SqliteConnection::DefaultCacheSize() {
    sqlite3_stmt* raw = nullptr;
    int size = -2000; // the engine's own default, should the question fail
    if (sqlite3_prepare_v2(m_db, "PRAGMA cache_size", -1, &raw, nullptr) == SQLITE_OK &&
        sqlite3_step(raw) == SQLITE_ROW)
        size = sqlite3_column_int(raw, 0);
    sqlite3_finalize(raw);
    return size;
}

SqliteConnection::~SqliteConnection() {
    DetachCursors();
    m_cache.Clear();
    sqlite3_close(m_db);
}

QString SqliteConnection::QualifiedTable(const QString& table) const {
    return QStringLiteral("main.") + table;
}

QStringList SqliteConnection::MissingTables() {
    QStringList missing;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND "
                           "name = ?1 COLLATE NOCASE",
                           -1, &raw, nullptr) != SQLITE_OK)
        throw rtl::Exception(QStringLiteral("No se pudo abrir la base de datos '%1': %2")
                                 .arg(m_fileName, FileTrouble()));
    const StatementPtr stmt(raw);
    for (const QString& table : PayrollTables()) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(raw, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) != SQLITE_ROW)
            missing << table;
        sqlite3_reset(raw);
    }
    return missing;
}

QString SqliteConnection::EngineError() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

rtl::Exception SqliteConnection::ReadFailure() const {
    return rtl::Exception(
        QStringLiteral("Error al leer la base de datos '%1': %2").arg(m_fileName, FileTrouble()));
}

QString SqliteConnection::FileTrouble() const {
    // A read the person stopped is no trouble of the file.
    if ((sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_INTERRUPT && db::ReadingStopped())
        throw db::ERequestStopped();
    const QString cause = FileCause(sqlite3_extended_errcode(m_db));
    // The engine's own text only where there is no cause of ours to say.
    return cause.isEmpty() ? QStringLiteral("el motor SQLite respondió: %1").arg(EngineError())
                           : cause;
}

int SqliteConnection::Authorize(void* self, int action, const char* a, const char* b, const char*,
                                const char*) {
    // Functions only compute, but for the loader of extensions, which would run code of the
    // client's choosing.
    if (action == SQLITE_FUNCTION && !(b && sqlite3_stricmp(b, "load_extension") == 0))
        return SQLITE_OK;
    // The connection's own BEGIN, COMMIT and page cache size; no client statement is prepared
    // while the flag is set.
    if (static_cast<SqliteConnection*>(self)->m_ownStatement &&
        (action == SQLITE_TRANSACTION ||
         (action == SQLITE_PRAGMA && a && sqlite3_stricmp(a, "cache_size") == 0)))
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        // SQLite stops at the first refusal. A CREATE or DROP is first refused as a write to the
        // schema table; Prepare then names the statement instead.
        if (auto* connection = static_cast<SqliteConnection*>(self);
            connection->m_refused.isEmpty()) {
            connection->m_refused = ActionText(action, a, b);
            connection->m_refusedSchemaWrite =
                (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) &&
                a && std::strncmp(a, "sqlite_", 7) == 0;
        }
        return SQLITE_DENY;
    }
}

int SqliteConnection::OwnStatement(const char* sql) {
    m_ownStatement = true;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    m_ownStatement = false;
    return rc;
}

void SqliteConnection::BeginRead() {
    if (m_reads++ > 0)
        return;
    // Deferred: the shared lock comes with the first read and stays until the end.
    OwnStatement("BEGIN");
}

void SqliteConnection::EndRead() {
    if (m_reads == 0 || --m_reads > 0)
        return;
    // An error of the engine may have ended the transaction already.
    if (sqlite3_get_autocommit(m_db))
        return;
    if (OwnStatement("COMMIT") != SQLITE_OK)
        OwnStatement("ROLLBACK");
}

void SqliteConnection::HoldRead() {
    // The lookups of a run go back to the same pages at random (an employee, its contract and
    // its third party for each hire): with the engine's default cache of 2 MB a run over 20,000
    // hires read each of some 500 pages 50 times. A run's cache may keep them all; the engine
    // takes its pages as they are read, so a smaller database costs only what it has. A forward
    // read (the journal) reads each page once and keeps the default.
    if (m_runHolds++ == 0)
        OwnStatement("PRAGMA cache_size = -65536");
    BeginRead();
}

void SqliteConnection::ReleaseRead() {
    if (m_runHolds == 0)
        return;
    EndRead();
    if (--m_runHolds == 0)
        OwnStatement(QByteArray("PRAGMA cache_size = " + QByteArray::number(m_defaultCacheSize))
                         .constData());
}

SqliteConnection::Prepared& SqliteConnection::Prepare(const QString& sql) {
    if (Prepared* cached = m_cache.Find(sql))
        return *cached;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    m_refused.clear();
    m_refusedSchemaWrite = false;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()) + 1,
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    StatementPtr stmt(raw);
    if (rc != SQLITE_OK) {
        if (m_refusedSchemaWrite)
            throw rtl::Exception(ReadOnlyRefusal(sql.simplified().section(u' ', 0, 1).toUpper() +
                                                 QStringLiteral(" ...")));
        if (!m_refused.isEmpty())
            throw rtl::Exception(ReadOnlyRefusal(m_refused));
        // Reading the schema may meet a locked or damaged file before the statement is parsed.
        if (!FileCause(sqlite3_extended_errcode(m_db)).isEmpty())
            throw ReadFailure();
        throw rtl::Exception(QStringLiteral("Error en la sentencia sobre la base de datos '%1': %2")
                                 .arg(m_fileName, StatementTrouble(EngineError())));
    }
    if (!stmt)
        throw rtl::Exception(QStringLiteral("La sentencia está vacía"));
    if (tail && !IsBlankTail(tail))
        throw rtl::Exception(SecondStatementRefusal());
    if (!sqlite3_stmt_readonly(stmt.get()) || sqlite3_column_count(stmt.get()) == 0)
        throw rtl::Exception(ReadOnlyRefusal(QStringLiteral("no es una consulta")));
    ++m_prepareCount;
    // The names of the parameters, read once: a loop binds them at every request.
    Prepared entry;
    const int paramCount = sqlite3_bind_parameter_count(stmt.get());
    for (int i = 1; i <= paramCount; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(stmt.get(), i);
        entry.paramNames.push_back(rawName ? QString::fromUtf8(rawName + 1) : QString());
    }
    entry.stmt = std::move(stmt);
    return m_cache.Insert(sql, std::move(entry), [](Prepared&) {});
}

void SqliteConnection::Bind(sqlite3_stmt* stmt, const std::vector<QString>& names,
                            const db::Params& params) {
    const int paramCount = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= paramCount; ++i) {
        const QString& name = names[size_t(i - 1)];
        if (name.isNull())
            throw rtl::Exception(
                QStringLiteral("La sentencia tiene un parámetro sin nombre; use :NOMBRE"));
        const db::Param* p = params.FindParam(name);
        if (!p)
            throw rtl::Exception(db::ParamNotFoundMessage(name));
        int rc = SQLITE_OK;
        if (p->IsNull()) {
            rc = sqlite3_bind_null(stmt, i);
        } else {
            switch (p->DataType()) {
            case db::FieldType::Smallint:
            case db::FieldType::Integer:
            case db::FieldType::Largeint:
                rc = sqlite3_bind_int64(stmt, i, p->AsLargeInt());
                break;
            case db::FieldType::Float:
                rc = sqlite3_bind_double(stmt, i, p->AsFloat());
                break;
            case db::FieldType::DateTime: {
                char text[19];
                db::FormatIsoDateTime(p->AsDateTime(), text);
                rc = sqlite3_bind_text(stmt, i, text, 19, SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = p->AsString().toUtf8();
                rc = sqlite3_bind_text(stmt, i, text.constData(), int(text.size()),
                                       SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw rtl::Exception(QStringLiteral("No se pudo asignar el parámetro '%1': %2")
                                     .arg(name, EngineError()));
    }
}

struct SqliteConnection::Reader {
    std::vector<ColumnPlan> plans;
};

std::shared_ptr<db::RowSet> SqliteConnection::NewPacket(sqlite3_stmt* stmt, Reader& reader) {
    auto rows = std::make_shared<db::RowSet>();
    const int columns = sqlite3_column_count(stmt);
    const bool first = reader.plans.empty();
    for (int c = 0; c < columns; ++c) {
        if (first)
            reader.plans.push_back(PlanColumn(sqlite3_column_decltype(stmt, c)));
        rows->AddColumn(QString::fromUtf8(sqlite3_column_name(stmt, c)),
                        reader.plans[size_t(c)].type, reader.plans[size_t(c)].size);
    }
    return rows;
}

bool SqliteConnection::Run(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw ReadFailure();
}

void SqliteConnection::DecodeRow(sqlite3_stmt* stmt, Reader& reader, db::RowSet& rows) {
    const int columns = int(reader.plans.size());
    for (int c = 0; c < columns; ++c) {
        ColumnPlan& plan = reader.plans[size_t(c)];
        if (plan.type == db::FieldType::String) {
            // Only a null has no text: two calls per value instead of three, on the columns
            // that a million-row preview has most of.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            if (!text) {
                if (sqlite3_errcode(m_db) == SQLITE_NOMEM)
                    throw ReadFailure();
                rows.AppendNull(c);
                continue;
            }
            size_t length = size_t(sqlite3_column_bytes(stmt, c));
            if (plan.fixed)
                while (length > 0 && text[length - 1] == ' ')
                    --length;
            rows.AppendText(c, text, length);
            continue;
        }
        const int kind = sqlite3_column_type(stmt, c);
        if (kind == SQLITE_NULL) {
            rows.AppendNull(c);
            continue;
        }
        if (plan.type == db::FieldType::DateTime) {
            DecodeDateTime(stmt, c, kind, plan, rows);
            continue;
        }
        // Numbers by their declared type; expressions (and odd values) by what they hold.
        if (kind == SQLITE_INTEGER)
            rows.AppendInteger(c, sqlite3_column_int64(stmt, c));
        else if (kind == SQLITE_FLOAT)
            rows.AppendFloat(c, sqlite3_column_double(stmt, c));
        else
            rows.AppendText(c, reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                            size_t(sqlite3_column_bytes(stmt, c)));
    }
}

bool SqliteConnection::FillPacket(sqlite3_stmt* stmt, Reader& reader, db::RowSet& packet,
                                  int maxRows) {
    int fetched = 0;
    for (;;) {
        if (!Run(stmt)) {
            packet.Finish();
            return true;
        }
        DecodeRow(stmt, reader, packet);
        packet.EndRow();
        if (maxRows > 0 && ++fetched == maxRows) {
            packet.Finish();
            return false;
        }
    }
}

void SqliteConnection::ExecuteInPackets(const QString& sql, const db::Params& params,
                                        int packetRows, const PacketSink& sink) {
    const Prepared& prepared = Prepare(sql);
    sqlite3_stmt* stmt = prepared.stmt.get();
    ++m_executeCount;
    struct ResetGuard {
        sqlite3_stmt* s;
        ~ResetGuard() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } guard{stmt};
    Bind(stmt, prepared.paramNames, params);
    Reader reader;
    PacketHand hand(sink);
    for (;;) {
        std::shared_ptr<db::RowSet> packet = NewPacket(stmt, reader);
        const bool done = FillPacket(stmt, reader, *packet, packetRows);
        hand(std::move(packet));
        if (done)
            return;
    }
}

// The live cursor of a scrollable result: its own statement (the cache may reset the shared one at
// any request), stepped as packets are asked for, inside the read hold taken for its count. Once
// its first packet is out, the rest is read ahead into a temporary spool whenever the event loop
// is idle, a few milliseconds at a time, and the read ends with the last row: a preview left on
// the screen does not hold the payroll's writers off.
class SqliteConnection::Cursor : public db::RowSource {
public:
    Cursor(SqliteConnection& connection, sqlite3_stmt* stmt, int count)
        : m_connection(&connection), m_stmt(stmt), m_count(count) {
        connection.m_cursors.push_back(this);
        m_ahead.setInterval(0);
        QObject::connect(&m_ahead, &QTimer::timeout, [this] { ReadAhead(); });
    }
    ~Cursor() override { Detach(); }

    int RowCount() const override { return m_count; }

    std::shared_ptr<const db::RowSet> NextPacket(int maxRows) override {
        if (m_failure) {
            const std::exception_ptr failure = m_failure;
            m_failure = nullptr;
            std::rethrow_exception(failure);
        }
        m_packetRows = maxRows;
        if (m_spool.HasUnread())
            return m_spool.Next();
        if (!m_stmt)
            return nullptr;
        std::shared_ptr<db::RowSet> packet = ReadPacket();
        if (m_stmt && !m_ahead.isActive())
            m_ahead.start();
        return packet;
    }

    // Ends the statement and the read; the connection calls it when it closes first.
    void Detach() {
        m_ahead.stop();
        if (!m_stmt)
            return;
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        auto& list = m_connection->m_cursors;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_connection->EndRead();
    }

private:
    std::shared_ptr<db::RowSet> ReadPacket() {
        std::shared_ptr<db::RowSet> packet = m_connection->NewPacket(m_stmt, m_reader);
        bool done;
        try {
            done = m_connection->FillPacket(m_stmt, m_reader, *packet, m_packetRows);
        } catch (...) {
            Detach();
            throw;
        }
        if (done)
            Detach();      // the last row: the read ends here
        packet->Compact(); // a grid keeps what it has fetched
        return packet;
    }

    // A slice of the rest of the rows into the spool; a failure is the next packet's to raise.
    void ReadAhead() {
        constexpr qint64 kSliceMs = 15; // short enough that the window keeps answering
        QElapsedTimer slice;
        slice.start();
        try {
            while (m_stmt && slice.elapsed() < kSliceMs)
                m_spool.Add(*ReadPacket());
        } catch (...) {
            m_failure = std::current_exception();
            Detach();
        }
        if (!m_stmt)
            m_ahead.stop();
    }

    SqliteConnection* m_connection;
    sqlite3_stmt* m_stmt;
    Reader m_reader;
    int m_count;
    int m_packetRows = 0;
    db::PacketSpool m_spool;
    QTimer m_ahead;
    std::exception_ptr m_failure;
};

void SqliteConnection::DetachCursors() {
    while (!m_cursors.empty())
        m_cursors.back()->Detach();
}

std::unique_ptr<db::RowSource> SqliteConnection::OpenRows(const QString& sql,
                                                          const db::Params& params, int packetRows,
                                                          bool forwardOnly) {
    if (forwardOnly)
        return Connection::OpenRows(sql, params, packetRows, forwardOnly);
    // The count and the rows come from one read transaction, so they agree.
    // The statement's own errors first, and the rules of what may run; its text is the same, so
    // are its parameters.
    const std::vector<QString> paramNames = Prepare(sql).paramNames;
    BeginRead();
    try {
        const std::shared_ptr<const db::RowSet> counted = Execute(
            QStringLiteral("SELECT COUNT(*) FROM (\n") + sql + QStringLiteral("\n) AS VL_CUENTA"),
            params);
        const int count = int(counted->Integer64(0, 0));
        // A private statement, parsed again (a fraction of a millisecond) and never cached.
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()) + 1, 0, &stmt, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw rtl::Exception(
                QStringLiteral("Error en la sentencia sobre la base de datos '%1': %2")
                    .arg(m_fileName, StatementTrouble(EngineError())));
        }
        ++m_executeCount;
        try {
            Bind(stmt, paramNames, params);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        return std::make_unique<Cursor>(*this, stmt, count);
    } catch (...) {
        EndRead();
        throw;
    }
}

} // namespace appserver
