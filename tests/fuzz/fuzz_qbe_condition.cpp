// The query-by-example's conditions with any values: the statement read by a lexer of its own is
// the base statement's tokens with exactly the chosen conditions inserted where they belong, each
// condition's value one literal (a quoted literal, or a number with an optional minus) that reads
// back as the value; nothing else enters, no comment, no semicolon, no other name. A text value
// is never refused; a value of another type is either refused with the conversion error or read.
#include "FuzzInput.h"
#include "SqlLexer.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "veltra/QbeCondition.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>

namespace {

using fuzz::SqlToken;
using veltra::QbeCriterion;
using veltra::QbeFieldType;
using veltra::QbeOperator;

// A statement cut in two where the conditions are expected. The halves are joined before they
// reach the builder and lexed apart afterwards, so the cut has to fall between two tokens.
struct Base {
    const char* before; // the statement up to where the conditions go
    const char* after;  // and the rest
    int tag;            // 1: it has its WHERE
};

// The bases put ORDER BY where it must not be taken for the statement's own: in a subquery, a
// literal, a quoted name and a comment. Others end in a line comment, which would swallow a
// condition added on the same line, or go on with a semicolon or LIMIT.
const Base kBases[] = {
    {"SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,\r\nTIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, "
     "CCO_RELA,\r\nCAM_RELA\r\nFROM NM_NCMOV\r\nWHERE (FEC_PROC >= :P_FEC_INIC) AND\r\n(FEC_PROC "
     "<= :P_FEC_FINA)\r\n",
     "", 1},
    {" SELECT COD_PROT, NOM_PROT  FROM NM_TPROT ", "ORDER BY NOM_PROT", 0},
    {"SELECT COD_CUEN, SUM(VAL_TRAN) AS S FROM NM_NCMOV WHERE COD_EMPR IN (SELECT COD_EMPR FROM "
     "GN_EMPRE ORDER BY 1) ",
     "GROUP BY COD_CUEN HAVING SUM(VAL_TRAN) > 0", 1},
    {"SELECT A FROM T -- fin", "", 0},
    {"SELECT 'a;b ORDER BY' AS X, \"ORDER BY\" FROM T WHERE X = 'it''s' ", "; ", 1},
    {"SELECT A FROM T /* ORDER BY */ ", "LIMIT 5", 0},
};

struct Column {
    const char* name;
    QbeFieldType type;
};

// The dotted name takes ColumnName and PlainColumn through their two-part case.
const Column kColumns[] = {{"COD_CONT", QbeFieldType::Integer},
                           {"VAL_TRAN", QbeFieldType::Float},
                           {"FEC_PROC", QbeFieldType::DateTime},
                           {"COD_CUEN", QbeFieldType::Text},
                           {"NM_NCMOV.CAM_RELA", QbeFieldType::Text}};

// The empty format leaves the ShortDateFormat of rtl::FormatSettings() in force, as CheckValue
// does too.
const char* const kDateFormats[] = {"", "dd/MM/yyyy", "yyyy/MM/dd", "M/d/yy"};

// Draws at most maxBytes bytes and then one more that selects how TextFrom decodes them.
QString Text(FuzzedDataProvider& in, size_t maxBytes) {
    const std::string bytes = in.ConsumeRandomLengthString(maxBytes);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    return fuzz::TextFrom(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mode);
}

// A value of the column's kind most of the time, so that the accepted paths are reached too,
// sometimes with text around it.
QString Value(FuzzedDataProvider& in, QbeFieldType type, bool& clean) {
    QString core;
    // Set when the builder has no ground to refuse the value for this type: "42" is clean for an
    // Integer column, but for a Float one it stays false and either outcome is allowed.
    clean = false;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        core = QString::number(in.ConsumeIntegral<int64_t>());
        clean = type == QbeFieldType::Integer;
        break;
    case 1: {
        const double v = in.ConsumeFloatingPoint<double>();
        // An infinity or a NaN leaves core empty and clean false.
        if (std::isfinite(v)) {
            core = rtl::FloatToStr(v);
            // Fifteen digits of a double near the ends of the range may round past it.
            clean = type == QbeFieldType::Float &&
                    (v == 0 || (std::fabs(v) > 1e-300 && std::fabs(v) < 1e300));
        }
        break;
    }
    case 2:
        // The ranges run past real days and months, so 31/2/2023 or 40/14/10000 can come up.
        // Whether such a text reads as a date depends on the format, so clean stays false.
        core = QStringLiteral("%1/%2/%3")
                   .arg(in.ConsumeIntegralInRange<int>(0, 40))
                   .arg(in.ConsumeIntegralInRange<int>(0, 14))
                   .arg(in.ConsumeIntegralInRange<int>(0, 10000));
        break;
    default:
        break;
    }
    if (in.ConsumeBool()) {
        core = Text(in, 24) + core + Text(in, 24);
        clean = false;
    }
    return core;
}

