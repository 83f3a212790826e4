#pragma once
// The session that the host hands over at load, kept where the host's process framework keeps it:
// plain globals, one copy in libveltra for the hosts and the module alike.
#include <QString>
#include <QStringList>

extern QString gStParSrv;     // server
extern QString gStParUsu;     // user
extern QString gStParPas;     // password
extern QString gStParEmp;     // company
extern QString gStParHpv;     // extra-parameter string; after the split, empty or its AND condition
extern QStringList gSlParams; // the entries split from the extra-parameter string
extern QString gStAliasCnx;   // connection alias
extern QString gStProtocolo;  // protocol
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente; // client version
extern QString gStFechaCliente;   // client date
extern QString gStNombProg;       // the program's name, set by the main form
