-- Veltra payroll database, the tables the accounting interface reads (SQLite).
--
-- Column types follow the fields the module declares: SMALLINT for 16-bit codes, INTEGER for
-- 32-bit ones, DOUBLE (real affinity) for amounts and person codes, CHAR(n) for fixed-width texts.
-- Date-times are declared TIMESTAMP and stored as the text 'YYYY-MM-DD HH:MM:SS', always with the
-- time, so that comparing texts compares dates; the CHECK constraints refuse any other shape.
-- Every column beyond the ones the interface reads has a default, so that a row can be inserted
-- naming only those. Statements end with a semicolon at the end of a line (loaders split on it).

-- Companies, as the framework's company selector lists them.
CREATE TABLE GN_EMPRE (
    COD_EMPR SMALLINT NOT NULL,
    NOM_EMPR CHAR(60),
    NIT_EMPR DOUBLE DEFAULT NULL,
    CONSTRAINT PK_GN_EMPRE PRIMARY KEY (COD_EMPR)
);

-- Payroll processes of a company (monthly settlement, service bonus, holidays, ...).
CREATE TABLE NM_NCIPR (
    COD_EMPR SMALLINT NOT NULL,
    COD_IPRO SMALLINT NOT NULL,
    NOM_IPRO CHAR(40),
    CONSTRAINT PK_NM_NCIPR PRIMARY KEY (COD_EMPR, COD_IPRO)
);

-- Payroll concepts of a company (not read by the interface; names the codes of the movements).
CREATE TABLE NM_CONCE (
    COD_EMPR SMALLINT NOT NULL,
    COD_CONC INTEGER NOT NULL,
    NOM_CONC CHAR(40),
    CONSTRAINT PK_NM_CONCE PRIMARY KEY (COD_EMPR, COD_CONC)
);

-- Prototypes: named sets of concepts.
CREATE TABLE NM_TPROT (
    COD_EMPR SMALLINT NOT NULL,
    COD_PROT SMALLINT NOT NULL,
    NOM_PROT CHAR(40),
    CONSTRAINT PK_NM_TPROT PRIMARY KEY (COD_EMPR, COD_PROT)
);

-- The concepts of each prototype.
CREATE TABLE NM_PROTO (
    COD_EMPR SMALLINT NOT NULL,
    COD_PROT SMALLINT NOT NULL,
    COD_CONC INTEGER NOT NULL,
    CONSTRAINT PK_NM_PROTO PRIMARY KEY (COD_EMPR, COD_PROT, COD_CONC)
);

-- Payroll accounting movements, as the payroll posted them.
CREATE TABLE NM_NCMOV (
    NUM_MOVI INTEGER PRIMARY KEY,
    COD_EMPR SMALLINT NOT NULL,
    COD_CONT SMALLINT,
    FEC_PROC TIMESTAMP,
    COD_IPRO SMALLINT,
    COD_CONC INTEGER,
    COD_CUEN CHAR(30),
    TIP_CONT CHAR(1),
    VAL_TRAN DOUBLE,
    NAT_TRAN CHAR(1),
    COD_TERC DOUBLE,
    COD_TREL CHAR(30),
    CCO_RELA CHAR(30),
    CAM_RELA CHAR(20),
    COD_EMPL DOUBLE DEFAULT NULL,
    CONSTRAINT CK_NM_NCMOV_FEC_PROC CHECK (FEC_PROC IS NULL OR (typeof(FEC_PROC) = 'text' AND
        FEC_PROC GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))
);

-- Account keys of an accounting code and account ("99": an account kept per third party).
CREATE TABLE NM_NCMCO (
    NUM_REGI INTEGER PRIMARY KEY,
    COD_EMPR SMALLINT NOT NULL,
    COD_CONT SMALLINT NOT NULL,
    COD_CUEN CHAR(30) NOT NULL,
    COD_CLAV CHAR(15)
);

