/*
 * Defines the session globals once for the library; each starts as an empty string or list until
 * something assigns it.
 */
#include "veltra/SessionGlobals.h"

QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QStringList gSlParams;
QString gStAliasCnx;
QString gStProtocolo;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStNombProg;
