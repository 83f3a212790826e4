#pragma once
// The two questions veltra-host may ask before it loads the module: where the payroll database is
// (saved for the next starts, without the password) and, for PostgreSQL, the password, which is
// kept in memory only. Both are forms shown modally through the dialogs service, so a script can
// answer them as it answers the module's own dialogs.
#include "CommandLine.h"

#include "vcl/Buttons.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "vcl/RadioGroup.h"

#include <QString>
#include <functional>
#include <optional>

namespace hosts {

class TFrmConexion : public vcl::TForm {
    Q_OBJECT
public:
    explicit TFrmConexion(QWidget* owner = nullptr);

    // Fills the fields from a session (its password excepted) and a note shown above the buttons.
    void Fill(const SessionOptions& session, const QString& note);
    // What the person gave, valid once the form closed with mrOk.
    SessionOptions Session() const;
    QString Password() const { return EdtContrasena->Text(); }

    vcl::TRadioGroup* RdgMotor; // 0 SQLite, 1 PostgreSQL
    vcl::TLabel* LblArchivo;
    vcl::TEdit* EdtArchivo;
    vcl::TLabel* LblServidor;
    vcl::TEdit* EdtServidor;
    vcl::TLabel* LblBase;
    vcl::TEdit* EdtBase;
    vcl::TLabel* LblUsuario;
    vcl::TEdit* EdtUsuario;
    vcl::TLabel* LblContrasena;
    vcl::TEdit* EdtContrasena;
    vcl::TLabel* LblEmpresa;
    vcl::TEdit* EdtEmpresa;
    vcl::TLabel* LblNota;
    vcl::TButton* BtnAceptar;
    vcl::TButton* BtnCancelar;

private:
    void RdgMotorClick();
    void BtnAceptarClick();
    // A message box and the focus on the field to correct; the form stays open.
    void Refuse(QWidget* field, const QString& message);
};

class TFrmContrasena : public vcl::TForm {
    Q_OBJECT
public:
    explicit TFrmContrasena(QWidget* owner = nullptr);

    vcl::TLabel* LblMensaje;
    vcl::TEdit* EdtContrasena;
    vcl::TButton* BtnAceptar;
    vcl::TButton* BtnCancelar;
};

struct ConnectionAnswer {
    SessionOptions session;
    QString password;
};

// The connection dialog, filled from initial; what the person gave, with the password typed, or
// nothing when the person cancels. Nothing is written: see ConnectWithDialog.
std::optional<ConnectionAnswer> AskConnection(const SessionOptions& initial, const QString& note);

// The connection dialog until the connection opens: open tries an answer and raises when it does
// not open, and the dialog comes back with the error and what the person wrote. Only an answer
// that opened is written to settingsPath, so a server that does not answer or a file that is no
// database never replaces the stored connection; Cancelar returns nothing and leaves the file as
// it was. A file that cannot be written is shown in the error box and the answer still returned.
std::optional<ConnectionAnswer>
ConnectWithDialog(const QString& settingsPath, SessionOptions initial, QString note,
                  const std::function<void(const ConnectionAnswer&)>& open);

// The password dialog for a PostgreSQL session; nothing when the person cancels.
std::optional<QString> AskPassword(const SessionOptions& session);

// The caption of both dialogs and of their message boxes.
QString ConnectionCaption();

} // namespace hosts
