#pragma once
// The base form of the host's processes. A process form derives from it and places its controls
// in the scroll box ScBFrm. The base connects DCOMCnction to the application server that the
// session globals name, fills the company selector from GN_EMPRE and announces the company once
// through the virtual cmbEmpresaChange; the company code lives in the application object's tag.
//
// Layout (client area 680 x 475 until the form sets its own sizes):
//   PnlFrmPrncpal  0, 0, 680 x 412, follows the form's width
//     Panel2       1, 1, 678 x 410
//       ScBFrm     0, 0, 678 x 376, the process's controls
//         PnlOkCancel  24, 303, 617 x 49 (tab order 6): BitBtnAcepta 8, 10; VLDBQbe1 117, 10
//         Panel3       24, 357, 617 x 17 (tab order 7)
//       PnlStatus  0, 382, 678 x 28: "Empresa", cmbEmpresa 64, 3, 200 x 21, and LblResultado
//                  272, 1, 402 x 26 (two lines: the last run's files and figures)
#include "db/DataSource.h"
#include "rtl/Errors.h"
#include "vcl/Buttons.h"
#include "vcl/Containers.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "veltra/SDCOMConnection.h"
#include "veltra/VLDBQbe.h"
#include "veltra/VNotas.h"
#include "veltra/VlCmbCodigo.h"

namespace veltra {

// A session whose company the database does not hold (or a database with no company at all):
// refused at session start, so that a host may ask for another.
class EEmpresaInexistente : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    ~EEmpresaInexistente() override;
};

class TFrmFormaProcesos : public vcl::TForm {
    Q_OBJECT
public:
    explicit TFrmFormaProcesos(QWidget* owner = nullptr);

    SDCOMConnection* DCOMCnction;
    vcl::TPanel* PnlFrmPrncpal;
    vcl::TPanel* Panel2;
    vcl::TScrollBox* ScBFrm;
    vcl::TPanel* PnlOkCancel;
    TVLDBQbe* VLDBQbe1;
    vcl::TBitBtn* BitBtnAcepta;
    vcl::TPanel* Panel3;
    vcl::TPanel* PnlStatus;
    vcl::TLabel* LblEmpresa;
    TVlCmbCodigo* cmbEmpresa; // items "code - name", codes COD_EMPR
    vcl::TLabel* LblResultado;
    TVNotas* NotasVeltra;
    db::DataSource* DtsFormaProcesos;

    // The creation handler (OnCreate runs it). A derived form's override calls this one: it
    // connects DCOMCnction, fills cmbEmpresa and raises cmbEmpresaChange once for the company that
    // gStParEmp names (the first when it is blank). A company that is not there, or no company
    // at all, raises EEmpresaInexistente naming the companies there are.
    virtual void FormCreate(QObject* Sender);
    // Stores the selected company's code in the application object's tag. Raised also by the
    // person's choice in cmbEmpresa.
    virtual void cmbEmpresaChange(QObject* Sender);

    // The host's size changes: CambiarTamano gives the client area's width a and height b,
    // CambiarAltura its height; negative values count as 0.
    void CambiarTamano(int a, int b);
    void CambiarAltura(int a);

    // The last run's result in the status panel, a line for the files and one for the figures,
    // repeated in the hint with the folder. An alert (totals that do not balance, a file not
    // written) shows in bold red; an empty list clears the panel.
    void MostrarResultado(const QStringList& lineas, bool alerta, const QString& detalle = {});
    QStringList Resultado() const;
    bool ResultadoConAlerta() const { return m_resultadoConAlerta; }
    // Adds " · texto" to the last line of the shown result (and its hint); alerta turns it red.
    void AnadirAlResultado(const QString& texto, bool alerta);

    // The statement the company selector is filled from.
    static QString CompanyStatement();

private:
    void LlenarEmpresas();

    bool m_resultadoConAlerta = false;
};

} // namespace veltra
