#include "ModuleArea.h"

#include "ModuleSession.h"

#include "vcl/Form.h"
#include "vcl/Guard.h"

#include <QResizeEvent>

namespace hosts {

ModuleArea::ModuleArea(ModuleSession& module, QWidget* parent)
    : QWidget(parent), m_module(module) {}

void ModuleArea::Embed(QWidget* form) {
    m_formSize = form->size();
    vcl::Guarded([&] {
        if (auto* f = qobject_cast<vcl::TForm*>(form)) {
            f->EmbedIn(this);
        } else {
            form->setParent(this, Qt::Widget);
            form->move(0, 0);
            form->show();
        }
    });
    updateGeometry();
}

QSize ModuleArea::sizeHint() const {
    return m_formSize.isValid() ? m_formSize : QWidget::sizeHint();
}

void ModuleArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // An error of the module's layout shows in the standard error box, not in Qt's event loop.
    vcl::Guarded([&] { m_module.Resize(size.width(), size.height()); });
}

} // namespace hosts
