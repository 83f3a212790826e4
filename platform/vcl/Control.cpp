/*
 * Gives plain Qt widgets alignment, anchors, tab order and a client area, all held in dynamic
 * properties on the widgets themselves. SetAlign and SetAnchors put the widgets concerned under
 * one shared event filter. A size change then goes to ContainerResized, which moves anchored
 * children by the difference and calls Realign to place the aligned ones. Children are resized in
 * turn through the same functions, so a change travels down the tree. Tab orders are only stored
 * until ApplyTabOrder hands them to Qt.
 */
#include "vcl/Control.h"

#include "vcl/Guard.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QScrollBar>
#include <QVariant>
#include <algorithm>

namespace vcl::detail {

namespace {

const char* const kClient = "vclClientWidget";
const char* const kAlign = "vclAlign";
const char* const kAnchors = "vclAnchors";
// The size for which the anchored children were last placed; its presence also marks a widget as
// watched.
const char* const kLastSize = "vclLastSize";
const char* const kTabOrder = "vclTabOrder";
// Set on a container while Realign works on it, to stop nested calls.
const char* const kAligning = "vclAligning";

// Follows the containers with anchored or aligned children and the aligned children themselves.
class TLayoutWatcher final : public QObject {
public:
    // A resize is passed down to the widget's children and, if the widget is aligned, up to its
    // parent, whose other children may have to give way. It returns false so that the widget still
    // handles the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
            Guarded([&] {
                ContainerResized(w);
                if (AlignOf(w) != alNone && w->parentWidget())
                    Realign(w->parentWidget());
            });
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (AlignOf(w) != alNone && w->parentWidget())
                Guarded([&] { Realign(w->parentWidget()); });
            break;
        default:
            break;
        }
        return false;
    }
};

TLayoutWatcher* Watcher() {
    // Lives as long as the process: widgets may go after any static object.
    static auto* watcher = new TLayoutWatcher;
    return watcher;
}

// Runs once per widget. The size stored now is the base for the first anchor difference, and a
// repeated call must not reset it.
void Watch(QWidget* w) {
    if (w->property(kLastSize).isValid())
        return;
    w->setProperty(kLastSize, w->size());
    w->installEventFilter(Watcher());
}

// Direct children only; dialogs and other windows that merely have this parent are left out of
// layout and tab order.
QList<QWidget*> ChildWidgets(const QWidget* container) {
    QList<QWidget*> result;
    for (QObject* o : container->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            result.append(w);
    return result;
}

} // namespace

QWidget* ParentFor(QWidget* parent) {
    if (!parent)
        return nullptr;
    if (auto* client = qvariant_cast<QObject*>(parent->property(kClient)))
        return static_cast<QWidget*>(client);
    return parent;
}

// The pointer is stored as a QObject, and ParentFor casts it back without a check, so it must be a
// widget.
void SetClientWidget(QWidget* container, QWidget* client) {
    container->setProperty(kClient, QVariant::fromValue<QObject*>(client));
}

void SetBounds(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    // Qt delays the resize event of a hidden widget, so the children are placed now. When the
    // event does come, the stored size already matches and nothing moves twice.
    ContainerResized(w);
    if (AlignOf(w) != alNone && w->parentWidget())
        Realign(w->parentWidget());
}

// If the width grows from 200 to 250, dx is 50: a child at 10 with width 80 becomes 130 wide when
// anchored left and right, or moves to 60 when anchored right only. A container that is not
// watched is left alone.
void ContainerResized(QWidget* container) {
    const QVariant last = container->property(kLastSize);
    if (!last.isValid())
        return;
    const QSize before = last.toSize();
    const QSize now = container->size();
    if (before == now)
        return;
    // Stored before any child moves, so a nested call finds no difference and does not apply it
    // again.
    container->setProperty(kLastSize, now);
    const int dx = now.width() - before.width();
    const int dy = now.height() - before.height();
    for (QWidget* child : ChildWidgets(container)) {
        const TAnchors a = AnchorsOf(child);
        // Children with default anchors keep their place, and aligned ones are left to Realign.
        if (a == DefaultAnchors || AlignOf(child) != alNone)
            continue;
        QRect g = child->geometry();
        if (a & akRight) {
            if (a & akLeft)
                g.setWidth(std::max(0, g.width() + dx));
            else
                g.moveLeft(g.left() + dx);
        }
        if (a & akBottom) {
            if (a & akTop)
                g.setHeight(std::max(0, g.height() + dy));
            else
                g.moveTop(g.top() + dy);
        }
        child->setGeometry(g);
        ContainerResized(child);
    }
    Realign(container);
}

QRect ClientRectOf(const QWidget* container) {
    if (qobject_cast<const QGroupBox*>(container)) {
        // Below the caption, inside the frame.
        const int captionHeight = QFontMetrics(container->font()).height();
        // With a caption 13 pixels high, a box of 200 by 100 leaves 196 by 83 starting at 2, 15.
        return container->rect().adjusted(2, captionHeight + 2, -2, -2);
    }
    return container->contentsRect();
}

