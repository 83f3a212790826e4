/*
 * Builds two dialogs of sortable, read-only tables: one for the review of a single run, one for
 * the recorded runs. Each is built once with empty tables; Show or Reload then turns records into
 * rows of items, and Fill puts them in the table in place of what was there. Cells hold text, and
 * the item classes decide how that text sorts. The grand total is kept apart from the table in
 * m_grandTotal, which serves both the label under it and the clipboard text, so TotalsText has
 * totals to give only after Show.
 */
#include "ReviewWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace hosts {

namespace {

// Sorts by the number its text holds; shows the text as it is.
class NumberItem : public QTableWidgetItem {
public:
    explicit NumberItem(const QString& text) : QTableWidgetItem(text) {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        return text().toDouble() < other.text().toDouble();
    }
};

// Sorts by the moment it holds, not by its day-first text.
class TimeItem : public QTableWidgetItem {
public:
    explicit TimeItem(const QDateTime& time)
        : QTableWidgetItem(time.toString(QStringLiteral("dd/MM/yyyy HH:mm"))), m_time(time) {}
    bool operator<(const QTableWidgetItem& other) const override {
        const auto* o = dynamic_cast<const TimeItem*>(&other);
        // By text, 31/12 of one year would come after 01/01 of the next. An item of another class
        // falls back to the plain text order.
        return o ? m_time < o->m_time : QTableWidgetItem::operator<(other);
    }

private:
    QDateTime m_time;
};

// In pixels. Fill holds the columns to it except the last, which stretches.
constexpr int kWidestColumn = 300;

// A cell whose whole text is also its tip, for values that may not fit their column.
QTableWidgetItem* LongItem(const QString& text) {
    // The item has no owner until setItem hands it to a table.
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

QTableWidget* NewTable(QWidget* parent, const QStringList& headers) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    // Sorting is on for clicks on the headings; Fill has to turn it off while it writes.
    t->setSortingEnabled(true);
    return t;
}

// The table takes ownership of the items through setItem, which also deletes the item a cell had
// before. Each inner list is one row, in the order of the table's columns.
void Fill(QTableWidget* t, const QList<QList<QTableWidgetItem*>>& rows) {
    // With sorting on, setting a cell of the sorted column moves its row at once, and the rest of
    // that row's cells would land in another one.
    t->setSortingEnabled(false);
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            t->setItem(r, c, rows[r][c]);
    // Measured first, then capped: a column that needs 120 stays at 120, one that needs 900
    // becomes 300.
    t->resizeColumnsToContents();
    // A long value (a database's path, a rule) leaves the other columns in sight: its column is
    // held to a width, and the cell says the whole value when pointed at.
    const int last = t->columnCount() - 1;
    for (int c = 0; c < last; ++c)
        t->setColumnWidth(c, std::min(t->columnWidth(c), kWidestColumn));
    // The last column takes what room is left (it stretches), its heading in sight.
    t->setColumnWidth(last, t->horizontalHeader()->sectionSizeHint(last));
    // Turning sorting on sorts at once by the heading's current mark, perhaps a column chosen
    // before this refill; the call below then goes back to the first column.
    t->setSortingEnabled(true);
    // In the order given (files, then rows; accounts, then third parties) until the person sorts.
    t->sortItems(0, Qt::AscendingOrder);
}

QPushButton* CloseButton(QDialog* dialog) {
    auto* close = new QPushButton(QStringLiteral("C&errar"), dialog);
    // reject hides the dialog without destroying it, so the same window can be filled and shown
    // again.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    return close;
}

QString Plural(long long n, const char* one, const char* many) {
    // Zero takes the plural: "0 líneas", "1 línea", "2 líneas". The words arrive as UTF-8 bytes
    // because of their accents, hence fromUtf8.
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

VerificationWindow::VerificationWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Verificacion"));
    setWindowTitle(QStringLiteral("Verificación"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    // Selectable, so that a checksum can be copied from the summary.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summary);
    // The findings become tab 0 and the totals tab 1. Show uses those numbers, so the order of the
    // addTab calls matters.
    m_tabs = new QTabWidget(this);
    m_findings = NewTable(m_tabs, {QStringLiteral("Archivo"), QStringLiteral("Fila"),
                                   QStringLiteral("Columna"), QStringLiteral("Gravedad"),
                                   QStringLiteral("Regla")});
    m_findings->setObjectName(QStringLiteral("Hallazgos"));
    // A rule is a sentence, often with the values it found: its row grows to show it whole.
    m_findings->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tabs->addTab(m_findings, QStringLiteral("Hallazgos"));
    auto* totalsPage = new QWidget(m_tabs);
    auto* totalsLayout = new QVBoxLayout(totalsPage);
    m_totals = NewTable(totalsPage, {QStringLiteral("AccountCode"), QStringLiteral("U_InfoCo01"),
                                     QStringLiteral("Debit"), QStringLiteral("Credit"),
                                     QStringLiteral("Líneas")});
    m_totals->setObjectName(QStringLiteral("TotalesPorCuenta"));
    totalsLayout->addWidget(m_totals);
    m_grand = new QLabel(totalsPage);
    m_grand->setObjectName(QStringLiteral("TotalGeneral"));
    totalsLayout->addWidget(m_grand);
    // The text is built at the moment of the click, so it follows the sorting then on screen.
    auto* copy = new QPushButton(QStringLiteral("&Copiar al portapapeles"), totalsPage);
    copy->setObjectName(QStringLiteral("CopiarTotales"));
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(TotalsText()); });
    totalsLayout->addWidget(copy, 0, Qt::AlignRight);
    m_tabs->addTab(totalsPage, QStringLiteral("Totales por cuenta"));
    layout->addWidget(m_tabs, 1);
    layout->addWidget(CloseButton(this), 0, Qt::AlignRight);
    resize(820, 480);
}

// Refills the summary, both tables, the grand total and the state of the tabs, so nothing of an
// earlier review stays behind. No reference to review is kept.
void VerificationWindow::Show(const RunReview& review) {
    const Verification& v = review.verification;
    QStringList lines;
    for (const WrittenFile& f : v.files)
        lines << QStringLiteral("%1: %2 bytes, %3, SHA-256 %4")
                     .arg(QFileInfo(f.path).fileName())
                     .arg(f.size)
                     .arg(Plural(f.lines, v.journal ? "línea" : "fila",
                                 v.journal ? "líneas" : "filas"))
                     .arg(QString::fromLatin1(f.sha256));
    const long long warnings = v.Count(Severity::Warning);
    if (v.Rejected())
        lines << QStringLiteral("<b>") + VerdictText(v) + QStringLiteral(".</b>");
    else
        lines << VerdictText(v) + u'.';
    if (warnings > 0)
        lines << Plural(warnings, "aviso", "avisos");
    if (v.journal)
        lines << (v.Balanced() ? QStringLiteral("El asiento cuadra.")
                               : QStringLiteral("<b>El asiento no se muestra cuadrado.</b>"));
    // The label receives markup, so a "<" or "&" in this text has to be escaped to show as itself.
    if (!review.overlap.isEmpty())
        lines << QStringLiteral("<b>") + review.overlap.toHtmlEscaped() + QStringLiteral("</b>");
    if (!review.historyError.isEmpty())
        lines << review.historyError.toHtmlEscaped() +
                     QStringLiteral("; la corrida no quedó en el historial");
    m_summary->setText(lines.join(QStringLiteral("<br>")));

    QList<QList<QTableWidgetItem*>> rows;
    // The cells follow the order of the headings given to NewTable. A finding about no particular
    // row shows an empty cell there, which NumberItem sorts as 0, ahead of row 1.
    for (const Finding& f : v.findings)
        rows << QList<QTableWidgetItem*>{
            new QTableWidgetItem(f.file),
            new NumberItem(f.row > 0 ? QString::number(f.row) : QString()),
            new QTableWidgetItem(f.column), new QTableWidgetItem(SeverityText(f.severity)),
            LongItem(f.rule)};
    Fill(m_findings, rows);
    // The items now belong to m_findings; clearing the list only forgets the pointers.
    rows.clear();
    for (const AccountTotal& t : v.totals)
        rows << QList<QTableWidgetItem*>{new QTableWidgetItem(t.account),
                                         new QTableWidgetItem(t.thirdParty),
                                         new NumberItem(t.debit.ToString(u'.', v.decimals)),
                                         new NumberItem(t.credit.ToString(u'.', v.decimals)),
                                         new NumberItem(QString::number(t.lines))};
    Fill(m_totals, rows);
    // Under the table, not in it: the grand totals stay where they are whatever the sorting.
    const QString na = QStringLiteral("no disponible");
    // Five cells in the order of the totals table's columns, so that TotalsText can append them as
    // one more row; cells 2 and 3 are the debit and credit the label shows. They come from the
    // verification, not from adding up the table, and read "no disponible" when it does not know
    // them.
    m_grandTotal = {
        QStringLiteral("TOTAL"), QString(), v.totalsKnown ? v.debit.ToString(u'.', v.decimals) : na,
        v.totalsKnown ? v.credit.ToString(u'.', v.decimals) : na, QString::number(v.rows)};
    m_grand->setText(QStringLiteral("<b>Total</b>: Débito %1 · Crédito %2 · %3")
                         .arg(m_grandTotal[2], m_grandTotal[3], Plural(v.rows, "línea", "líneas")));
    // The totals tab can be opened only for a journal. Going back to tab 0 keeps a page disabled
    // now, but open since an earlier run, from staying in front.
    m_tabs->setTabEnabled(1, v.journal);
    m_tabs->setCurrentIndex(0);
}

// Reads the table as it stands, so the rows come in the order the person has sorted them. Before
// the first Show there are no rows and m_grandTotal is empty, so only the heading line comes out.
QString VerificationWindow::TotalsText() const {
    QStringList lines;
    QStringList header;
    for (int c = 0; c < m_totals->columnCount(); ++c)
        header << m_totals->horizontalHeaderItem(c)->text();
    lines << header.join(u'\t');
    for (int r = 0; r < m_totals->rowCount(); ++r) {
        QStringList cells;
        // item() is null for a cell that was never set; an empty text in its place keeps the tabs
        // in step with the headings.
        for (int c = 0; c < m_totals->columnCount(); ++c)
            cells << (m_totals->item(r, c) ? m_totals->item(r, c)->text() : QString());
        lines << cells.join(u'\t');
    }
    if (!m_grandTotal.isEmpty())
        lines << m_grandTotal.join(u'\t');
    return lines.join(u'\n') + u'\n';
}

HistoryWindow::HistoryWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Historial"));
    setWindowTitle(QStringLiteral("Historial"));
    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_note);
    // Twelve headings: the rows that Reload builds must have the same twelve cells in the same
    // order.
    m_runs = NewTable(
        this, {QStringLiteral("Fecha"), QStringLiteral("Programa"), QStringLiteral("Empresa"),
               QStringLiteral("Reporte"), QStringLiteral("Desde"), QStringLiteral("Hasta"),
               QStringLiteral("Prototipo"), QStringLiteral("Líneas"), QStringLiteral("Débito"),
               QStringLiteral("Crédito"), QStringLiteral("Base"), QStringLiteral("Archivos")});
    m_runs->setObjectName(QStringLiteral("Corridas"));
    layout->addWidget(m_runs, 1);
    layout->addWidget(CloseButton(this), 0, Qt::AlignRight);
    resize(1280, 420);
}

