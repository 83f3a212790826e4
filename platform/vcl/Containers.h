#pragma once
// Containers: panels with bevels, captioned group boxes and a scroll box whose scrolled area
// holds the controls placed on it.
#include "vcl/Control.h"

#include <QFrame>
#include <QGroupBox>
#include <QScrollArea>

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TControl<QFrame> {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent, const QString& name = {});

    // Drawn in the middle of the panel.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    TBevelCut m_bevelOuter = bvRaised;
};

class TGroupBox : public TControl<QGroupBox> {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget* parent, const QString& name = {});
    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
};

// Controls created on the scroll box are placed in its scrolled area (Client()), in its
// coordinates; the area covers them all and follows the box's width and height when larger.
class TScrollBox : public TControl<QScrollArea> {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent, const QString& name = {});

    QWidget* Client() const { return m_client; }
    void SetBounds(int left, int top, int width, int height) override;
    // Without border the area fills the whole box.
    void SetBorderless(bool borderless);
    void UpdateScrollRange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_client;
    bool m_updating = false;
};

} // namespace vcl
