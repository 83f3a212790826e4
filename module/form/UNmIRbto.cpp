/*
 * Lets the user choose a report type, a date range and, for some types, a prototype, then writes
 * either the accounting journal or the partner register. The constructor lays out the controls and
 * connects their events, and FormCreate later ties them to the data module and sets the starting
 * dates. Aceptar leads through ValidarParametros, which checks the input and stores it in
 * gDtFecInic, gDtFecFina and gSmCodProt; the run is then built from those members. The journal
 * needs an open, non-empty preview, whereas the partner register uses its own queries. While a run
 * works, the controls that could change its input are disabled, and they come back however it
 * ends.
 */
#include "form/UNmIRbto.h"

#include "data/DNmIRbto.h"
#include "db/RequestWatch.h"
#include "form/UGnLibre.h"
#include "journal/JournalRun.h"
#include "journal/ReportTypes.h"
#include "lookup/DLLUFORM.h"
#include "partners/PartnerRun.h"
#include "progress/UINFOP50.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "vcl/LongRead.h"
#include "veltra/SessionGlobals.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>

TFrmNmIRbto* FrmNmIRbto = nullptr;

namespace {

// All three bytes are equal, so the value is the same grey whether red or blue is stored first.
constexpr vcl::TColor kLightGrey = 15329769; // E9E9E9: a code that cannot be typed

const QString kCaption = QStringLiteral("Interfaz Contable Brivanta - SAP");

// The two-state glyphs of the flat buttons: normal, then disabled (grey).
QPixmap Glyph(bool calendar) {
    // Two 16 by 16 images side by side: state 0 starts at x = 0 and state 1 at x = 16. The 2 that
    // callers pass to SetGlyph has to agree with this width.
    QPixmap strip(32, 16);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int state = 0; state < 2; ++state) {
        const QColor ink = state == 0 ? QColor(0, 0, 128) : QColor(160, 160, 160);
        const int x = state * 16;
        p.setPen(ink);
        if (calendar) {
            p.drawRect(x + 2, 3, 11, 10);
            // With a one-pixel pen drawRect covers one pixel more than the width it is given, so
            // the frame of 11 is 12 pixels wide and the filled header has to be 12 as well.
            p.fillRect(x + 2, 3, 12, 3, ink);
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 3; ++col)
                    p.fillRect(x + 4 + col * 3, 8 + row * 3, 2, 2, ink);
        } else {
            // The lookup glyph is three dots of 2 by 2 pixels, starting 3, 7 and 11 pixels into
            // each image.
            for (int dot = 0; dot < 3; ++dot)
                p.fillRect(x + 3 + dot * 4, 10, 2, 2, ink);
        }
    }
    return strip;
}

vcl::TLabel* NewLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new vcl::TLabel(parent, QString::fromLatin1(name));
    label->SetCaption(QString::fromUtf8(caption));
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

vcl::TEdit* NewEdit(QWidget* parent, const char* name, int left, int top, int width, int tabOrder) {
    auto* edit = new vcl::TEdit(parent, QString::fromLatin1(name));
    edit->SetBounds(left, top, width, 22);
    edit->SetTabOrder(tabOrder);
    return edit;
}

} // namespace

