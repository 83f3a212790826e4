/*
 * Builds the datasets through which the form and its runs read accounting movements, process
 * names, prototypes, employees, places and account keys. The constructor gives each one its
 * statement, typed parameters and, except for QryGnRelDP, field objects, but opens none of them.
 * They become usable once SetRemoteServer has handed them a connection and the caller has filled
 * in the parameters. When the preview or the summary opens, its row count goes through
 * RefreshCount to the OnRecordCount callback. While the summary is read, a calculated field takes
 * each process name from QryNmNcipr, which must therefore already be open for the current company.
 */
#include "data/DNmIRbto.h"

TDtmNmIRbto* DtmNmIRbto = nullptr;

namespace {

using db::FieldType;

// Creates a field object for a column before the dataset is ever opened, so that its pointer can
// be kept in a member. Column names are plain ASCII and read as Latin-1, while labels carry
// accents and are read as UTF-8. Without a label the field gets an empty string. A size is passed
// for text fields and left at 0 for the others.
db::Field* Persistent(db::DataSet* ds, const char* column, FieldType type, int size = 0,
                      const char* label = nullptr) {
    return ds->AddField(QString::fromLatin1(column), type, size,
                        label ? QString::fromUtf8(label) : QString(), db::FieldKind::Data);
}

} // namespace

// Common start of every dataset: it belongs to this module and carries company 0 and no audit
// fields, so a statement that depends on the company says so through its own P_COD_EMPR parameter.
// The connection is left out here and comes later from SetRemoteServer. Callers look up the
// parameters right after this returns, so the statement has to be set by then.
veltra::SClientDataSet* TDtmNmIRbto::NewDataSet(const char* name, const char* provider,
                                                const QStringList& lines) {
    auto* ds = new veltra::SClientDataSet(this);
    ds->setObjectName(QString::fromLatin1(name));
    ds->SetProviderName(QString::fromLatin1(provider));
    ds->SetCompany(0);
    ds->SetSAuditFields(false);
    ds->SetSQL(lines);
    return ds;
}

// The pointers in the header have no initial value, so each step must run before anything uses its
// datasets. CreateDataSources comes last because it attaches to QryNmIRbto and QryNmProto.
TDtmNmIRbto::TDtmNmIRbto(QObject* owner) : vcl::TDataModule(owner) {
    setObjectName(QStringLiteral("DtmNmIRbto"));
    CreatePreview();
    CreateSummary();
    CreateProcessNames();
    CreatePrototype();
    CreatePartnerQueries();
    CreateAccountKeys();
    CreateDataSources();
}

void TDtmNmIRbto::CreatePreview() {
    QryNmIRbto = NewDataSet("QryNmIRbto", "DtsPNmIRbto",
                            {"SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,",
                             "TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA,", "CAM_RELA",
                             "FROM NM_NCMOV", "WHERE (FEC_PROC >= :P_FEC_INIC) AND",
                             "(FEC_PROC <= :P_FEC_FINA)"});
    // The result of FindParam is used without a test, so the name here must match the placeholder
    // in the statement above. Renaming one means renaming the other, here and in the form's
    // VLDBQbe1SetupParametros.
    QryNmIRbto->Params().FindParam("P_FEC_INIC")->SetDataType(FieldType::DateTime);
    QryNmIRbto->Params().FindParam("P_FEC_FINA")->SetDataType(FieldType::DateTime);
    QryNmIRbtoCOD_CONT =
        Persistent(QryNmIRbto, "COD_CONT", FieldType::Smallint, 0, "Contabilización");
    QryNmIRbtoFEC_PROC = Persistent(QryNmIRbto, "FEC_PROC", FieldType::DateTime, 0, "Fecha");
    QryNmIRbtoCOD_IPRO = Persistent(QryNmIRbto, "COD_IPRO", FieldType::Smallint, 0, "Proceso");
    QryNmIRbtoCOD_CUEN = Persistent(QryNmIRbto, "COD_CUEN", FieldType::String, 30, "Cuenta");
    QryNmIRbtoTIP_CONT =
        Persistent(QryNmIRbto, "TIP_CONT", FieldType::String, 1, "Tipo Contabilización");
    QryNmIRbtoVAL_TRAN = Persistent(QryNmIRbto, "VAL_TRAN", FieldType::Float, 0, "Valor");
    QryNmIRbtoVAL_TRAN->SetCurrency(true);
    QryNmIRbtoNAT_TRAN = Persistent(QryNmIRbto, "NAT_TRAN", FieldType::String, 1, "Naturaleza");
    QryNmIRbtoCOD_TREL =
        Persistent(QryNmIRbto, "COD_TREL", FieldType::String, 30, "Tercero Relacionado");
    QryNmIRbtoCCO_RELA =
        Persistent(QryNmIRbto, "CCO_RELA", FieldType::String, 30, "Centro de Costos Relacionado");
    QryNmIRbtoCAM_RELA =
        Persistent(QryNmIRbto, "CAM_RELA", FieldType::String, 20, "Campo Relacionado");
    QryNmIRbto->AfterOpen = [this](db::DataSet& ds) { QryNmIRbtoAfterOpen(ds); };
    // The grid paints its first rows from the first packet; a run needs only the count.
    QryNmIRbto->SetPacketRecords(kPreviewPacketRows);
}

