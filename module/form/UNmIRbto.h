#pragma once
// The main window: report type, date range and prototype; the preview of the movements through the
// query-by-example; validation of a run and the two runs it dispatches to.
#include "vcl/DBEdit.h"
#include "vcl/DBGrid.h"
#include "vcl/Edit.h"
#include "vcl/Label.h"
#include "vcl/RadioGroup.h"
#include "vcl/SaveDialog.h"
#include "veltra/FrmFormaProcesos.h"
#include "veltra/VNotas.h"
#include "veltra/VPField.h"
#include "veltra/VlFecha.h"

#include "rtl/DateTime.h"

#include <QStringList>
#include <cstdint>

namespace journal {
struct RunParameters;
}

class TFrmNmIRbto : public veltra::TFrmFormaProcesos {
    Q_OBJECT
public:
    explicit TFrmNmIRbto(QWidget* owner = nullptr);
    ~TFrmNmIRbto() override;

    vcl::TRadioGroup* RdgTipRepo;
    vcl::TLabel* Label1;
    vcl::TEdit* EdtFecInic;
    veltra::TVlFecha* VlFecInic;
    vcl::TLabel* Label2;
    vcl::TEdit* EdtFecFina;
    veltra::TVlFecha* VlFecFina;
    vcl::TLabel* LblCodProt;
    vcl::TEdit* EdtCodProt;
    vcl::TEdit* EdtNomProt;
    veltra::TVPField* VPFieldCodProt;
    vcl::TDBEdit* DBEdtCodProt;
    vcl::TLabel* LblNroRegistros;
    vcl::TDBGrid* DBGrid1;
    vcl::TSaveDialog* SaveDialog;
    veltra::TVInfoAyuda* VInfoAyuda;

    // Handlers, as the components raise them.
    void FormCreate(QObject* Sender) override;
    void EdtFecInicExit(QObject* Sender);
    void EdtFecFinaExit(QObject* Sender);
    void EdtFecInicKeyPress(QObject* Sender, QChar& Key);
    void VlFecInicMouseDown(QObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                            int X, int Y);
    void VlFecFinaMouseDown(QObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                            int X, int Y);
    void VlFecInicClick(QObject* Sender);
    void VlFecFinaClick(QObject* Sender);
    void RdgTipRepoClick(QObject* Sender);
    void EdtCodProtChange(QObject* Sender);
    void EdtCodProtKeyPress(QObject* Sender, QChar& Key);
    void VPFieldCodProtClick(QObject* Sender);
    void VLDBQbe1SetupParametros();
    void cmbEmpresaChange(QObject* Sender) override;
    void BitBtnAceptaClick(QObject* Sender);

    // The validated run parameters.
    rtl::TDateTime gDtFecInic = 0;
    rtl::TDateTime gDtFecFina = 0;
    int16_t gSmCodProt = 0;

private:
    void ValidarParametros();
    // The journal run's parameters, from the validated fields and the session.
    journal::RunParameters JournalParameters() const;
    void ArmarConsultaMovimientos();
    void GenerarEncabezado(QStringList& pLista);
    void GenerarInterfazContable();
    void GenerarRegistroTerceros();

    // While a run is under way nothing may start a second one inside it.
    void SetRunControlsEnabled(bool enabled);
    QString ReportCaption() const;
};

// Set by the application object before the main form's creation handler runs.
extern TFrmNmIRbto* FrmNmIRbto;
