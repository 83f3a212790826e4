/*
 * Builds a row of controls per field, shows earlier criteria in them, and on Aceptar turns the
 * rows back into criteria and then into a statement. The constructor lays everything out and fills
 * m_rows, which keeps each field and its operators beside the widgets; CollectCriteria reads the
 * rows from there. BtnAceptarClick stores the statement and the criteria only after every
 * condition has been built, so a caller should read them after mrOk.
 */
#include "veltra/QbeEditor.h"

#include "veltra/QbeNames.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/ComboBox.h"
#include "vcl/Containers.h"
#include "vcl/Edit.h"
#include "vcl/Label.h"

#include <algorithm>

namespace veltra {

namespace {

const QString kCaption = QStringLiteral("Consulta por Ejemplo");

constexpr int kRowHeight = 28;
constexpr int kClientWidth = 560;
constexpr int kMaxClientHeight = 460;

} // namespace

QString TQbeEditor::OperatorComboName(const QString& column) {
    return qbe::OperatorComboName(column);
}

QString TQbeEditor::ValueEditName(const QString& column) {
    return qbe::ValueEditName(column);
}

TQbeEditor::TQbeEditor(const std::vector<QbeEditorField>& fields, const QString& base, int tag,
                       const QbeOptions& options, const QList<QbeCriterion>& previous,
                       QWidget* owner)
    : vcl::TForm(owner), m_base(base), m_tag(tag), m_options(options) {
    setObjectName(qbe::EditorName());
    SetCaption(kCaption);
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poScreenCenter);

    // No fields still reserves one row. Three give 3 * 28 + 8 = 92 and a client height of 148;
    // from 15 fields on (428 + 56 = 484) the cap of 460 holds and the rows have to scroll.
    const int listHeight = int(std::max<size_t>(1, fields.size())) * kRowHeight + 8;
    const int clientHeight = std::min(kMaxClientHeight, listHeight + 56);
    SetClientSize(kClientWidth, clientHeight);

    ScbCampos = new vcl::TScrollBox(this, QStringLiteral("ScbCampos"));
    ScbCampos->SetBounds(8, 8, kClientWidth - 16, clientHeight - 56);

    // Needed only for the placeholder; m_options keeps the format as it was given.
    const QString dateFormat = rtl::Trim(options.dateFormat).isEmpty()
                                   ? rtl::FormatSettings().ShortDateFormat
                                   : options.dateFormat;
    const QStringList& captions = QbeOperatorCaptions();
    int y = 6;
    for (const QbeEditorField& f : fields) {
        Row row;
        row.field = f;
        auto* label = new vcl::TLabel(ScbCampos, qbe::LabelName(f.column));
        label->SetAutoSize(false);
        label->SetBounds(8, y + 3, 180, 17);
        label->SetCaption(f.label.isEmpty() ? f.column : f.label);

        row.op = new vcl::TComboBox(ScbCampos, OperatorComboName(f.column));
        row.op->SetStyle(vcl::csDropDownList);
        QStringList items;
        // i doubles as the enum value, so the captions must stay in enum order. An operator and
        // its caption are added together, which keeps the item index and the index into operators
        // equal: an integer field skips the two LIKE operators, so IsEmpty, 8 in the enum, is item
        // 6.
        for (int i = 0; i < captions.size(); ++i) {
            const auto op = QbeOperator(i);
            if (QbeOperatorApplies(op, f.type)) {
                row.operators.push_back(op);
                items << captions[i];
            }
        }
        row.op->SetItems(items);
        row.op->SetItemIndex(0);
        row.op->SetBounds(196, y, 140, 22);

        row.value = new vcl::TEdit(ScbCampos, ValueEditName(f.column));
        row.value->SetBounds(344, y, 176, 22);
        if (f.type == QbeFieldType::DateTime)
            row.value->setPlaceholderText(
                DateFormatHint(dateFormat, rtl::FormatSettings().DateSeparator));

        // Columns match whatever their case, and with duplicates the last value wins. An operator
        // that the field does not offer leaves the selection alone, but the value is still filled
        // in.
        for (const QbeCriterion& c : previous) {
            if (c.column.compare(f.column, Qt::CaseInsensitive) != 0)
                continue;
            const auto it = std::find(row.operators.begin(), row.operators.end(), c.op);
            if (it != row.operators.end())
                row.op->SetItemIndex(int(it - row.operators.begin()));
            row.value->SetText(c.value);
        }
        m_rows.push_back(row);
        y += kRowHeight;
    }

    BtnAceptar = new vcl::TButton(this, qbe::AcceptButtonName());
    BtnAceptar->SetCaption(QStringLiteral("&Aceptar"));
    BtnAceptar->SetBounds(kClientWidth - 208, clientHeight - 40, 96, 29);
    BtnAceptar->SetDefault(true);
    // Aceptar has no modal result of its own, since the handler sets mrOk only once the statement
    // is built.
    BtnAceptar->OnClick = [this](QObject* sender) { BtnAceptarClick(sender); };

    BtnCancelar = new vcl::TButton(this, qbe::CancelButtonName());
    BtnCancelar->SetCaption(QStringLiteral("&Cancelar"));
    BtnCancelar->SetBounds(kClientWidth - 104, clientHeight - 40, 96, 29);
    BtnCancelar->SetCancel(true);
    BtnCancelar->SetModalResult(vcl::mrCancel);
}

QList<QbeCriterion> TQbeEditor::CollectCriteria() const {
    QList<QbeCriterion> criteria;
    for (const Row& row : m_rows) {
        const int index = row.op->ItemIndex();
        if (index < 0 || index >= int(row.operators.size()))
            continue;
        const QbeOperator op = row.operators[size_t(index)];
        const QString value = row.value->Text();
        // The text is not trimmed, so a value of blanks alone still takes part.
        if (value.isEmpty() && op != QbeOperator::IsEmpty)
            continue;
        criteria.append({row.field.column, row.field.label, row.field.type, op, value});
    }
    return criteria;
}

void TQbeEditor::BtnAceptarClick(QObject*) {
    const QList<QbeCriterion> criteria = CollectCriteria();
    try {
        // Row by row first, so that the focus can go to the value that needs correcting.
        for (const QbeCriterion& c : criteria) {
            // Called for its exception alone: the column of c tells which row to focus before the
            // rethrow reaches the message box below.
            try {
                BuildQbeCondition(c, m_options);
            } catch (const rtl::Exception&) {
                for (const Row& row : m_rows)
                    if (row.field.column == c.column)
                        row.value->SetFocus();
                throw;
            }
        }
        m_statement = BuildQbeStatement(m_base, criteria, m_tag, m_options);
    } catch (const rtl::Exception& e) {
        // The person corrects the value; nothing has been run.
        vcl::Application().MessageBox(e.Message(), kCaption, vcl::MB_OK | vcl::MB_ICONWARNING);
        return;
    }
    m_criteria = criteria;
    SetModalResult(vcl::mrOk);
}

} // namespace veltra
