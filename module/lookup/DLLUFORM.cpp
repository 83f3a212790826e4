#include "lookup/DLLUFORM.h"

#include "db/DataSource.h"
#include "db/Field.h"
#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/Containers.h"
#include "vcl/Edit.h"
#include "vcl/Guard.h"
#include "vcl/Label.h"
#include "veltra/SClientDataSet.h"
#include "veltra/VLDBQbe.h"
#include "veltra/VNavegador.h"
#include "veltra/VPField.h"
#include "veltra/VeltraDBgrid.h"
#include "veltra/VlCmbCodigo.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QStyle>
#include <QVariant>
#include <limits>

TCaptura* Captura = nullptr;

namespace {

QPixmap StandardGlyph(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(16, 16);
}

// The search button's magnifying glass.
QPixmap LupaGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(QColor(0, 0, 128), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return pixmap;
}

// The search text as a value of the column's type, as the toolkit's text conversion reads it:
// text stays text, integers must be whole numbers within their width, dates follow the short
// date format. False when it cannot be such a value.
bool ConvertirBusqueda(const QString& texto, db::FieldType tipo, QVariant& valor) {
    switch (tipo) {
    case db::FieldType::Smallint: {
        int32_t n = 0;
        if (!rtl::TryStrToInt(texto, n) || n < std::numeric_limits<int16_t>::min() ||
            n > std::numeric_limits<int16_t>::max())
            return false;
        valor = QVariant(int(n));
        return true;
    }
    case db::FieldType::Integer: {
        int32_t n = 0;
        if (!rtl::TryStrToInt(texto, n))
            return false;
        valor = QVariant(int(n));
        return true;
    }
    case db::FieldType::Largeint: {
        int64_t n = 0;
        if (!rtl::TryStrToInt64(texto, n))
            return false;
        valor = QVariant(qlonglong(n));
        return true;
    }
    case db::FieldType::Float: {
        double d = 0;
        if (!rtl::TryStrToFloat(texto, d))
            return false;
        valor = QVariant(d);
        return true;
    }
    case db::FieldType::DateTime: {
        rtl::TDateTime d = 0;
        if (!rtl::TryStrToDate(texto, d))
            return false;
        valor = QVariant(double(d));
        return true;
    }
    case db::FieldType::String:
    case db::FieldType::Unknown:
        break;
    }
    valor = QVariant(texto);
    return true;
}

// Any WHERE, even inside a longer word, counts: the extra conditions then come with AND.
bool HayWhere(const QStringList& consulta) {
    for (const QString& linea : consulta) {
        if (linea.toUpper().contains(QStringLiteral("WHERE")))
            return true;
    }
    return false;
}

} // namespace

TCaptura::TCaptura(QWidget* owner) : vcl::TForm(owner) {
    setObjectName(QStringLiteral("Captura"));
    SetCaption(QStringLiteral(";"));
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetClientSize(721, 409);
    SetFontName(QStringLiteral("MS Sans Serif"));
    SetFontHeight(11);

    CrearDatos();
    CrearBusqueda();
    CrearLista();
    CrearBotones();
    CrearSistemas();

    OnShow = [this](QObject* sender) { FormShow(sender); };
    connect(Datos1, &db::DataSource::DataChanged, this,
            vcl::Guard([this] { Datos1DataChange(Datos1, nullptr); }));
}

TCaptura::~TCaptura() {
    // The lists and the search text go with the dialog.
    CdsTmp->AfterOpen = nullptr;
    // The widget base destroys the data source's dataset after this object is gone: its last
    // change must not call back into it.
    disconnect(Datos1, nullptr, this, nullptr);
    if (Captura == this)
        Captura = nullptr;
}

// The lookup's dataset and the source that the grid and the navigator read.
void TCaptura::CrearDatos() {
    CdsTmp = new veltra::SClientDataSet(this);
    CdsTmp->setObjectName(QStringLiteral("CdsTmp"));
    CdsTmp->SetProviderName(QStringLiteral("DtsPTemporal"));
    CdsTmp->SetCompany(0);
    CdsTmp->SetSAuditFields(false);
    CdsTmp->AfterOpen = [this](db::DataSet& dataSet) { CdsTmpAfterOpen(dataSet); };

    Datos1 = new db::DataSource(this);
    Datos1->setObjectName(QStringLiteral("Datos1"));
    Datos1->SetDataSet(CdsTmp);
}

