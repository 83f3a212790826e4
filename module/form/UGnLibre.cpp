#include "form/UGnLibre.h"

#include "rtl/Errors.h"

rtl::TDateTime CrearFecha(uint16_t pAnio, int16_t pMes, uint16_t pDia) {
    // Month 0 is December of the year before, month 13 January of the year after.
    const int mes0 = int(pMes) - 1;
    const int pasos = mes0 >= 0 ? mes0 / 12 : -((11 - mes0) / 12);
    const int anio = int(pAnio) + pasos;
    const int mes = mes0 - pasos * 12 + 1;

    int dia = pDia;
    // A year out of the encoder's range fails below whatever the clamp gives.
    if (mes == 2 && dia >= 29 && dia <= 31)
        dia = EsBisiesto(uint16_t(anio)) ? 29 : 28;
    else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31)
        dia = 30;
    return rtl::EncodeDate(anio, mes, dia);
}

rtl::TDateTime SumaAFecha(rtl::TDateTime pFecha, int16_t pCantidad, QChar pUnidad, bool pSumarDia) {
    if (pSumarDia)
        pFecha += 1;
    uint16_t anio, mes, dia;
    // Only the ASCII letters of the table: case folding maps other letters (U+017F long s) onto S.
    const char16_t unidad = pUnidad.unicode() < 128 ? pUnidad.toUpper().unicode() : u'\0';
    switch (unidad) {
    case u'A':
    case u'Y':
        rtl::DecodeDate(pFecha, anio, mes, dia);
        // The sum is kept in the 16 bits of the year, as the routine always has.
        return CrearFecha(uint16_t(anio + pCantidad), int16_t(mes), dia);
    case u'M':
        rtl::DecodeDate(pFecha, anio, mes, dia);
        // Likewise in the 16 bits of the month: a large amount wraps around.
        return CrearFecha(anio, int16_t(mes + pCantidad), dia);
    case u'D':
        return pFecha + pCantidad;
    case u'S':
        return pFecha + 7.0 * pCantidad;
    default:
        throw rtl::Exception(
            QString::fromUtf8("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

rtl::TDateTime PrimerDiaMes(rtl::TDateTime pFecha) {
    uint16_t anio, mes, dia;
    rtl::DecodeDate(pFecha, anio, mes, dia);
    return rtl::EncodeDate(anio, mes, 1);
}

rtl::TDateTime UltimoDiaMes(rtl::TDateTime pFecha) {
    return PrimerDiaMes(SumaAFecha(pFecha, 1, u'm', false)) - 1;
}

bool EsBisiesto(uint16_t pAnio) {
    return pAnio % 4 == 0 && (pAnio % 100 != 0 || pAnio % 400 == 0);
}
