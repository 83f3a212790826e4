/*
 * Sums a run's amounts as exact decimals and words the outcome for the person. AddAmount and
 * AddMissingAmount are fed line by line, and once either turns totalsAvailable off it stays off
 * for that result. Balanced and SummaryLines read what was gathered, so they make sense after the
 * last line.
 */
#include "journal/JournalResult.h"

#include "rtl/FormatSettings.h"

#include <QFileInfo>

namespace journal {

namespace {

QString NameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

void RunResult::AddAmount(const QString& amountText, bool underDebit) {
    if (!totalsAvailable)
        return;
    // The point is fixed here because the text is the file's own; the session's separator matters
    // just for display in SummaryLines.
    const std::optional<rtl::TDecimal> amount = rtl::TDecimal::TryParse(amountText, u'.');
    totalsAvailable = amount && (underDebit ? debit : credit).TryAdd(*amount);
}

void RunResult::AddMissingAmount() {
    amountMissing = true;
    totalsAvailable = false;
}

bool RunResult::Balanced() const {
    if (!totalsAvailable)
        return false;
    // The unrounded totals are compared. With 2 decimals, Debit 0.004 and Credit 0.006 differ by
    // 0.002, under 0.005, and so balance although they are shown as 0.00 and 0.01.
    rtl::TDecimal difference = debit;
    return difference.TryAdd(credit.Negated()) && difference.BelowHalfUnit(decimals);
}

QString StoppedMessage(const QString& reportCaption) {
    const QString what = reportCaption.isEmpty() ? QStringLiteral("Interfaz")
                                                 : QStringLiteral("Interfaz ") + reportCaption;
    return what + QStringLiteral(" detenida: no se guardó ningún archivo");
}

QStringList SummaryLines(const RunResult& r) {
    QStringList written;
    if (!r.headerFile.isEmpty())
        written << NameOf(r.headerFile);
    if (r.linesSaved)
        written << NameOf(r.chosenFile);
    const QString files = written.isEmpty()
                              ? QStringLiteral("Ningún archivo escrito")
                              : QStringLiteral("Archivos: ") + written.join(QStringLiteral(", "));
    // Without a saved lines file the figures describe nothing on disk, so the second line gives
    // the reason instead.
    if (!r.linesSaved) {
        if (r.stopped)
            return {files, StoppedMessage(r.caption)};
        return {files, QStringLiteral("El proceso terminó con error; ") + NameOf(r.chosenFile) +
                           QStringLiteral(" no se guardó")};
    }
    const QChar sep = rtl::FormatSettings().DecimalSeparator;
    QString figures = QStringLiteral("%1 %2 · ")
                          .arg(r.lines)
                          .arg(r.lines == 1 ? QStringLiteral("línea") : QStringLiteral("líneas"));
    // A missing amount is named ahead of an inexact sum, even when both happened.
    if (!r.totalsAvailable)
        return {files,
                figures + QStringLiteral("Débito y Crédito: totales no disponibles (") +
                    (r.amountMissing
                         ? QStringLiteral("una línea no tiene importe")
                         : QStringLiteral("un importe pasa de lo que se suma con exactitud")) +
                    u')'};
    figures += QStringLiteral("Débito %1 · Crédito %2 · ")
                   .arg(r.debit.RoundedTo(r.decimals).ToString(sep),
                        r.credit.RoundedTo(r.decimals).ToString(sep));
    figures += r.Balanced() ? QStringLiteral("cuadra") : QStringLiteral("NO CUADRA");
    return {files, figures};
}

} // namespace journal
