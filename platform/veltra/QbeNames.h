#pragma once
// The condition editor's component names and its operators' captions, in one place for the
// editor that makes them and for whoever drives the editor by name (the batch host, the tests).
// <FIELD> is the field's column name in upper case.
#include <QString>
#include <QStringList>

namespace veltra::qbe {

inline QString EditorName() {
    return QStringLiteral("FrmQbeEditor");
}
inline QString LabelName(const QString& column) {
    return QStringLiteral("LblCampo_") + column;
}
// CmbOperador_<FIELD>: the names of every row's operator begin so.
inline QString OperatorComboPrefix() {
    return QStringLiteral("CmbOperador_");
}
inline QString OperatorComboName(const QString& column) {
    return OperatorComboPrefix() + column;
}
inline QString ValueEditPrefix() {
    return QStringLiteral("EdtValor_");
}
inline QString ValueEditName(const QString& column) {
    return ValueEditPrefix() + column;
}
inline QString AcceptButtonName() {
    return QStringLiteral("BtnAceptar");
}
inline QString CancelButtonName() {
    return QStringLiteral("BtnCancelar");
}

// The operators' captions, in the order of veltra::QbeOperator.
inline const QStringList& OperatorCaptions() {
    static const QStringList captions = {
        QStringLiteral("Igual a"),         QStringLiteral("Diferente de"),
        QStringLiteral("Mayor que"),       QStringLiteral("Menor que"),
        QStringLiteral("Mayor o igual a"), QStringLiteral("Menor o igual a"),
        QStringLiteral("Empieza por"),     QStringLiteral("Contiene"),
        QStringLiteral("Está vacío"),
    };
    return captions;
}

} // namespace veltra::qbe