// The data module must exist before this runs, because its datasets and data sources are attached
// here. No query is opened yet: the events are only connected, and FormCreate does the rest when
// OnCreate fires.
TFrmNmIRbto::TFrmNmIRbto(QWidget* owner) : veltra::TFrmFormaProcesos(owner) {
    setObjectName(QStringLiteral("FrmNmIRbto"));
    SetCaption(QStringLiteral("GESTIÓN Y ADMÓN. DE REC. HUMANOS - Nómina - Interfaz Contable "
                              "Brivanta - SAP"));
    SetLeft(690);
    SetTop(140);
    SetClientHeight(475);
    // The layout is made for the 8-point (11-pixel) dialog font.
    SetFontName(QStringLiteral("MS Sans Serif"));
    SetFontHeight(11);
    PnlFrmPrncpal->SetHeight(412);
    Panel2->SetHeight(410);
    ScBFrm->SetHeight(376);
    PnlStatus->SetTop(382);

    DCOMCnction->SetServerGUID(QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214A}"));
    DCOMCnction->SetServerName(QStringLiteral("VNmIRbto.VNmIRbtoDmr"));
    // The data module's datasets reach the server through this form's connection from now on.
    DtmNmIRbto->SetRemoteServer(DCOMCnction);
    NotasVeltra->SetTituloForma(QStringLiteral("Interfaz Contable Brivanta . SAP"));
    NotasVeltra->SetForma(QStringLiteral("FrmNmIRbto"));

    QWidget* box = ScBFrm;
    RdgTipRepo = new vcl::TRadioGroup(box, QStringLiteral("RdgTipRepo"));
    RdgTipRepo->SetCaption(QStringLiteral(" Tipo de Reporte "));
    RdgTipRepo->SetColumns(4);
    // The position of a caption in this list is the report type: ItemIndex goes unchanged to
    // journal::UsesPrototype, journal::WritesJournal and the run's parameters. The order of the
    // captions must therefore agree with what those functions expect.
    RdgTipRepo->SetItems(journal::ReportCaptions());
    RdgTipRepo->SetBounds(24, 0, 585, 49);
    RdgTipRepo->SetTabOrder(0);

    Label1 = NewLabel(box, "Label1", "Fecha Inicial", 24, 56);
    EdtFecInic = NewEdit(box, "EdtFecInic", 24, 72, 65, 1);
    VlFecInic = new veltra::TVlFecha(box, QStringLiteral("VlFecInic"));
    VlFecInic->SetBounds(88, 72, 22, 22);
    VlFecInic->SetGlyph(Glyph(true), 2);
    Label2 = NewLabel(box, "Label2", "Fecha final", 136, 56);
    EdtFecFina = NewEdit(box, "EdtFecFina", 136, 72, 65, 2);
    VlFecFina = new veltra::TVlFecha(box, QStringLiteral("VlFecFina"));
    VlFecFina->SetBounds(202, 72, 22, 22);
    VlFecFina->SetGlyph(Glyph(true), 2);

    LblCodProt = NewLabel(box, "LblCodProt", "Prototipo filtro Terceros", 248, 56);
    EdtCodProt = NewEdit(box, "EdtCodProt", 248, 72, 73, 3);
    EdtNomProt = NewEdit(box, "EdtNomProt", 320, 72, 265, 4);
    // Only the lookup fills this box: EdtCodProtChange writes the name of the prototype whose code
    // was typed or picked.
    EdtNomProt->SetReadOnly(true);
    EdtNomProt->SetColor(kLightGrey);

    VPFieldCodProt = new veltra::TVPField(box, QStringLiteral("VPFieldCodProt"));
    VPFieldCodProt->SetBounds(584, 72, 22, 22);
    VPFieldCodProt->SetFlat(true);
    VPFieldCodProt->SetGlyph(Glyph(false), 2);
    VPFieldCodProt->SetVariables({QStringLiteral("COD_PROT")});
    // VPFieldCodProtClick reads the picked value at position 0, so COD_PROT has to remain the
    // first entry.
    VPFieldCodProt->SetValores({QStringLiteral("COD_PROT")});
    VPFieldCodProt->SetTitulo(QStringLiteral(" Lista de Prototipos"));
    VPFieldCodProt->SetTitulos({QStringLiteral("Código"), QStringLiteral("Nombre")});
    VPFieldCodProt->SetDataBaseName(QStringLiteral("DBVeltra"));
    VPFieldCodProt->SetConexion(DCOMCnction);

    // Stays hidden. It lies over the prototype's name box, from 344 to 465 within 320 to 585, so
    // making it visible would cover the name.
    DBEdtCodProt = new vcl::TDBEdit(box, QStringLiteral("DBEdtCodProt"));
    DBEdtCodProt->SetBounds(344, 72, 121, 22);
    DBEdtCodProt->SetDataSource(DtmNmIRbto->DtsNmProto);
    DBEdtCodProt->SetDataField(QStringLiteral("COD_PROT"));
    DBEdtCodProt->SetTabOrder(8);
    DBEdtCodProt->SetVisible(false);

    LblNroRegistros = NewLabel(box, "LblNroRegistros", "Nro. Registros: 0", 24, 104);

    DBGrid1 = new vcl::TDBGrid(box, QStringLiteral("DBGrid1"));
    DBGrid1->SetBounds(24, 120, 617, 177);
    DBGrid1->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);
    DBGrid1->SetColor(vcl::clInfoBk);
    DBGrid1->SetTitleFontName(QStringLiteral("Arial"));
    DBGrid1->SetTitleFontHeight(11);
    DBGrid1->SetTitleFontColor(vcl::clBlack);
    DBGrid1->SetDataSource(DtmNmIRbto->DtsNmIRbto);
    // Each name must be a column of the preview's statement in the data module. COD_TERC is not
    // among them because that statement does not select it.
    DBGrid1->SetColumns({QStringLiteral("COD_CONT"), QStringLiteral("FEC_PROC"),
                         QStringLiteral("COD_IPRO"), QStringLiteral("COD_CUEN"),
                         QStringLiteral("TIP_CONT"), QStringLiteral("VAL_TRAN"),
                         QStringLiteral("NAT_TRAN"), QStringLiteral("COD_TREL"),
                         QStringLiteral("CCO_RELA"), QStringLiteral("CAM_RELA")});
    DBGrid1->SetTabOrder(5);
    PnlOkCancel->SetTabOrder(6);
    Panel3->SetTabOrder(7);

    // For a screen reader: the edits read as their labels, the glyph buttons as what they open.
    EdtFecInic->SetAccessibleName(Label1->Caption());
    EdtFecFina->SetAccessibleName(Label2->Caption());
    EdtCodProt->SetAccessibleName(LblCodProt->Caption());
    EdtNomProt->SetAccessibleName(QStringLiteral("Nombre del prototipo"));
    VlFecInic->SetAccessibleName(QStringLiteral("Calendario de la fecha inicial"));
    VlFecFina->SetAccessibleName(QStringLiteral("Calendario de la fecha final"));
    VPFieldCodProt->SetAccessibleName(QStringLiteral("Buscar prototipo"));
    DBGrid1->SetAccessibleName(QStringLiteral("Vista previa de los movimientos contables"));

    SaveDialog = new vcl::TSaveDialog(this, QStringLiteral("SaveDialog"));
    SaveDialog->SetDefaultExt(QStringLiteral(".csv"));
    SaveDialog->SetFilter(QStringLiteral("Archivo separado por comas (*.csv)|*.csv"));
    VInfoAyuda = new veltra::TVInfoAyuda(this, QStringLiteral("VInfoAyuda"));

    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    EdtFecInic->OnExit = [this](QObject* s) { EdtFecInicExit(s); };
    EdtFecFina->OnExit = [this](QObject* s) { EdtFecFinaExit(s); };
    EdtFecInic->OnKeyPress = [this](QObject* s, QChar& k) { EdtFecInicKeyPress(s, k); };
    VlFecInic->OnMouseDown = [this](QObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x,
                                    int y) { VlFecInicMouseDown(s, b, sh, x, y); };
    VlFecFina->OnMouseDown = [this](QObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x,
                                    int y) { VlFecFinaMouseDown(s, b, sh, x, y); };
    VlFecInic->OnClick = [this](QObject* s) { VlFecInicClick(s); };
    VlFecFina->OnClick = [this](QObject* s) { VlFecFinaClick(s); };
    RdgTipRepo->OnClick = [this](QObject* s) { RdgTipRepoClick(s); };
    EdtCodProt->OnChange = [this](QObject* s) { EdtCodProtChange(s); };
    EdtCodProt->OnKeyPress = [this](QObject* s, QChar& k) { EdtCodProtKeyPress(s, k); };
    VPFieldCodProt->OnClick = [this](QObject* s) { VPFieldCodProtClick(s); };
    VLDBQbe1->OnSetupParametros = [this] { VLDBQbe1SetupParametros(); };
    BitBtnAcepta->OnClick = [this](QObject* s) { BitBtnAceptaClick(s); };
    // F4 or Alt+Down in an edit opens its picker or its list, as a click on the button does.
    VlFecInic->SetKeyControl(EdtFecInic);
    VlFecFina->SetKeyControl(EdtFecFina);
    VPFieldCodProt->SetKeyControl(EdtCodProt);
}

