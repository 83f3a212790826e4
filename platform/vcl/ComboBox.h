#pragma once
// A drop-down list, the base of the code combo. OnClick and then OnChange come when the person
// picks an entry; setting the index from code runs neither.
#include "vcl/Control.h"

#include <QComboBox>
#include <QStringList>

namespace vcl {

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TControl<QComboBox> {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent, const QString& name = {});

    QStringList Items() const;
    void SetItems(const QStringList& items);
    void AddItem(const QString& item) { addItem(item); }
    void Clear() { clear(); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    QString Text() const { return currentText(); }
    void SetText(const QString& text);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int n) { setMaxVisibleItems(n); }
    TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TComboBoxStyle style);

    TNotifyEvent OnClick;
    TNotifyEvent OnChange;

    virtual void Click();
    virtual void Change();

private:
    bool m_editWatched = false;
};

} // namespace vcl
