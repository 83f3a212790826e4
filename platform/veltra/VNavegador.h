#pragma once
// The dataset navigator: first, prior, next and last buttons over a data source, each enabled only
// when it can move (all off while the dataset is closed or empty).
//   BtnPrimero, BtnAnterior, BtnSiguiente, BtnUltimo: the buttons (vcl::TSpeedButton)
#include "db/DataSource.h"
#include "vcl/Control.h"

#include <QPointer>
#include <QWidget>

namespace vcl {
class TSpeedButton;
}

namespace veltra {

class TVNavegador : public vcl::TControl<QWidget> {
    Q_OBJECT
public:
    explicit TVNavegador(QWidget* parent, const QString& name = {});

    db::DataSource* DataSource() const { return m_source; }
    void SetDataSource(db::DataSource* source);

    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);

    vcl::TSpeedButton* BtnPrimero;
    vcl::TSpeedButton* BtnAnterior;
    vcl::TSpeedButton* BtnSiguiente;
    vcl::TSpeedButton* BtnUltimo;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateButtons();
    void LayoutButtons();

    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_state;
    bool m_flat = false;
};

} // namespace veltra