TFrmNmIRbto::~TFrmNmIRbto() {
    // The global is cleared only if it points at this form, so destroying another instance leaves
    // it alone.
    if (FrmNmIRbto == this)
        FrmNmIRbto = nullptr;
}

void TFrmNmIRbto::FormCreate(QObject* Sender) {
    // The label shows the count the data module reports, while the label lives.
    DtmNmIRbto->OnRecordCount = [label = QPointer<vcl::TLabel>(LblNroRegistros)](int count) {
        // The data module keeps this callback and may outlive the form. The QPointer turns null
        // when the label is destroyed, and the count is then ignored.
        if (label)
            label->SetCaption(QStringLiteral("Nro. Registros: ") + QString::number(count));
    };
    // The datasets and the program name are set before the base class's FormCreate, so they are
    // already in place while it runs.
    VLDBQbe1->SetDataset(DtmNmIRbto->QryNmIRbto);
    DtsFormaProcesos->SetDataSet(DtmNmIRbto->QryNmIRbto);
    gStNombProg = QStringLiteral("VNmIRbto");
    veltra::TFrmFormaProcesos::FormCreate(Sender);
    // The default range is the current month. On 10 February 2024 it runs from 1 to 29 February:
    // UltimoDiaMes goes to 10 March, takes the first of that month and steps back one day.
    EdtFecInic->SetText(rtl::DateToStr(PrimerDiaMes(rtl::Date())));
    EdtFecFina->SetText(rtl::DateToStr(UltimoDiaMes(rtl::Date())));
    // Called directly because no click has happened yet; it brings the prototype controls and the
    // query button into line with the initially selected report type.
    RdgTipRepoClick(RdgTipRepo);
}

