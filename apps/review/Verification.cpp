#include "Verification.h"

#include "Sha256.h"

#include <QRegularExpression>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hosts {

namespace {

constexpr long long kTailUnit = 100000000000000LL; // 1E14 tail units make one millionth

__int128 Pow10(int n) {
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString Int128Text(__int128 v) {
    if (v == 0)
        return QStringLiteral("0");
    QString digits;
    while (v > 0) {
        digits.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    return digits;
}

// The absolute value, and whether it was negative.
ExactAmount Abs(const ExactAmount& a, bool& negative) {
    negative = a.micros < 0;
    if (!negative)
        return a;
    ExactAmount r;
    r.micros = -a.micros;
    if (a.tail > 0) {
        r.micros -= 1;
        r.tail = kTailUnit - a.tail;
    }
    return r;
}

} // namespace

void ExactAmount::Add(const ExactAmount& o) {
    micros += o.micros;
    tail += o.tail;
    if (tail >= kTailUnit) {
        tail -= kTailUnit;
        micros += 1;
    }
}

ExactAmount ExactAmount::Minus(const ExactAmount& o) const {
    ExactAmount r;
    r.micros = micros - o.micros;
    r.tail = tail - o.tail;
    if (r.tail < 0) {
        r.tail += kTailUnit;
        r.micros -= 1;
    }
    return r;
}

bool ExactAmount::BelowHalfUnit(int decimals) const {
    bool negative = false;
    const ExactAmount a = Abs(*this, negative);
    if (decimals <= 5)
        return a.micros < 5 * Pow10(5 - decimals);
    // The tail is a fraction of one millionth; half a unit of six or more decimals is below one.
    return a.micros == 0 && a.tail < 5 * Pow10(19 - decimals);
}

QString ExactAmount::ToText(int decimals) const {
    bool negative = false;
    const ExactAmount a = Abs(*this, negative);
    QString whole = Int128Text(a.micros / 1000000);
    QString fraction = Int128Text(a.micros % 1000000).rightJustified(6, u'0') +
                       Int128Text(a.tail).rightJustified(14, u'0');
    // Half away from zero: the first digit dropped decides, the value being exact.
    const bool up = decimals < fraction.size() && fraction[decimals] >= u'5';
    QString digits = whole + fraction.left(decimals);
    if (up) {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits[i] == u'9')
            digits[i--] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    QString text = digits.left(digits.size() - decimals);
    if (decimals > 0)
        text += u'.' + digits.right(decimals);
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
    return negative && !zero ? u'-' + text : text;
}

bool ParseAmount(const char* p, qsizetype n, ExactAmount& amount, int& decimals, bool& exponent) {
    amount = {};
    decimals = 0;
    exponent = false;
    qsizetype i = 0;
    const bool negative = i < n && p[i] == '-';
    if (negative)
        ++i;
    char digits[40];
    int count = 0;
    int wholeDigits = 0;
    bool any = false;
    auto take = [&](bool fractional) {
        const qsizetype start = i;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            const char d = p[i++];
            any = true;
            if (count == 0 && d == '0') {
                if (fractional)
                    --wholeDigits; // a leading zero after the point moves the digits down
                continue;
            }
            if (count == int(sizeof digits))
                return false;
            digits[count++] = char(d - '0');
            if (!fractional)
                ++wholeDigits;
        }
        if (fractional)
            decimals = int(i - start);
        return true;
    };
    if (!take(false))
        return false;
    if (i < n && p[i] == '.') {
        ++i;
        if (i == n || p[i] < '0' || p[i] > '9')
            return false;
        if (!take(true))
            return false;
    }
    if (!any)
        return false;
    int power = 0;
    if (i < n && (p[i] == 'E' || p[i] == 'e')) {
        exponent = true;
        ++i;
        bool minus = false;
        if (i < n && (p[i] == '+' || p[i] == '-'))
            minus = p[i++] == '-';
        if (i == n)
            return false;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            power = power * 10 + (p[i++] - '0');
            if (power > 1000)
                return false;
        }
        if (minus)
            power = -power;
    }
    if (i != n)
        return false;
    for (int k = 0; k < count; ++k) {
        const int at = wholeDigits - 1 - k + power; // this digit counts 10^at
        const int d = static_cast<unsigned char>(digits[k]);
        if (d == 0)
            continue;
        if (at > 20)
            return false;
        if (at >= -6)
            amount.micros += d * Pow10(at + 6);
        else if (at >= -20)
            amount.tail += d * Pow10(at + 20);
        else
            return false;
    }
    if (negative) {
        bool ignored = false;
        ExactAmount zero;
        amount = zero.Minus(Abs(amount, ignored));
    }
    return true;
}

