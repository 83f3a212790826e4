/*
 * Shows how far a long run has got and lets the person stop it. Inicializar sets the total and
 * resets the display; each item then begins through ComenzarItem and ends through TerminarItem,
 * and Finalizar marks the end. The stop button only clears the continue flag, which the run has to
 * check between items. The gauge holds the number of items ended, and the bar's colour is worked
 * out from it. Times and counters are written to labels, with the last times shown kept so that
 * unchanged text is not formatted again.
 */
#include "progress/UINFOP50.h"

#include "rtl/Convert.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/Containers.h"
#include "vcl/Gauge.h"
#include "vcl/Guard.h"
#include "vcl/Label.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "rtl/FormatSettings.h"
#include <cstdio>

namespace {

// The first two go through MensajeDelProceso and obey the continue flag; the third is written to
// the label directly.
const QString kDeteniendo = QStringLiteral("DETENIENDO EL PROCESO...");
const QString kTerminado = QStringLiteral("PROCESO TERMINADO");
const QString kNoGuardado = QStringLiteral("NO SE GUARDÓ EL ARCHIVO");

enum class TGlyph { Detalles, Detener, Salir };

// Two 16 x 16 pictures side by side: the normal state, then the disabled one in grey.
QPixmap Glyph(TGlyph kind) {
    // The second picture is the same drawing shifted 16 pixels to the right, so each shape is
    // described once in coordinates from 0 to 15.
    QPixmap strip(32, 16);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 2; ++state) {
        const bool normal = state == 0;
        // Paired with the restore at the end of the loop, which undoes the shift and the pens and
        // brushes before the next state.
        p.save();
        p.translate(16 * state, 0);
        const QColor ink = normal ? QColor(Qt::black) : QColor(Qt::gray);
        switch (kind) {
        case TGlyph::Detalles:
            // A page with lines of text.
            p.setPen(ink);
            p.setBrush(normal ? QColor(Qt::white) : QColor(Qt::lightGray));
            p.drawRect(3, 1, 10, 14);
            // Gives three lines, at y = 4, 7 and 10.
            for (int y = 4; y <= 12; y += 3)
                p.drawLine(5, y, 11, y);
            break;
        case TGlyph::Detener:
            p.setPen(ink);
            p.setBrush(normal ? QColor(Qt::red) : QColor(Qt::lightGray));
            p.drawEllipse(1, 1, 14, 14);
            p.setBrush(normal ? QColor(Qt::white) : QColor(Qt::gray));
            p.drawRect(5, 5, 6, 6);
            break;
        case TGlyph::Salir:
            // A door with an arrow leaving it.
            p.setPen(ink);
            p.setBrush(normal ? QColor(0x80, 0x40, 0x00) : QColor(Qt::lightGray));
            p.drawRect(2, 1, 7, 14);
            p.setPen(QPen(normal ? QColor(Qt::darkGreen) : QColor(Qt::gray), 2));
            p.drawLine(8, 8, 14, 8);
            p.drawLine(11, 5, 14, 8);
            p.drawLine(11, 11, 14, 8);
            break;
        }
        p.restore();
    }
    return strip;
}

// Panels aligned to the top stack downwards, so the order in which the constructor creates them is
// their order on screen.
vcl::TPanel* Panel(QWidget* parent, const QString& name, int height) {
    auto* panel = new vcl::TPanel(parent, name);
    panel->SetBevelOuter(vcl::bvNone);
    panel->SetHeight(height);
    panel->SetAlign(vcl::alTop);
    return panel;
}

// A label placed with a width of its own keeps it, whatever its text.
vcl::TLabel* Label(QWidget* parent, const QString& name, int left, int top, int width,
                   const QString& caption, int height = 13) {
    auto* label = new vcl::TLabel(parent, name);
    if (width > 0) {
        // Turned off before the caption is set, or the text would resize the label.
        label->SetAutoSize(false);
        label->SetBounds(left, top, width, height);
    } else {
        // Width 0 means no fixed width: the automatic sizing is left as it is, to fit the caption.
        label->SetBounds(left, top, 0, height);
    }
    label->SetCaption(caption);
    return label;
}

vcl::TSpeedButton* SpeedButton(QWidget* parent, const QString& name, int left, int width,
                               const QString& caption, TGlyph glyph) {
    auto* button = new vcl::TSpeedButton(parent, name);
    button->SetBounds(left, 5, width, 25);
    button->SetFlat(true);
    button->SetCaption(caption);
    // The 2 tells the button that the strip holds two pictures, normal and disabled.
    button->SetGlyph(Glyph(glyph), 2);
    return button;
}

