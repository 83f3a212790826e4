// The parameter scanner of statement texts on any text, against a lexer of its own: the :NAMEs
// it reports are exactly those that stand in code (not in a literal, a quoted name or a comment);
// the positional form is the text with exactly those replaced; a second statement is reported
// exactly when code follows the first statement's semicolon.
#include "FuzzInput.h"
#include "SqlLexer.h"
#include "db/SqlText.h"

#include <QStringList>

namespace {

struct Ref {
    qsizetype position;
    QString name;
    bool operator==(const Ref&) const = default;
};

std::vector<fuzz::SqlToken> Lex(const QString& s) {
    return fuzz::LexSql(s, {.escapeStrings = true, .params = true});
}

bool ExpectedSecondStatement(const QString& s) {
    bool ended = false;
    for (const fuzz::SqlToken& t : Lex(s)) {
        const bool comment = t.kind == fuzz::SqlToken::Comment ||
                             (t.kind == fuzz::SqlToken::Unterminated && s[t.begin] == u'/');
        if (t.kind == fuzz::SqlToken::Symbol && t.text == QLatin1String(";"))
            ended = true;
        else if (ended && !comment)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QString sql = fuzz::TextFrom(data + 1, size - 1, data[0]);

    const std::vector<db::SqlParamRef> found = db::FindSqlParams(sql);
    std::vector<Ref> got;
    for (const db::SqlParamRef& r : found) {
        if (r.length != r.name.size() + 1 || sql.mid(r.position + 1, r.name.size()) != r.name)
            fuzz::Fail("a parameter's position, length and name disagree", sql);
        got.push_back({r.position, r.name});
    }
    std::vector<Ref> expectedRefs;
    for (const fuzz::SqlToken& t : Lex(sql))
        if (t.kind == fuzz::SqlToken::Param)
            expectedRefs.push_back({t.begin, t.text});
    if (got != expectedRefs)
        fuzz::Fail("the parameters found are not the colons in code", sql);

    // The names once each, letter case aside, in order of first use.
    QStringList names;
    for (const Ref& r : got)
        if (!names.contains(r.name, Qt::CaseInsensitive))
            names << r.name;
    if (db::SqlParamNames(sql) != names)
        fuzz::Fail("the parameter names are not the first spelling of each", sql);

    const db::PositionalSql positional = db::ToPositionalParams(sql);
    if (positional.names != names)
        fuzz::Fail("the positional names differ from the parameter names", sql);
    QString expected;
    qsizetype copied = 0;
    for (const Ref& r : got) {
        expected += sql.mid(copied, r.position - copied);
        qsizetype index = 0;
        while (names[index].compare(r.name, Qt::CaseInsensitive) != 0)
            ++index;
        expected += u'$' + QString::number(index + 1);
        copied = r.position + r.name.size() + 1;
    }
    expected += sql.mid(copied);
    if (positional.text != expected)
        fuzz::Fail("the positional text is not the text with its parameters numbered", sql);

    if (db::HasSecondStatement(sql) != ExpectedSecondStatement(sql))
        fuzz::Fail(db::HasSecondStatement(sql) ? "a second statement reported where there is none"
                                               : "a second statement missed",
                   sql);
    return 0;
}