// True for NAME or TABLE.NAME in ASCII letters, digits and underscores, with no digit in front. An
// empty name, "A." and "A.B.C" give false; the empty part is caught before p[0] is read.
bool PlainColumn(const QString& column) {
    const QStringList parts = column.split(u'.');
    if (parts.size() > 2)
        return false;
    for (const QString& p : parts) {
        if (p.isEmpty() || !(fuzz::IsAsciiLetter(p[0]) || p[0] == u'_'))
            return false;
        for (QChar c : p)
            if (!(fuzz::IsAsciiLetter(c) || fuzz::IsAsciiDigit(c) || c == u'_'))
                return false;
    }
    return true;
}

// Reads the tokens of one condition from position k on, failing on anything else.
class Reader {
public:
    Reader(const std::vector<SqlToken>& tokens, size_t k, const QString& statement)
        : m_t(tokens), m_k(k), m_statement(statement) {}
    size_t Position() const { return m_k; }

    // Hands out the token and steps past it. Fail must not return here, because the index below is
    // unchecked.
    const SqlToken& Next(const char* what) {
        if (m_k >= m_t.size())
            fuzz::Fail(what, m_statement);
        return m_t[m_k++];
    }
    // Names match in any letter case, so a lower-case keyword passes; symbols must match exactly.
    void Expect(SqlToken::Kind kind, const QString& text, const char* what) {
        const SqlToken& t = Next(what);
        if (t.kind != kind || t.text.compare(text, kind == SqlToken::Name ? Qt::CaseInsensitive
                                                                          : Qt::CaseSensitive) != 0)
            fuzz::Fail(what, m_statement);
    }
    // The expected word doubles as the failure message.
    void Word(const char* word) { Expect(SqlToken::Name, QString::fromLatin1(word), word); }
    void Symbol(const char* symbol) {
        Expect(SqlToken::Symbol, QString::fromLatin1(symbol), "a symbol out of place");
    }
    void ColumnName(const QString& column) {
        const QStringList parts = column.split(u'.');
        for (qsizetype p = 0; p < parts.size(); ++p) {
            if (p)
                Symbol(".");
            Expect(SqlToken::Name, parts[p], "the column is not the one chosen");
        }
    }
    // A literal in quotes, with its content.
    QString Quoted() {
        const SqlToken& t = Next("a literal is missing");
        if (t.kind != SqlToken::Literal)
            fuzz::Fail("the value is not one quoted literal", m_statement);
        return t.text;
    }
    // A number with an optional minus sign, as its text.
    QString Number() {
        // The minus is a symbol of its own, so -5 comes as two tokens and is joined again here. At
        // the end of the tokens the peek is skipped and Next reports the missing number.
        QString sign;
        if (m_k < m_t.size() && m_t[m_k].kind == SqlToken::Symbol && m_t[m_k].text == u"-") {
            sign = QStringLiteral("-");
            ++m_k;
        }
        const SqlToken& t = Next("a number is missing");
        if (t.kind != SqlToken::Number)
            fuzz::Fail("the value is not one number", m_statement);
        return sign + t.text;
    }

private:
    // Both references are borrowed: the tokens and the statement must outlive the reader.
    const std::vector<SqlToken>& m_t;
    size_t m_k;
    const QString& m_statement;
};

// Undoes the pattern and compares it with the value. For Contains, "%a!%b!!%" loses its outer
// wildcards, leaving "a!%b!!", which reads back as "a%b!".
void CheckLike(const QString& pattern, const QbeCriterion& c, const QString& statement) {
    QString p = pattern;
    const bool contains = c.op == QbeOperator::Contains;
    if ((contains && !p.startsWith(u'%')) || !p.endsWith(u'%'))
        fuzz::Fail("the pattern lacks its wildcards", statement);
    p = p.mid(contains ? 1 : 0);
    p.chop(1);
    QString value;
    for (qsizetype i = 0; i < p.size(); ++i) {
        // The escape takes the next character literally, whatever it is. A value "a!" written
        // without escaping gives "a!%", which is "a!" once the wildcard is cut off, and fails
        // here.
        if (p[i] == u'!') {
            if (i + 1 >= p.size())
                fuzz::Fail("the pattern ends in its escape character", statement);
            value += p[++i];
        } else if (p[i] == u'%' || p[i] == u'_') {
            fuzz::Fail("a wildcard of the value is not escaped", statement);
        } else {
            value += p[i];
        }
    }
    if (value != c.value)
        fuzz::Fail("the pattern does not hold the value", statement);
}