QString TextoIdentificacion(long double pIdentificacion) {
    // Half away from zero, as the number format rounds; + 0 keeps a rounded -0 from showing a sign.
    const long double rounded = std::roundl(pIdentificacion) + 0.0L;
    // Codes are whole numbers well within 64 bits: their digits without the slow long double
    // formatting, which a partner run did once per employee.
    if (std::fabs(rounded) < 9.0e18L)
        return QString::number(static_cast<long long>(rounded));
    // Reached from 9.0e18 up, where the cast could soon leave the 64-bit range, and for NaN, which
    // fails the comparison above. snprintf never writes past the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0Lf", rounded);
    return QString::fromLatin1(buffer);
}

} // namespace

// Builds the window in code, with fixed positions. The three top-level blocks are 89, 60 and 31
// high, 180 in all, which fills the client height of 181 but for one pixel. A change to one of
// these heights needs the client size changed with it.
TFrmInfoP50::TFrmInfoP50(QWidget* owner) : vcl::TForm(owner) {
    setObjectName(QStringLiteral("FrmInfoP50"));
    SetCaption(QStringLiteral("Información del Proceso"));
    SetFontName(QStringLiteral("MS Sans Serif"));
    SetFontHeight(11);
    SetColor(vcl::clBtnFace);
    SetBorderStyle(vcl::bsSingle);
    SetPosition(vcl::poScreenCenter);
    SetClientSize(507, 181);

    PSuperior = Panel(this, QStringLiteral("PSuperior"), 89);
    LNombreItemActual = Label(PSuperior, QStringLiteral("LNombreItemActual"), 8, 8, 331,
                              QStringLiteral("Nombre del Item Actual"));
    LItemActual =
        Label(PSuperior, QStringLiteral("LItemActual"), 352, 8, 137, QStringLiteral("0 de 0"));
    LItemActual->SetAlignment(vcl::taRightJustify);
    LItemActual->SetFontBold(true);
    LItemActual->SetFontColor(vcl::clNavy);
    LMensaje = Label(PSuperior, QStringLiteral("LMensaje"), 8, 24, 0,
                     QStringLiteral("Mensaje del Proceso:"));
    LMensajeDelProceso = Label(PSuperior, QStringLiteral("LMensajeDelProceso"), 120, 24, 377,
                               QStringLiteral("Mensaje"));
    LUltimo =
        Label(PSuperior, QStringLiteral("LUltimo"), 8, 40, 0, QStringLiteral("Ultimo Error:"));
    LUltimoError = Label(PSuperior, QStringLiteral("LUltimoError"), 72, 40, 417,
                         QStringLiteral("Ninguno"), 25);
    LUltimoError->SetWordWrap(true);
    LErrores = Label(PSuperior, QStringLiteral("LErrores"), 8, 72, 0,
                     QStringLiteral("Número de errores producidos:"));
    LNumeroDeErroresProducidos = Label(PSuperior, QStringLiteral("LNumeroDeErroresProducidos"), 160,
                                       72, 0, QStringLiteral("0"));

    GBTiempos = new vcl::TGroupBox(this, QStringLiteral("GBTiempos"));
    GBTiempos->SetCaption(QStringLiteral(" Estadísticas "));
    GBTiempos->SetHeight(60);
    GBTiempos->SetAlign(vcl::alTop);
    // The two inner panels take 26 + 17 = 43 of the group's 60, which leaves 17 for its caption
    // and frame.
    PSuperior1 = Panel(GBTiempos, QStringLiteral("PSuperior1"), 26);
    LUltimoT = Label(PSuperior1, QStringLiteral("LUltimoT"), 5, -1, 0,
                     QStringLiteral("Ultimo tiempo Registrado:"));
    LTmpTrn = Label(PSuperior1, QStringLiteral("LTmpTrn"), 7, 12, 0,
                    QStringLiteral("Tiempo Transcurrido:"));
    LUltimoTiempo = Label(PSuperior1, QStringLiteral("LUltimoTiempo"), 144, 0, 129,
                          QStringLiteral("00m:00s:00ms"));
    LTiempoTranscurrido = Label(PSuperior1, QStringLiteral("LTiempoTranscurrido"), 144, 12, 137,
                                QStringLiteral("0h:00m:00s"));
    PInferior1 = Panel(GBTiempos, QStringLiteral("PInferior1"), 17);
    GBarraDeAvance = new vcl::TGauge(PInferior1, QStringLiteral("GBarraDeAvance"));
    GBarraDeAvance->SetBounds(4, 2, 493, 11);
    GBarraDeAvance->SetBordered(false);
    GBarraDeAvance->SetFontName(QStringLiteral("MS Serif"));
    GBarraDeAvance->SetFontHeight(8);
    GBarraDeAvance->SetMinValue(0);
    // The real maximum is the record count, which Inicializar sets.
    GBarraDeAvance->SetMaxValue(0);
    GBarraDeAvance->SetForeColor(vcl::RGB(0, 255, 0));

    PInferior = Panel(this, QStringLiteral("PInferior"), 31);
    // The buttons run from 194 to 289, 294 to 425 and 430 to 505, inside the client width of 507.
    SBVerDetalles = SpeedButton(PInferior, QStringLiteral("SBVerDetalles"), 194, 95,
                                QStringLiteral("&Ver Detalles"), TGlyph::Detalles);
    BDetenerProceso = SpeedButton(PInferior, QStringLiteral("BDetenerProceso"), 294, 131,
                                  QStringLiteral("Detener Proceso"), TGlyph::Detener);
    BSalir = SpeedButton(PInferior, QStringLiteral("BSalir"), 430, 75, QStringLiteral("&Salir"),
                         TGlyph::Salir);

    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    SBVerDetalles->OnClick = [this](QObject* sender) { SBVerDetallesClick(sender); };
    BDetenerProceso->OnClick = [this](QObject* sender) { BDetenerProcesoClick(sender); };
    BSalir->OnClick = [this](QObject* sender) { BSalirClick(sender); };
}

