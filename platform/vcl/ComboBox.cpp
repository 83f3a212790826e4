/*
 * Maps a Qt combo box to item, index and text calls and to the OnClick and OnChange handlers. It
 * listens to activated and textEdited, which Qt emits for the person's actions and not for changes
 * made by code.
 */
#include "vcl/ComboBox.h"

#include "vcl/Guard.h"

#include <QLineEdit>

namespace vcl {

TComboBox::TComboBox(QWidget* parent, const QString& name) : TControl<QComboBox>(parent, name) {
    SetDefaultColor(clWindow);
    setMaxVisibleItems(8);
    connect(this, &QComboBox::activated, this, [this] {
        Guarded([this] {
            Click();
            Change();
        });
    });
}

QStringList TComboBox::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TComboBox::SetItems(const QStringList& items) {
    clear();
    addItems(items);
    // Qt selects the first entry when items are added to an empty list, so the selection is
    // cleared again.
    setCurrentIndex(-1);
}

void TComboBox::SetItemIndex(int index) {
    // With three items, 0 to 2 select and anything else clears the selection.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

// A fixed list can show only its own entries: text without an exact match gives -1 and clears the
// selection.
void TComboBox::SetText(const QString& text) {
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    setEditable(style == csDropDown);
    QLineEdit* edit = lineEdit();
    if (edit && !m_editWatched) {
        m_editWatched = true;
        connect(edit, &QLineEdit::textEdited, this, [this] { Guarded([this] { Change(); }); });
    }
}

void TComboBox::Click() {
    if (OnClick)
        OnClick(this);
}

void TComboBox::Change() {
    if (OnChange)
        OnChange(this);
}

} // namespace vcl
