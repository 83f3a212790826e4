#include "OptionTable.h"

#include <set>

namespace hosts {

namespace {

// Whether a word is one of QApplication's own options, and whether it takes a value.
bool IsQtOption(const QString& word, bool& takesValue) {
    // QGuiApplication and QApplication read these with one dash or two.
    static const QStringList withValue = {
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("display"),
        QStringLiteral("geometry"),        QStringLiteral("style"),
        QStringLiteral("stylesheet"),      QStringLiteral("session")};
    static const QStringList withoutValue = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                                             QStringLiteral("dograb"), QStringLiteral("sync"),
                                             QStringLiteral("widgetcount")};
    if (!word.startsWith(u'-'))
        return false;
    QString name = word.mid(word.startsWith(QStringLiteral("--")) ? 2 : 1);
    if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
        // "-style=fusion": the value is in the word.
        takesValue = false;
        return withValue.contains(name.left(eq));
    }
    if (withValue.contains(name)) {
        takesValue = true;
        return true;
    }
    if (withoutValue.contains(name)) {
        takesValue = false;
        return true;
    }
    return false;
}

// One option word after another, with the value written in it after '=', if any.
class ArgumentReader {
public:
    explicit ArgumentReader(const QStringList& arguments) : m_args(arguments) {}

    // Moves to the next option of ours; false at the end. Qt's options are stepped over. A word
    // that is no option raises UsageError.
    bool Next() {
        while (m_pos < m_args.size()) {
            const QString& word = m_args[m_pos++];
            bool takesValue = false;
            if (IsQtOption(word, takesValue)) {
                if (takesValue)
                    ++m_pos;
                continue;
            }
            m_inline.reset();
            if (word == QStringLiteral("-h")) {
                m_name = QStringLiteral("h");
                return true;
            }
            if (!word.startsWith(QStringLiteral("--")) || word.size() == 2)
                throw UsageError(QStringLiteral("argumento inesperado '%1'").arg(word));
            m_name = word.mid(2);
            if (const qsizetype eq = m_name.indexOf(u'='); eq >= 0) {
                m_inline = m_name.mid(eq + 1);
                m_name = m_name.left(eq);
            }
            return true;
        }
        return false;
    }

    // The option's name without its dashes ("db", "h" for -h).
    const QString& Name() const { return m_name; }

    // The option's value as its table entry reads it.
    std::optional<QString> Value(OptionValue kind) {
        switch (kind) {
        case OptionValue::None:
            if (m_inline)
                throw UsageError(QStringLiteral("--%1 no lleva valor").arg(m_name));
            return std::nullopt;
        case OptionValue::Inline:
            return m_inline;
        case OptionValue::Required:
            break;
        }
        if (m_inline)
            return m_inline;
        if (m_pos >= m_args.size())
            throw UsageError(QStringLiteral("--%1 necesita un valor").arg(m_name));
        return m_args[m_pos++];
    }

private:
    const QStringList& m_args;
    qsizetype m_pos = 0;
    QString m_name;
    std::optional<QString> m_inline;
};

const Option* Find(const std::vector<OptionGroup>& groups, const QString& name) {
    for (const OptionGroup& group : groups)
        for (const Option& option : group.options)
            if (option.names.contains(name))
                return &option;
    return nullptr;
}

// "  --db ARCHIVO          base de ..."; a syntax too long for its column on a line of its own.
QString HelpLines(const Option& option) {
    constexpr qsizetype kSyntaxWidth = 22;
    const QString indent(2 + kSyntaxWidth, u' ');
    QString text = QStringLiteral("  ") + option.syntax;
    if (option.syntax.size() < kSyntaxWidth)
        text += QString(kSyntaxWidth - option.syntax.size(), u' ');
    else
        text += u'\n' + indent;
    text += QString(option.help).replace(u'\n', u'\n' + indent);
    return text + u'\n';
}

} // namespace

void ReadOptions(const QStringList& arguments, const std::vector<OptionGroup>& groups) {
    ArgumentReader reader(arguments);
    std::set<const Option*> seen;
    while (reader.Next()) {
        const Option* option = Find(groups, reader.Name());
        if (!option)
            throw UsageError(QStringLiteral("opción desconocida '--%1'").arg(reader.Name()));
        if (option->once && !seen.insert(option).second)
            throw UsageError(QStringLiteral("--%1 aparece más de una vez").arg(reader.Name()));
        option->take(reader.Value(option->value));
    }
}

QString OptionsHelp(const std::vector<OptionGroup>& groups) {
    QString text;
    for (const OptionGroup& group : groups) {
        if (!text.isEmpty())
            text += u'\n';
        text += group.heading;
        for (const Option& option : group.options)
            if (!option.syntax.isEmpty())
                text += HelpLines(option);
    }
    return text;
}

Option FlagOption(QStringList names, bool& flag, QString syntax, QString help) {
    return {std::move(names),
            OptionValue::None,
            false,
            [&flag](const std::optional<QString>&) { flag = true; },
            std::move(syntax),
            std::move(help)};
}

Option ValueOption(const QString& name, std::optional<QString>& slot, QString syntax,
                   QString help) {
    return {{name},
            OptionValue::Required,
            true,
            [&slot](const std::optional<QString>& value) { slot = value; },
            std::move(syntax),
            std::move(help)};
}

} // namespace hosts
