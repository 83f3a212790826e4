#pragma once
// What every control shares, whatever Qt widget it is made of: its name (the Qt objectName, so
// findChild finds it), position in pixels inside its parent, visibility and enabled state of its
// own, tab order, hint, anchors, alignment to an edge of the parent, colour and font. Layouts are
// fixed pixels as the form resources give them; only controls aligned to an edge and anchored
// controls follow their parent's size.
#include "vcl/Events.h"
#include "vcl/Graphics.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace vcl {

namespace detail {

// A container may hand its children to an inner widget (the scroll box hands them to its
// scrolled area); a control created on it lands there.
QWidget* ParentFor(QWidget* parent);
void SetClientWidget(QWidget* container, QWidget* client);

// Moves and sizes w; aligned siblings and anchored children follow.
void SetBounds(QWidget* w, int left, int top, int width, int height);
// The container's size changed: anchored children follow, aligned children are laid out again.
void ContainerResized(QWidget* container);
// The area of a container that its aligned children share.
QRect ClientRectOf(const QWidget* container);
void Realign(QWidget* container);

TAlign AlignOf(const QWidget* w);
void SetAlign(QWidget* w, TAlign align);
TAnchors AnchorsOf(const QWidget* w);
void SetAnchors(QWidget* w, TAnchors anchors);

bool IsVisible(const QWidget* w);
void SetVisible(QWidget* w, bool visible);
bool IsEnabled(const QWidget* w);

int TabOrderOf(const QWidget* w);
void SetTabOrder(QWidget* w, int order);
// Chains the focus order of every control under root by the tab orders, container by container.
void ApplyTabOrder(QWidget* root);

void SetFontName(QWidget* w, const QString& name);
void SetFontHeight(QWidget* w, int pixels);
void SetFontSize(QWidget* w, int points);
void SetFontBold(QWidget* w, bool bold);

// The toolkit's view of a Qt mouse event.
TMouseButton MouseButtonOf(Qt::MouseButton button);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

} // namespace detail

template <class W> class TControl : public W {
public:
    explicit TControl(QWidget* parent, const QString& name = {}) : W(detail::ParentFor(parent)) {
        if (!name.isEmpty())
            this->setObjectName(name);
    }

    QString Name() const { return this->objectName(); }

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height) {
        detail::SetBounds(this, left, top, width, height);
    }

    // Visible and Enabled are the control's own settings, not those of its parents.
    bool Visible() const { return detail::IsVisible(this); }
    // The toolkit's own name beside Qt's setVisible, which it calls; not an override.
    void SetVisible(bool v) { detail::SetVisible(this, v); } // NOLINT(bugprone-virtual-near-miss)
    bool Enabled() const { return detail::IsEnabled(this); }
    void SetEnabled(bool v) { this->setEnabled(v); }

    int TabOrder() const { return detail::TabOrderOf(this); }
    void SetTabOrder(int order) { detail::SetTabOrder(this, order); }
    bool TabStop() const { return (this->focusPolicy() & Qt::TabFocus) != 0; }
    void SetTabStop(bool v) { this->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); }

    QString Hint() const { return this->toolTip(); }
    void SetHint(const QString& hint) { this->setToolTip(hint); }

    // What a screen reader says of the control, where its own text says nothing (an edit, whose
    // label stands beside it; a button that shows only a glyph).
    QString AccessibleName() const { return this->accessibleName(); }
    void SetAccessibleName(const QString& name) { this->setAccessibleName(name); }

    TAnchors Anchors() const { return detail::AnchorsOf(this); }
    void SetAnchors(TAnchors anchors) { detail::SetAnchors(this, anchors); }
    TAlign Align() const { return detail::AlignOf(this); }
    void SetAlign(TAlign align) { detail::SetAlign(this, align); }

    int32_t Tag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }

    TColor Color() const { return m_color; }
    void SetColor(TColor c) {
        m_color = c;
        ApplyBackgroundColor(this, c, ColorRole());
    }

    void SetFontName(const QString& name) { detail::SetFontName(this, name); }
    void SetFontHeight(int pixels) { detail::SetFontHeight(this, pixels); }
    void SetFontSize(int points) { detail::SetFontSize(this, points); }
    void SetFontBold(bool bold) { detail::SetFontBold(this, bold); }
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor c) {
        m_fontColor = c;
        ApplyFontColor(this, c);
    }

    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
    bool Focused() const { return this->hasFocus(); }

protected:
    // The palette role that Color paints.
    virtual QPalette::ColorRole ColorRole() const { return QPalette::Window; }
    // The colour a control shows before one is set, without touching the palette.
    void SetDefaultColor(TColor c) { m_color = c; }

private:
    int32_t m_tag = 0;
    TColor m_color = clBtnFace;
    TColor m_fontColor = clWindowText;
};

} // namespace vcl