// The column chooser and the two search boxes above the grid.
void TCaptura::CrearBusqueda() {
    Label3 = new vcl::TLabel(this, QStringLiteral("Label3"));
    Label3->SetBounds(13, 7, 0, 0);
    Label3->SetCaption(QStringLiteral("Campo"));

    CmbCampos = new veltra::TVlCmbCodigo(this, QStringLiteral("CmbCampos"));
    CmbCampos->SetBounds(13, 23, 190, 21);
    CmbCampos->SetStyle(vcl::csDropDownList);
    CmbCampos->SetDropDownCount(15);
    CmbCampos->SetTabOrder(1);
    CmbCampos->OnClick = [this](QObject* sender) { CmbCamposClick(sender); };

    Label4 = new vcl::TLabel(this, QStringLiteral("Label4"));
    Label4->SetBounds(203, 7, 0, 0);
    Label4->SetCaption(QStringLiteral("Busqueda Incremental"));

    edtBusqueda = new vcl::TEdit(this, QStringLiteral("edtBusqueda"));
    edtBusqueda->SetBounds(203, 23, 356, 21);
    edtBusqueda->SetTabOrder(2);
    edtBusqueda->OnChange = [this](QObject* sender) { edtBusquedaChange(sender); };
    edtBusqueda->OnKeyPress = [this](QObject* sender, QChar& key) {
        edtBusquedaKeyPress(sender, key);
    };

    Label5 = new vcl::TLabel(this, QStringLiteral("Label5"));
    Label5->SetBounds(560, 7, 0, 0);
    Label5->SetCaption(QStringLiteral("Busqueda por Valor"));

    edtValor = new vcl::TEdit(this, QStringLiteral("edtValor"));
    edtValor->SetBounds(560, 23, 121, 21);
    edtValor->SetTabOrder(3);

    SpeedButton1 = new vcl::TSpeedButton(this, QStringLiteral("SpeedButton1"));
    SpeedButton1->SetBounds(681, 19, 28, 28);
    SpeedButton1->SetFlat(true);
    SpeedButton1->SetGlyph(LupaGlyph());
    SpeedButton1->OnClick = [this](QObject* sender) { SpeedButton1Click(sender); };

    // For a screen reader: the chooser and the edits read as their labels, the magnifier as
    // what it does.
    CmbCampos->SetAccessibleName(Label3->Caption());
    edtBusqueda->SetAccessibleName(Label4->Caption());
    edtValor->SetAccessibleName(Label5->Caption());
    SpeedButton1->SetAccessibleName(QStringLiteral("Buscar por valor"));
}

void TCaptura::CrearLista() {
    DBGrid1 = new veltra::TVeltraDBgrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetBounds(13, 50, 546, 327);
    DBGrid1->SetDataSource(Datos1);
    DBGrid1->SetIndicator(true);
    DBGrid1->SetColorFilaA(vcl::clWhite);
    DBGrid1->SetColorFilaB(vcl::clInfoBk);
    DBGrid1->SetColorFoco(vcl::clHighlight);
    DBGrid1->SetDefaultDrawing(false);
    DBGrid1->SetTabOrder(5);
    DBGrid1->SetAccessibleName(QStringLiteral("Lista de valores"));
    DBGrid1->OnDblClick = [this](QObject* sender) { DBGrid1DblClick(sender); };

    VNavegador1 = new veltra::TVNavegador(this, QStringLiteral("VNavegador1"));
    VNavegador1->SetBounds(291, 378, 268, 28);
    VNavegador1->SetDataSource(Datos1);
    VNavegador1->SetFlat(true);
    VNavegador1->SetTabOrder(4);
}