// Each aligned child takes a strip from the free rectangle and the next gets what remains. In 200
// by 100, a top child of height 20 takes the full width, a left child of width 50 then gets 50 by
// 80 at 0, 20, and a client child gets 150 by 80 at 50, 20.
void Realign(QWidget* container) {
    if (container->property(kAligning).toBool())
        return;
    container->setProperty(kAligning, true);
    QRect free = ClientRectOf(container);
    const QList<QWidget*> children = ChildWidgets(container);
    auto place = [&](TAlign which) {
        for (QWidget* child : children) {
            // Hidden children take no space, so the others close the gap.
            if (AlignOf(child) != which || child->isHidden())
                continue;
            QRect g;
            switch (which) {
            case alTop:
                g = QRect(free.left(), free.top(), free.width(), child->height());
                free.setTop(free.top() + g.height());
                break;
            case alBottom:
                // QRect::bottom() is the last row inside: with rows 0 to 99 free, a child of
                // height 20 starts at 80 and the free area then ends at 79.
                g = QRect(free.left(), free.bottom() + 1 - child->height(), free.width(),
                          child->height());
                free.setBottom(g.top() - 1);
                break;
            case alLeft:
                g = QRect(free.left(), free.top(), child->width(), free.height());
                free.setLeft(free.left() + g.width());
                break;
            case alRight:
                g = QRect(free.right() + 1 - child->width(), free.top(), child->width(),
                          free.height());
                free.setRight(g.left() - 1);
                break;
            case alClient:
                // The free area is not reduced here, so several client children lie on top of each
                // other.
                g = free;
                break;
            case alNone:
                break;
            }
            if (child->geometry() != g) {
                child->setGeometry(g);
                ContainerResized(child);
            }
        }
    };
    // This order decides the corners: top and bottom children span the whole width, and left and
    // right ones fit between them. Within one alignment, the order of the child list counts.
    for (TAlign which : {alTop, alBottom, alLeft, alRight, alClient})
        place(which);
    container->setProperty(kAligning, false);
}

TAlign AlignOf(const QWidget* w) {
    return static_cast<TAlign>(w->property(kAlign).toInt());
}

void SetAlign(QWidget* w, TAlign align) {
    w->setProperty(kAlign, int(align));
    if (align == alNone)
        return;
    // The widget is watched for its own resizing, showing and hiding, the parent for changes of
    // the space it offers.
    Watch(w);
    if (QWidget* parent = w->parentWidget()) {
        Watch(parent);
        Realign(parent);
    }
}

TAnchors AnchorsOf(const QWidget* w) {
    const QVariant v = w->property(kAnchors);
    return v.isValid() ? v.toInt() : DefaultAnchors;
}

void SetAnchors(QWidget* w, TAnchors anchors) {
    w->setProperty(kAnchors, anchors);
    // The distances to the parent's edges are those of this moment.
    if (QWidget* parent = w->parentWidget())
        Watch(parent);
}

// Qt's isVisible() is false while any ancestor is not shown. For a child control this tells its
// own setting, so it reads as visible on a form not yet shown.
bool IsVisible(const QWidget* w) {
    if (w->isWindow() || !w->parentWidget())
        return w->isVisible();
    return !w->isHidden();
}

void SetVisible(QWidget* w, bool visible) {
    w->setVisible(visible);
    if (AlignOf(w) != alNone && w->parentWidget())
        Realign(w->parentWidget());
}

// Tells the widget's own setting: one that is disabled only because its parent is still counts as
// enabled.
bool IsEnabled(const QWidget* w) {
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

int TabOrderOf(const QWidget* w) {
    const QVariant v = w->property(kTabOrder);
    if (v.isValid())
        return v.toInt();
    // Unset: the place among the siblings, as controls get it when they are created.
    const QWidget* parent = w->parentWidget();
    // A window that has a parent is not among the siblings and gives -1.
    return parent ? int(ChildWidgets(parent).indexOf(const_cast<QWidget*>(w))) : 0;
}

void SetTabOrder(QWidget* w, int order) {
    w->setProperty(kTabOrder, order);
}

namespace {

// Walks the tree depth first. Children A without an order, B with 2 and C with 1 are visited as C,
// B, A; the stable sort keeps equal orders in child order.
void CollectTabStops(QWidget* container, QList<QWidget*>& out) {
    QList<QWidget*> children = ChildWidgets(container);
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
        const bool aSet = a->property(kTabOrder).isValid();
        const bool bSet = b->property(kTabOrder).isValid();
        if (aSet != bSet)
            return aSet; // explicit orders first, then the rest in creation order
        return aSet && a->property(kTabOrder).toInt() < b->property(kTabOrder).toInt();
    });
    for (QWidget* child : children) {
        if (qobject_cast<QScrollBar*>(child))
            continue;
        // A child that takes the Tab focus is one stop and its inner widgets are not searched; any
        // other is treated as a container.
        if (child->focusPolicy() & Qt::TabFocus)
            out.append(child);
        else
            CollectTabStops(child, out);
    }
}

} // namespace

// Qt takes the order as pairs, so the stops are chained one to the next. Call it after the orders
// are set and the controls exist, as later changes are not followed.
void ApplyTabOrder(QWidget* root) {
    QList<QWidget*> stops;
    CollectTabStops(root, stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void SetFontName(QWidget* w, const QString& name) {
    QFont f = w->font();
    f.setFamily(name);
    w->setFont(f);
}

// Pixel and point size replace each other in QFont, so the last of SetFontHeight and SetFontSize
// wins. Both raise values below 1 to 1, since Qt rejects sizes of zero or less.
void SetFontHeight(QWidget* w, int pixels) {
    QFont f = w->font();
    f.setPixelSize(std::max(1, pixels));
    w->setFont(f);
}

void SetFontSize(QWidget* w, int points) {
    QFont f = w->font();
    f.setPointSize(std::max(1, points));
    w->setFont(f);
}

void SetFontBold(QWidget* w, bool bold) {
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

TMouseButton MouseButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    // Extra buttons, such as back and forward, count as the left one.
    default:
        return mbLeft;
    }
}

// Keys and held mouse buttons are combined as bits: Shift with the left button down gives ssShift
// | ssLeft.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

} // namespace vcl::detail
