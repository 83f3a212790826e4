/*
 * Reads a run's files back and gathers findings, totals and file facts in one Verification.
 * VerifyJournal takes the header file and then the lines file, VerifyPartners the partner file;
 * each walks a FileRead row by row, tests the column count before indexing into a row, and calls
 * Finish last. Journal amounts go into the grand totals and, when asked for, into PairTotals,
 * which keeps raw bytes until Sorted turns them into text. Balanced reads debit, credit and
 * totalsKnown, so VerifyLines asks it only after the last row.
 */
#include "Verification.h"

#include "VerificationRead.h"
#include "VerificationRules.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hosts {

using namespace verify;

namespace {

// Bytes that stay where they are copied: the totals' keys point into it.
class Arena {
public:
    // A text goes whole into one block and blocks are not resized, so growing m_blocks moves only
    // the pointers, and views handed out earlier hold as long as the arena lives. The rest of a
    // block is given up when a text does not fit.
    std::string_view Copy(const std::string& bytes) {
        if (m_blocks.empty() || m_used + bytes.size() > kBlock) {
            // A text longer than kBlock gets a block of its own size; m_used then ends past
            // kBlock, which makes the next call open a new block.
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
        // Keeps the table at most half full, counting the text about to come in: with 32 texts in
        // 64 slots, 2 * 33 = 66 exceeds 64 and the table doubles. The empty table takes this path
        // too, so the mask below is not computed from size 0.
        if (2 * (m_size + 1) > m_slots.size())
            Grow();
        const size_t mask = m_slots.size() - 1;
        // Linear probing from the hash's low bits, wrapping at the end of the table. The loop
        // needs no bound because at least half the slots are free, and reaching a free one proves
        // the hash absent.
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
        // Sizes run 64, 128, 256 and so on: the mask works as a modulo only for powers of two.
        // Each hash is placed anew since its slot depends on the size; they are already distinct,
        // so no comparison is needed.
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

struct PairTotal {
    std::string_view account;
    std::string_view thirdParty;
    rtl::TDecimal debit;
    rtl::TDecimal credit;
    long long lines;
};

// The totals by account and third party, kept by bytes until the end: a run of many third
// parties has about as many pairs as lines, and text objects per pair would cost more than the
// rest of the check.
class PairTotals {
public:
    // About one pair per line at most, and lines of some 80 bytes: no rehash on the way.
    explicit PairTotals(qint64 fileSize) {
        // A file of 6,400,000 bytes reserves room for 100,000 pairs; up to 65,536 bytes the floor
        // of 1024 applies.
        m_index.reserve(size_t(std::max<qint64>(1024, fileSize / 64)));
    }

    // Finds the pair's total or starts one at zero. The reference points into m_pairs and holds
    // only until the next call, which may grow the vector.
    PairTotal& Of(View account, View thirdParty) {
        m_key.assign(account.data(), size_t(account.size()));
        // The separator keeps pairs apart that would otherwise join to the same bytes: "12" with
        // "3" and "1" with "23".
        m_key.push_back('\x1f');
        m_key.append(thirdParty.data(), size_t(thirdParty.size()));
        auto it = m_index.find(std::string_view(m_key));
        if (it == m_index.end()) {
            // Only a new pair is copied. The index must not keep a view of m_key, whose bytes the
            // next call overwrites; both views of the pair are cut from the arena's copy. For
            // "430" and "B12" that is 7 bytes: the account is the first 3, the third party starts
            // at 4.
            const std::string_view stored = m_arena.Copy(m_key);
            it = m_index.emplace(stored, int(m_pairs.size())).first;
            m_pairs.push_back({stored.substr(0, size_t(account.size())),
                               stored.substr(size_t(account.size()) + 1),
                               {},
                               {},
                               0});
        }
        return m_pairs[size_t(it->second)];
    }

    // By account, then third party.
    QList<AccountTotal> Sorted() {
        // Byte order is the texts' order: one byte per character, its code below 256.
        std::sort(m_pairs.begin(), m_pairs.end(), [](const PairTotal& a, const PairTotal& b) {
            return a.account != b.account ? a.account < b.account : a.thirdParty < b.thirdParty;
        });
        // The sort has moved the pairs away from the positions m_index holds, so Of must not be
        // called once Sorted has run.
        QList<AccountTotal> totals;
        totals.reserve(qsizetype(m_pairs.size()));
        for (const PairTotal& p : m_pairs)
            totals << AccountTotal{
                QString::fromLatin1(p.account.data(), qsizetype(p.account.size())),
                QString::fromLatin1(p.thirdParty.data(), qsizetype(p.thirdParty.size())), p.debit,
                p.credit, p.lines};
        return totals;
    }

private:
    Arena m_arena;
    // From the joined key to a position in m_pairs; a position survives the vector's growth, where
    // a pointer would not.
    std::unordered_map<std::string_view, int> m_index;
    std::vector<PairTotal> m_pairs;
    std::string m_key;
};

// The third parties that key-99 lines name as ShortName: the first few by name, all counted.
class ShortNames {
public:
    // Insert comes first in the condition so that a name is counted even when the list of shown
    // names is full. The shown ones are copied, as the view lasts no longer than the row.
    void Add(View name) {
        if (m_seen.Insert(std::string_view(name.data(), size_t(name.size()))) &&
            m_shown.size() < kShown)
            m_shown.emplace_back(name.data(), size_t(name.size()));
    }

    void Report(Findings& findings) const {
        if (m_shown.empty())
            return;
        QStringList names;
        for (const std::string& name : m_shown)
            names << QString::fromLatin1(name.data(), qsizetype(name.size()));
        QString list = names.join(QStringLiteral(", "));
        // With 12 distinct names, ten are listed and " y 2 más" follows.
        if (m_seen.Size() > m_shown.size())
            list += QStringLiteral(" y %1 más").arg(m_seen.Size() - m_shown.size());
        findings.Whole(QStringLiteral("ShortName"),
                       QStringLiteral("%1 %2 de las líneas de clave 99 como ShortName: %3; deben "
                                      "existir ya como socios de negocio en SAP (el archivo de "
                                      "terceros no los crea)")
                           .arg(m_seen.Size())
                           .arg(m_seen.Size() == 1 ? QStringLiteral("tercero va")
                                                   : QStringLiteral("terceros van"))
                           .arg(list),
                       Severity::Warning);
    }

private:
    static constexpr size_t kShown = 10;
    std::vector<std::string> m_shown; // as first seen
    Fingerprints m_seen;
};

// Checks the column limits and the three dates of each entry row. A file that could not be opened,
// or is empty, already has its finding from FileRead and adds nothing to v.files.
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
        // Counted before the column check, so a row with the wrong number of values is not also
        // reported as a missing entry.
        ++entries;
        if (!ColumnCountOk(f.row, f.columns, f.rowNo, findings))
            continue;
        CheckLimits(limits, f.row, f.rowNo, findings);
        // A date column that is absent is passed over here; RequireColumns has dealt with it once
        // for the whole file.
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

// The columns of the lines file that the totals and the key-99 rule read.
struct LinesColumns {
    int account, contra, debit, credit, shortName, third;
    std::vector<Limit> limits;

    explicit LinesColumns(const Columns& c)
        : account(c.Index("AccountCode")), contra(c.Index("ContraAccount")),
          debit(c.Index("Debit")), credit(c.Index("Credit")), shortName(c.Index("ShortName")),
          third(c.Index("U_InfoCo01")), limits(c.Limits("lines")) {}
    // Must hold before VerifyLine runs: an absent column has a negative index, which would turn
    // into a huge one in the cast to size_t.
    bool Complete() const {
        return account >= 0 && contra >= 0 && debit >= 0 && credit >= 0 && shortName >= 0 &&
               third >= 0;
    }
};

// One data row of the lines file, of as many values as the column row.
void VerifyLine(FileRead& f, const LinesColumns& c, Verification& v, PairTotals* pairs,
                ShortNames& shortNames, Findings& findings) {
    CheckLimits(c.limits, f.row, f.rowNo, findings);
    const View acct = f.row[size_t(c.account)];
    if (acct.isEmpty())
        findings.Add(kMissingAccount, f.rowNo, QStringLiteral("AccountCode"),
                     QStringLiteral("la línea no tiene cuenta"), Severity::Rejects);
    rtl::TDecimal d, cr;
    // A single & on purpose: both amounts are parsed, and both can be reported, even when the
    // first fails.
    const bool held = TakeAmount(f.row[size_t(c.debit)], "Debit", f.rowNo, findings, d) &
                      TakeAmount(f.row[size_t(c.credit)], "Credit", f.rowNo, findings, cr);
    PairTotal* t = nullptr;
    if (pairs) {
        // The pointer stays good to the end of this function because no other pair is asked for.
        // The line counts for its pair even if its amounts turn out unusable.
        t = &pairs->Of(acct, f.row[size_t(c.third)]);
        ++t->lines;
    }
    // A sum past what the decimal holds leaves the totals unknown, as an amount past it does;
    // a total that cannot take an amount stays as it was.
    bool summed = held;
    // If either amount is unusable, neither is added, here or in the grand totals.
    if (held) {
        if (t)
            summed = t->debit.TryAdd(d) & t->credit.TryAdd(cr);
        // Again & and not &&: the grand totals take the amounts even when the pair's total could
        // not, and the earlier failure is carried along in summed.
        summed = v.debit.TryAdd(d) & v.credit.TryAdd(cr) & summed;
    }
    if (!summed)
        v.totalsKnown = false;
    const View sn = f.row[size_t(c.shortName)];
    // A ShortName without a contra account is what marks the line for this list.
    if (!sn.isEmpty() && f.row[size_t(c.contra)].isEmpty())
        shortNames.Add(sn);
}

// Sums the lines file and judges its balance. Without a readable file the totals are marked
// unknown, since zero debit and zero credit would otherwise pass as balanced.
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
    const LinesColumns columns(f.columns);
    std::unique_ptr<PairTotals> pairs;
    if (byAccount)
        pairs = std::make_unique<PairTotals>(QFileInfo(path).size());
    ShortNames shortNames;
    while (f.NextRow(findings)) {
        ++v.rows;
        // Rows are still read and counted when a needed column is absent, so that the file's facts
        // come out whole; only the values are left alone.
        if (!columns.Complete() || !ColumnCountOk(f.row, f.columns, f.rowNo, findings)) {
            v.totalsKnown = false; // its amounts are not where the columns say
            continue;
        }
        VerifyLine(f, columns, v, pairs.get(), shortNames, findings);
    }
    shortNames.Report(findings);
    if (pairs)
        v.totals = pairs->Sorted();
    // Asked before Balanced, which is also false for unknown totals: the reader is told that the
    // sum is missing and not shown a difference that means nothing.
    if (!v.totalsKnown)
        findings.Whole(QStringLiteral("Debit"),
                       QStringLiteral("totales no disponibles: no se pudo sumar cada importe"),
                       Severity::Unbalanced);
    else if (!v.Balanced())
        findings.Whole(
            QStringLiteral("Debit"),
            QStringLiteral("el asiento no cuadra: Débito %1, Crédito %2")
                .arg(v.debit.ToString(u'.', v.decimals), v.credit.ToString(u'.', v.decimals)),
            Severity::Unbalanced);
    f.Finish(findings, v.files);
}

// Checks limits, card codes and yes/no columns of each partner row. Only the yes/no columns
// present in the file are looked up, once, before the rows.
void VerifyPartnerRows(FileRead& f, Verification& v, Findings& findings) {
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
            // An owned copy, because it is kept as a key in codes after the row's views have gone.
            const QByteArray c = f.row[size_t(code)].toByteArray();
            if (c.isEmpty())
                findings.Add(kCardCodeMissing, f.rowNo, QStringLiteral("CardCode"),
                             QStringLiteral("la fila no tiene código"), Severity::Rejects);
            else if (const auto it = codes.constFind(c); it != codes.constEnd())
                findings.Add(
                    kCardCodeRepeated, f.rowNo, QStringLiteral("CardCode"),
                    QStringLiteral("%1 ya está en la fila %2").arg(QString::fromLatin1(c)).arg(*it),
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
}

// One warning for the whole run, with the number in its text: its values stay 1, so Count does not
// grow with the characters.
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
    if (!journal)
        return true;
    rtl::TDecimal difference = debit;
    return totalsKnown && difference.TryAdd(credit.Negated()) && difference.BelowHalfUnit(decimals);
}

// Adds up values and not findings, since one finding may stand for many faulty rows.
long long Verification::Count(Severity severity) const {
    long long n = 0;
    for (const Finding& f : findings)
        if (f.severity == severity)
            n += f.values;
    return n;
}

// Findings of a whole file count one each; the others are merged by file, kind and column. Three
// bad dates in TaxDate and one in Duedate make two rules.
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

Verification VerifyJournal(const QString& linesPath, const QString& headerPath, int decimals,
                           long long replaced, bool byAccount) {
    Verification v;
    v.journal = true;
    v.decimals = std::clamp(decimals, 0, 14);
    v.replaced = replaced;
    // The header goes first, so its facts stand before those of the lines file in v.files.
    VerifyHeader(headerPath, v);
    VerifyLines(linesPath, v, byAccount);
    AddReplaced(v, QFileInfo(linesPath).fileName());
    return v;
}

Verification VerifyPartners(const QString& path, long long replaced) {
    Verification v;
    v.replaced = replaced;
    {
        // The braces end the reader and the Findings, in that order, before the warning is added;
        // the reader's end also joins its hash thread.
        Findings findings(v.findings, QFileInfo(path).fileName());
        FileRead f(path, findings);
        if (f.open) {
            VerifyPartnerRows(f, v, findings);
            f.Finish(findings, v.files);
        }
    }
    AddReplaced(v, QFileInfo(path).fileName());
    return v;
}

} // namespace hosts
