/*
 * Carries out one journal run: it opens the summary of the movements, turns its rows into lines of
 * text and hands over the lines file and the header file to be saved together. Run opens the
 * summary and then enters RunInFrame, for which Targets, Write and Files supply the names, the
 * text and the files. Targets must come before Write, and Write before Files, since each uses what
 * the earlier one left in the members. The figures gather in m_result along the way, and
 * ShowResult passes them on.
 */
#include "journal/JournalRun.h"

#include "db/DataSet.h"
#include "journal/JournalFormat.h"
#include "journal/MovementQuery.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <cmath>

namespace journal {

QString EmptyResultMessage() {
    return QStringLiteral(
        "ERROR: No hay registros de movimientos contables que cumplan con los "
        "parámetros (Tipo de contabilización y/o conceptos dentro del prototipo)");
}

QString ClosingMessage(const QString& reportCaption) {
    // With no report type selected there is no caption to name.
    if (reportCaption.isEmpty())
        return QStringLiteral("Interfaz generada exitosamente");
    return QStringLiteral("Interfaz ") + reportCaption + QStringLiteral(" generada exitosamente");
}

// The summary takes its condition from the preview's command text, so it covers what the person
// filtered there; the preview is read for its text alone. The text grows in stages: condition,
// report type, then grouping and order.
void OpenSummary(db::DataSet& preview, db::DataSet& summary, const RunParameters& params) {
    const QString condition = CarriedOverCondition(preview.CommandText());
    summary.Close();
    summary.SetCommandText(SelectPiece() + condition);
    summary.SetCommandText(summary.CommandText() + ReportTypePieces(params.reportType));
    // The parameter is bound once the report type's pieces are in the text, and its value has to
    // outlast the SetCommandText that adds the grouping.
    if (UsesPrototype(params.reportType))
        summary.ParamByName(QStringLiteral("P_COD_PROT")).SetAsInteger(params.codProt);
    summary.SetCommandText(summary.CommandText() + GroupPieces() + OrderPieces());
    summary.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(params.fecInic);
    // The end date is bound as its last instant, so a movement stamped 15:00 on the final day is
    // not cut off as it would be by midnight.
    summary.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsLastInstantOf(params.fecFina);
    summary.Open();
}

// The base is built first and takes host out of context before the rest moves into m_context, so
// m_context.host may be left empty and must not be relied on.
JournalRun::JournalRun(RunContext context, RunParameters params)
    : run::RunFrame(std::move(context.host)), m_context(std::move(context)),
      m_params(std::move(params)) {}

// Reads the row the summary stands on, so it has to run before WriteMovements advances the cursor.
// Run has already refused an empty summary, so there is a first row.
void JournalRun::BuildHeader(db::DataSet& summary, QStringList& list) {
    list = HeaderLines(summary.FieldByName(QStringLiteral("FEC_PROC"))->AsDateTime(),
                       summary.FieldByName(QStringLiteral("DtfNmbIpro"))->AsString());
}

void JournalRun::Run() {
    {
        // Read whole before the save dialog: on a month of millions of movements, seconds.
        const std::shared_ptr<void> waiting =
            LongRead(QStringLiteral("Resumiendo los movimientos"));
        // The inner block ends right after this call, which lets go of the waiting notice before
        // an error is raised or the frame starts.
        OpenSummary(*m_context.preview, *m_context.summary, m_params);
    }
    // Checked before the frame starts, so an empty period ends in this message and no file is
    // built.
    if (m_context.summary->IsEmpty())
        throw rtl::Exception(EmptyResultMessage());
    RunInFrame();
}

// Keeps both names for later: Write opens the lines under the chosen name and Files pairs each
// name with its text. Returning both tells the frame about the header file too, which the person
// never typed.
QStringList JournalRun::Targets(const QString& chosenFile) {
    m_result.chosenFile = chosenFile;
    m_result.caption = m_params.reportCaption;
    m_result.decimals = m_params.amountDecimals;
    m_headerFile = HeaderFileName(chosenFile);
    return {chosenFile, m_headerFile};
}

void JournalRun::Write(run::IProgreso& progress) {
    db::DataSet& summary = *m_context.summary;
    m_lines.emplace(m_result.chosenFile);
    progress.Inicializar(summary.RecordCount(), true);
    // The header's text comes from the first row; it is saved with the lines at the end, so the
    // pair on disk is always of one run.
    BuildHeader(summary, m_header);
    m_lines->Append(LinesColumnRow());
    m_lines->Append(LinesColumnRow());
    WriteMovements(progress);
}

// The summary's columns, found once for the whole loop.
struct JournalRun::Columns {
    // The fields are looked up by name once and then read the summary's current row, so the same
    // pointers serve each turn of the loop. They belong to the summary and must not be used once
    // it is closed.
    explicit Columns(db::DataSet& summary)
        : codCont(summary.FieldByName(QStringLiteral("COD_CONT"))),
          codCuen(summary.FieldByName(QStringLiteral("COD_CUEN"))),
          natTran(summary.FieldByName(QStringLiteral("NAT_TRAN"))),
          valTran(summary.FieldByName(QStringLiteral("VAL_TRAN"))),
          codTrel(summary.FieldByName(QStringLiteral("COD_TREL"))),
          ccoRela(summary.FieldByName(QStringLiteral("CCO_RELA"))),
          tipCont(summary.FieldByName(QStringLiteral("TIP_CONT"))),
          nomIpro(summary.FieldByName(QStringLiteral("DtfNmbIpro"))) {}
    const db::Field* codCont;
    const db::Field* codCuen;
    const db::Field* natTran;
    const db::Field* valTran;
    const db::Field* codTrel;
    const db::Field* ccoRela;
    const db::Field* tipCont;
    const db::Field* nomIpro;
};

void JournalRun::WriteMovements(run::IProgreso& progress) {
    db::DataSet& summary = *m_context.summary;
    const Columns columns(summary);
    long long lineNum = 1; // 32 bits and more: LineNum goes on past 32,767
    // The wish to stop is looked at between rows, so a line is either appended whole or not at
    // all.
    while (!summary.Eof() && progress.ContinuarProceso()) {
        progress.NombreItemActual(columns.nomIpro->AsString());
        const MovementLine movement = ReadMovement(columns, lineNum);
        AppendLine(lineNum, movement, AccountKey(columns.codCont->AsInteger(), movement.codCuen));
        m_result.lines = lineNum;
        summary.Next();
        progress.ItemActualTerminado();
        ++lineNum;
    }
}

MovementLine JournalRun::ReadMovement(const Columns& columns, long long lineNum) const {
    MovementLine movement;
    movement.codCuen = columns.codCuen->AsString();
    movement.natTran = columns.natTran->AsString();
    // A null sum leaves valTran empty, which passes the finite check and later counts as a missing
    // amount; a sum of 0 is an amount like the others.
    if (!columns.valTran->IsNull())
        movement.valTran = columns.valTran->AsFloat();
    // SQLite's 1e999 and PostgreSQL's 'Infinity' or 'NaN' sum to no amount at all.
    if (movement.valTran && !std::isfinite(*movement.valTran))
        throw rtl::Exception(
            QStringLiteral("La línea %1 (cuenta %2, contabilización %3) suma %4 y no un "
                           "importe: revise VAL_TRAN de los movimientos de esa cuenta en "
                           "NM_NCMOV")
                .arg(lineNum)
                .arg(movement.codCuen)
                .arg(columns.codCont->AsInteger())
                .arg(std::isnan(*movement.valTran) ? QStringLiteral("NaN (no es un número)")
                     : *movement.valTran > 0       ? QStringLiteral("infinito")
                                                   : QStringLiteral("menos infinito")));
    movement.codTrel = columns.codTrel->AsString();
    movement.ccoRela = columns.ccoRela->AsString();
    movement.tipCont = columns.tipCont->AsString();
    movement.nomIpro = columns.nomIpro->AsString();
    return movement;
}

// Looks up each account's key once and remembers it by code and account; the company is not in the
// key because it is fixed for the run. The reference points into m_keyOf and is good just until
// the next call, which may clear or grow it, so the caller uses it at once.
const QString& JournalRun::AccountKey(int codCont, const QString& codCuen) {
    const QPair<int, QString> account(codCont, codCuen);
    auto known = m_keyOf.constFind(account);
    if (known == m_keyOf.constEnd()) {
        db::DataSet& keys = *m_context.accountKeys;
        keys.Close();
        keys.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(m_params.company);
        keys.ParamByName(QStringLiteral("P_COD_CONT")).SetAsInteger(codCont);
        keys.ParamByName(QStringLiteral("P_COD_CUEN")).SetAsString(codCuen);
        keys.Open();
        // Emptied before the insert, never after, so memory stays bounded and the entry about to
        // be returned survives. Dropped accounts are simply queried again.
        if (m_keyOf.size() >= kKeysKept)
            m_keyOf.clear();
        // An account without a key is remembered as an empty text, so it does not cost a query on
        // each of its lines.
        known = m_keyOf.insert(
            account,
            keys.IsEmpty() ? QString() : keys.FieldByName(QStringLiteral("COD_CLAV"))->AsString());
    }
    return *known;
}

void JournalRun::AppendLine(long long lineNum, const MovementLine& movement,
                            const QString& accountKey) {
    // The amount's text once: the line writes it and the totals sum it as written.
    const QString amount = movement.valTran ? rtl::AmountToStr(*movement.valTran) : QString();
    m_lines->Append(FormatLine(lineNum, movement, accountKey, amount));
    if (movement.valTran) {
        // Nature C goes under Debit, as the line writes it.
        m_result.AddAmount(amount, movement.natTran == QLatin1String("C"));
    } else {
        // The line is written all the same, with an empty amount, but the totals are given up for
        // the whole run.
        m_result.AddMissingAmount();
    }
}

// The first target points at m_lines itself, so saving must be over before Release resets it.
std::vector<rtl::SaveTarget> JournalRun::Files() {
    // The lines first and the header last: an import that finds the header finds its lines.
    return {rtl::SaveTarget{m_result.chosenFile, {}, &*m_lines},
            rtl::SaveTarget{m_headerFile, m_header}};
}

// The header's name is recorded only after a save, so the summary does not list a header that was
// not written.
void JournalRun::Ended(bool stopped, bool saved) {
    m_result.stopped = stopped;
    m_result.linesSaved = saved;
    if (saved)
        m_result.headerFile = m_headerFile;
}

// Frees the texts and closes both datasets but leaves m_result alone, so the figures can still be
// shown afterwards.
void JournalRun::Release() {
    m_header.clear();
    m_lines.reset();
    m_context.preview->Close();
    m_context.summary->Close();
}

void JournalRun::ShowResult() const {
    if (m_context.showResult)
        m_context.showResult(m_result);
}

QString JournalRun::ClosingMessage(bool stopped) const {
    // The journal:: prefix is needed: inside the class this method's own name hides the free
    // function.
    return stopped ? StoppedMessage(m_params.reportCaption)
                   : journal::ClosingMessage(m_params.reportCaption);
}

} // namespace journal
