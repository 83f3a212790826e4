#pragma once
// The window that accompanies a long run: the current item and its number, a process message, the
// last error and the error count, the duration of the last item and the time since the run
// began, and a gauge whose colour goes from green through yellow to red and turns blue at the end.
// Pending messages run only when the run starts and each time an item begins; that is where the
// stop button can clear ContinuarProceso.
#include "rtl/DateTime.h"
#include "run/IProgreso.h"
#include "vcl/Form.h"

#include <QString>
#include <cstdint>

namespace vcl {
class TGauge;
class TGroupBox;
class TLabel;
class TPanel;
class TSpeedButton;
} // namespace vcl

class TFrmInfoP50 : public vcl::TForm, public run::IProgreso {
    Q_OBJECT
public:
    // Hidden until Inicializar; the owner's destruction ends it. Create it with
    // vcl::Create<TFrmInfoP50>(owner) so that FormCreate runs.
    explicit TFrmInfoP50(QWidget* owner = nullptr);

    // Components, named as in the form resource FrmInfoP50.
    vcl::TPanel* PSuperior;
    vcl::TLabel* LNombreItemActual;
    vcl::TLabel* LItemActual;
    vcl::TLabel* LMensaje;
    vcl::TLabel* LMensajeDelProceso;
    vcl::TLabel* LUltimo;
    vcl::TLabel* LUltimoError;
    vcl::TLabel* LErrores;
    vcl::TLabel* LNumeroDeErroresProducidos;
    vcl::TGroupBox* GBTiempos;
    vcl::TPanel* PSuperior1;
    vcl::TLabel* LUltimoT;
    vcl::TLabel* LTmpTrn;
    vcl::TLabel* LUltimoTiempo;
    vcl::TLabel* LTiempoTranscurrido;
    vcl::TPanel* PInferior1;
    vcl::TGauge* GBarraDeAvance;
    vcl::TPanel* PInferior;
    vcl::TSpeedButton* SBVerDetalles;
    vcl::TSpeedButton* BDetenerProceso;
    vcl::TSpeedButton* BSalir;

    // Handlers of the form resource.
    void FormCreate(QObject* Sender);
    void BDetenerProcesoClick(QObject* Sender);
    void BSalirClick(QObject* Sender);
    void SBVerDetallesClick(QObject* Sender);

    void Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) override;
    void NombreItemActual(const QString& Value) override;
    void NombreItemActual(const QString& Value, int32_t pInRegActu);
    void EmpleadoActual(long double pIdentificacion, const QString& pNombre) override;
    void EmpleadoActual(long double pIdentificacion, const QString& pNombre, int32_t pInRegActu);
    void ItemActualTerminado() override;
    void EmpleadoActualTerminado() override;
    void EmpleadoActualTerminado(int32_t pInRegActu);
    void MensajeDelProceso(const QString& Value);
    void UltimoError(const QString& Value);
    void Finalizar() override;
    void FalloAlGuardar(const QString& causa) override;

    bool ContinuarProceso() const override { return FContinuarProceso; }
    void SetContinuarProceso(bool Value) { FContinuarProceso = Value; }

    void Liberar() override;
    void LiberarAlCerrar() override;

protected:
    // Esc stops the run while it goes, and closes the finished window, as its buttons do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The whole second of the elapsed time that its label shows; -1 after a reset.
    long long m_segundoMostrado = -1;
    QChar m_separadorMostrado;
    // The item time last shown, in milliseconds; short items repeat it.
    long long m_ultimoTiempoMostrado = -1;

    void AsignarItemActual(int32_t n);
    void AsignarNumeroDeErrores(int32_t n);
    void MostrarUltimoTiempo();
    void MostrarTiempoTranscurrido();

    // What an item's beginning and end share; the overloads differ only in the number they set.
    void ComenzarItem(const QString& Value, int32_t pInRegActu);
    void TerminarItem(int32_t pProgreso);
    void PasoDeColor();

    bool FContinuarProceso = false;
    int32_t FItemActual = 0;
    int32_t FItemsAProcesar = 0;
    bool FHoraDeInicioTransAsignada = false;
    rtl::TDateTime FHoraDeInicioTrans = 0;
    rtl::TDateTime FHoraDeInicioItem = 0;
    int32_t FNumeroDeErroresProducidos = 0;
    bool FVerDetalles = false;
    double FColorRojo = 0;
    double FColorVerde = 0;
    double FPasosDeColor = 0;
};
