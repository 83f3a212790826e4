#pragma once
// A captioned group of exclusive choices laid out in columns, filled column by column. The item
// index is -1 while nothing is chosen.
#include "vcl/Control.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace vcl {

class TRadioGroup : public TControl<QGroupBox> {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent, const QString& name = {});

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList& items);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);

    int ItemIndex() const { return m_itemIndex; }
    // Choosing another item, by the person or here, runs OnClick; -1 clears the choice quietly.
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

    TNotifyEvent OnClick;
    virtual void Click();

    void SetBounds(int left, int top, int width, int height) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Arrange();

    QStringList m_items;
    QList<QRadioButton*> m_buttons;
    QButtonGroup* m_group;
    int m_columns = 1;
    int m_itemIndex = -1;
};

} // namespace vcl
