#pragma once
// nmirbto-export's command line.
#include "CommandLine.h"
#include "QbeFilter.h"
#include "Reports.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hosts {

struct ExportOptions {
    SessionOptions session;
    bool help = false;
    bool version = false;
    const ReportType* report = nullptr;
    QDate from; // invalid: the form's own default is kept
    QDate to;
    QString prototype;
    QList<QbeFilter> filters;
    QString out;
    bool quiet = false;
    // --decimals: the places of the amounts' precision for the Debit and Credit totals; nothing
    // when not given (the settings file's, else 2).
    std::optional<int> decimals;
    QString totals;          // "", "text" or "csv": the totals by account after a journal run
    bool history = false;    // list the history of runs and stop
    bool historyAll = false; // every run, not the last 200
    bool noDuplicate = false;
    bool json = false; // the result as one JSON document on standard output, the prose on stderr
};

// Raises UsageError.
ExportOptions ParseExportOptions(const QStringList& arguments);
QString ExportUsage();

// The places of an amount precision, "0" to "6"; nothing for anything else.
std::optional<int> ParseAmountDecimals(const QString& text);

// A date written YYYY-MM-DD; raises UsageError naming the option.
QDate ParseIsoDate(const QString& option, const QString& text);

} // namespace hosts
