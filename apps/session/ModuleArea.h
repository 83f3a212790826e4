#pragma once
// The part of a host's window that the module's main form fills. The form is embedded at the
// area's top-left corner as a child, and every size change of the area reaches the module through
// its resize entry, which lays the form out for the new width and height.
#include <QWidget>

namespace hosts {

class ModuleSession;

class ModuleArea : public QWidget {
    Q_OBJECT
public:
    ModuleArea(ModuleSession& module, QWidget* parent = nullptr);

    // Makes form a child of the area, shows it and takes its size as the area's starting size.
    void Embed(QWidget* form);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ModuleSession& m_module;
    QSize m_formSize;
};

} // namespace hosts
