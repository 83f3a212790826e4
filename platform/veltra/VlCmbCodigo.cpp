/*
 * Keeps items and codes paired by position: Add appends to both lists and Clear empties both.
 */
#include "veltra/VlCmbCodigo.h"

namespace veltra {

TVlCmbCodigo::TVlCmbCodigo(QWidget* parent, const QString& name) : vcl::TComboBox(parent, name) {
    SetStyle(vcl::csDropDownList);
}

void TVlCmbCodigo::Clear() {
    vcl::TComboBox::Clear();
    m_codigos.clear();
}

void TVlCmbCodigo::Add(const QString& item, const QString& code) {
    AddItem(item);
    m_codigos << code;
}

QString TVlCmbCodigo::Codigo() const {
    const int i = ItemIndex();
    // SetCodigos can leave fewer codes than items, hence the upper bound.
    return i >= 0 && i < m_codigos.size() ? m_codigos[i] : QString();
}

bool TVlCmbCodigo::SetCodigo(const QString& code) {
    // Among duplicate codes the first wins; a code past the last item is refused.
    const int i = int(m_codigos.indexOf(code));
    if (i < 0 || i >= count())
        return false;
    SetItemIndex(i);
    return true;
}

} // namespace veltra