// The statement groups by nine columns and sums the amount. Two movements of 100 and 250 that
// agree in all nine come back as one row of 350, while a different COD_TERC keeps them as two
// rows. A replacement statement still has to return these column names, because the field objects
// below are bound to them.
void TDtmNmIRbto::CreateSummary() {
    // Replaced before every opening by the run; the stored form is never run.
    QryNmNcmov = NewDataSet("QryNmNcmov", "DtsPNmNcmov",
                            {"SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,",
                             "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN,",
                             "SUM (VAL_TRAN) AS VAL_TRAN", "FROM NM_NCMOV",
                             "WHERE (FEC_PROC >= :P_FEC_INIC) AND", "(FEC_PROC <= :P_FEC_FINA)",
                             "GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,",
                             "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN"});
    QryNmNcmov->Params().FindParam("P_FEC_INIC")->SetDataType(FieldType::DateTime);
    QryNmNcmov->Params().FindParam("P_FEC_FINA")->SetDataType(FieldType::DateTime);
    QryNmNcmovCOD_CONT = Persistent(QryNmNcmov, "COD_CONT", FieldType::Smallint);
    QryNmNcmovFEC_PROC = Persistent(QryNmNcmov, "FEC_PROC", FieldType::DateTime);
    QryNmNcmovCOD_IPRO = Persistent(QryNmNcmov, "COD_IPRO", FieldType::Smallint);
    QryNmNcmovCOD_CUEN = Persistent(QryNmNcmov, "COD_CUEN", FieldType::String, 30);
    QryNmNcmovTIP_CONT = Persistent(QryNmNcmov, "TIP_CONT", FieldType::String, 1);
    QryNmNcmovCOD_TERC = Persistent(QryNmNcmov, "COD_TERC", FieldType::Float);
    QryNmNcmovCOD_TREL = Persistent(QryNmNcmov, "COD_TREL", FieldType::String, 30);
    QryNmNcmovCCO_RELA = Persistent(QryNmNcmov, "CCO_RELA", FieldType::String, 30);
    QryNmNcmovNAT_TRAN = Persistent(QryNmNcmov, "NAT_TRAN", FieldType::String, 1);
    QryNmNcmovVAL_TRAN = Persistent(QryNmNcmov, "VAL_TRAN", FieldType::Float);
    // This column is not in the statement: QryNmNcmovCalcFields fills it for each row. Its 40
    // characters match the size of NOM_IPRO, from which the text is copied.
    QryNmNcmovDtfNmbIpro = QryNmNcmov->AddField(QStringLiteral("DtfNmbIpro"), FieldType::String, 40,
                                                QString(), db::FieldKind::Calculated);
    QryNmNcmov->OnCalcFields = [this](db::DataSet& ds) { QryNmNcmovCalcFields(ds); };
    QryNmNcmov->AfterOpen = [this](db::DataSet& ds) { QryNmNcmovAfterOpen(ds); };
    QryNmNcmov->AfterClose = [this](db::DataSet& ds) { QryNmNcmovAfterClose(ds); };
    // A run reads it once, forward: the server keeps it in a temporary file and hands it on one
    // packet at a time, so the memory of a run does not grow with its lines.
    QryNmNcmov->SetPacketRecords(kSummaryPacketRows);
    QryNmNcmov->SetUniDirectional(true);
}