const QList<FieldLimit>& FieldLimits() {
    // Lengths as the SAP Business One SDK Help (DI API) gives them for each property, with the
    // table field the property fills.
    static const QList<FieldLimit> limits = {
        {"header", "Memo", 50, Severity::Rejects, "DI API JournalEntries.Memo (OJDT.Memo)"},
        {"header", "Reference", 100, Severity::Rejects,
         "DI API JournalEntries.Reference (OJDT.Ref1)"},
        {"header", "Reference2", 100, Severity::Rejects,
         "DI API JournalEntries.Reference2 (OJDT.Ref2)"},
        {"lines", "AccountCode", 15, Severity::Rejects,
         "DI API JournalEntries_Lines.AccountCode (JDT1.Account)"},
        {"lines", "ContraAccount", 15, Severity::Rejects,
         "DI API JournalEntries_Lines.ContraAccount (JDT1.ContraAct)"},
        {"lines", "ShortName", 15, Severity::Rejects,
         "DI API JournalEntries_Lines.ShortName (JDT1.ShortName)"},
        {"lines", "Reference1", 100, Severity::Rejects,
         "DI API JournalEntries_Lines.Reference1 (JDT1.Ref1)"},
        {"lines", "ProjectCode", 8, Severity::Warning,
         "DI API JournalEntries_Lines.ProjectCode (JDT1.Project; 8 en las versiones anteriores)"},
        {"partners", "CardCode", 15, Severity::Rejects,
         "DI API BusinessPartners.CardCode (OCRD.CardCode)"},
        {"partners", "CardName", 100, Severity::Rejects,
         "DI API BusinessPartners.CardName (OCRD.CardName)"},
        {"partners", "Address", 100, Severity::Rejects,
         "DI API BusinessPartners.Address (OCRD.Address)"},
        {"partners", "City", 100, Severity::Rejects, "DI API BusinessPartners.City (OCRD.City)"},
        {"partners", "County", 100, Severity::Rejects,
         "DI API BusinessPartners.County (OCRD.County)"},
        {"partners", "Country", 3, Severity::Rejects,
         "DI API BusinessPartners.Country (OCRD.Country)"},
        {"partners", "AdditionalID", 18, Severity::Rejects,
         "DI API BusinessPartners.AdditionalID (OCRD.AddID)"},
        {"partners", "FederalTaxID", 32, Severity::Rejects,
         "DI API BusinessPartners.FederalTaxID (OCRD.LicTradNum)"},
    };
    return limits;
}

namespace {

using View = QByteArrayView;

// Reads a file as a stream of lines (CR LF or LF).
class LineReader {
public:
    explicit LineReader(const QString& path) : m_file(path) {}
    bool Open() { return m_file.open(QIODevice::ReadOnly); }
    QString Error() const { return m_file.errorString(); }

    bool Next(View& line) {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n', m_pos);
            if (end >= 0) {
                qsizetype len = end - m_pos;
                if (len > 0 && m_buffer[end - 1] == '\r')
                    --len;
                line = View(m_buffer.constData() + m_pos, len);
                m_pos = end + 1;
                return true;
            }
            if (m_eof) {
                if (m_pos >= m_buffer.size())
                    return false;
                line = View(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
                m_pos = m_buffer.size();
                return true;
            }
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            const qsizetype had = m_buffer.size();
            m_buffer.resize(had + kChunk);
            const qint64 got = m_file.read(m_buffer.data() + had, kChunk);
            m_buffer.resize(had + std::max<qint64>(got, 0));
            if (got > 0) {
                m_size += got;
            } else {
                m_eof = true;
                m_failed = got < 0;
            }
        }
    }

