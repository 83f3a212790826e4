#pragma once
// nmirbto-export's command line.
#include "CommandLine.h"
#include "QbeFilter.h"
#include "Reports.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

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
    QString totals;      // "", "text" or "csv": the totals by account after a journal run
    bool history = false; // list the history of runs and stop
    bool noDuplicate = false;
};

// Raises UsageError.
ExportOptions ParseExportOptions(const QStringList& arguments);
QString ExportUsage();

// A date written YYYY-MM-DD; raises UsageError naming the option.
QDate ParseIsoDate(const QString& option, const QString& text);

} // namespace hosts
