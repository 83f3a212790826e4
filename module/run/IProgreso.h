#pragma once
// What a long run needs of its progress window: the window shows the items as they begin and end,
// and its stop button clears ContinuarProceso, which the run tests before each item and before it
// saves. The progress window implements it; the writers take it, so they run without a window too.
#include <QString>

namespace run {

class IProgreso {
public:
    virtual ~IProgreso() = default;
    virtual void Inicializar(int pCantidadDeRegistros, bool pResetAll) = 0;
    virtual void NombreItemActual(const QString& Value) = 0;
    virtual void EmpleadoActual(long double pIdentificacion, const QString& pNombre) = 0;
    virtual void ItemActualTerminado() = 0;
    virtual void EmpleadoActualTerminado() = 0;
    virtual void Finalizar() = 0;
    // The save at the end failed: the finished window tells why instead of a plain end.
    virtual void FalloAlGuardar(const QString& causa) = 0;
    virtual bool ContinuarProceso() const = 0;
    // Ends the window's life at the end of a run.
    virtual void Liberar() = 0;
    // A run whose save failed leaves its finished window to the person instead: closing the
    // window then ends its life.
    virtual void LiberarAlCerrar() = 0;
};

} // namespace run