    bool Failed() const { return m_failed; }
    qint64 Size() const { return m_size; }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 0;
    bool m_eof = false;
    bool m_failed = false;
};

// The file's SHA-256, read as a stream of its own beside the check: the hash costs about as much
// as the reading of the rows, and the two need not wait for each other.
class FileHash {
public:
    explicit FileHash(const QString& path)
        : m_thread([this, path] {
              QFile file(path);
              if (!file.open(QIODevice::ReadOnly))
                  return;
              Sha256 hash;
              QByteArray chunk(1 << 20, Qt::Uninitialized);
              qint64 got;
              while ((got = file.read(chunk.data(), chunk.size())) > 0)
                  hash.Add(chunk.constData(), size_t(got));
              m_hex = hash.Result().toHex();
          }) {}
    ~FileHash() {
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray Hex() {
        if (m_thread.joinable())
            m_thread.join();
        return m_hex;
    }

private:
    QByteArray m_hex;
    std::thread m_thread;
};

// The values of one line. A value between double quotes (the writers quote one that holds a
// comma, a quote or a line break) is read without its quotes, its doubled quotes as one, into
// scratch; false when the line ends inside a quoted value, which then goes on in the next line.
bool Split(View line, std::vector<View>& out, QByteArray& scratch) {
    out.clear();
    if (!line.contains('"')) {
        qsizetype start = 0;
        for (;;) {
            const qsizetype comma = line.indexOf(',', start);
            if (comma < 0) {
                out.push_back(line.sliced(start));
                return true;
            }
            out.push_back(line.sliced(start, comma - start));
            start = comma + 1;
        }
    }
    scratch.clear();
    scratch.reserve(line.size()); // never longer than the line: the views stay valid
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        const qsizetype begin = scratch.size();
        if (i < n && line[i] == '"') {
            ++i;
            for (;;) {
                if (i == n)
                    return false;
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        scratch.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                scratch.append(line[i++]);
            }
        }
        // Anything after a closing quote up to the comma is kept as it stands.
        while (i < n && line[i] != ',')
            scratch.append(line[i++]);
        out.push_back(View(scratch.constData() + begin, scratch.size() - begin));
        if (i == n)
            return true;
        ++i;
    }
}

QString Text(View v) {
    return QString::fromLatin1(v.data(), v.size());
}

// Findings of one rule beyond the first few are counted, not listed: a rule that every row
// breaks must not bury the others.
class Findings {
public:
    Findings(QList<Finding>& out, QString file) : m_out(out), m_file(std::move(file)) {}
    ~Findings() {
        for (const auto& [key, extra] : m_extra)
            if (extra.count > 0)
                m_out << Finding{m_file,
                                 0,
                                 extra.column,
                                 QStringLiteral("%1 filas más con la misma regla: %2")
                                     .arg(extra.count)
                                     .arg(extra.rule),
                                 extra.severity,
                                 extra.count,
                                 key.first};
    }

    void Add(int ruleId, long long row, const QString& column, const QString& rule,
             Severity severity) {
        Extra& e = m_extra[std::make_pair(ruleId, column)];
        if (e.listed < kListed) {
            ++e.listed;
            m_out << Finding{m_file, row, column, rule, severity, 1, ruleId};
        } else {
            ++e.count;
            e.column = column;
            e.rule = rule;
            e.severity = severity;
        }
    }
    void Whole(const QString& column, const QString& rule, Severity severity) {
        m_out << Finding{m_file, 0, column, rule, severity};
    }

private:
    static constexpr int kListed = 20;
    struct Extra {
        int listed = 0;
        long long count = 0;
        QString column;
        QString rule;
        Severity severity = Severity::Warning;
    };
    QList<Finding>& m_out;
    QString m_file;
    std::map<std::pair<int, QString>, Extra> m_extra;
};

enum Rule {
    kColumns,
    kLength,
    kMissingAccount,
    kNotANumber,
    kDecimalComma,
    kExponent,
    kDecimals,
    kNegative,
    kDate,
    kCardCodeMissing,
    kCardCodeRepeated,
    kYesNo,
    kLineBreak,
};

struct Limit {
    int index;
    const FieldLimit* limit;
};

// The file's columns by name, from its column row.
class Columns {
public:
    void Read(const std::vector<View>& names) {
        m_names.clear();
        for (View n : names)
            m_names << Text(n);
    }
    int Count() const { return int(m_names.size()); }
    int Index(const char* name) const { return int(m_names.indexOf(QLatin1String(name))); }
    QString Name(int i) const { return m_names.value(i); }

