/*
 * Implements the bevelled panel, the group box and the scroll box on top of the layout functions
 * in vcl::detail. The scroll box puts its controls on an inner client widget and sizes that widget
 * itself. Event filters on the client and its children lead back to UpdateScrollRange whenever a
 * child moves, resizes, shows or hides.
 */
#include "vcl/Containers.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

namespace vcl {

TPanel::TPanel(QWidget* parent, const QString& name) : TControl<QFrame>(parent, name) {
    setAutoFillBackground(true);
    SetBevelOuter(bvRaised);
}

void TPanel::SetCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    m_bevelOuter = bevel;
    switch (bevel) {
    case bvNone:
        setFrameStyle(QFrame::NoFrame);
        break;
    case bvLowered:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
        break;
    case bvRaised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
        break;
    }
    // The frame width changes the contents rectangle in which aligned children are placed.
    detail::Realign(this);
}

// The frame is painted first, and the caption is centred in the area inside it.
void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

TGroupBox::TGroupBox(QWidget* parent, const QString& name) : TControl<QGroupBox>(parent, name) {}

TScrollBox::TScrollBox(QWidget* parent, const QString& name)
    : TControl<QScrollArea>(parent, name), m_client(new QWidget) {
    setFocusPolicy(Qt::NoFocus);
    // Qt must not resize the client to the viewport, because UpdateScrollRange computes its size.
    setWidgetResizable(false);
    m_client->setObjectName(name.isEmpty() ? QStringLiteral("client")
                                           : name + QStringLiteral("Client"));
    setWidget(m_client);
    m_client->installEventFilter(this);
    // From here on ParentFor answers with the client when it is given this box. The scroll area
    // owns the client since setWidget.
    detail::SetClientWidget(this, m_client);
    UpdateScrollRange();
}

void TScrollBox::SetBounds(int left, int top, int width, int height) {
    detail::SetBounds(this, left, top, width, height);
    // A hidden widget gets its resize event only when it is shown, so the range is updated here
    // without waiting for it.
    UpdateScrollRange();
}

void TScrollBox::SetBorderless(bool borderless) {
    setFrameStyle(borderless ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Sunken);
    UpdateScrollRange();
}

void TScrollBox::UpdateScrollRange() {
    // Resizing the client moves its anchored and aligned children, and their events come back here
    // through the filter.
    if (m_updating)
        return;
    m_updating = true;
    // The visible area; before the box is shown Qt has not laid out its viewport yet.
    QSize visible =
        isVisible() ? viewport()->size() : size() - QSize(2 * frameWidth(), 2 * frameWidth());
    // A box smaller than its own frame would give a negative size.
    visible = visible.expandedTo(QSize(0, 0));
    // Controls that follow the area's right or bottom edge do not push the area out.
    int right = 0;
    // QRect::right() is left + width - 1, hence the + 1 below: a child at 10 with width 100 has
    // right() 109 and needs 110 pixels.
    int bottom = 0;
    for (QObject* o : m_client->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const TAnchors a = detail::AnchorsOf(w);
        if (!(a & akRight))
            right = std::max(right, w->geometry().right() + 1);
        if (!(a & akBottom))
            bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    // With 200 by 100 visible and children reaching 260 by 80, the client becomes 260 by 100, so
    // only the width scrolls.
    m_client->resize(std::max(visible.width(), right), std::max(visible.height(), bottom));
    // The client may get no resize event while hidden, so its children are laid out directly.
    detail::ContainerResized(m_client);
    m_updating = false;
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

// Children added to the client get this filter too, which is how their later changes arrive in the
// switch below.
bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_client) {
        if (event->type() == QEvent::ChildAdded) {
            // The child may still be under construction: no cast through its meta-object.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        return QScrollArea::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A child moved to another parent still has this filter, so its present parent is checked.
        if (static_cast<QObject*>(static_cast<QWidget*>(watched)->parentWidget()) == m_client)
            UpdateScrollRange();
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vcl
