#pragma once
// Calendar routines on the runtime's date-time: building a date from a month and day that may lie
// out of range, adding years, months, weeks or days, and the first and last day of a month.
// They keep no state.
#include "rtl/DateTime.h"

#include <QChar>
#include <cstdint>

// The month may be any value and moves the year; a day past the end of the month (29 to 31) is
// clamped to its last day. Midnight. A day of 0 or above 31, or a year outside 1 to 9999, raises
// the encoder's invalid-date error.
rtl::TDateTime CrearFecha(uint16_t pAnio, int16_t pMes, uint16_t pDia);

// Adds pCantidad of the unit: A or Y years, M months (both at midnight), S weeks, D days (both keep
// the time of day), in either letter case. With pSumarDia one day is added first. Any other
// letter raises "Unidad de Tiempo inválida para la función SumaAFecha".
rtl::TDateTime SumaAFecha(rtl::TDateTime pFecha, int16_t pCantidad, QChar pUnidad, bool pSumarDia);

rtl::TDateTime PrimerDiaMes(rtl::TDateTime pFecha);
rtl::TDateTime UltimoDiaMes(rtl::TDateTime pFecha);

bool EsBisiesto(uint16_t pAnio);