// Matches the layout as built, with the details visible, so the first click on the details button
// hides them.
void TFrmInfoP50::FormCreate(QObject*) {
    FVerDetalles = true;
}

// Does not interrupt the item in hand: the run ends when its loop next asks whether to continue.
void TFrmInfoP50::BDetenerProcesoClick(QObject*) {
    // The message first, while the flag still lets it through.
    MensajeDelProceso(kDeteniendo);
    SetContinuarProceso(false);
}

// The window has no close handler, so closing only hides it and the run goes on.
void TFrmInfoP50::BSalirClick(QObject*) {
    Close();
}

// Escape without modifiers acts as the stop button while that is enabled, and as the exit button
// once Finalizar has switched the two. With neither enabled, or with another key, the form's own
// handling applies.
void TFrmInfoP50::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (vcl::TSpeedButton* button = BDetenerProceso->isEnabled() ? BDetenerProceso
                                        : BSalir->isEnabled()        ? BSalir
                                                                     : nullptr) {
            vcl::Guarded([button] { button->Click(); });
            // Leaves before the base class sees the key, so one Escape does not act twice.
            return;
        }
    }
    vcl::TForm::keyPressEvent(event);
}

// Hides or shows the upper panel and the two time labels, and resizes the window to match. As
// built, the details take 89 + 26 = 115: hiding them brings the client height from 181 to 66 and
// the group box from 60 to 34. The gauge and the buttons stay visible.
void TFrmInfoP50::SBVerDetallesClick(QObject*) {
    FVerDetalles = !FVerDetalles;
    PSuperior->SetVisible(FVerDetalles);
    PSuperior1->SetVisible(FVerDetalles);
    const int detalles = PSuperior->Height() + PSuperior1->Height();
    const int signo = FVerDetalles ? 1 : -1;
    SetHeight(Height() + signo * detalles);
    GBTiempos->SetHeight(GBTiempos->Height() + signo * PSuperior1->Height());
}

