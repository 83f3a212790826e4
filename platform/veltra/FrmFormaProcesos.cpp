/*
 * Builds the base window for process forms and keeps the chosen company and the result of the last
 * run. The constructor just lays out controls and connects handlers; the creation phase then runs
 * FormCreate, which opens the connection and fills the company list. The choice ends up as the
 * application object's tag, through cmbEmpresaChange. The result has no store of its own besides
 * an alert flag: its lines are read back from the label's caption, and its extra detail from the
 * hint.
 */
#include "veltra/FrmFormaProcesos.h"

#include "db/DataSource.h"
#include "db/RowSet.h"
#include "rtl/Convert.h"
#include "vcl/Application.h"
#include "veltra/SessionGlobals.h"

#include <algorithm>

namespace veltra {

EEmpresaInexistente::~EEmpresaInexistente() = default;

namespace {

// "1 BRIVANTA S.A.S., 2 SERVICIOS": what a refused company code may be changed to.
QString CompanyList(const db::RowSet& rows) {
    QStringList items;
    for (int r = 0; r < rows.RowCount(); ++r) {
        // The same filter as in LlenarEmpresas, so the refusal names the very companies the combo
        // offers.
        if (rows.IsNull(0, r))
            continue;
        const QString code = QString::number(rows.Integer64(0, r));
        const QString name = rows.IsNull(1, r) ? QString() : rtl::Trim(rows.Text(1, r));
        items << (name.isEmpty() ? code : code + u' ' + name);
    }
    return items.join(QStringLiteral(", "));
}

} // namespace

// Nothing here touches the database, so the form can be constructed before a connection is
// possible; errors of the reading belong to the creation phase.
TFrmFormaProcesos::TFrmFormaProcesos(QWidget* owner) : vcl::TForm(owner) {
    SetClientSize(680, 475);

    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    DtsFormaProcesos = new db::DataSource(this);
    DtsFormaProcesos->setObjectName(QStringLiteral("DtsFormaProcesos"));
    NotasVeltra = new TVNotas(this, QStringLiteral("NotasVeltra"));

    // Without akBottom the panels follow the form's width but keep their heights.
    const vcl::TAnchors widthFollows = vcl::akLeft | vcl::akTop | vcl::akRight;
    PnlFrmPrncpal = new vcl::TPanel(this, QStringLiteral("PnlFrmPrncpal"));
    PnlFrmPrncpal->SetBounds(0, 0, 680, 412);
    PnlFrmPrncpal->SetAnchors(widthFollows);

    Panel2 = new vcl::TPanel(PnlFrmPrncpal, QStringLiteral("Panel2"));
    Panel2->SetBevelOuter(vcl::bvNone);
    // Inset by one pixel on each side of the 680 by 412 panel around it, hence 678 by 410.
    Panel2->SetBounds(1, 1, 678, 410);
    Panel2->SetAnchors(widthFollows);

    ScBFrm = new vcl::TScrollBox(Panel2, QStringLiteral("ScBFrm"));
    ScBFrm->SetBorderless(true);
    ScBFrm->SetBounds(0, 0, 678, 376);
    ScBFrm->SetAnchors(widthFollows);

    PnlOkCancel = new vcl::TPanel(ScBFrm, QStringLiteral("PnlOkCancel"));
    PnlOkCancel->SetBounds(24, 303, 617, 49);
    PnlOkCancel->SetTabOrder(6);

    BitBtnAcepta = new vcl::TBitBtn(PnlOkCancel, QStringLiteral("BitBtnAcepta"));
    BitBtnAcepta->SetCaption(QStringLiteral("&Aceptar"));
    BitBtnAcepta->SetBounds(8, 10, 92, 29);

    VLDBQbe1 = new TVLDBQbe(PnlOkCancel, QStringLiteral("VLDBQbe1"));
    VLDBQbe1->SetCaption(QStringLiteral("&Consultar"));
    VLDBQbe1->SetHint(QStringLiteral("Consulta por ejemplo"));
    VLDBQbe1->SetBounds(117, 10, 92, 29);
    VLDBQbe1->SetTag(1);

    Panel3 = new vcl::TPanel(ScBFrm, QStringLiteral("Panel3"));
    Panel3->SetBevelOuter(vcl::bvNone);
    Panel3->SetBounds(24, 357, 617, 17);
    Panel3->SetTabOrder(7);

    PnlStatus = new vcl::TPanel(Panel2, QStringLiteral("PnlStatus"));
    // Ends at 382 + 28 = 410, the bottom of Panel2, and leaves 6 pixels below the scroll box,
    // which ends at 376.
    PnlStatus->SetBounds(0, 382, 678, 28);
    PnlStatus->SetAnchors(widthFollows);

    // The caption sizes the label, so a wider font than the layout's never cuts it.
    LblEmpresa = new vcl::TLabel(PnlStatus, QStringLiteral("LblEmpresa"));
    LblEmpresa->SetBounds(6, 7, 40, 13);
    LblEmpresa->SetCaption(QStringLiteral("Empresa"));

    cmbEmpresa = new TVlCmbCodigo(PnlStatus, QStringLiteral("cmbEmpresa"));
    // Wide enough for the longest company name of the demo data, "2 - SERVICIOS LOGÍSTICOS
    // BRIVANTA S.A.S.", leaving the result the room of its longest line.
    cmbEmpresa->SetBounds(50, 3, 224, 21);
    cmbEmpresa->SetAccessibleName(LblEmpresa->Caption());
    cmbEmpresa->OnChange = [this](QObject* sender) { cmbEmpresaChange(sender); };

    LblResultado = new vcl::TLabel(PnlStatus, QStringLiteral("LblResultado"));
    // Off before any caption is set, so the result's text never resizes the label; it starts 4
    // pixels after the combo, which ends at 50 + 224 = 274.
    LblResultado->SetAutoSize(false);
    LblResultado->SetBounds(278, 1, 398, 26);
    LblResultado->SetFontHeight(11);

    OnCreate = [this](QObject* sender) { FormCreate(sender); };
}

void TFrmFormaProcesos::MostrarResultado(const QStringList& lineas, bool alerta,
                                         const QString& detalle) {
    // An empty list clears the result, and must not leave an alert behind for AnadirAlResultado to
    // carry on.
    m_resultadoConAlerta = alerta && !lineas.isEmpty();
    LblResultado->SetFontColor(m_resultadoConAlerta ? vcl::clRed : vcl::clGreen);
    LblResultado->SetFontBold(m_resultadoConAlerta);
    // The whole text too, for a line longer than the panel.
    LblResultado->SetHint(detalle.isEmpty() ? lineas.join(u'\n')
                                            : lineas.join(u'\n') + u'\n' + detalle);
    LblResultado->SetCaption(lineas.join(u'\n'));
}

// Adds to the last shown line, and does nothing when no result is shown. With lines A and B and
// the hint A, B, folder, adding x shows A and "B · x", and the folder stays the hint's third line.
// An earlier alert stays on even if the added text is none.
void TFrmFormaProcesos::AnadirAlResultado(const QString& texto, bool alerta) {
    QStringList lineas = Resultado();
    if (lineas.isEmpty())
        return;
    lineas.last() += QStringLiteral(" · ") + texto;
    const QStringList hint = LblResultado->Hint().split(u'\n');
    // The hint's lines after the shown ones (the folder) stay after them.
    const QString detalle = hint.mid(lineas.size()).join(u'\n');
    MostrarResultado(lineas, alerta || m_resultadoConAlerta, detalle);
}

QStringList TFrmFormaProcesos::Resultado() const {
    const QString text = LblResultado->Caption();
    // Splitting an empty text would give one empty line, and callers that test for an empty list
    // would take it for a result.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QString TFrmFormaProcesos::CompanyStatement() {
    // Both readers of the rows take column 0 as the code and column 1 as the name, and the order
    // decides which company a blank setting selects.
    return QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR");
}

void TFrmFormaProcesos::FormCreate(QObject*) {
    // Must come first, as LlenarEmpresas runs its query on this connection. An error in either
    // leaves the creation phase, and vcl::Create then deletes the form.
    DCOMCnction->Open();
    LlenarEmpresas();
}

void TFrmFormaProcesos::LlenarEmpresas() {
    const auto rows = DCOMCnction->GetConnection().Execute(CompanyStatement(), db::Params());
    // Cleared after the query has returned, so a query that throws leaves the earlier entries in
    // place.
    cmbEmpresa->Clear();
    for (int r = 0; r < rows->RowCount(); ++r) {
        if (rows->IsNull(0, r))
            continue;
        const QString code = QString::number(rows->Integer64(0, r));
        const QString name = rows->IsNull(1, r) ? QString() : rtl::Trim(rows->Text(1, r));
        // The code is also passed by itself, because cmbEmpresaChange needs a plain number, not "2
        // - SERVICIOS".
        cmbEmpresa->Add(name.isEmpty() ? code : code + QStringLiteral(" - ") + name, code);
    }

    // Every run reads the company's rows: without one there is nothing a session could do.
    if (cmbEmpresa->Codigos().isEmpty())
        throw EEmpresaInexistente(
            QStringLiteral("La base no tiene ninguna empresa (la tabla GN_EMPRE está vacía)"));
    // Only a blank company means the first; any other that is not there would run as another.
    const QString named = rtl::Trim(gStParEmp);
    // The setting becomes a number and then text again, to match the spelling of the combo's
    // codes: "02" is searched as "2". Text that is no number and a number not in the list get the
    // same refusal.
    int32_t wanted = 0;
    if (named.isEmpty())
        cmbEmpresa->SetItemIndex(0);
    else if (!rtl::TryStrToInt(named, wanted) || !cmbEmpresa->SetCodigo(QString::number(wanted)))
        throw EEmpresaInexistente(QStringLiteral("La empresa %1 no existe en la base; hay: %2")
                                      .arg(named, CompanyList(*rows)));
    // Called directly, so the application's tag is set at start-up whether or not choosing from
    // code runs OnChange.
    cmbEmpresaChange(cmbEmpresa);
}

// Publishes the chosen code as the application's tag; when the code does not convert, the tag
// keeps its earlier value.
void TFrmFormaProcesos::cmbEmpresaChange(QObject*) {
    int32_t code = 0;
    if (rtl::TryStrToInt(cmbEmpresa->Codigo(), code))
        vcl::Application().SetTag(code);
}

// Negative sizes count as zero: -5 and 300 give a client area of 0 by 300.
void TFrmFormaProcesos::CambiarTamano(int a, int b) {
    SetClientSize(std::max(0, a), std::max(0, b));
}

void TFrmFormaProcesos::CambiarAltura(int a) {
    // The client width stays as it is.
    SetClientHeight(std::max(0, a));
}

} // namespace veltra