-- Employees.
CREATE TABLE BI_EMPLE (
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL DOUBLE NOT NULL,
    NOM_EMPL CHAR(25),
    APE_EMPL CHAR(40),
    DIR_RESI CHAR(100),
    PAI_RESI SMALLINT,
    DTO_RESI SMALLINT,
    MPI_RESI SMALLINT,
    EEE_MAIL CHAR(250),
    TEL_FAXI CHAR(20),
    TEL_RESI CHAR(20),
    TEL_TRAB CHAR(20),
    CCO_EMPL CHAR(30) DEFAULT NULL,
    CONSTRAINT PK_BI_EMPLE PRIMARY KEY (COD_EMPR, COD_EMPL)
);

-- Contracts: an employee may have several (a rehire gets a new one).
CREATE TABLE NM_CONTR (
    NUM_CONT INTEGER PRIMARY KEY,
    COD_EMPR SMALLINT NOT NULL,
    COD_EMPL DOUBLE NOT NULL,
    FEC_INGR TIMESTAMP,
    FEC_RETI TIMESTAMP DEFAULT NULL,
    SAL_BASI DOUBLE DEFAULT NULL,
    CONSTRAINT CK_NM_CONTR_FEC_INGR CHECK (FEC_INGR IS NULL OR (typeof(FEC_INGR) = 'text' AND
        FEC_INGR GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')),
    CONSTRAINT CK_NM_CONTR_FEC_RETI CHECK (FEC_RETI IS NULL OR (typeof(FEC_RETI) = 'text' AND
        FEC_RETI GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))
);

-- Third parties of a company, with the tax verification digit.
CREATE TABLE GN_TERCE (
    COD_EMPR SMALLINT NOT NULL,
    COD_TERC DOUBLE NOT NULL,
    DIG_VERI SMALLINT,
    NOM_TERC CHAR(100) DEFAULT NULL,
    CONSTRAINT PK_GN_TERCE PRIMARY KEY (COD_EMPR, COD_TERC)
);

-- Countries.
CREATE TABLE GN_PAISE (
    COD_PAIS SMALLINT NOT NULL,
    NOM_PAIS CHAR(40),
    CONSTRAINT PK_GN_PAISE PRIMARY KEY (COD_PAIS)
);

-- Political division: a department is its own row with municipality 0; COD_LOCA 0 is the
-- municipality itself, other values its localities.
CREATE TABLE GN_DIVIP (
    COD_PAIS SMALLINT NOT NULL,
    COD_DPTO SMALLINT NOT NULL,
    COD_MPIO SMALLINT NOT NULL,
    COD_LOCA SMALLINT NOT NULL DEFAULT 0,
    NOM_MPIO CHAR(30),
    CONSTRAINT PK_GN_DIVIP PRIMARY KEY (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA)
);

-- Official codes related to a division (the national statistics office's codes, as text so that
-- their leading zeros stay).
CREATE TABLE GN_RELDP (
    COD_PAIS INTEGER NOT NULL,
    COD_DPTO INTEGER NOT NULL,
    COD_MPIO INTEGER NOT NULL,
    PAI_RELA CHAR(3),
    DTO_RELA CHAR(2),
    MPI_RELA CHAR(5),
    CONSTRAINT PK_GN_RELDP PRIMARY KEY (COD_PAIS, COD_DPTO, COD_MPIO)
);

-- Indexes for the interface's statements (the company scope of the movements comes first).
CREATE INDEX IX_NM_NCMOV_EMPR_FEC ON NM_NCMOV (COD_EMPR, FEC_PROC);
CREATE INDEX IX_NM_NCMCO_CUENTA ON NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN);
CREATE INDEX IX_NM_CONTR_INGRESO ON NM_CONTR (COD_EMPR, FEC_INGR);
CREATE INDEX IX_NM_CONTR_EMPLEADO ON NM_CONTR (COD_EMPR, COD_EMPL);
