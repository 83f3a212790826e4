#pragma once
// What the host-package tests share: the per-backend database of the test support (SQLite
// always, the test command's PostgreSQL server when it runs) with a few companies and movements,
// named to the session globals as the load entry names it, and the scripted dialogs installed.
#include "rtl/Errors.h"
#include "support/BackendTest.h"
#include "support/Backends.h"
#include "support/ErrorOf.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/Application.h"
#include "vcl/ScriptedDialogs.h"
#include "veltra/SessionGlobals.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Readable QString values in failure messages come from TestEnv.h.
#include "support/TestEnv.h"

namespace veltratest {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

// Three companies; movements of January 2021 for companies 1 and 2, one of February for 1.
inline const QString kRows = QStringLiteral(
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Brivanta S.A.S.'), "
    "(2, 'Servicios Andinos'), (7, 'Séptima Ltda');\n"
    "INSERT INTO NM_NCMOV (NUM_MOVI, COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, "
    "TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES "
    "(1, 1, 10, '2021-01-31 00:00:00', 1, 100, '510506', 'N', 1500000, 'D', 900, 'T1', 'C1', 'X'),"
    "(2, 1, 10, '2021-01-31 00:00:00', 1, 101, '510527', 'N', 250000.5, 'C', 900, 'T1', 'C1', 'X'),"
    "(3, 1, 20, '2021-01-15 00:00:00', 2, 102, '237005', 'A', 98000, 'C', 901, 'O''Neil', 'C2', "
    "':P_FEC_INIC'),"
    "(4, 2, 10, '2021-01-31 00:00:00', 1, 100, '510506', 'N', 777, 'D', 902, 'T2', 'C1', 'X'),"
    "(5, 1, 10, '2021-02-28 00:00:00', 1, 100, '510506', 'N', 5, 'D', 900, 'T1', 'C1', 'X');\n");

class SessionTest : public testenv::BackendTest {
protected:
    void SetUp() override {
        savedTag = vcl::Application().Tag();
        MakeDatabase(kRows);
        NameInSessionGlobals();
    }
    void TearDown() override {
        vcl::Application().SetTag(savedTag);
        EXPECT_TRUE(dialogs->Failures().isEmpty()) << dialogs->Failures().join(u'\n').toStdString();
    }

    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    int32_t savedTag = 0;
};

using testenv::ErrorOf;
using testenv::kServerName;

} // namespace veltratest
