#pragma once
// The query-by-example's condition editor: a modal form with one row per field of the bound
// dataset (its display label, an operator and a value) and Aceptar / Cancelar. Aceptar builds the
// statement; a value that does not read as its field's type is reported in a message box and the
// editor stays open. Shown through the dialogs service, so a script can fill it inside its real
// modal loop.
//
// Component names (made from veltra/QbeNames.h, which scripts and the batch host use too;
// <FIELD> is the field's column name in upper case):
//   FrmQbeEditor          the form (caption "Consulta por Ejemplo")
//   ScbCampos             the scroll box that holds the rows
//   LblCampo_<FIELD>      the field's display label
//   CmbOperador_<FIELD>   the operator (vcl::TComboBox); its items are the captions of
//                         QbeOperatorCaptions() that apply to the field's type, "Igual a" first
//   EdtValor_<FIELD>      the value (vcl::TEdit)
//   BtnAceptar            builds the conditions (default button)
//   BtnCancelar           leaves everything as it was (cancel button)
// A row takes part when its value is not empty or its operator is "Está vacío".
#include "vcl/Form.h"
#include "veltra/QbeCondition.h"

#include <QList>
#include <QString>
#include <vector>

namespace vcl {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TScrollBox;
} // namespace vcl

namespace veltra {

struct QbeEditorField {
    QString column;
    QString label;
    QbeFieldType type = QbeFieldType::Text;
};

class TQbeEditor : public vcl::TForm {
    Q_OBJECT
public:
    // base and tag: the statement the conditions go into. previous: criteria to show at the start.
    TQbeEditor(const std::vector<QbeEditorField>& fields, const QString& base, int tag,
               const QbeOptions& options, const QList<QbeCriterion>& previous = {},
               QWidget* owner = nullptr);

    // After Aceptar: the rows that took part, and the base statement with their conditions.
    const QList<QbeCriterion>& Criteria() const { return m_criteria; }
    const QString& Statement() const { return m_statement; }

    static QString OperatorComboName(const QString& column);
    static QString ValueEditName(const QString& column);

    vcl::TScrollBox* ScbCampos = nullptr;
    vcl::TButton* BtnAceptar = nullptr;
    vcl::TButton* BtnCancelar = nullptr;

private:
    struct Row {
        QbeEditorField field;
        std::vector<QbeOperator> operators; // parallel to the combo's items
        vcl::TComboBox* op = nullptr;
        vcl::TEdit* value = nullptr;
    };
    QList<QbeCriterion> CollectCriteria() const;
    void BtnAceptarClick(QObject* sender);

    std::vector<Row> m_rows;
    QString m_base;
    int m_tag;
    QbeOptions m_options;
    QList<QbeCriterion> m_criteria;
    QString m_statement;
};

} // namespace veltra
