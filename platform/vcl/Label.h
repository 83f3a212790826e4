#pragma once
// A label. A change of its caption repaints it at once, before the caller goes on, so a long run
// that lets no messages through still shows its labels as they change.
#include "vcl/Control.h"
#include "vcl/FrameRepaint.h"

#include <QLabel>

namespace vcl {

class TLabel : public TControl<QLabel> {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent, const QString& name = {});

    // What the label says; the widget shows it by the end of the display frame (see
    // TFrameRepaint), so a caption changed at every item of a run is laid out once per frame.
    QString Caption() const;
    void SetCaption(const QString& caption);

    // On (the default), the label takes the size of its text whenever the text or the font
    // changes, keeping its right edge when it is right-aligned; with word wrap it keeps its width
    // and takes the height of the wrapped text. Placing the label (SetBounds) does not resize it,
    // so bounds and then AutoSize off give a label of fixed size, as a form resource does.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool v);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Apply();
    void AdjustBounds();

    TFrameRepaint* m_frame;
    QString m_caption; // the caption set last; shown once the frame's change is applied

    bool m_autoSize = true;
    TAlignment m_alignment = taLeftJustify;
};

} // namespace vcl