// Process names of one company. The form's cmbEmpresaChange closes it, sets P_COD_EMPR and opens
// it again, and QryNmNcmovCalcFields then searches it for every summary row.
void TDtmNmIRbto::CreateProcessNames() {
    QryNmNcipr = NewDataSet(
        "QryNmNcipr", "DtsPNmNcipr",
        {"SELECT COD_IPRO, NOM_IPRO", "FROM NM_NCIPR", "WHERE (COD_EMPR = :P_COD_EMPR)"});
    QryNmNcipr->Params().FindParam("P_COD_EMPR")->SetDataType(FieldType::Smallint);
    QryNmNciprCOD_IPRO = Persistent(QryNmNcipr, "COD_IPRO", FieldType::Smallint);
    QryNmNciprNOM_IPRO = Persistent(QryNmNcipr, "NOM_IPRO", FieldType::String, 40);
}

// Looks up one prototype by company and code. The form reopens it whenever the typed code changes,
// and ValidarParametros treats an empty or closed result as no prototype chosen.
void TDtmNmIRbto::CreatePrototype() {
    QryNmProto = NewDataSet("QryNmProto", "DtsPNmProto",
                            {"SELECT COD_PROT, NOM_PROT", "FROM NM_TPROT",
                             "WHERE (COD_EMPR = :P_COD_EMPR) AND", "(COD_PROT = :P_COD_PROT)"});
    QryNmProto->Params().FindParam("P_COD_EMPR")->SetDataType(FieldType::Smallint);
    QryNmProto->Params().FindParam("P_COD_PROT")->SetDataType(FieldType::Smallint);
    QryNmProtoCOD_PROT = Persistent(QryNmProto, "COD_PROT", FieldType::Smallint);
    QryNmProtoNOM_PROT = Persistent(QryNmProto, "NOM_PROT", FieldType::String, 40);
}