// The value's literal, where the comparison's right side stands.
void CheckValue(Reader& r, const QbeCriterion& c, const veltra::QbeOptions& o,
                const QString& statement) {
    // Each type other than Text first converts c.value with the rtl routine, so an accepted value
    // that does not convert is a failure, and then compares the literal with that result.
    switch (c.type) {
    case QbeFieldType::Text:
        if (r.Quoted() != c.value)
            fuzz::Fail("the literal does not read back as the value", statement);
        return;
    case QbeFieldType::Integer: {
        int64_t expected = 0;
        if (!rtl::TryStrToInt64(rtl::Trim(c.value), expected))
            fuzz::Fail("a value that is no integer was accepted", statement);
        const QString number = r.Number();
        bool ok = false;
        // toLongLong gives 0 for text it can't read, so without ok a malformed literal would pass
        // for the value 0. The call stands first because it sets ok.
        if (number.toLongLong(&ok) != expected || !ok)
            fuzz::Fail("the integer literal is not the value", statement);
        return;
    }
    case QbeFieldType::Float: {
        double expected = 0;
        if (!rtl::TryStrToFloat(c.value, expected))
            fuzz::Fail("a value that is no number was accepted", statement);
        const QByteArray number = r.Number().toLatin1();
        char* end = nullptr;
        const double v = std::strtod(number.constData(), &end);
        // *end is nonzero when strtod stopped before the end of the text. The comparison is exact,
        // so the literal needs enough digits to give the same double again.
        if (*end || v != expected || !std::isfinite(v))
            fuzz::Fail("the number literal is not the value", statement);
        return;
    }
    case QbeFieldType::DateTime: {
        // A copy, so setting the format here leaves the shared settings alone.
        rtl::TFormatSettings fs = rtl::FormatSettings();
        if (!o.dateFormat.isEmpty())
            fs.ShortDateFormat = o.dateFormat;
        rtl::TDateTime expected = 0;
        if (!rtl::TryStrToDate(c.value, expected, fs))
            fuzz::Fail("a value that is no date was accepted", statement);
        const QString literal = r.Quoted();
        uint16_t y = 0, m = 0, d = 0;
        rtl::DecodeDate(expected, y, m, d);
        // The literal has one form whatever format the value was typed in: 15/6/2024 read as
        // dd/MM/yyyy must give 2024-06-15 00:00:00.
        const QString wanted = QString::asprintf("%04d-%02d-%02d 00:00:00", y, m, d);
        if (literal != wanted)
            fuzz::Fail("the date literal is not the value's day", statement);
        return;
    }
    }
}

