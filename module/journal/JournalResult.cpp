#include "journal/JournalResult.h"

#include "rtl/FormatSettings.h"

#include <QFileInfo>

namespace journal {

namespace {

QString NameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

QStringList SummaryLines(const RunResult& r) {
    QStringList written;
    if (!r.headerFile.isEmpty())
        written << NameOf(r.headerFile);
    if (r.linesSaved)
        written << NameOf(r.chosenFile);
    const QString files = written.isEmpty()
                              ? QStringLiteral("Ningún archivo escrito")
                              : QStringLiteral("Archivos: ") + written.join(QStringLiteral(", "));
    if (!r.linesSaved) {
        const QString why = r.stopped ? QStringLiteral("Proceso detenido")
                                      : QStringLiteral("El proceso terminó con error");
        return {files, why + QStringLiteral("; ") + NameOf(r.chosenFile) +
                           QStringLiteral(" no se guardó")};
    }
    const QChar sep = rtl::FormatSettings().DecimalSeparator;
    QString figures = QStringLiteral("%1 %2 · Débito %3 · Crédito %4 · ")
                          .arg(r.lines)
                          .arg(r.lines == 1 ? QStringLiteral("línea") : QStringLiteral("líneas"))
                          .arg(r.debit.ToString(sep), r.credit.ToString(sep));
    figures += r.Balanced() ? QStringLiteral("cuadra") : QStringLiteral("NO CUADRA");
    return {files, figures};
}

} // namespace journal
