#pragma once
// The module's pick-list dialog behind the host's lookup buttons. A lookup button carries the
// statement, the columns to return, the caption and the column titles; CapturarCampo lists the
// statement's rows in a grid, lets the person narrow them with the query-by-example button and
// search a column, and on acceptance gives the chosen row's values back to the button.
//
// One instance (Captura) lives from load to unload and serves every lookup; only one lookup runs
// at a time, so the instance also holds the state of the current lookup and the search text that
// the lookups of one load share.
#include "vcl/Form.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace db {
class DataSource;
class DataSet;
class Field;
} // namespace db
namespace vcl {
class TBitBtn;
class TEdit;
class TLabel;
class TPanel;
class TSpeedButton;
} // namespace vcl
namespace veltra {
class SClientDataSet;
class SDCOMConnection;
class TVLDBQbe;
class TVNavegador;
class TVPField;
class TVeltraDBgrid;
class TVlCmbCodigo;
} // namespace veltra

class TCaptura : public vcl::TForm {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* owner = nullptr);
    ~TCaptura() override;

    // Runs the button's lookup: at once (Tag 0) or through the query-by-example editor first.
    // True when the person accepted a row; the button's Valores then hold its values.
    bool CapturarCampo(veltra::TVPField* pCampo);

    // Prepares and shows the dialog for one lookup. pTitulos is kept by reference while the dialog
    // is shown; pValores is replaced only when values were gathered.
    bool EjecutarCaptura(veltra::SDCOMConnection* pConexion, const QStringList& pConsulta,
                         const QStringList& pVariables, QStringList& pValores,
                         const QStringList& pTitulos, const QString& pTitulo);

    // How the dialog fills itself when shown: all rows at once, or the query-by-example first.
    bool BoAbrir() const { return FBoAbrir; }
    // The column names of the current lookup (upper case and trimmed once accepted), and the
    // values gathered on acceptance.
    const QStringList& Variables() const { return FVariables; }
    const QStringList& Valores() const { return FValores; }

    // Handlers.
    void FormShow(QObject* Sender);
    void CdsTmpAfterOpen(db::DataSet& DataSet);
    void BitBtnAceptarClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void CmbCamposClick(QObject* Sender);
    void edtBusquedaKeyPress(QObject* Sender, QChar& Key);
    void edtBusquedaChange(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void Datos1DataChange(QObject* Sender, db::Field* Field);

    // Components.
    vcl::TLabel* Label3;
    veltra::TVlCmbCodigo* CmbCampos;
    vcl::TLabel* Label4;
    vcl::TEdit* edtBusqueda;
    vcl::TLabel* Label5;
    vcl::TEdit* edtValor;
    vcl::TSpeedButton* SpeedButton1;
    veltra::TVeltraDBgrid* DBGrid1;
    veltra::TVNavegador* VNavegador1;
    vcl::TPanel* Panel2;
    vcl::TBitBtn* BitBtnAceptar;
    vcl::TBitBtn* BitBtn2;
    veltra::TVLDBQbe* VLDBQbe1;
    vcl::TBitBtn* BitBtn3;
    vcl::TPanel* sistemas;
    vcl::TLabel* LblVersion;
    db::DataSource* Datos1;
    veltra::SClientDataSet* CdsTmp;

private:
    // The steps of building the dialog, in the order of its layout.
    void CrearDatos();
    void CrearBusqueda();
    void CrearLista();
    void CrearBotones();
    void CrearSistemas();
    // The steps of a lookup before the dialog is shown.
    void PrepararConsulta(veltra::SDCOMConnection* pConexion, const QStringList& pConsulta);
    void PrepararQbe(bool hayWhere);

    // The current lookup's titles, or none.
    const QStringList& Titulos() const;

    bool FBoAbrir = true;
    QStringList FVariables;
    QStringList FValores;
    // The button's own titles list, read while the dialog is up.
    const QStringList* FTitulos = nullptr;
    // Set when a double click accepted: that closes the dialog with no modal result.
    bool FBoDobleClick = false;
    // The search box's text before the latest keystroke or value search: what a refused text gives
    // back. Kept across the lookups of one load.
    QString FStUltimaBusqueda;
};

extern TCaptura* Captura;