    std::vector<Limit> Limits(const char* file) const {
        std::vector<Limit> out;
        for (const FieldLimit& l : FieldLimits())
            if (qstrcmp(l.file, file) == 0)
                if (const int i = Index(l.column); i >= 0)
                    out.push_back({i, &l});
        return out;
    }

private:
    QStringList m_names;
};

void CheckLimits(const std::vector<Limit>& limits, const std::vector<View>& row, long long rowNo,
                 Findings& findings) {
    for (const Limit& l : limits) {
        const qsizetype n = row[size_t(l.index)].size(); // one byte per character in Windows-1252
        if (n > l.limit->maxLength)
            findings.Add(kLength, rowNo, QLatin1String(l.limit->column),
                         QStringLiteral("%1 caracteres; SAP admite %2 (%3)")
                             .arg(n)
                             .arg(l.limit->maxLength)
                             .arg(QLatin1String(l.limit->source)),
                         l.limit->severity);
    }
}

bool ColumnCountOk(const std::vector<View>& row, const Columns& columns, long long rowNo,
                   Findings& findings) {
    if (int(row.size()) == columns.Count())
        return true;
    findings.Add(kColumns, rowNo, {},
                 QStringLiteral("la fila tiene %1 columnas y la fila de columnas %2 (una coma "
                                "dentro de un valor, o un separador decimal ',')")
                     .arg(row.size())
                     .arg(columns.Count()),
                 Severity::Rejects);
    return false;
}

bool ValidDate(View v) {
    if (v.size() != 8)
        return false;
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    return QDate::fromString(Text(v), QStringLiteral("yyyyMMdd")).isValid();
}

// Opens the file, reads its column row; the rest is the caller's.
struct FileRead {
    LineReader reader;
    WrittenFile facts;
    Columns columns;
    std::vector<View> row;
    QByteArray scratch;
    QByteArray joined; // a row whose quoted value holds a line break
    long long rowNo = 0;
    bool open = false;

    FileHash hash;

    FileRead(const QString& path, Findings& findings) : reader(path), hash(path) {
        facts.path = path;
        open = reader.Open();
        if (!open) {
            findings.Whole({}, QStringLiteral("no se pudo leer el archivo: ") + reader.Error(),
                           Severity::Rejects);
            return;
        }
        View line;
        if (!reader.Next(line)) {
            findings.Whole({}, QStringLiteral("el archivo está vacío"), Severity::Rejects);
            open = false;
            return;
        }
        rowNo = 1;
        Split(line, row, scratch);
        columns.Read(row);
    }

    // The line's values, joined with the lines that follow while a quoted value is open.
    void Values(View line) {
        if (Split(line, row, scratch))
            return;
        joined = line.toByteArray();
        View more;
        while (reader.Next(more)) {
            joined += '\n';
            joined += more;
            if (Split(joined, row, scratch))
                return;
        }
        // The file ends inside a quoted value: its values as far as they go.
        joined += '"';
        Split(joined, row, scratch);
    }

    // The next data row; the second column row is checked for its count only.
    bool NextRow(Findings& findings) {
        View line;
        while (reader.Next(line)) {
            ++rowNo;
            Values(line);
            if (rowNo == 2) {
                ColumnCountOk(row, columns, rowNo, findings);
                continue;
            }
            if (line.contains('"'))
                CheckLineBreaks(findings);
            return true;
        }
        return false;
    }

    // A reader that takes a line per record splits a row whose value holds CR or LF, quoted or
    // not; the writers write the value as it is.
    void CheckLineBreaks(Findings& findings) {
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i].contains('\n') || row[i].contains('\r'))
                findings.Add(kLineBreak, rowNo, columns.Name(int(i)),
                             QStringLiteral("el valor tiene un salto de línea; el Data Transfer "
                                            "Workbench lee una línea por registro"),
                             Severity::Rejects);
    }

    void Finish(Findings& findings, QList<WrittenFile>& files) {
        if (reader.Failed())
            findings.Whole(
                {}, QStringLiteral("no se pudo leer el archivo hasta el final: ") + reader.Error(),
                Severity::Rejects);
        facts.size = reader.Size();
        facts.sha256 = hash.Hex();
        facts.lines = std::max<long long>(0, rowNo - 2);
        files << facts;
    }
};

void RequireColumns(const Columns& columns, std::initializer_list<const char*> names,
                    Findings& findings) {
    for (const char* n : names)
        if (columns.Index(n) < 0)
            findings.Add(kColumns, 1, QLatin1String(n),
                         QStringLiteral("falta la columna en la fila de columnas"),
                         Severity::Rejects);
}

void VerifyHeader(const QString& path, Verification& v) {
    Findings findings(v.findings, QFileInfo(path).fileName());
    FileRead f(path, findings);
    if (!f.open)
        return;
    const char* dates[] = {"Duedate", "ReferenceDate", "TaxDate"};
    RequireColumns(f.columns, {"Duedate", "ReferenceDate", "TaxDate", "Memo"}, findings);
    const std::vector<Limit> limits = f.columns.Limits("header");
    long long entries = 0;
    while (f.NextRow(findings)) {
        ++entries;
        if (!ColumnCountOk(f.row, f.columns, f.rowNo, findings))
            continue;
        CheckLimits(limits, f.row, f.rowNo, findings);
        for (const char* name : dates)
            if (const int i = f.columns.Index(name); i >= 0 && !ValidDate(f.row[size_t(i)]))
                findings.Add(kDate, f.rowNo, QLatin1String(name),
                             QStringLiteral("'%1' no es una fecha AAAAMMDD válida")
                                 .arg(Text(f.row[size_t(i)])),
                             Severity::Rejects);
    }
    if (entries == 0)
        findings.Whole({}, QStringLiteral("el encabezado no tiene la fila del asiento"),
                       Severity::Rejects);
    f.Finish(findings, v.files);
}