// Only tests that the text is a date and drops the parsed value; ValidarParametros parses it again
// for the run. The focus goes back to the box before the exception leaves the handler.
void TFrmNmIRbto::EdtFecInicExit(QObject*) {
    rtl::TDateTime date = 0;
    if (!rtl::TryStrToDate(EdtFecInic->Text(), date)) {
        EdtFecInic->SetFocus();
        throw rtl::Exception(QStringLiteral("Formato de fecha inicial inválido..."));
    }
}

void TFrmNmIRbto::EdtFecFinaExit(QObject*) {
    rtl::TDateTime date = 0;
    if (!rtl::TryStrToDate(EdtFecFina->Text(), date)) {
        EdtFecFina->SetFocus();
        throw rtl::Exception(QStringLiteral("Formato de fecha final inválido..."));
    }
}

// Key is a reference, and setting it to 0 discards the keystroke. Digits, the configured date
// separator and a few control characters pass. The filter looks at one character at a time, so
// 99/99/9999 can still be typed where the separator is a slash, and the parse on exit has to catch
// it.
void TFrmNmIRbto::EdtFecInicKeyPress(QObject*, QChar& Key) {
    const bool digit = Key >= u'0' && Key <= u'9';
    if (!digit && Key != rtl::FormatSettings().DateSeparator && Key != QChar(8) &&
        Key != QChar(13) && Key != QChar(7))
        Key = QChar(0);
}

