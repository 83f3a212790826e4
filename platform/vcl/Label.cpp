/*
 * Keeps a label's size in step with its text. SetCaption stores the text and notifies the frame
 * object, whose callback Apply copies it into the widget and has AdjustBounds measure it; changes
 * of font, word wrap or auto-size measure again directly.
 */
#include "vcl/Label.h"

#include <QEvent>
#include <QFontMetrics>

namespace vcl {

TLabel::TLabel(QWidget* parent, const QString& name)
    : TControl<QLabel>(parent, name), m_frame(new TFrameRepaint(this, [this] { Apply(); })) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString TLabel::Caption() const {
    // While a change is pending the widget still holds the old text, so the stored caption
    // answers.
    return m_frame->Pending() ? m_caption : text();
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == Caption())
        return;
    m_caption = caption;
    m_frame->Changed();
}

void TLabel::Apply() {
    // A caption changed and changed back within one frame needs no new layout.
    if (m_caption != text()) {
        setText(m_caption);
        AdjustBounds();
    }
}

void TLabel::SetAutoSize(bool v) {
    m_autoSize = v;
    if (v)
        AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
    m_alignment = a;
    Qt::Alignment h = Qt::AlignLeft;
    if (a == taRightJustify)
        h = Qt::AlignRight;
    else if (a == taCenter)
        h = Qt::AlignHCenter;
    setAlignment(h | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool v) {
    setWordWrap(v);
    AdjustBounds();
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (!m_autoSize)
        return;
    const QFontMetrics fm(font());
    QRect g = geometry();
    int w = 0;
    int h = 0;
    if (wordWrap()) {
        w = g.width();
        h = fm.boundingRect(QRect(0, 0, std::max(1, w), 1 << 20), Qt::TextWordWrap, text())
                .height();
    } else {
        const QRect r = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text());
        w = r.width();
        h = text().isEmpty() ? fm.height() : r.height();
    }
    h = std::max(h, fm.height());
    // QRect::right() is left + width - 1, hence the + 1: left 100 and width 50 give right 149, and
    // a new width of 30 gives left 120, still ending at 149.
    if (m_alignment == taRightJustify)
        g.setLeft(g.right() + 1 - w);
    else if (m_alignment == taCenter)
        g.setLeft(g.left() + (g.width() - w) / 2);
    g.setWidth(w);
    g.setHeight(h);
    if (g != geometry())
        detail::SetBounds(this, g.left(), g.top(), g.width(), g.height());
}

} // namespace vcl