// Checks one amount and adds it; false when it cannot be held.
bool TakeAmount(View text, const char* column, long long rowNo, Findings& findings,
                ExactAmount& amount) {
    int decimals = 0;
    bool exponent = false;
    if (!ParseAmount(text.data(), text.size(), amount, decimals, exponent)) {
        // The regional decimal comma: the amount is summed all the same, for the balance.
        QByteArray point = text.toByteArray();
        point.replace(',', '.');
        if (text.count(',') == 1 &&
            ParseAmount(point.constData(), point.size(), amount, decimals, exponent)) {
            findings.Add(kDecimalComma, rowNo, QLatin1String(column),
                         QStringLiteral("'%1' lleva coma decimal; el Data Transfer Workbench lee "
                                        "el punto")
                             .arg(Text(text)),
                         Severity::Rejects);
            return true;
        }
        // A number past what the totals hold (1E308) leaves the entry not shown to balance:
        // the run's own summary says so with exit 3, and this must agree. Text that is no
        // number at all is refused by the import.
        static const QRegularExpression number(
            QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
        if (number.match(QString::fromLatin1(text.data(), text.size())).hasMatch())
            findings.Add(
                kNotANumber, rowNo, QLatin1String(column),
                QStringLiteral("'%1' pasa de lo que se suma con exactitud").arg(Text(text)),
                Severity::Unbalanced);
        else
            findings.Add(
                kNotANumber, rowNo, QLatin1String(column),
                QStringLiteral("'%1' no es un importe que se pueda leer o sumar").arg(Text(text)),
                Severity::Rejects);
        return false;
    }
    if (exponent)
        findings.Add(kExponent, rowNo, QLatin1String(column),
                     QStringLiteral("'%1' está en notación exponencial").arg(Text(text)),
                     Severity::Rejects);
    if (decimals > 6)
        findings.Add(
            kDecimals, rowNo, QLatin1String(column),
            QStringLiteral("'%1' tiene %2 decimales; SAP guarda 6").arg(Text(text)).arg(decimals),
            Severity::Rejects);
    if (amount.micros < 0)
        findings.Add(kNegative, rowNo, QLatin1String(column),
                     QStringLiteral("importe negativo %1").arg(Text(text)), Severity::Warning);
    return true;
}

// Bytes that stay where they are copied: the totals' keys point into it.
class Arena {
public:
    std::string_view Copy(const std::string& bytes) {
        if (m_blocks.empty() || m_used + bytes.size() > kBlock) {
            m_blocks.push_back(std::make_unique<char[]>(std::max(kBlock, bytes.size())));
            m_used = 0;
        }
        char* at = m_blocks.back().get() + m_used;
        // A string_view of the bytes, never read as a C string: no terminator is wanted.
        std::memcpy(at, bytes.data(), bytes.size()); // NOLINT(bugprone-not-null-terminated-result)
        m_used += bytes.size();
        return {at, bytes.size()};
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;
};

// The distinct texts of a column counted by a 64-bit hash of each, 16 bytes a text at most
// instead of the text itself: a run of as many third parties as lines keeps its memory. Two texts
// share a hash with a chance of about 1 in 30 million at a million texts.
class Fingerprints {
public:
    // True when the text was not seen before.
    bool Insert(std::string_view text) {
        uint64_t h = std::hash<std::string_view>{}(text);
        h = h ? h : 1; // 0 marks a free slot
        if (2 * (m_size + 1) > m_slots.size())
            Grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == h)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = h;
                ++m_size;
                return true;
            }
        }
    }
    size_t Size() const { return m_size; }

private:
    void Grow() {
        std::vector<uint64_t> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), 0);
        const size_t mask = m_slots.size() - 1;
        for (uint64_t h : old)
            if (h)
                for (size_t i = size_t(h) & mask;; i = (i + 1) & mask)
                    if (m_slots[i] == 0) {
                        m_slots[i] = h;
                        break;
                    }
    }
    std::vector<uint64_t> m_slots;
    size_t m_size = 0;
};

