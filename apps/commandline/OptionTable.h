#pragma once
// The one option reader of both hosts: each host describes its options in a table (the names,
// how a value is given, whether a second one is refused, what takes the value, the help line) and
// the table reads the command line and writes the help. "--name value" and "--name=value" are
// the same; Qt's own options (-platform offscreen, -display :1, ...) are stepped over, left to
// QApplication. Qt's QCommandLineParser is not used: it would read Qt's options as ours and word
// its refusals in its own way.
#include "UsageError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace hosts {

// How an option takes its value.
enum class OptionValue {
    None,     // "--quiet"; "--quiet=yes" is refused
    Required, // "--db FILE" or "--db=FILE": the next word, whatever it looks like
    Inline,   // "--totals" or "--totals=csv": only the text after '=' is a value
};

struct Option {
    QStringList names; // without their dashes; "h" is -h
    OptionValue value = OptionValue::None;
    bool once = false; // a second one is a usage error
    // Takes the value: nothing for an option without one or an inline value not given. Raises
    // UsageError for a value it refuses.
    std::function<void(const std::optional<QString>&)> take;
    QString syntax; // "--db ARCHIVO" as the help shows it; empty: not in the help
    QString help;   // the description, its lines as the help shows them, '\n' between them
};

// The options a help shows under one heading.
struct OptionGroup {
    QString heading; // its lines, each ending in '\n'
    std::vector<Option> options;
};

// Reads arguments (without the program's name), handing each option met its value at once.
// Raises UsageError for a word that is no option, an unknown option, a value missing or not
// wanted, and a once-only option given twice.
void ReadOptions(const QStringList& arguments, const std::vector<OptionGroup>& groups);

// The groups' headings and help lines, a blank line between two groups.
QString OptionsHelp(const std::vector<OptionGroup>& groups);

// An option without a value that sets flag.
Option FlagOption(QStringList names, bool& flag, QString syntax, QString help);
// An option with a value, given once, that keeps it in slot.
Option ValueOption(const QString& name, std::optional<QString>& slot, QString syntax, QString help);

} // namespace hosts
