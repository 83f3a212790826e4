#include "journal/JournalRun.h"

#include "db/DataSet.h"
#include "journal/JournalFormat.h"
#include "journal/MovementQuery.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "rtl/LinesFile.h"
#include "run/RunSave.h"

#include <QHash>
#include <QPair>
#include <cmath>
#include <exception>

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

void OpenSummary(db::DataSet& preview, db::DataSet& summary, const RunParameters& params) {
    const QString condition = CarriedOverCondition(preview.CommandText());
    summary.Close();
    summary.SetCommandText(SelectPiece() + condition);
    summary.SetCommandText(summary.CommandText() + ReportTypePieces(params.reportType));
    if (UsesPrototype(params.reportType))
        summary.ParamByName(QStringLiteral("P_COD_PROT")).SetAsInteger(params.codProt);
    summary.SetCommandText(summary.CommandText() + GroupPieces() + OrderPieces());
    summary.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(params.fecInic);
    summary.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsLastInstantOf(params.fecFina);
    summary.Open();
}

JournalRun::JournalRun(RunContext context, RunParameters params)
    : m_context(std::move(context)), m_params(std::move(params)) {}

void JournalRun::BuildHeader(db::DataSet& summary, QStringList& list) {
    list = HeaderLines(summary.FieldByName(QStringLiteral("FEC_PROC"))->AsDateTime(),
                       summary.FieldByName(QStringLiteral("DtfNmbIpro"))->AsString());
}

void JournalRun::ShowResult() const {
    if (m_context.showResult)
        m_context.showResult(m_result);
}

void JournalRun::Run() {
    db::DataSet& summary = *m_context.summary;
    db::DataSet& keys = *m_context.accountKeys;
    m_context.compose();
    if (summary.IsEmpty())
        throw rtl::Exception(EmptyResultMessage());
    QString fileName;
    if (!m_context.chooseFile(fileName))
        return;
    m_result.chosenFile = fileName;
    m_result.caption = m_params.reportCaption;
    const QString headerFile = HeaderFileName(fileName);
    // A name that may not be written is refused before the run begins.
    CheckRunTargets({fileName, headerFile});
    m_result.decimals = m_params.amountDecimals;

    IProgreso* progress = m_context.createProgress();
    QStringList header;
    // The lines go to their file as they are built, so that a year of a large company never
    // holds them in memory; the file appears only through the closing save, with the header.
    rtl::LinesFile lines(fileName);
    std::exception_ptr error;
    try {
        progress->Inicializar(summary.RecordCount(), true);
        // The header's text comes from the first row; it is saved with the lines at the end, so
        // the pair on disk is always of one run.
        m_context.buildHeader(header);
        lines.Append(LinesColumnRow());
        lines.Append(LinesColumnRow());

        const db::Field* codCont = summary.FieldByName(QStringLiteral("COD_CONT"));
        const db::Field* codCuen = summary.FieldByName(QStringLiteral("COD_CUEN"));
        const db::Field* natTran = summary.FieldByName(QStringLiteral("NAT_TRAN"));
        const db::Field* valTran = summary.FieldByName(QStringLiteral("VAL_TRAN"));
        const db::Field* codTrel = summary.FieldByName(QStringLiteral("COD_TREL"));
        const db::Field* ccoRela = summary.FieldByName(QStringLiteral("CCO_RELA"));
        const db::Field* tipCont = summary.FieldByName(QStringLiteral("TIP_CONT"));
        const db::Field* nomIpro = summary.FieldByName(QStringLiteral("DtfNmbIpro"));
        db::Param& pEmpr = keys.ParamByName(QStringLiteral("P_COD_EMPR"));
        db::Param& pCont = keys.ParamByName(QStringLiteral("P_COD_CONT"));
        db::Param& pCuen = keys.ParamByName(QStringLiteral("P_COD_CUEN"));

        // The account keys do not change during a run: one lookup per code and account, not
        // one per line, so a month of a large company costs a few dozen round trips.
        QHash<QPair<int, QString>, QString> keyOf;
        long long lineNum = 1; // 32 bits and more: LineNum goes on past 32,767
        while (!summary.Eof() && progress->ContinuarProceso()) {
            progress->NombreItemActual(nomIpro->AsString());
            MovementLine movement;
            movement.codCuen = codCuen->AsString();
            movement.natTran = natTran->AsString();
            if (!valTran->IsNull())
                movement.valTran = valTran->AsFloat();
            // SQLite's 1e999 and PostgreSQL's 'Infinity' or 'NaN' sum to no amount at all.
            if (movement.valTran && !std::isfinite(*movement.valTran))
                throw rtl::Exception(
                    QStringLiteral("La línea %1 (cuenta %2, contabilización %3) suma %4 y no un "
                                   "importe: revise VAL_TRAN de los movimientos de esa cuenta en "
                                   "NM_NCMOV")
                        .arg(lineNum)
                        .arg(movement.codCuen)
                        .arg(codCont->AsInteger())
                        .arg(std::isnan(*movement.valTran) ? QStringLiteral("NaN (no es un número)")
                             : *movement.valTran > 0       ? QStringLiteral("infinito")
                                                           : QStringLiteral("menos infinito")));
            movement.codTrel = codTrel->AsString();
            movement.ccoRela = ccoRela->AsString();
            movement.tipCont = tipCont->AsString();
            movement.nomIpro = nomIpro->AsString();

            const QPair<int, QString> account(codCont->AsInteger(), movement.codCuen);
            auto known = keyOf.constFind(account);
            if (known == keyOf.constEnd()) {
                keys.Close();
                pEmpr.SetAsInteger(m_params.company);
                pCont.SetAsInteger(account.first);
                pCuen.SetAsString(account.second);
                keys.Open();
                known = keyOf.insert(
                    account, keys.IsEmpty()
                                 ? QString()
                                 : keys.FieldByName(QStringLiteral("COD_CLAV"))->AsString());
            }
            const QString& key = *known;

            // The amount's text once: the line writes it and the totals sum it as written.
            const QString amount =
                movement.valTran ? rtl::AmountToStr(*movement.valTran) : QString();
            lines.Append(FormatLine(lineNum, movement, key, amount));
            if (movement.valTran) {
                // Nature C goes under Debit, as the line writes it.
                m_result.AddAmount(amount, rtl::FormatSettings().DecimalSeparator,
                                   movement.natTran == QLatin1String("C"));
            }
            m_result.lines = lineNum;
            summary.Next();
            progress->ItemActualTerminado();
            ++lineNum;
        }
    } catch (...) {
        error = std::current_exception();
    }

    progress->Finalizar();
    m_result.stopped = !error && !progress->ContinuarProceso();
    // The lines first and the header last: an import that finds the header finds its lines.
    m_result.linesSaved =
        SaveRunFiles(*progress, error != nullptr,
                     {rtl::SaveTarget{fileName, {}, &lines}, rtl::SaveTarget{headerFile, header}},
                     [this] { ShowResult(); });
    if (m_result.linesSaved)
        m_result.headerFile = headerFile;
    progress->Liberar();
    header.clear();
    if (m_context.preview)
        m_context.preview->Close();
    summary.Close();
    ShowResult();
    if (error)
        std::rethrow_exception(error);
    m_context.informEnd(m_result.stopped ? StoppedMessage(m_params.reportCaption)
                                         : ClosingMessage(m_params.reportCaption));
}

} // namespace journal