constexpr size_t kNamesShown = 10;

struct PairTotal {
    std::string_view account;
    std::string_view thirdParty;
    ExactAmount debit;
    ExactAmount credit;
    long long lines;
};

void VerifyLines(const QString& path, Verification& v, bool byAccount) {
    Findings findings(v.findings, QFileInfo(path).fileName());
    FileRead f(path, findings);
    if (!f.open) {
        v.totalsKnown = false;
        return;
    }
    RequireColumns(f.columns,
                   {"ContraAccount", "AccountCode", "Debit", "Credit", "ShortName", "U_InfoCo01"},
                   findings);
    const int account = f.columns.Index("AccountCode");
    const int contra = f.columns.Index("ContraAccount");
    const int debit = f.columns.Index("Debit");
    const int credit = f.columns.Index("Credit");
    const int shortName = f.columns.Index("ShortName");
    const int third = f.columns.Index("U_InfoCo01");
    const std::vector<Limit> limits = f.columns.Limits("lines");
    const bool complete =
        account >= 0 && contra >= 0 && debit >= 0 && credit >= 0 && shortName >= 0 && third >= 0;

    // The totals are kept by bytes until the end: a run of many third parties has about as many
    // pairs as lines, and text objects per pair would cost more than the rest of the check.
    Arena arena;
    std::unordered_map<std::string_view, int> index;
    // About one pair per line at most, and lines of some 80 bytes: no rehash on the way.
    if (byAccount)
        index.reserve(size_t(std::max<qint64>(1024, QFileInfo(path).size() / 64)));
    std::vector<PairTotal> pairs;
    std::string key;
    std::vector<std::string> shortNames; // the first of key-99 lines, as first seen
    Fingerprints seenShort;              // and how many there are
    while (f.NextRow(findings)) {
        ++v.rows;
        if (!complete || !ColumnCountOk(f.row, f.columns, f.rowNo, findings)) {
            v.totalsKnown = false; // its amounts are not where the columns say
            continue;
        }
        CheckLimits(limits, f.row, f.rowNo, findings);
        const View acct = f.row[size_t(account)];
        if (acct.isEmpty())
            findings.Add(kMissingAccount, f.rowNo, QStringLiteral("AccountCode"),
                         QStringLiteral("la línea no tiene cuenta"), Severity::Rejects);
        ExactAmount d, c;
        const bool held = TakeAmount(f.row[size_t(debit)], "Debit", f.rowNo, findings, d) &
                          TakeAmount(f.row[size_t(credit)], "Credit", f.rowNo, findings, c);
        PairTotal* t = nullptr;
        if (byAccount) {
            const View trel = f.row[size_t(third)];
            key.assign(acct.data(), size_t(acct.size()));
            key.push_back('\x1f');
            key.append(trel.data(), size_t(trel.size()));
            auto it = index.find(std::string_view(key));
            if (it == index.end()) {
                const std::string_view stored = arena.Copy(key);
                it = index.emplace(stored, int(pairs.size())).first;
                pairs.push_back({stored.substr(0, size_t(acct.size())),
                                 stored.substr(size_t(acct.size()) + 1),
                                 {},
                                 {},
                                 0});
            }
            t = &pairs[size_t(it->second)];
            ++t->lines;
        }
        if (held) {
            if (t) {
                t->debit.Add(d);
                t->credit.Add(c);
            }
            v.debit.Add(d);
            v.credit.Add(c);
        } else {
            v.totalsKnown = false;
        }
        const View sn = f.row[size_t(shortName)];
        if (!sn.isEmpty() && f.row[size_t(contra)].isEmpty()) {
            if (seenShort.Insert(std::string_view(sn.data(), size_t(sn.size()))) &&
                shortNames.size() < kNamesShown)
                shortNames.emplace_back(sn.data(), size_t(sn.size()));
        }
    }
    if (!shortNames.empty()) {
        QStringList names;
        for (const std::string& name : shortNames)
            names << QString::fromLatin1(name.data(), qsizetype(name.size()));
        QString list = names.join(QStringLiteral(", "));
        if (seenShort.Size() > shortNames.size())
            list += QStringLiteral(" y %1 más").arg(seenShort.Size() - shortNames.size());
        findings.Whole(QStringLiteral("ShortName"),
                       QStringLiteral("%1 %2 de las líneas de clave 99 como ShortName: %3; deben "
                                      "existir ya como socios de negocio en SAP (el archivo de "
                                      "terceros no los crea)")
                           .arg(seenShort.Size())
                           .arg(seenShort.Size() == 1 ? QStringLiteral("tercero va")
                                                      : QStringLiteral("terceros van"))
                           .arg(list),
                       Severity::Warning);
    }
    // Byte order is the texts' order: one byte per character, its code below 256.
    std::sort(pairs.begin(), pairs.end(), [](const PairTotal& a, const PairTotal& b) {
        return a.account != b.account ? a.account < b.account : a.thirdParty < b.thirdParty;
    });
    v.totals.reserve(qsizetype(pairs.size()));
    for (const PairTotal& p : pairs)
        v.totals << AccountTotal{
            QString::fromLatin1(p.account.data(), qsizetype(p.account.size())),
            QString::fromLatin1(p.thirdParty.data(), qsizetype(p.thirdParty.size())), p.debit,
            p.credit, p.lines};
    if (!v.totalsKnown)
        findings.Whole(QStringLiteral("Debit"),
                       QStringLiteral("totales no disponibles: no se pudo sumar cada importe"),
                       Severity::Unbalanced);
    else if (!v.Balanced())
        findings.Whole(QStringLiteral("Debit"),
                       QStringLiteral("el asiento no cuadra: Débito %1, Crédito %2")
                           .arg(v.debit.ToText(v.decimals), v.credit.ToText(v.decimals)),
                       Severity::Unbalanced);
    f.Finish(findings, v.files);
}