namespace {

// A picker starts from its edit's date, or from today when the edit holds none.
QString DateTextOrToday(const QString& text) {
    // The date is parsed and formatted again instead of being returned as typed, so the result
    // always has the runtime's own date format.
    rtl::TDateTime date = 0;
    if (!rtl::TryStrToDate(text, date))
        date = rtl::Date();
    return rtl::DateToStr(date);
}

} // namespace

// Pressing the button comes before its click, so the picker already holds the edit's date when it
// opens. VlFecInicClick then copies the picker's date back into the edit.
void TFrmNmIRbto::VlFecInicMouseDown(QObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    VlFecInic->SetText(DateTextOrToday(EdtFecInic->Text()));
}

void TFrmNmIRbto::VlFecFinaMouseDown(QObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    VlFecFina->SetText(DateTextOrToday(EdtFecFina->Text()));
}

void TFrmNmIRbto::VlFecInicClick(QObject*) {
    EdtFecInic->SetText(DateTextOrToday(VlFecInic->Text()));
}

void TFrmNmIRbto::VlFecFinaClick(QObject*) {
    EdtFecFina->SetText(DateTextOrToday(VlFecFina->Text()));
}

void TFrmNmIRbto::RdgTipRepoClick(QObject*) {
    const int type = RdgTipRepo->ItemIndex();
    if (journal::UsesPrototype(type)) {
        EdtCodProt->SetReadOnly(false);
        EdtCodProt->SetColor(vcl::clWindow);
        // The code is emptied and its dataset closed on every change of type, so a prototype
        // chosen for one report is not carried over to another.
        EdtCodProt->SetText(QString());
        VPFieldCodProt->SetEnabled(true);
        DtmNmIRbto->QryNmProto->Close();
    } else {
        EdtCodProt->SetReadOnly(true);
        EdtCodProt->SetColor(kLightGrey);
        EdtCodProt->SetText(QString());
        DtmNmIRbto->QryNmProto->Close();
        VPFieldCodProt->SetEnabled(false);
    }
    // After each change of report type the preview must be opened again.
    DtmNmIRbto->QryNmIRbto->Close();
    // The query button fills the preview, which only the journal reports read, so it is disabled
    // for the others.
    VLDBQbe1->SetEnabled(journal::WritesJournal(type));
}

void TFrmNmIRbto::EdtCodProtChange(QObject*) {
    // Runs at each change of the text, so typing 125 looks up 1, then 12, then 125. The name is
    // cleared first, and a code that is not found leaves it empty. The dataset is left open after
    // a lookup because ValidarParametros checks it and reads the code from it.
    EdtNomProt->SetText(QString());
    auto* proto = DtmNmIRbto->QryNmProto;
    if (EdtCodProt->Text().isEmpty()) {
        proto->Close();
        return;
    }
    // Closed before its parameters change, so that Open runs the statement again with the new code
    // instead of keeping the previous rows.
    proto->Close();
    proto->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(vcl::Application().Tag());
    proto->ParamByName(QStringLiteral("P_COD_PROT"))
        .SetAsInteger(rtl::StrToInt(EdtCodProt->Text()));
    proto->Open();
    if (!proto->IsEmpty())
        EdtNomProt->SetText(DtmNmIRbto->QryNmProtoNOM_PROT->AsString());
}

void TFrmNmIRbto::EdtCodProtKeyPress(QObject*, QChar& Key) {
    const bool digit = Key >= u'0' && Key <= u'9';
    if (!digit && Key != QChar(8) && Key != QChar(9) && Key != QChar(13) && Key != QChar(7))
        Key = QChar(0);
}

void TFrmNmIRbto::VPFieldCodProtClick(QObject*) {
    // The statement is rebuilt on each click, so the list follows the company selected at that
    // moment.
    VPFieldCodProt->SetSQL({QStringLiteral(" SELECT COD_PROT, NOM_PROT  FROM NM_TPROT  WHERE "
                                           "(COD_EMPR = ") +
                            QString::number(vcl::Application().Tag()) + QStringLiteral(") ")});
    // If the list is cancelled the code stays as it was. Otherwise the picked code goes into the
    // edit, whose OnChange handler looks up the name.
    if (Captura->CapturarCampo(VPFieldCodProt))
        EdtCodProt->SetText(VPFieldCodProt->Valores().value(0));
}

