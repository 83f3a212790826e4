/*
 * Turns Qt's clicked signals, and for speed buttons also keys pressed in a neighbouring control,
 * into the OnClick and OnMouseDown handlers. The signals and events run the handlers inside
 * Guarded, while a direct call of Click lets errors through to its caller. Both picture buttons
 * cut their glyph strips with GlyphIcon.
 */
#include "vcl/Buttons.h"

#include "vcl/Form.h"
#include "vcl/Guard.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vcl {

// The strip is cut into equal widths: 32 by 16 pixels with two glyphs gives a normal and a
// disabled image of 16 by 16. Images after the second are not used, a count below 1 is taken as 1,
// and a null glyph gives an empty icon.
QIcon GlyphIcon(const QPixmap& glyph, int numGlyphs) {
    QIcon icon;
    if (glyph.isNull())
        return icon;
    const int n = std::max(1, numGlyphs);
    const int w = glyph.width() / n;
    icon.addPixmap(glyph.copy(0, 0, w, glyph.height()), QIcon::Normal);
    if (n >= 2)
        icon.addPixmap(glyph.copy(w, 0, w, glyph.height()), QIcon::Disabled);
    return icon;
}

TButton::TButton(QWidget* parent, const QString& name) : TControl<QPushButton>(parent, name) {
    // In a dialog Qt makes push buttons auto-default, and Enter would then click the focused
    // button instead of the one set as default.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TButton::SetDefault(bool v) {
    m_default = v;
    setDefault(v);
}

// The form gets the result first, even mrNone, so OnClick can still replace it on the form.
void TButton::Click() {
    if (TForm* form = ParentForm(this))
        form->SetModalResult(m_modalResult);
    if (OnClick)
        OnClick(this);
}

TBitBtn::TBitBtn(QWidget* parent, const QString& name) : TButton(parent, name) {}

// A null glyph removes the picture but leaves the icon size as it was.
void TBitBtn::SetGlyph(const QPixmap& glyph, int numGlyphs) {
    const QIcon icon = GlyphIcon(glyph, numGlyphs);
    setIcon(icon);
    if (!glyph.isNull())
        setIconSize(QSize(glyph.width() / std::max(1, numGlyphs), glyph.height()));
}

TSpeedButton::TSpeedButton(QWidget* parent, const QString& name)
    : TControl<QToolButton>(parent, name) {
    setFocusPolicy(Qt::NoFocus);
    UpdateStyle();
    connect(this, &QToolButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TSpeedButton::SetCaption(const QString& caption) {
    setText(caption);
    UpdateStyle();
}

void TSpeedButton::SetGlyph(const QPixmap& glyph, int numGlyphs) {
    setIcon(GlyphIcon(glyph, numGlyphs));
    if (!glyph.isNull())
        setIconSize(QSize(glyph.width() / std::max(1, numGlyphs), glyph.height()));
    UpdateStyle();
}

// Qt does not choose the style from the contents, so this must run after each change of caption or
// glyph. Without an icon the text is shown even if empty.
void TSpeedButton::UpdateStyle() {
    if (icon().isNull())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (text().isEmpty())
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::Click() {
    if (OnClick)
        OnClick(this);
}

// The old control loses the filter first, so it no longer operates this button; null only
// detaches.
void TSpeedButton::SetKeyControl(QWidget* control) {
    if (m_keyControl)
        m_keyControl->removeEventFilter(this);
    m_keyControl = control;
    if (control)
        control->installEventFilter(this);
}

bool TSpeedButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_keyControl && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) ||
                           (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        // The key is consumed even when the button is disabled or hidden, so the watched control
        // does not act on it.
        if (opens) {
            if (isEnabled() && isVisible())
                Guarded([this] {
                    // No mouse is involved, so the handler gets the left button, no shift state
                    // and position 0, 0.
                    if (OnMouseDown)
                        OnMouseDown(this, mbLeft, TShiftState(), 0, 0);
                    Click();
                });
            return true;
        }
    }
    return QToolButton::eventFilter(watched, event);
}

// The handler runs before Qt processes the press, so it comes ahead of the click. It is called for
// the other mouse buttons too.
void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown && isEnabled()) {
        const QPoint p = event->position().toPoint();
        Guarded([&] {
            OnMouseDown(this, detail::MouseButtonOf(event->button()),
                        detail::ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
        });
    }
    QToolButton::mousePressEvent(event);
}

} // namespace vcl