void AddReplaced(Verification& v, const QString& file) {
    if (v.replaced > 0)
        v.findings << Finding{
            file,
            0,
            {},
            QStringLiteral("%1 %2 sin letra en Windows-1252 se %3 con la letra "
                           "más cercana o '?'")
                .arg(v.replaced)
                .arg(v.replaced == 1 ? QStringLiteral("carácter") : QStringLiteral("caracteres"))
                .arg(v.replaced == 1 ? QStringLiteral("escribió") : QStringLiteral("escribieron")),
            Severity::Warning};
}

} // namespace

bool Verification::Rejected() const {
    return Count(Severity::Rejects) > 0;
}

bool Verification::Balanced() const {
    return !journal || (totalsKnown && debit.Minus(credit).BelowHalfUnit(decimals));
}

long long Verification::Count(Severity severity) const {
    long long n = 0;
    for (const Finding& f : findings)
        if (f.severity == severity)
            n += f.values;
    return n;
}

int Verification::Rules(Severity severity) const {
    QSet<QString> rules;
    int whole = 0;
    for (const Finding& f : findings) {
        if (f.severity != severity)
            continue;
        if (f.kind < 0)
            ++whole;
        else
            rules.insert(QStringLiteral("%1|%2|%3").arg(f.file).arg(f.kind).arg(f.column));
    }
    return whole + int(rules.size());
}

QString VerdictText(const Verification& v) {
    const long long errors = v.Count(Severity::Rejects);
    if (errors == 0)
        return QStringLiteral("Nada que SAP Business One rechace");
    const int rules = v.Rules(Severity::Rejects);
    return QStringLiteral("SAP Business One rechazaría la importación: %1 %2 en %3 %4")
        .arg(errors)
        .arg(errors == 1 ? QStringLiteral("error de verificación")
                         : QStringLiteral("errores de verificación"))
        .arg(rules)
        .arg(rules == 1 ? QStringLiteral("regla") : QStringLiteral("reglas"));
}

Verification VerifyJournal(const QString& linesPath, const QString& headerPath, int decimals,
                           long long replaced, bool byAccount) {
    Verification v;
    v.journal = true;
    v.decimals = std::clamp(decimals, 0, 14);
    v.replaced = replaced;
    VerifyHeader(headerPath, v);
    VerifyLines(linesPath, v, byAccount);
    AddReplaced(v, QFileInfo(linesPath).fileName());
    return v;
}