void HistoryWindow::Reload(const RunHistory& history) {
    QString error;
    // The last runs, as --history lists them: a history of years would fill the table for long.
    constexpr long long kShown = 200;
    // One more run than is shown is asked for, to learn whether there are older ones: 201 records
    // back means there are. All gives the oldest first, so the extra one is at the front.
    QList<RunRecord> records = history.All(error, kShown + 1);
    const bool more = records.size() > kShown;
    if (more)
        records.removeFirst();
    // An error takes the place of the usual note; the records read before it still fill the table.
    m_note->setText(!error.isEmpty() ? error
                    : more           ? QStringLiteral("Las últimas %1 corridas registradas en %2")
                                 .arg(kShown)
                                 .arg(history.Path())
                           : QStringLiteral("Corridas registradas en %1").arg(history.Path()));
    QList<QList<QTableWidgetItem*>> rows;
    for (const RunRecord& r : records) {
        // Only the first twelve characters of each checksum are shown, to keep the line short.
        QStringList files;
        for (const WrittenFile& f : r.files)
            files << QStringLiteral("%1 (%2 bytes, SHA-256 %3)")
                         .arg(f.path)
                         .arg(f.size)
                         .arg(QString::fromLatin1(f.sha256.left(12)));
        rows << QList<QTableWidgetItem*>{
            new TimeItem(r.time),
            new QTableWidgetItem(r.host),
            new NumberItem(QString::number(r.company)),
            new QTableWidgetItem(r.report),
            new QTableWidgetItem(r.from.toString(QStringLiteral("dd/MM/yyyy"))),
            new QTableWidgetItem(r.to.toString(QStringLiteral("dd/MM/yyyy"))),
            new QTableWidgetItem(r.prototype),
            new NumberItem(QString::number(r.lines)),
            new NumberItem(r.debit),
            new NumberItem(r.credit),
            LongItem(DatabaseText(r)),
            new QTableWidgetItem(files.join(QStringLiteral("; ")))};
        // The last cell holds the run's files on a single line; its tip gives them one to a line.
        rows.last().last()->setToolTip(files.join(u'\n'));
    }
    // Fill sorts by the first column, here a TimeItem, so the oldest run shown comes first.
    Fill(m_runs, rows);
}

} // namespace hosts