void TDtmNmIRbto::CreatePartnerQueries() {
    // The starting point is the contract: an employee is selected when a contract of the company
    // began between the two dates, both included. Somebody with two such contracts comes back for
    // each of them, on neighbouring rows because of the order by COD_EMPL. These are inner joins,
    // so an employee without a matching GN_TERCE row does not appear.
    QryRegTerc =
        NewDataSet("QryRegTerc", "DtsPRegTerc",
                   {"SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, E.DIR_RESI,",
                    "E.PAI_RESI, E.DTO_RESI, E.MPI_RESI, E.EEE_MAIL, E.TEL_FAXI,",
                    "T.DIG_VERI, E.TEL_RESI, E.TEL_TRAB", "FROM BI_EMPLE E, NM_CONTR C, GN_TERCE T",
                    "WHERE (E.COD_EMPR = C.COD_EMPR) AND", "(E.COD_EMPL = C.COD_EMPL) AND",
                    "(E.COD_EMPR = T.COD_EMPR) AND", "(E.COD_EMPL = T.COD_TERC) AND",
                    "(C.COD_EMPR = :P_COD_EMPR) AND", "(C.FEC_INGR >= :P_FEC_INIC) AND",
                    "(C.FEC_INGR <= :P_FEC_FINA)", "ORDER BY C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL"});
    QryRegTerc->Params().FindParam("P_COD_EMPR")->SetDataType(FieldType::Smallint);
    QryRegTerc->Params().FindParam("P_FEC_INIC")->SetDataType(FieldType::DateTime);
    QryRegTerc->Params().FindParam("P_FEC_FINA")->SetDataType(FieldType::DateTime);
    QryRegTercCOD_EMPL = Persistent(QryRegTerc, "COD_EMPL", FieldType::Float);
    QryRegTercNOM_EMPL = Persistent(QryRegTerc, "NOM_EMPL", FieldType::String, 25);
    QryRegTercAPE_EMPL = Persistent(QryRegTerc, "APE_EMPL", FieldType::String, 40);
    QryRegTercDIR_RESI = Persistent(QryRegTerc, "DIR_RESI", FieldType::String, 100);
    QryRegTercPAI_RESI = Persistent(QryRegTerc, "PAI_RESI", FieldType::Smallint);
    QryRegTercDTO_RESI = Persistent(QryRegTerc, "DTO_RESI", FieldType::Smallint);
    QryRegTercMPI_RESI = Persistent(QryRegTerc, "MPI_RESI", FieldType::Smallint);
    QryRegTercEEE_MAIL = Persistent(QryRegTerc, "EEE_MAIL", FieldType::String, 250);
    QryRegTercTEL_FAXI = Persistent(QryRegTerc, "TEL_FAXI", FieldType::String, 20);
    QryRegTercDIG_VERI = Persistent(QryRegTerc, "DIG_VERI", FieldType::Smallint);
    QryRegTercTEL_RESI = Persistent(QryRegTerc, "TEL_RESI", FieldType::String, 20);
    QryRegTercTEL_TRAB = Persistent(QryRegTerc, "TEL_TRAB", FieldType::String, 20);

    // Counts all contracts of one employee in the company, whatever their dates. A COUNT without
    // grouping returns exactly one row, so an employee without contracts gives CONTEO 0 and not an
    // empty dataset.
    QryValContr = NewDataSet("QryValContr", "DtsPValContr",
                             {"SELECT COUNT (*) AS CONTEO", "FROM NM_CONTR",
                              "WHERE (COD_EMPR = :P_COD_EMPR) AND", "(COD_EMPL = :P_COD_EMPL)"});
    QryValContr->Params().FindParam("P_COD_EMPR")->SetDataType(FieldType::Smallint);
    // Float, like the COD_EMPL field of QryRegTerc, so a code read from that dataset can be passed
    // here without changing its type.
    QryValContr->Params().FindParam("P_COD_EMPL")->SetDataType(FieldType::Float);
    QryValContrCONTEO = Persistent(QryValContr, "CONTEO", FieldType::Integer);

    // Finds the names of a municipality and its country by their three codes, taking only rows
    // whose COD_LOCA is 0. The country name comes from an inner join, so a place whose country is
    // absent from GN_PAISE gives no row at all.
    QryGnDivip = NewDataSet("QryGnDivip", "DtsPGnDivip",
                            {"SELECT D.COD_PAIS, P.NOM_PAIS, D.COD_DPTO, D.COD_MPIO, D.NOM_MPIO",
                             "FROM GN_DIVIP D, GN_PAISE P", "WHERE (D.COD_PAIS = P.COD_PAIS) AND",
                             "(D.COD_PAIS = :P_COD_PAIS) AND", "(D.COD_DPTO = :P_COD_DPTO) AND",
                             "(D.COD_MPIO = :P_COD_MPIO) AND", "(D.COD_LOCA = 0)"});
    for (const char* p : {"P_COD_PAIS", "P_COD_DPTO", "P_COD_MPIO"})
        QryGnDivip->Params().FindParam(p)->SetDataType(FieldType::Smallint);
    QryGnDivipCOD_PAIS = Persistent(QryGnDivip, "COD_PAIS", FieldType::Smallint);
    QryGnDivipNOM_PAIS = Persistent(QryGnDivip, "NOM_PAIS", FieldType::String, 40);
    QryGnDivipCOD_DPTO = Persistent(QryGnDivip, "COD_DPTO", FieldType::Smallint);
    QryGnDivipCOD_MPIO = Persistent(QryGnDivip, "COD_MPIO", FieldType::Smallint);
    QryGnDivipNOM_MPIO = Persistent(QryGnDivip, "NOM_MPIO", FieldType::String, 30);

    // No field objects: its columns are whatever the server returns.
    QryGnRelDP = NewDataSet("QryGnRelDP", "DtsPGnRelDP",
                            {"SELECT PAI_RELA, DTO_RELA, MPI_RELA", "FROM GN_RELDP",
                             "WHERE (COD_PAIS = :P_COD_PAIS) AND", "(COD_DPTO = :P_COD_DPTO) AND",
                             "(COD_MPIO = :P_COD_MPIO)"});
    // Parameters belong to their own dataset: these share their names with those of QryGnDivip but
    // have to be typed and filled separately.
    for (const char* p : {"P_COD_PAIS", "P_COD_DPTO", "P_COD_MPIO"})
        QryGnRelDP->Params().FindParam(p)->SetDataType(FieldType::Integer);
}