Verification VerifyPartners(const QString& path, long long replaced) {
    Verification v;
    v.replaced = replaced;
    {
        Findings findings(v.findings, QFileInfo(path).fileName());
        FileRead f(path, findings);
        if (f.open) {
            RequireColumns(f.columns, {"CardCode", "CardName"}, findings);
            const int code = f.columns.Index("CardCode");
            const std::vector<Limit> limits = f.columns.Limits("partners");
            static const char* const yesNo[] = {
                "AccrualCriteria", "DeductibleAtSource",      "DeferredTax", "Equalization",
                "Frozen",          "SubjectToWithholdingTax", "BlockDunning"};
            std::vector<std::pair<int, const char*>> flags;
            for (const char* n : yesNo)
                if (const int i = f.columns.Index(n); i >= 0)
                    flags.emplace_back(i, n);
            QHash<QByteArray, long long> codes;
            while (f.NextRow(findings)) {
                ++v.rows;
                if (!ColumnCountOk(f.row, f.columns, f.rowNo, findings))
                    continue;
                CheckLimits(limits, f.row, f.rowNo, findings);
                if (code >= 0) {
                    const QByteArray c = f.row[size_t(code)].toByteArray();
                    if (c.isEmpty())
                        findings.Add(kCardCodeMissing, f.rowNo, QStringLiteral("CardCode"),
                                     QStringLiteral("la fila no tiene código"), Severity::Rejects);
                    else if (const auto it = codes.constFind(c); it != codes.constEnd())
                        findings.Add(kCardCodeRepeated, f.rowNo, QStringLiteral("CardCode"),
                                     QStringLiteral("%1 ya está en la fila %2")
                                         .arg(QString::fromLatin1(c))
                                         .arg(*it),
                                     Severity::Rejects);
                    else
                        codes.insert(c, f.rowNo);
                }
                for (const auto& [i, name] : flags) {
                    const View value = f.row[size_t(i)];
                    // BlockDunning is written empty: SAP then takes its default.
                    const bool emptyOk = qstrcmp(name, "BlockDunning") == 0 && value.isEmpty();
                    if (!emptyOk && value != View("tYES") && value != View("tNO"))
                        findings.Add(kYesNo, f.rowNo, QLatin1String(name),
                                     QStringLiteral("'%1' no es tYES ni tNO").arg(Text(value)),
                                     Severity::Rejects);
                }
            }
            f.Finish(findings, v.files);
        }
    }
    AddReplaced(v, QFileInfo(path).fileName());
    return v;
}

QString SeverityText(Severity s) {
    switch (s) {
    case Severity::Warning:
        return QStringLiteral("aviso");
    case Severity::Unbalanced:
        return QStringLiteral("no cuadra");
    case Severity::Rejects:
        break;
    }
    return QStringLiteral("error");
}

QString FindingText(const Finding& f) {
    QString where = f.file;
    if (f.row > 0)
        where += QStringLiteral(", fila %1").arg(f.row);
    if (!f.column.isEmpty())
        where += QStringLiteral(", columna ") + f.column;
    return QStringLiteral("%1: %2 (%3)").arg(where, f.rule, SeverityText(f.severity));
}

namespace {

struct TotalsRow {
    QString account, third, debit, credit, lines;
};

QList<TotalsRow> TotalsRows(const Verification& v) {
    QList<TotalsRow> rows;
    rows << TotalsRow{QStringLiteral("AccountCode"), QStringLiteral("U_InfoCo01"),
                      QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Líneas")};
    for (const AccountTotal& t : v.totals)
        rows << TotalsRow{t.account, t.thirdParty, t.debit.ToText(v.decimals),
                          t.credit.ToText(v.decimals), QString::number(t.lines)};
    const QString na = QStringLiteral("no disponible");
    rows << TotalsRow{QStringLiteral("TOTAL"), QString(),
                      v.totalsKnown ? v.debit.ToText(v.decimals) : na,
                      v.totalsKnown ? v.credit.ToText(v.decimals) : na, QString::number(v.rows)};
    return rows;
}

} // namespace

QString TotalsTable(const Verification& v) {
    const QList<TotalsRow> rows = TotalsRows(v);
    qsizetype w[5] = {};
    for (const TotalsRow& r : rows) {
        w[0] = std::max(w[0], r.account.size());
        w[1] = std::max(w[1], r.third.size());
        w[2] = std::max(w[2], r.debit.size());
        w[3] = std::max(w[3], r.credit.size());
        w[4] = std::max(w[4], r.lines.size());
    }
    QString out;
    for (const TotalsRow& r : rows)
        out += r.account.leftJustified(w[0]) + QStringLiteral("  ") + r.third.leftJustified(w[1]) +
               QStringLiteral("  ") + r.debit.rightJustified(w[2]) + QStringLiteral("  ") +
               r.credit.rightJustified(w[3]) + QStringLiteral("  ") + r.lines.rightJustified(w[4]) +
               u'\n';
    return out;
}

QString TotalsCsv(const Verification& v) {
    auto quote = [](const QString& s) {
        return s.contains(u',') || s.contains(u'"')
                   ? u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"'
                   : s;
    };
    QString out;
    for (const TotalsRow& r : TotalsRows(v))
        out +=
            QStringList{quote(r.account), quote(r.third), r.debit, r.credit, r.lines}.join(u',') +
            u'\n';
    return out;
}

} // namespace hosts
