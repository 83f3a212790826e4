#include "veltra/VLDBQbe.h"

#include "db/DataSet.h"
#include "db/RequestWatch.h"
#include "rtl/Errors.h"
#include "vcl/Form.h"
#include "vcl/LongRead.h"
#include "veltra/QbeEditor.h"

namespace veltra {

namespace {

QbeFieldType EditorType(db::FieldType type) {
    switch (type) {
    case db::FieldType::Smallint:
    case db::FieldType::Integer:
    case db::FieldType::Largeint:
        return QbeFieldType::Integer;
    case db::FieldType::Float:
        return QbeFieldType::Float;
    case db::FieldType::DateTime:
        return QbeFieldType::DateTime;
    case db::FieldType::String:
    case db::FieldType::Unknown:
        break;
    }
    return QbeFieldType::Text;
}

bool IsNameChar(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// Only a plain column name can be put into a condition; an expression's alias cannot.
bool IsPlainName(const QString& name) {
    if (name.isEmpty() || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    for (QChar c : name)
        if (!IsNameChar(c))
            return false;
    return true;
}

} // namespace

TVLDBQbe::TVLDBQbe(QWidget* parent, const QString& name) : vcl::TSpeedButton(parent, name) {
    // A button of the form's own row, beside accept: the keyboard reaches it with Tab.
    setFocusPolicy(Qt::StrongFocus);
}

void TVLDBQbe::SetDataset(db::DataSet* dataSet) {
    m_dataSet = dataSet;
    m_base = dataSet ? dataSet->CommandText() : QString();
    m_applied = m_base;
    m_criteria.clear();
}

void TVLDBQbe::TakeBase() {
    // A statement that someone else put into the dataset is the new base; the one this button
    // put there is the base plus conditions.
    if (m_dataSet && m_dataSet->CommandText() != m_applied) {
        m_base = m_dataSet->CommandText();
        m_applied = m_base;
        m_criteria.clear();
    }
}

void TVLDBQbe::CheckDataset() const {
    if (!m_dataSet)
        throw rtl::Exception(QStringLiteral("%1: el botón de consulta no tiene conjunto de datos")
                                 .arg(objectName()));
}

void TVLDBQbe::Inicializar(bool abrir) {
    TakeBase();
    m_criteria.clear();
    if (abrir)
        Vquery(QString());
}

QbeOptions TVLDBQbe::Options() const {
    QbeOptions o;
    if (m_usarFormatoFecha)
        o.dateFormat = m_formatoFecha;
    o.upperCase = m_sqlUpperCase;
    return o;
}

std::vector<QbeEditorField> TVLDBQbe::EditorFields() const {
    std::vector<QbeEditorField> fields;
    if (!m_dataSet)
        return fields;
    for (const db::Field* f : m_dataSet->Fields()) {
        if (f->Kind() != db::FieldKind::Data || !IsPlainName(f->FieldName()))
            continue;
        // Upper case: an unquoted name means the same to every engine, and the editor's widgets
        // get the same names whatever case the engine gives its columns.
        fields.push_back({f->FieldName().toUpper(), f->DisplayLabel(), EditorType(f->DataType())});
    }
    return fields;
}

void TVLDBQbe::Reopen(const QString& statement) {
    if (!m_refrescar && m_dataSet->Active() && m_dataSet->CommandText() == statement)
        return;
    m_dataSet->Close();
    m_dataSet->SetCommandText(statement);
    m_applied = statement;
    if (OnSetupParametros)
        OnSetupParametros();
    try {
        const vcl::TLongRead waiting(vcl::ParentForm(this),
                                     QStringLiteral("Contando los movimientos"));
        m_dataSet->Open();
    } catch (const db::ERequestStopped&) {
        // The person stopped the count: the preview stays closed, and nothing else is said.
        m_dataSet->Close();
    }
}

void TVLDBQbe::Vquery(const QString& condicion) {
    CheckDataset();
    TakeBase();
    Reopen(InsertQbeText(m_base, condicion));
}

void TVLDBQbe::Click() {
    CheckDataset();
    TakeBase();
    TQbeEditor editor(EditorFields(), m_base, Tag(), Options(),
                      m_permiteFiltro ? m_criteria : QList<QbeCriterion>(), vcl::ParentForm(this));
    if (editor.ShowModal() == vcl::mrOk) {
        m_criteria = editor.Criteria();
        Reopen(editor.Statement());
    }
    vcl::TSpeedButton::Click();
}

} // namespace veltra