// Keys assigned to an account within a company and a COD_CONT. An account may have none, one or
// several, and a reader that takes the first row depends on the ordering below.
void TDtmNmIRbto::CreateAccountKeys() {
    QryNmNcmco =
        NewDataSet("QryNmNcmco", "DtsPNmNcmco",
                   {"SELECT COD_CLAV", "FROM NM_NCMCO", "WHERE (COD_EMPR = :P_COD_EMPR) AND",
                    "(COD_CONT = :P_COD_CONT) AND", "(COD_CUEN = :P_COD_CUEN)",
                    // The first key of an account with two is the same on every engine.
                    "ORDER BY COD_CLAV"});
    QryNmNcmco->Params().FindParam("P_COD_EMPR")->SetDataType(FieldType::Smallint);
    QryNmNcmco->Params().FindParam("P_COD_CONT")->SetDataType(FieldType::Smallint);
    QryNmNcmco->Params().FindParam("P_COD_CUEN")->SetDataType(FieldType::String);
    QryNmNcmcoCOD_CLAV = Persistent(QryNmNcmco, "COD_CLAV", FieldType::String, 15);
}

// Data sources exist only for the datasets that the form binds to controls: the preview grid and
// the hidden prototype edit. The others are read directly through their fields.
void TDtmNmIRbto::CreateDataSources() {
    DtsNmIRbto = new db::DataSource(this);
    DtsNmIRbto->setObjectName(QStringLiteral("DtsNmIRbto"));
    DtsNmIRbto->SetDataSet(QryNmIRbto);
    DtsNmProto = new db::DataSource(this);
    DtsNmProto->setObjectName(QStringLiteral("DtsNmProto"));
    DtsNmProto->SetDataSet(QryNmProto);
}

TDtmNmIRbto::~TDtmNmIRbto() = default;

// A dataset missing from this list never receives a connection, so a new one created above must be
// added here too.
void TDtmNmIRbto::SetRemoteServer(veltra::SDCOMConnection* connection) {
    for (auto* ds : {QryNmIRbto, QryNmNcmov, QryNmNcipr, QryNmProto, QryRegTerc, QryValContr,
                     QryGnDivip, QryGnRelDP, QryNmNcmco})
        ds->SetRemoteServer(connection);
}

void TDtmNmIRbto::RefreshCount(int count) {
    // The callback stays empty until the form's FormCreate installs it, and calling an empty
    // std::function throws std::bad_function_call.
    if (OnRecordCount)
        OnRecordCount(count);
}

void TDtmNmIRbto::QryNmNcmovCalcFields(db::DataSet& DataSet) {
    // Cleared first, so that a row with a null process, or with one that the names do not contain,
    // shows an empty name.
    QryNmNcmovDtfNmbIpro->SetAsString(QString());
    if (QryNmNcmovCOD_IPRO->IsNull())
        return;
    // Searches the process names already fetched; no round trip, and it moves their current row.
    if (QryNmNcipr->Locate(QStringLiteral("COD_IPRO"), QryNmNcmovCOD_IPRO->AsInteger(), {}))
        QryNmNcmovDtfNmbIpro->SetAsString(QryNmNciprNOM_IPRO->AsString());
    (void)DataSet;
}

// The summary reports to the same callback as the preview, so during a run its count of grouped
// lines replaces the preview's count of movements.
void TDtmNmIRbto::QryNmNcmovAfterOpen(db::DataSet& DataSet) {
    RefreshCount(DataSet.RecordCount());
}

void TDtmNmIRbto::QryNmNcmovAfterClose(db::DataSet&) {
    RefreshCount(0);
}

void TDtmNmIRbto::QryNmIRbtoAfterOpen(db::DataSet& DataSet) {
    RefreshCount(DataSet.RecordCount());
}
