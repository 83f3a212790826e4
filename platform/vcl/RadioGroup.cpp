/*
 * Builds a radio button for each item and keeps m_itemIndex in step with the checked one through
 * the toggled signal. A click and SetItemIndex share that path, which ends in Click and OnClick.
 * Arrange places the buttons again after a change of items, columns, size or font.
 */
#include "vcl/RadioGroup.h"

#include "vcl/Guard.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>

namespace vcl {

TRadioGroup::TRadioGroup(QWidget* parent, const QString& name)
    : TControl<QGroupBox>(parent, name), m_group(new QButtonGroup(this)) {
    m_group->setExclusive(true);
}

void TRadioGroup::SetItems(const QStringList& items) {
    for (QRadioButton* b : m_buttons)
        delete b;
    m_buttons.clear();
    m_items = items;
    m_itemIndex = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            // The button that loses its check reports too, with on false; only the one that gains
            // it counts.
            if (!on || m_itemIndex == i)
                return;
            // Stored before Click, so that a handler reading ItemIndex sees the new choice.
            m_itemIndex = i;
            Guarded([this] { Click(); });
        });
        // Qt leaves a child hidden when it is added to a parent already on screen.
        b->show();
        m_buttons.append(b);
    }
    Arrange();
}

void TRadioGroup::SetColumns(int columns) {
    m_columns = std::max(1, columns);
    Arrange();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= m_buttons.size())
        index = -1;
    if (index == m_itemIndex)
        return;
    if (index == -1) {
        // An exclusive group keeps one button checked; let go of it for a moment.
        m_group->setExclusive(false);
        // The index is not -1 here, since the equality test above has returned in that case. The
        // lambda ignores the resulting toggled(false), so OnClick does not run.
        m_buttons[m_itemIndex]->setChecked(false);
        m_group->setExclusive(true);
        m_itemIndex = -1;
        return;
    }
    m_buttons[index]->setChecked(true); // toggled() records the index and runs OnClick
}

QRadioButton* TRadioGroup::Button(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void TRadioGroup::Click() {
    if (OnClick)
        OnClick(this);
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
    detail::SetBounds(this, left, top, width, height);
    Arrange();
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    Arrange();
}

void TRadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Arrange();
}

void TRadioGroup::Arrange() {
    const int count = int(m_buttons.size());
    if (count == 0)
        return;
    // Rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, so the columns hold 3, 3 and 1.
    const int perColumn = (count + m_columns - 1) / m_columns;
    // The rows share the inside of the frame as the style lays it out, below its top line.
    const QRect inside = contentsRect();
    const int rowHeight = std::max(1, inside.height() / perColumn);
    const int columnWidth = std::max(1, (width() - 10) / m_columns);
    for (int i = 0; i < count; ++i) {
        // With 3 rows, item 5 goes to column 1, row 2.
        const int column = i / perColumn;
        const int row = i % perColumn;
        m_buttons[i]->setGeometry(8 + column * columnWidth, inside.top() + row * rowHeight,
                                  columnWidth, rowHeight);
    }
}

} // namespace vcl