void TFrmNmIRbto::VLDBQbe1SetupParametros() {
    // An unreadable date does not stop the query here: it is sent as 0, the runtime's day zero.
    // The refusal with a message is left to the exit handlers and ValidarParametros.
    rtl::TDateTime inic = 0, fina = 0;
    if (!rtl::TryStrToDate(EdtFecInic->Text(), inic))
        inic = 0;
    if (!rtl::TryStrToDate(EdtFecFina->Text(), fina))
        fina = 0;
    DtmNmIRbto->QryNmIRbto->ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(inic);
    // The whole final day, whatever the time of day of its movements.
    DtmNmIRbto->QryNmIRbto->ParamByName(QStringLiteral("P_FEC_FINA")).SetAsLastInstantOf(fina);
}

void TFrmNmIRbto::cmbEmpresaChange(QObject* Sender) {
    // The base class handles the change first, and the company number is read from Tag only
    // afterwards. The names must be reloaded for each company, since the summary's calculated
    // field searches whatever this dataset holds.
    veltra::TFrmFormaProcesos::cmbEmpresaChange(Sender);
    auto* names = DtmNmIRbto->QryNmNcipr;
    names->Close();
    names->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(vcl::Application().Tag());
    names->Open();
}

// Must succeed before a run is built, because it fills the members that JournalParameters and
// GenerarRegistroTerceros read. Checks go from the dates to the preview and then the prototype,
// and the first failure throws.
void TFrmNmIRbto::ValidarParametros() {
    if (!rtl::TryStrToDate(EdtFecInic->Text(), gDtFecInic)) {
        EdtFecInic->SetFocus();
        throw rtl::Exception(QStringLiteral("Debe seleccionar una fecha de inicio válida..."));
    }
    if (!rtl::TryStrToDate(EdtFecFina->Text(), gDtFecFina)) {
        EdtFecFina->SetFocus();
        throw rtl::Exception(QStringLiteral("Debe seleccionar una fecha final válida..."));
    }
    // Equal dates are accepted and give a run of one day.
    if (gDtFecInic > gDtFecFina)
        throw rtl::Exception(
            QStringLiteral("La fecha inicial no puede ser mayor a la fecha final"));
    const int type = RdgTipRepo->ItemIndex();
    // A closed preview holds no record to process.
    auto* preview = DtmNmIRbto->QryNmIRbto;
    // Active is tested before RecordCount, so a closed preview is refused without being asked for
    // its count. The partner register skips this check because it does not read the preview.
    if (journal::WritesJournal(type) && (!preview->Active() || preview->RecordCount() == 0))
        throw rtl::Exception(QStringLiteral("No ha seleccionado ningún registro para procesar..."));
    if (journal::UsesPrototype(type)) {
        auto* proto = DtmNmIRbto->QryNmProto;
        if (EdtCodProt->Text().isEmpty() || !proto->Active() || proto->RecordCount() == 0) {
            EdtCodProt->SetFocus();
            throw rtl::Exception(
                QStringLiteral("No ha seleccionado ningún prototipo para validar los Terceros..."));
        }
        // The code comes from the row that was found, not from the typed text. For report types
        // without a prototype the member keeps its earlier value.
        gSmCodProt = int16_t(DtmNmIRbto->QryNmProtoCOD_PROT->AsInteger());
    }
}

