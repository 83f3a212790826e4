/*
 * Asks the person for a database connection or just a PostgreSQL password, and keeps asking until
 * a connection opens or the person cancels. ConnectWithDialog drives the loop: AskConnection shows
 * a fresh form filled from the last settings, the accept button's checks decide whether it may
 * close, and the caller's open function tries the result. A failure comes back as the note of the
 * next round; a success is written to the settings. The password travels beside the session, not
 * inside it, so writing the session does not write the password.
 */
#include "ConnectionDialog.h"

#include "ConnectionSettings.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <algorithm>
#include <memory>

namespace hosts {

namespace {

// These are item positions in RdgMotor, so they must follow the order given to SetItems; an index
// of -1 means nothing is chosen yet.
constexpr int kSqlite = 0;
constexpr int kPostgres = 1;

vcl::TLabel* NewLabel(QWidget* parent, const QString& name, const QString& caption, int left,
                      int top) {
    auto* label = new vcl::TLabel(parent, name);
    label->SetBounds(left, top, 0, 0);
    label->SetCaption(caption);
    return label;
}

vcl::TEdit* NewEdit(QWidget* parent, const QString& name, int left, int top, int width,
                    int tabOrder) {
    auto* edit = new vcl::TEdit(parent, name);
    edit->SetBounds(left, top, width, 22);
    edit->SetTabOrder(tabOrder);
    return edit;
}

// Places the pair against the right edge: with right = 418 the accept button spans 218 to 314 and
// the cancel button 322 to 418. Cancel closes the form by its modal result, but accept gets none
// here, because one form must check its fields first and the other may close at once. The buttons
// take tabOrder and tabOrder + 1.
void AddButtons(vcl::TForm* form, vcl::TButton*& accept, vcl::TButton*& cancel,
                const QString& acceptCaption, int top, int right, int tabOrder) {
    accept = new vcl::TButton(form, QStringLiteral("BtnAceptar"));
    accept->SetCaption(acceptCaption);
    accept->SetBounds(right - 200, top, 96, 29);
    accept->SetDefault(true);
    accept->SetTabOrder(tabOrder);
    cancel = new vcl::TButton(form, QStringLiteral("BtnCancelar"));
    cancel->SetCaption(QStringLiteral("Cancelar"));
    cancel->SetBounds(right - 96, top, 96, 29);
    cancel->SetCancel(true);
    cancel->SetModalResult(vcl::mrCancel);
    cancel->SetTabOrder(tabOrder + 1);
}

} // namespace

// Shared by both forms and by the warning boxes, so they all carry the same title.
QString ConnectionCaption() {
    return QStringLiteral("Conexión de Veltra");
}

// Builds the controls at fixed positions. Tab orders run from 0 to 8 in reading order, so a field
// put in between means renumbering those after it, including the 7 handed to AddButtons.
TFrmConexion::TFrmConexion(QWidget* owner) : vcl::TForm(owner) {
    setObjectName(QStringLiteral("FrmConexion"));
    SetCaption(ConnectionCaption());
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetClientSize(430, 318);

    RdgMotor = new vcl::TRadioGroup(this, QStringLiteral("RdgMotor"));
    RdgMotor->SetCaption(QStringLiteral(" Base de datos de nómina "));
    RdgMotor->SetColumns(2);
    RdgMotor->SetItems(
        {QStringLiteral("&SQLite (un archivo)"), QStringLiteral("&PostgreSQL (un servidor)")});
    RdgMotor->SetBounds(12, 8, 406, 46);
    RdgMotor->SetTabOrder(0);

    LblArchivo = NewLabel(this, QStringLiteral("LblArchivo"),
                          QStringLiteral("Archivo de la base SQLite"), 12, 62);
    EdtArchivo = NewEdit(this, QStringLiteral("EdtArchivo"), 12, 78, 406, 1);

    LblServidor =
        NewLabel(this, QStringLiteral("LblServidor"),
                 QStringLiteral("Servidor PostgreSQL (nombre, nombre:puerto o carpeta del socket)"),
                 12, 110);
    EdtServidor = NewEdit(this, QStringLiteral("EdtServidor"), 12, 126, 406, 2);
    LblBase = NewLabel(this, QStringLiteral("LblBase"), QStringLiteral("Base de datos"), 12, 156);
    EdtBase = NewEdit(this, QStringLiteral("EdtBase"), 12, 172, 197, 3);
    LblUsuario = NewLabel(this, QStringLiteral("LblUsuario"), QStringLiteral("Usuario"), 221, 156);
    EdtUsuario = NewEdit(this, QStringLiteral("EdtUsuario"), 221, 172, 197, 4);
    LblContrasena = NewLabel(this, QStringLiteral("LblContrasena"),
                             QStringLiteral("Contraseña (no se guarda)"), 12, 202);
    EdtContrasena = NewEdit(this, QStringLiteral("EdtContrasena"), 12, 218, 197, 5);
    EdtContrasena->setEchoMode(QLineEdit::Password);

    LblEmpresa = NewLabel(this, QStringLiteral("LblEmpresa"),
                          QStringLiteral("Empresa (vacía: la primera)"), 221, 202);
    EdtEmpresa = NewEdit(this, QStringLiteral("EdtEmpresa"), 221, 218, 197, 6);

    // Starts empty at a height of 26; Fill sets the text and makes room for longer ones.
    LblNota = new vcl::TLabel(this, QStringLiteral("LblNota"));
    LblNota->SetBounds(12, 250, 406, 26);
    LblNota->SetWordWrap(true);
    LblNota->SetFontColor(vcl::clGray);

    AddButtons(this, BtnAceptar, BtnCancelar, QStringLiteral("&Conectar"), 282, 418, 7);
    RdgMotor->OnClick = [this](QObject*) { RdgMotorClick(); };
    // No modal result is set on this button, so the form closes only if BtnAceptarClick finds
    // nothing to refuse.
    BtnAceptar->OnClick = [this](QObject*) { BtnAceptarClick(); };
    // Decided when the form is shown, after Fill has put in the known values. With no engine
    // chosen the focus goes to the radio group, with SQLite to the file, with PostgreSQL to the
    // server if it is empty and otherwise to the password, which Fill never supplies.
    OnShow = [this](QObject*) {
        // The first field that asks for something.
        QWidget* first = RdgMotor->ItemIndex() < 0          ? static_cast<QWidget*>(RdgMotor)
                         : RdgMotor->ItemIndex() == kSqlite ? EdtArchivo
                         : EdtServidor->Text().isEmpty()    ? EdtServidor
                                                            : EdtContrasena;
        first->setFocus(Qt::OtherFocusReason);
    };
    // Brings the fields in line with the radio group from the start, even if Fill is not called.
    RdgMotorClick();
}

// Puts a session into the fields. A protocol other than the two known ones leaves the engine as it
// was, so the person has to choose when nothing was chosen before.
void TFrmConexion::Fill(const SessionOptions& s, const QString& note) {
    if (s.protocol == QStringLiteral("postgresql")) {
        EdtServidor->SetText(s.server);
        EdtBase->SetText(s.alias);
        EdtUsuario->SetText(s.user);
        RdgMotor->SetItemIndex(kPostgres);
    } else if (s.protocol == QStringLiteral("sqlite")) {
        EdtArchivo->SetText(s.server);
        RdgMotor->SetItemIndex(kSqlite);
    }
    EdtEmpresa->SetText(s.company);
    LblNota->SetCaption(note);
    // A long error takes the lines it needs; the buttons and the dialog's edge move below it.
    const int noteHeight = std::max(
        26, QFontMetrics(LblNota->font())
                .boundingRect(QRect(0, 0, LblNota->Width(), 1 << 20), Qt::TextWordWrap, note)
                .height());
    // The height is at least 26, so a short or empty note keeps the constructor's layout: 250 + 26
    // + 6 puts the buttons at 282, and 282 + 29 + 7 gives the client height of 318. A note 60 high
    // moves them to 316 and the edge to 352.
    LblNota->SetHeight(noteHeight);
    const int buttonsTop = LblNota->Top() + noteHeight + 6;
    BtnAceptar->SetTop(buttonsTop);
    BtnCancelar->SetTop(buttonsTop);
    SetClientSize(ClientWidth(), buttonsTop + BtnAceptar->Height() + 7);
    // Called directly so that the enabled fields do not depend on SetItemIndex raising OnClick.
    RdgMotorClick();
}

// Enables the fields of the chosen engine and disables the other's; with no choice both groups are
// disabled. Disabled fields keep their text, so switching back and forth loses nothing. The
// company field applies to both engines and is left alone.
void TFrmConexion::RdgMotorClick() {
    const int motor = RdgMotor->ItemIndex();
    for (QWidget* w : {static_cast<QWidget*>(LblArchivo), static_cast<QWidget*>(EdtArchivo)})
        w->setEnabled(motor == kSqlite);
    for (QWidget* w : {static_cast<QWidget*>(LblServidor), static_cast<QWidget*>(EdtServidor),
                       static_cast<QWidget*>(LblBase), static_cast<QWidget*>(EdtBase),
                       static_cast<QWidget*>(LblUsuario), static_cast<QWidget*>(EdtUsuario),
                       static_cast<QWidget*>(LblContrasena), static_cast<QWidget*>(EdtContrasena)})
        w->setEnabled(motor == kPostgres);
}

// Shows the message before moving the focus, so the person lands on the field after closing the
// box. It sets no modal result, so a caller that returns through it leaves the dialog open.
void TFrmConexion::Refuse(QWidget* field, const QString& message) {
    vcl::Application().MessageBox(message, ConnectionCaption(), vcl::MB_OK | vcl::MB_ICONWARNING);
    field->setFocus(Qt::OtherFocusReason);
}

// Reads the fields of the chosen engine only; text left in the other engine's fields is ignored.
// Anything but PostgreSQL is taken as SQLite, which relies on BtnAceptarClick having refused a
// form with no engine chosen.
SessionOptions TFrmConexion::Session() const {
    SessionOptions s;
    if (RdgMotor->ItemIndex() == kPostgres) {
        s.protocol = QStringLiteral("postgresql");
        s.server = EdtServidor->Text().trimmed();
        s.alias = EdtBase->Text().trimmed();
        s.user = EdtUsuario->Text().trimmed();
    } else {
        s.protocol = QStringLiteral("sqlite");
        s.server = EdtArchivo->Text().trimmed();
    }
    // The company is written back from the parsed number, not as typed. Text that does not parse
    // leaves the session's initial value.
    int32_t company = 0;
    if (rtl::TryStrToInt(EdtEmpresa->Text().trimmed(), company))
        s.company = QString::number(company);
    return s;
}

// Checks from top to bottom and stops at the first problem, so the person sees one message at a
// time. It only looks at the fields; the connection itself is tried later, by ConnectWithDialog.
void TFrmConexion::BtnAceptarClick() {
    const int motor = RdgMotor->ItemIndex();
    if (motor < 0)
        return Refuse(RdgMotor, QStringLiteral("Elija dónde está la base de datos: un archivo "
                                               "SQLite o un servidor PostgreSQL."));
    if (motor == kSqlite) {
        const QString file = EdtArchivo->Text().trimmed();
        if (file.isEmpty())
            return Refuse(EdtArchivo, QStringLiteral("Escriba el archivo de la base SQLite."));
        // Refuses a folder as well as a missing path. A relative path is looked up from the
        // process's current directory.
        if (!QFileInfo(file).isFile())
            return Refuse(EdtArchivo, QStringLiteral("No existe el archivo %1.").arg(file));
    } else {
        // Only the server and the database name are required; user and password may stay empty.
        if (EdtServidor->Text().trimmed().isEmpty())
            return Refuse(EdtServidor, QStringLiteral("Escriba el servidor de PostgreSQL."));
        if (EdtBase->Text().trimmed().isEmpty())
            return Refuse(EdtBase, QStringLiteral("Escriba el nombre de la base de datos."));
    }
    const QString company = EdtEmpresa->Text().trimmed();
    int32_t code = 0;
    // An empty company is let through, since the field's label gives it a meaning: the first one.
    if (!company.isEmpty() && !rtl::TryStrToInt(company, code))
        return Refuse(EdtEmpresa, QStringLiteral("La empresa es un código numérico, como 1."));
    // The only place that sets mrOk for this form, so AskConnection can count on the checks above
    // having passed.
    SetModalResult(vcl::mrOk);
}

// A smaller form for when everything but the password is known. Its accept button carries mrOk
// itself, so there is no check and an empty password is a valid answer.
TFrmContrasena::TFrmContrasena(QWidget* owner) : vcl::TForm(owner) {
    setObjectName(QStringLiteral("FrmContrasena"));
    SetCaption(ConnectionCaption());
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);
    SetClientSize(380, 118);
    LblMensaje = new vcl::TLabel(this, QStringLiteral("LblMensaje"));
    LblMensaje->SetBounds(12, 10, 356, 30);
    LblMensaje->SetWordWrap(true);
    EdtContrasena = NewEdit(this, QStringLiteral("EdtContrasena"), 12, 44, 356, 0);
    EdtContrasena->setEchoMode(QLineEdit::Password);
    AddButtons(this, BtnAceptar, BtnCancelar, QStringLiteral("&Aceptar"), 80, 368, 1);
    BtnAceptar->SetModalResult(vcl::mrOk);
    OnShow = [this](QObject*) { EdtContrasena->setFocus(Qt::OtherFocusReason); };
}