// The panel of Aceptar, Cancelar, the query-by-example and Ayuda.
void TCaptura::CrearBotones() {
    Panel2 = new vcl::TPanel(this, QStringLiteral("Panel2"));
    Panel2->SetBounds(565, 50, 145, 148);
    Panel2->SetBevelOuter(vcl::bvLowered);
    Panel2->SetTabOrder(0);

    BitBtnAceptar = new vcl::TBitBtn(Panel2, QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->SetBounds(26, 13, 92, 29);
    BitBtnAceptar->SetCaption(QStringLiteral("Aceptar"));
    BitBtnAceptar->SetGlyph(StandardGlyph(QStyle::SP_DialogOkButton));
    BitBtnAceptar->SetDefault(true);
    BitBtnAceptar->SetModalResult(vcl::mrOk);
    BitBtnAceptar->SetTabOrder(0);
    BitBtnAceptar->OnClick = [this](QObject* sender) { BitBtnAceptarClick(sender); };

    BitBtn2 = new vcl::TBitBtn(Panel2, QStringLiteral("BitBtn2"));
    BitBtn2->SetBounds(26, 44, 92, 29);
    BitBtn2->SetCaption(QStringLiteral("Cancelar"));
    BitBtn2->SetGlyph(StandardGlyph(QStyle::SP_DialogCancelButton));
    BitBtn2->SetCancel(true);
    BitBtn2->SetModalResult(vcl::mrCancel);
    BitBtn2->SetTabOrder(1);

    VLDBQbe1 = new veltra::TVLDBQbe(Panel2, QStringLiteral("VLDBQbe1"));
    VLDBQbe1->SetBounds(26, 76, 92, 29);
    VLDBQbe1->SetCaption(QStringLiteral("Query     "));
    VLDBQbe1->SetHint(QStringLiteral("Query By Example"));
    VLDBQbe1->SetPermiteFiltro(false);
    VLDBQbe1->SetRefrescar(true);
    VLDBQbe1->SetSQLUpperCase(true);
    VLDBQbe1->SetFlat(true);

    BitBtn3 = new vcl::TBitBtn(Panel2, QStringLiteral("BitBtn3"));
    BitBtn3->SetBounds(26, 107, 92, 29);
    BitBtn3->SetCaption(QStringLiteral("Ayuda"));
    BitBtn3->SetGlyph(StandardGlyph(QStyle::SP_DialogHelpButton));
    BitBtn3->SetTabOrder(2);
}

// The information panel; only its version label changes.
void TCaptura::CrearSistemas() {
    sistemas = new vcl::TPanel(this, QStringLiteral("sistemas"));
    sistemas->SetBounds(565, 199, 145, 117);
    sistemas->SetBevelOuter(vcl::bvLowered);
    sistemas->SetTabOrder(6);

    LblVersion = new vcl::TLabel(sistemas, QStringLiteral("LblVersion"));
    LblVersion->SetFontName(QStringLiteral("Arial"));
    LblVersion->SetFontHeight(9);
    LblVersion->SetFontColor(vcl::clNavy);
    LblVersion->SetBounds(2, 96, 141, 15);
    LblVersion->SetAutoSize(false);
    LblVersion->SetAlignment(vcl::taCenter);
}

const QStringList& TCaptura::Titulos() const {
    static const QStringList none;
    return FTitulos ? *FTitulos : none;
}

bool TCaptura::CapturarCampo(veltra::TVPField* pCampo) {
    FBoAbrir = pCampo->Tag() == 0;
    return EjecutarCaptura(pCampo->Conexion(), pCampo->SQL(), pCampo->Variables(),
                           pCampo->ValoresRef(), pCampo->Titulos(), pCampo->Titulo());
}

bool TCaptura::EjecutarCaptura(veltra::SDCOMConnection* pConexion, const QStringList& pConsulta,
                               const QStringList& pVariables, QStringList& pValores,
                               const QStringList& pTitulos, const QString& pTitulo) {
    FBoDobleClick = false;

    FVariables.clear();
    FValores.clear();
    FVariables << pVariables;

    SetCaption(pTitulo);
    PrepararConsulta(pConexion, pConsulta);
    FTitulos = &pTitulos;
    const bool hayWhere = HayWhere(pConsulta);
    PrepararQbe(hayWhere);

    // The columns without the rows: the grid and the chooser need the structure before showing.
    VLDBQbe1->Vquery(hayWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

    DBGrid1->SetEnabled(true);

    // A double click closes the dialog without the modal result OK, yet accepts it.
    const bool resultado = ShowModal() == vcl::mrOk || FBoDobleClick;

    if (!FValores.isEmpty()) {
        pValores.clear();
        pValores << FValores;
    }

    CdsTmp->Close();
    return resultado;
}

// The dataset takes the connection and the statement's lines; the query button binds it.
void TCaptura::PrepararConsulta(veltra::SDCOMConnection* pConexion, const QStringList& pConsulta) {
    // A lookup that an error ended early may have left the dataset open.
    CdsTmp->Close();
    CdsTmp->SetConexion(pConexion);
    CdsTmp->SetCommandText(QString());
    QString consulta;
    for (const QString& linea : pConsulta)
        consulta += linea + QStringLiteral("\r\n");
    CdsTmp->SetCommandText(consulta);

    VLDBQbe1->SetDataset(CdsTmp);
}

// The query button's settings: how it adds conditions, and the module's date format.
void TCaptura::PrepararQbe(bool hayWhere) {
    VLDBQbe1->SetTag(hayWhere ? 1 : 0);

    rtl::TFormatSettings& formato = rtl::FormatSettings();
    if (rtl::Trim(formato.ShortDateFormat).isEmpty())
        formato.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    VLDBQbe1->SetFormatoFecha(formato.ShortDateFormat);

    VLDBQbe1->SetUsarFormatoFecha(true);
    VLDBQbe1->Inicializar(false);
}

void TCaptura::FormShow(QObject* /*Sender*/) {
    VLDBQbe1->SetFlat(false);

    const rtl::TDateTime hoy = rtl::Date();
    LblVersion->SetCaption(QStringLiteral("Versión ") +
                           rtl::FormatDateTime(QStringLiteral("yy"), hoy) + QStringLiteral(".0 ") +
                           rtl::FormatDateTime(QStringLiteral("yyyy"), hoy));

    if (FBoAbrir)
        VLDBQbe1->Vquery(QString());
    else
        VLDBQbe1->Click();

    // Fields beyond a shorter titles list (already reported) show their names.
    const QStringList& titulos = Titulos();
    CmbCampos->Clear();
    for (const db::Field* campo : CdsTmp->Fields()) {
        const int i = CmbCampos->count();
        const QString item =
            titulos.isEmpty() || i >= titulos.size() ? campo->FieldName() : titulos[i];
        CmbCampos->Add(item, campo->FieldName());
    }

    CmbCampos->SetItemIndex(0);
    edtBusqueda->SetText(QString());
    edtValor->SetText(QString());
}

void TCaptura::CdsTmpAfterOpen(db::DataSet& /*DataSet*/) {
    const QStringList& titulos = Titulos();
    if (!titulos.isEmpty() && titulos.size() != CdsTmp->FieldCount()) {
        vcl::Application().MessageBox(
            QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"), Caption(),
            vcl::MB_OK);
    } else if (!titulos.isEmpty()) {
        const auto& campos = CdsTmp->Fields();
        for (int i = 0; i < int(campos.size()); ++i)
            campos[size_t(i)]->SetDisplayLabel(titulos[i]);
    }
    // Lays the columns out anew for the new headers.
    DBGrid1->SetWidth(DBGrid1->Width() + 1);
    DBGrid1->SetWidth(DBGrid1->Width() - 1);
}

void TCaptura::BitBtnAceptarClick(QObject* /*Sender*/) {
    for (int i = 0; i < FVariables.size(); ++i) {
        const QString nombre = rtl::Trim(FVariables[i]).toUpper();
        if (nombre.isEmpty()) {
            vcl::Application().MessageBox(QStringLiteral("[Error en VARIABLES][Linea (") +
                                              rtl::IntToStr(i + 1) + QStringLiteral(") vacia ]"),
                                          Caption(), vcl::MB_OK);
            return;
        }
        FVariables[i] = nombre;
        FValores.append(CdsTmp->FieldByName(nombre)->AsString());
    }
}

void TCaptura::DBGrid1DblClick(QObject* Sender) {
    if (!CdsTmp->Active() || CdsTmp->RecordCount() == 0)
        return;
    // No button click sets a result here; the flag tells the lookup that this was an acceptance.
    // An error while gathering leaves the dialog open and nothing gathered, so that a later
    // cancel returns nothing either.
    auto olvidar = qScopeGuard([this] { FValores.clear(); });
    BitBtnAceptarClick(Sender);
    olvidar.dismiss();
    Close();
    FBoDobleClick = true;
}

void TCaptura::CmbCamposClick(QObject* /*Sender*/) {
    edtBusqueda->SetText(QString());
    edtValor->SetText(QString());
}

void TCaptura::edtBusquedaKeyPress(QObject* /*Sender*/, QChar& /*Key*/) {
    FStUltimaBusqueda = edtBusqueda->Text();
}

void TCaptura::edtBusquedaChange(QObject* /*Sender*/) {
    const QString texto = edtBusqueda->Text();
    if (texto.isEmpty())
        return;
    const QString columna = CmbCampos->Codigo();
    db::Field* campo = CdsTmp->FieldByName(columna);
    // Without rows there is nothing to find and no value to take a type from: nothing happens.
    // A null in the current row says nothing about the column either, so the text is always read
    // as the column's declared type (a text column searches the text as it stands).
    if (CdsTmp->IsEmpty())
        return;
    QVariant valor;
    if (!ConvertirBusqueda(texto, campo->DataType(), valor)) {
        edtBusqueda->SetText(FStUltimaBusqueda);
        edtValor->SetText(QString());
        return;
    }
    db::LocateOptions opciones;
    opciones.CaseInsensitive = true;
    opciones.PartialKey = true;
    CdsTmp->Locate(columna, valor, opciones);
}

void TCaptura::SpeedButton1Click(QObject* /*Sender*/) {
    FStUltimaBusqueda = edtBusqueda->Text();
    edtBusqueda->SetText(edtValor->Text());
}

void TCaptura::Datos1DataChange(QObject* /*Sender*/, db::Field* /*Field*/) {
    BitBtnAceptar->SetEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
}