// Called in pairs around a run. The prototype's edit needs no test of the report type, because
// RdgTipRepoClick controls it through read-only; the two buttons below do, or enabling them after
// a run would offer them for types that have no use for them.
void TFrmNmIRbto::SetRunControlsEnabled(bool enabled) {
    BitBtnAcepta->SetEnabled(enabled);
    // A company chosen mid-run would reopen the process names that the run's lines read.
    cmbEmpresa->SetEnabled(enabled);
    RdgTipRepo->SetEnabled(enabled);
    EdtFecInic->SetEnabled(enabled);
    EdtFecFina->SetEnabled(enabled);
    VlFecInic->SetEnabled(enabled);
    VlFecFina->SetEnabled(enabled);
    EdtCodProt->SetEnabled(enabled);
    VPFieldCodProt->SetEnabled(enabled && journal::UsesPrototype(RdgTipRepo->ItemIndex()));
    VLDBQbe1->SetEnabled(enabled && journal::WritesJournal(RdgTipRepo->ItemIndex()));
}

void TFrmNmIRbto::BitBtnAceptaClick(QObject*) {
    // After the run, and after the box of a refusal that points at no field, the keyboard is on
    // Aceptar again, whatever had it before a click of the mouse (which leaves it in the
    // prototype's code, where the next key would change the prototype). Disabling the focused
    // Aceptar hands the focus on, down to the company box, where an arrow key would change the
    // company.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Aceptar gets the focus if it is enabled; otherwise the widget that had it before, provided
    // it still exists, is enabled and belongs to this form. The QPointer covers a widget destroyed
    // in the meantime.
    auto backToAccept = [this, &focused] {
        if (BitBtnAcepta->isEnabled())
            BitBtnAcepta->setFocus(Qt::OtherFocusReason);
        else if (focused && focused->isEnabled() && isAncestorOf(focused))
            focused->setFocus(Qt::OtherFocusReason);
    };
    // Validation comes before the controls are disabled, because a refusal may put the focus on a
    // date or prototype edit, and a disabled widget cannot take it.
    try {
        ValidarParametros();
    } catch (...) {
        // A refusal that put the focus on its field leaves it there.
        if (QApplication::focusWidget() == focused)
            backToAccept();
        throw;
    }
    MostrarResultado({}, false); // an earlier run's result must not pass for this one's
    SetRunControlsEnabled(false);
    // The guard runs on every way out, including exceptions that the handler below does not catch.
    // The controls are enabled before the focus moves, since backToAccept passes over a disabled
    // button.
    const auto restore = qScopeGuard([this, &backToAccept] {
        SetRunControlsEnabled(true);
        backToAccept();
    });
    try {
        if (journal::WritesJournal(RdgTipRepo->ItemIndex()))
            GenerarInterfazContable();
        else
            GenerarRegistroTerceros();
    } catch (const db::ERequestStopped&) {
        // Stopped by the person before the save dialog: no box, the panel says it.
        MostrarResultado(
            {QStringLiteral("Ningún archivo escrito"), journal::StoppedMessage(ReportCaption())},
            true);
    }
}

QString TFrmNmIRbto::ReportCaption() const {
    // ItemIndex is negative when nothing is selected, and the caption is then empty.
    const int type = RdgTipRepo->ItemIndex();
    return type >= 0 ? RdgTipRepo->Items().value(type) : QString();
}

// Collects the values stored by ValidarParametros with the current company, caption and decimals
// into one structure, so the run receives them as its own copy and does not read the controls.
journal::RunParameters TFrmNmIRbto::JournalParameters() const {
    journal::RunParameters params;
    params.reportType = RdgTipRepo->ItemIndex();
    params.reportCaption = ReportCaption();
    params.fecInic = gDtFecInic;
    params.fecFina = gDtFecFina;
    params.codProt = gSmCodProt;
    params.company = vcl::Application().Tag();
    params.amountDecimals = rtl::AmountDecimals();
    return params;
}

void TFrmNmIRbto::ArmarConsultaMovimientos() {
    journal::OpenSummary(*DtmNmIRbto->QryNmIRbto, *DtmNmIRbto->QryNmNcmov, JournalParameters());
}

void TFrmNmIRbto::GenerarEncabezado(QStringList& pLista) {
    journal::JournalRun::BuildHeader(*DtmNmIRbto->QryNmNcmov, pLista);
}