void CheckCondition(Reader& r, const QbeCriterion& c, const veltra::QbeOptions& o,
                    const QString& statement) {
    const bool text = c.type == QbeFieldType::Text;
    // Handled first because it has no right-hand value and takes no UPPER, even with that option
    // on.
    if (c.op == QbeOperator::IsEmpty) {
        r.ColumnName(c.column);
        r.Word("IS");
        r.Word("NULL");
        // A text column counts as empty when it is null or holds '', so it needs both tests.
        if (text) {
            r.Word("OR");
            r.ColumnName(c.column);
            r.Symbol("=");
            if (!r.Quoted().isEmpty())
                fuzz::Fail("the empty text is not ''", statement);
        }
        return;
    }
    const bool upper = text && o.upperCase;
    // Reads UPPER( before and ) after whatever inner reads. Both sides of the comparison go
    // through it, so UPPER on one side alone fails.
    auto side = [&](auto&& inner) {
        if (upper) {
            r.Word("UPPER");
            r.Symbol("(");
        }
        inner();
        if (upper)
            r.Symbol(")");
    };
    side([&] { r.ColumnName(c.column); });
    if (c.op == QbeOperator::BeginsWith || c.op == QbeOperator::Contains) {
        r.Word("LIKE");
        side([&] { CheckLike(r.Quoted(), c, statement); });
        r.Word("ESCAPE");
        if (r.Quoted() != u"!")
            fuzz::Fail("the escape character is not '!'", statement);
        return;
    }
    // Indexed by the operator's number, so the order must follow the first six values of
    // QbeOperator. The other three have returned above.
    static const char* const symbols[] = {"=", "<>", ">", "<", ">=", "<="};
    r.Symbol(symbols[int(c.op)]);
    side([&] { CheckValue(r, c, o, statement); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A fixed clock makes any date reading that consults the current day give the same result on
    // every run.
    rtl::SetClock([] { return rtl::EncodeDate(2024, 6, 15); });
    return 0;
}

// The order and ranges of the draws give the input bytes their meaning; changing them makes saved
// inputs stand for other cases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Base& base = kBases[in.ConsumeIntegralInRange<size_t>(0, std::size(kBases) - 1)];
    veltra::QbeOptions options;
    options.upperCase = in.ConsumeBool();
    options.dateFormat = QString::fromLatin1(
        kDateFormats[in.ConsumeIntegralInRange<size_t>(0, std::size(kDateFormats) - 1)]);

    QList<QbeCriterion> criteria;
    // One criterion that may be refused clears this for the whole statement. False does not mean
    // that a refusal is required.
    bool mustAccept = true;
    const int count = in.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < count; ++i) {
        QbeCriterion c;
        // About one draw in sixteen takes any text as the column name, to try names the builder
        // has to refuse.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
            c.column = Text(in, 16);
            c.type = QbeFieldType(in.ConsumeIntegralInRange<int>(0, 3));
        } else {
            const Column& col =
                kColumns[in.ConsumeIntegralInRange<size_t>(0, std::size(kColumns) - 1)];
            c.column = QString::fromLatin1(col.name);
            c.type = col.type;
        }
        c.op = QbeOperator(in.ConsumeIntegralInRange<int>(0, 8));
        bool clean = false;
        c.value = in.ConsumeBool() ? Text(in, 64) : Value(in, c.type, clean);
        const bool applies = veltra::QbeOperatorApplies(c.op, c.type);
        const bool isEmpty = c.op == QbeOperator::IsEmpty;
        // A NUL takes away the duty to accept a value. IsEmpty needs nothing of its value, so
        // there even a NUL does not matter.
        const bool textValue = c.type == QbeFieldType::Text && !c.value.contains(QChar(0));
        if (!PlainColumn(c.column) || !applies ||
            !(isEmpty || textValue || (clean && !c.value.contains(QChar(0)))))
            mustAccept = false;
        criteria << c;
    }

    const QString before = QString::fromUtf8(base.before);
    const QString after = QString::fromUtf8(base.after);
    QString statement;
    try {
        // The builder gets the joined text and has to find the cut itself. Only the conversion
        // error is caught: any other exception escapes and ends the run as a crash.
        statement = veltra::BuildQbeStatement(before + after, criteria, base.tag, options);
    } catch (const rtl::EConvertError& e) {
        if (mustAccept)
            fuzz::Fail("a value that fits its field was refused", e.Message());
        if (e.Message().isEmpty())
            fuzz::Fail("a refusal without a message", QString());
        return 0;
    }
    // The opposite check: once a statement is built, each of its criteria must have had a plain
    // column and a fitting operator.
    for (const QbeCriterion& c : criteria)
        if (!PlainColumn(c.column) || !veltra::QbeOperatorApplies(c.op, c.type))
            fuzz::Fail("a condition that cannot be built was accepted", statement);
    if (statement.contains(QChar(0)))
        fuzz::Fail("a NUL reached the statement", statement);

    // The statement's tokens: the base's before, the conditions, the base's after.
    const std::vector<SqlToken> tokens = fuzz::LexSql(statement);
    const std::vector<SqlToken> head = fuzz::LexSql(before);
    const std::vector<SqlToken> tail = fuzz::LexSql(after);
    // Positions are left out, since the inserted conditions shift everything after them.
    auto same = [](const SqlToken& a, const SqlToken& b) {
        return a.kind == b.kind && a.text == b.text;
    };
    // Also keeps the loop over head within the tokens.
    if (tokens.size() < head.size() + tail.size())
        fuzz::Fail("the statement lost tokens of its base", statement);
    for (size_t k = 0; k < head.size(); ++k)
        if (!same(tokens[k], head[k]))
            fuzz::Fail("the base before the conditions changed", statement);
    Reader r(tokens, head.size(), statement);
    for (qsizetype i = 0; i < criteria.size(); ++i) {
        // With two criteria, a base without WHERE must go on as WHERE (...) AND (...), and one
        // that has it as AND (...) AND (...).
        r.Word(i == 0 && base.tag != 1 ? "WHERE" : "AND");
        // The parentheses keep the OR of an IsEmpty condition from taking in its neighbours, as
        // AND binds tighter.
        r.Symbol("(");
        CheckCondition(r, criteria[i], options, statement);
        r.Symbol(")");
    }
    // The equal counts also bound the loop below.
    if (tokens.size() - r.Position() != tail.size())
        fuzz::Fail("something stands between the conditions and the rest", statement);
    for (size_t k = 0; k < tail.size(); ++k)
        if (!same(tokens[r.Position() + k], tail[k]))
            fuzz::Fail("the base after the conditions changed", statement);
    return 0;
}