// Starts a count. With pResetAll it is a new run; without it the errors, the run's clock, the
// buttons and the continue flag carry over, so an earlier stop stays in force.
void TFrmInfoP50::Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) {
    // This goes through ComenzarItem, which also advances the item number and may start the run's
    // clock. The resets of both must therefore come after it.
    NombreItemActual(QString());
    // Set before AsignarItemActual, which writes this total into its text.
    FItemsAProcesar = pCantidadDeRegistros;
    AsignarItemActual(0);
    if (pResetAll) {
        AsignarNumeroDeErrores(0);
        UltimoError(QString());
        LUltimoTiempo->SetCaption(QStringLiteral("00m:00s:00ms"));
        // No real time is negative, so -1 makes the next item's time be written whatever it is.
        // m_segundoMostrado below works the same way.
        m_ultimoTiempoMostrado = -1;
        LTiempoTranscurrido->SetCaption(QStringLiteral("0h:00m:00s"));
        m_segundoMostrado = -1;
        BSalir->SetEnabled(false);
        BDetenerProceso->SetEnabled(true);
        // The run's clock starts with its first item, not now.
        FHoraDeInicioTransAsignada = false;
        FContinuarProceso = true;
    }
    // Comes after the flag is set again: while it is false, MensajeDelProceso ignores the new text
    // and an old stop message would remain.
    MensajeDelProceso(QString());
    GBarraDeAvance->SetMaxValue(pCantidadDeRegistros);
    GBarraDeAvance->SetProgress(0);
    // The colour starts as pure green. The step below is 255 divided by half the count: 10 items
    // give 255 / 5 = 51 for each item.
    FColorRojo = 0;
    FColorVerde = 255;
    GBarraDeAvance->SetForeColor(vcl::RGB(0, 255, 0));
    // Half the run raises red from 0 to 255, the other half lowers green to 0.
    FPasosDeColor = 255.0 / (double(pCantidadDeRegistros) / 2.0);
    Show();
    // Lets the window paint before the run takes the thread for its first item.
    vcl::Application().ProcessMessages();
}

// Numbers the item one after the last, so the first item after Inicializar is 1. The overload
// below takes the number from the caller.
void TFrmInfoP50::NombreItemActual(const QString& Value) {
    ComenzarItem(Value, FItemActual + 1);
}

void TFrmInfoP50::NombreItemActual(const QString& Value, int32_t pInRegActu) {
    ComenzarItem(Value, pInRegActu);
}

// Code 1234 and the name ANA RUIZ are shown as 1234, three blanks and ANA RUIZ.
void TFrmInfoP50::EmpleadoActual(long double pIdentificacion, const QString& pNombre) {
    NombreItemActual(TextoIdentificacion(pIdentificacion) + QStringLiteral("   ") + pNombre);
}

void TFrmInfoP50::EmpleadoActual(long double pIdentificacion, const QString& pNombre,
                                 int32_t pInRegActu) {
    NombreItemActual(TextoIdentificacion(pIdentificacion) + QStringLiteral("   ") + pNombre,
                     pInRegActu);
}

// Both ways of naming an item end here. The caption set here is also what UltimoError puts before
// an error's text, so an error should be reported before the next item begins.
void TFrmInfoP50::ComenzarItem(const QString& Value, int32_t pInRegActu) {
    LNombreItemActual->SetCaption(Value);
    AsignarItemActual(pInRegActu);
    if (!FHoraDeInicioTransAsignada) {
        FHoraDeInicioTrans = rtl::Now();
        FHoraDeInicioTransAsignada = true;
    }
    // Taken before the messages are processed, so time spent on the person's clicks counts towards
    // the item.
    FHoraDeInicioItem = rtl::Now();
    // The one place in a run where the person's clicks, the stop button's among them, get through.
    vcl::Application().ProcessMessages();
}

// Advances from the gauge's own position, not from the item number, so the bar counts items ended
// even when the caller numbers them itself.
void TFrmInfoP50::ItemActualTerminado() {
    TerminarItem(GBarraDeAvance->Progress() + 1);
}

void TFrmInfoP50::EmpleadoActualTerminado() {
    ItemActualTerminado();
}

void TFrmInfoP50::EmpleadoActualTerminado(int32_t pInRegActu) {
    TerminarItem(pInRegActu);
}

// The progress must be set before PasoDeColor, which reads it back from the gauge.
void TFrmInfoP50::TerminarItem(int32_t pProgreso) {
    MostrarUltimoTiempo();
    MostrarTiempoTranscurrido();
    GBarraDeAvance->SetProgress(pProgreso);
    PasoDeColor();
}

// Moves the bar from green through yellow to red, one step for each item ended. With 10 items and
// a step of 51, items 1 to 5 raise red from 51 to 255, and items 6 to 10 lower green from 204 to
// 0. Exactly half still belongs to the red part.
void TFrmInfoP50::PasoDeColor() {
    // What the gauge holds, after it kept the progress within its range.
    const double ratio = double(GBarraDeAvance->Progress()) / double(GBarraDeAvance->MaxValue());
    if (ratio > 0.5) {
        FColorVerde -= FPasosDeColor;
        // The limits here and for red below keep rounding or extra calls from taking a component
        // out of 0 to 255.
        if (FColorVerde < 0)
            FColorVerde = 0;
    } else {
        FColorRojo += FPasosDeColor;
        if (FColorRojo > 255)
            FColorRojo = 255;
    }
    GBarraDeAvance->SetForeColor(
        vcl::RGB(int(std::trunc(FColorRojo)), int(std::trunc(FColorVerde)), 0));
}