// Returns nothing when the form ends in any way other than mrOk. Each call creates its own form,
// so what was typed survives a retry only through the initial session passed in.
std::optional<ConnectionAnswer> AskConnection(const SessionOptions& initial, const QString& note) {
    std::unique_ptr<TFrmConexion> form(vcl::Create<TFrmConexion>());
    form->Fill(initial, note);
    if (form->ShowModal() != vcl::mrOk)
        return std::nullopt;
    ConnectionAnswer answer{form->Session(), form->Password()};
    form->EdtContrasena->SetText(QString()); // no copy left in the widget
    // Session() starts from a fresh SessionOptions, so whatever the dialog does not show has to be
    // copied from the initial one. A new session field without a control needs a line here, or
    // saving would reset it to its default.
    answer.session.params = initial.params;
    answer.session.modulePath = initial.modulePath;
    answer.session.amountDecimals = initial.amountDecimals; // not in the dialog; kept when saved
    // The dialog does not show the PostgreSQL session's guards; a save keeps them.
    answer.session.sslMode = initial.sslMode;
    answer.session.channelBinding = initial.channelBinding;
    answer.session.requestTimeout = initial.requestTimeout;
    return answer;
}

// The session and the note are taken by value because each failed round overwrites them for the
// next. The loop ends in two ways: the person cancels, or open returns without throwing.
std::optional<ConnectionAnswer>
ConnectWithDialog(const QString& settingsPath, SessionOptions initial, QString note,
                  const std::function<void(const ConnectionAnswer&)>& open) {
    for (;;) {
        std::optional<ConnectionAnswer> answer = AskConnection(initial, note);
        if (!answer)
            return std::nullopt;
        try {
            // The open function reports failure by throwing; only exceptions derived from
            // std::exception lead to another round, others leave the loop.
            open(*answer);
        } catch (const std::exception& e) {
            vcl::Application().HandleException(e);
            // The password is dropped while the rest of the answer becomes the next initial
            // session, so after a failure the person retypes the password and nothing else.
            answer->password.fill(u'\0');
            initial = answer->session;
            note = QStringLiteral("No se pudo abrir: %1").arg(rtl::ExceptionMessage(e));
            continue;
        }
        // Written only once the connection has opened, so a failed attempt never replaces the
        // stored settings.
        try {
            WriteConnectionSettings(settingsPath, answer->session);
        } catch (const std::exception& e) {
            // Not stored, but this start goes on with the connection that opened.
            vcl::Application().HandleException(e);
        }
        return answer;
    }
}

// An empty optional means the person cancelled; an empty string means they accepted with no
// password. Callers need to tell the two apart.
std::optional<QString> AskPassword(const SessionOptions& session) {
    std::unique_ptr<TFrmContrasena> form(vcl::Create<TFrmContrasena>());
    // Carries its own leading " de ", so that without a user the sentence closes up cleanly: user
    // ana gives "PostgreSQL de ana para la base", no user gives "PostgreSQL para la base".
    QString who = session.user.isEmpty() ? QString() : QStringLiteral(" de %1").arg(session.user);
    // The three texts go into a single arg call, which replaces all markers at once; chained calls
    // would also replace a "%2" occurring inside a user name.
    form->LblMensaje->SetCaption(QStringLiteral("Contraseña de PostgreSQL%1 para la base %2 en %3:")
                                     .arg(who, session.alias, session.server));
    if (form->ShowModal() != vcl::mrOk)
        return std::nullopt;
    // Taken out before the field is cleared, so that the widget does not keep the text.
    QString password = form->EdtContrasena->Text();
    form->EdtContrasena->SetText(QString());
    return password;
}

} // namespace hosts
