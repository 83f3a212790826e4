#pragma once
// The data module: every remote dataset that the module reads, their statements, parameters and
// persistent fields, the two data sources, and the handlers that compute the process name and
// report the record count that the main form's label shows.
#include "db/DataSource.h"
#include "db/Field.h"
#include "veltra/SClientDataSet.h"

#include "vcl/DataModule.h"

#include <functional>

class TDtmNmIRbto : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDtmNmIRbto(QObject* owner = nullptr);
    ~TDtmNmIRbto() override;

    // Every dataset reaches the application server through this connection (the main form's).
    void SetRemoteServer(veltra::SDCOMConnection* connection);

    // Rows per packet: a screenful and more for the preview, larger for the summary read once.
    static constexpr int kPreviewPacketRows = 1000;
    static constexpr int kSummaryPacketRows = 4096;

    veltra::SClientDataSet* QryNmIRbto;
    veltra::SClientDataSet* QryNmNcmov;
    veltra::SClientDataSet* QryNmNcipr;
    veltra::SClientDataSet* QryNmProto;
    veltra::SClientDataSet* QryRegTerc;
    veltra::SClientDataSet* QryValContr;
    veltra::SClientDataSet* QryGnDivip;
    veltra::SClientDataSet* QryGnRelDP;
    veltra::SClientDataSet* QryNmNcmco;

    db::DataSource* DtsNmIRbto;
    db::DataSource* DtsNmProto;

    db::Field* QryNmIRbtoCOD_CONT;
    db::Field* QryNmIRbtoFEC_PROC;
    db::Field* QryNmIRbtoCOD_IPRO;
    db::Field* QryNmIRbtoCOD_CUEN;
    db::Field* QryNmIRbtoTIP_CONT;
    db::Field* QryNmIRbtoVAL_TRAN;
    db::Field* QryNmIRbtoNAT_TRAN;
    db::Field* QryNmIRbtoCOD_TREL;
    db::Field* QryNmIRbtoCCO_RELA;
    db::Field* QryNmIRbtoCAM_RELA;

    db::Field* QryNmNcmovCOD_CONT;
    db::Field* QryNmNcmovFEC_PROC;
    db::Field* QryNmNcmovCOD_IPRO;
    db::Field* QryNmNcmovCOD_CUEN;
    db::Field* QryNmNcmovTIP_CONT;
    db::Field* QryNmNcmovCOD_TERC;
    db::Field* QryNmNcmovCOD_TREL;
    db::Field* QryNmNcmovCCO_RELA;
    db::Field* QryNmNcmovNAT_TRAN;
    db::Field* QryNmNcmovVAL_TRAN;
    db::Field* QryNmNcmovDtfNmbIpro;

    db::Field* QryNmNciprCOD_IPRO;
    db::Field* QryNmNciprNOM_IPRO;

    db::Field* QryNmProtoCOD_PROT;
    db::Field* QryNmProtoNOM_PROT;

    db::Field* QryRegTercCOD_EMPL;
    db::Field* QryRegTercNOM_EMPL;
    db::Field* QryRegTercAPE_EMPL;
    db::Field* QryRegTercDIR_RESI;
    db::Field* QryRegTercPAI_RESI;
    db::Field* QryRegTercDTO_RESI;
    db::Field* QryRegTercMPI_RESI;
    db::Field* QryRegTercEEE_MAIL;
    db::Field* QryRegTercTEL_FAXI;
    db::Field* QryRegTercDIG_VERI;
    db::Field* QryRegTercTEL_RESI;
    db::Field* QryRegTercTEL_TRAB;

    db::Field* QryValContrCONTEO;

    db::Field* QryGnDivipCOD_PAIS;
    db::Field* QryGnDivipNOM_PAIS;
    db::Field* QryGnDivipCOD_DPTO;
    db::Field* QryGnDivipCOD_MPIO;
    db::Field* QryGnDivipNOM_MPIO;

    db::Field* QryNmNcmcoCOD_CLAV;

    void QryNmNcmovCalcFields(db::DataSet& DataSet);
    void QryNmNcmovAfterOpen(db::DataSet& DataSet);
    void QryNmNcmovAfterClose(db::DataSet& DataSet);
    void QryNmIRbtoAfterOpen(db::DataSet& DataSet);

    // Told the record count whenever the preview or the summary opens, and 0 when the summary
    // closes. Set by the main form, which shows it; the data module never reaches into the form.
    std::function<void(int)> OnRecordCount;

private:
    // The creation's steps, in the order the datasets are made: the preview's movements, the
    // summary a run reads, the process names, the prototype, the partner run's four (employees,
    // contracts, places and their relations), the accounts' keys, then the two data sources.
    void CreatePreview();
    void CreateSummary();
    void CreateProcessNames();
    void CreatePrototype();
    void CreatePartnerQueries();
    void CreateAccountKeys();
    void CreateDataSources();

    void RefreshCount(int count);
    veltra::SClientDataSet* NewDataSet(const char* name, const char* provider,
                                       const QStringList& lines);
};

// Set by the application object before the data module's own creation runs.
extern TDtmNmIRbto* DtmNmIRbto;