namespace {

std::function<bool(QString&)> ChooseFile(vcl::TSaveDialog* dialog) {
    // The returned function keeps a plain pointer, so the dialog has to outlive it. On cancel it
    // returns false and leaves fileName untouched.
    return [dialog](QString& fileName) {
        if (!dialog->Execute())
            return false;
        fileName = dialog->FileName();
        return true;
    };
}

QString FolderOf(const QString& file) {
    // Drops the file name: /datos/enero.csv gives "Carpeta: /datos".
    return QStringLiteral("Carpeta: ") + QFileInfo(file).absolutePath();
}

// The session's database file, which a run may not replace; a PostgreSQL session has none.
QString SessionDatabase() {
    // An empty protocol counts as SQLite, and the comparison ignores letter case. In those cases
    // gStParSrv is returned as the database file.
    if (gStProtocolo.isEmpty() ||
        gStProtocolo.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0)
        return gStParSrv;
    return QString();
}

// The save dialog, the progress window (owned by the form, freed by the run), the closing box and
// the file to protect.
run::RunHost RunHostOf(TFrmNmIRbto* form) {
    run::RunHost host;
    host.chooseFile = ChooseFile(form->SaveDialog);
    // The window is created when the run calls this function, not while the host is being filled
    // in.
    host.createProgress = [form] { return run::ProgressHandle(vcl::Create<TFrmInfoP50>(form)); };
    host.informEnd = [](const QString& text) {
        vcl::Application().MessageBox(text, kCaption, vcl::MB_OK | vcl::MB_ICONINFORMATION);
    };
    host.sessionDatabase = SessionDatabase();
    host.longRead = [form](const QString& what) {
        // The run sees only a shared_ptr<void>, so it needs no knowledge of the window class. The
        // long read ends when the last copy of the pointer is released, and the right destructor
        // still runs.
        return std::shared_ptr<void>(std::make_shared<vcl::TLongRead>(form, what));
    };
    return host;
}

} // namespace

void TFrmNmIRbto::GenerarInterfazContable() {
    // The journal run works on three datasets: the preview the user opened, the summary and the
    // account keys. Dataset pointers are handed over without ownership; they stay with the data
    // module.
    journal::RunContext context;
    context.preview = DtmNmIRbto->QryNmIRbto;
    context.summary = DtmNmIRbto->QryNmNcmov;
    context.accountKeys = DtmNmIRbto->QryNmNcmco;
    context.host = RunHostOf(this);
    context.showResult = [this](const journal::RunResult& r) {
        // The second argument marks the result as a failure, so it is the opposite of Good(). The
        // folder line is taken from the file the user chose.
        MostrarResultado(journal::SummaryLines(r), !r.Good(), FolderOf(r.chosenFile));
    };
    journal::JournalRun(std::move(context), JournalParameters()).Run();
}

void TFrmNmIRbto::GenerarRegistroTerceros() {
    partners::RunContext context;
    context.employees = DtmNmIRbto->QryRegTerc;
    context.contracts = DtmNmIRbto->QryValContr;
    context.municipality = DtmNmIRbto->QryGnDivip;
    context.related = DtmNmIRbto->QryGnRelDP;
    // The run receives the connection's hold and release as functions, so it can bracket its reads
    // without knowing the connection class. Each hold needs its matching release.
    context.holdRead = [this] { DCOMCnction->HoldRead(); };
    context.releaseRead = [this] { DCOMCnction->ReleaseRead(); };
    context.host = RunHostOf(this);
    context.showResult = [this](const partners::RunResult& r) {
        MostrarResultado(partners::SummaryLines(r), !r.Good(), FolderOf(r.chosenFile));
    };
    // Only the dates and the company are passed: this run has no use for the prototype or the
    // amount decimals that the journal's parameters carry.
    partners::RunParameters params;
    params.fecInic = gDtFecInic;
    params.fecFina = gDtFecFina;
    params.company = vcl::Application().Tag();
    partners::PartnerRun(std::move(context), params).Run();
}