// Once the run is stopped the flag is false and later messages are dropped, so the stop message
// stays until a full Inicializar.
void TFrmInfoP50::MensajeDelProceso(const QString& Value) {
    if (FContinuarProceso)
        LMensajeDelProceso->SetCaption(Value);
}

// An empty text clears the label and leaves the error count alone; any other text counts as one
// more error.
void TFrmInfoP50::UltimoError(const QString& Value) {
    if (Value.isEmpty()) {
        LUltimoError->SetCaption(QString());
        return;
    }
    LUltimoError->SetCaption(LNombreItemActual->Caption() + QStringLiteral(": ") + Value);
    AsignarNumeroDeErrores(FNumeroDeErroresProducidos + 1);
}

void TFrmInfoP50::Finalizar() {
    MostrarTiempoTranscurrido();
    // After a stop the flag is false and the stop message stays.
    MensajeDelProceso(kTerminado);
    // From here on Escape closes the window instead of stopping the run.
    BSalir->SetEnabled(true);
    BDetenerProceso->SetEnabled(false);
    GBarraDeAvance->SetForeColor(vcl::RGB(0, 0, 255));
}

void TFrmInfoP50::FalloAlGuardar(const QString& causa) {
    // The window stays on screen after a failed save: it must not read as a clean end.
    LMensajeDelProceso->SetCaption(kNoGuardado);
    // Written directly, because UltimoError would put the last item's name before an error that
    // belongs to the file.
    LUltimoError->SetCaption(causa);
    AsignarNumeroDeErrores(FNumeroDeErroresProducidos + 1);
}

// The window must have been created with new, and the caller must not touch it after this call.
void TFrmInfoP50::Liberar() {
    delete this;
}

// Changes what closing does, from hiding the window to freeing it. The window then ends its own
// life, so the caller must not call Liberar once it has been closed.
void TFrmInfoP50::LiberarAlCerrar() {
    OnClose = [](QObject*, vcl::TCloseAction& action) { action = vcl::caFree; };
}

// Item 3 of 10 reads "3 de 10".
void TFrmInfoP50::AsignarItemActual(int32_t n) {
    FItemActual = n;
    LItemActual->SetCaption(rtl::IntToStr(n) + QStringLiteral(" de ") +
                            rtl::IntToStr(FItemsAProcesar));
}

void TFrmInfoP50::AsignarNumeroDeErrores(int32_t n) {
    FNumeroDeErroresProducidos = n;
    LNumeroDeErroresProducidos->SetCaption(rtl::IntToStr(n));
}

void TFrmInfoP50::MostrarUltimoTiempo() {
    uint16_t h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(rtl::Now() - FHoraDeInicioItem, h, m, s, ms);
    // Hours are dropped: an item is expected to take well under one.
    const long long shown = (m * 60LL + s) * 1000 + ms;
    if (shown == m_ultimoTiempoMostrado)
        return;
    m_ultimoTiempoMostrado = shown;
    LUltimoTiempo->SetCaption(QString::number(m) + QStringLiteral("m:") + QString::number(s) +
                              QStringLiteral("s:") + QString::number(ms) + QStringLiteral("ms"));
}

// Shows the time since the run's first item, leaving out whole days.
void TFrmInfoP50::MostrarTiempoTranscurrido() {
    // The text shows whole seconds: items that end within the same second leave it as it is,
    // which spares formatting it for every item of a long run.
    const rtl::TDateTime elapsed = rtl::Now() - FHoraDeInicioTrans;
    // A date-time counts in days, so the fraction times 86400000 gives milliseconds. Rounding to a
    // whole millisecond first keeps a value a hair under a full second from losing it; 90.7
    // seconds give 90700, then 90.
    const long long second =
        std::llround(std::fabs(elapsed - std::trunc(elapsed)) * 86400000.0) / 1000;
    // The colons in the format below stand for the regional time separator, so a change of
    // separator must also rewrite the text.
    const QChar separator = rtl::FormatSettings().TimeSeparator;
    if (second == m_segundoMostrado && separator == m_separadorMostrado)
        return;
    m_segundoMostrado = second;
    m_separadorMostrado = separator;
    LTiempoTranscurrido->SetCaption(
        rtl::FormatDateTime(QStringLiteral("h\"h\":nn\"m\":ss\"s\""), elapsed));
}
