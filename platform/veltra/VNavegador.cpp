/*
 * Moves a dataset with four buttons whose click handlers differ only in the DataSet method they
 * call. A click does not touch the enabled states itself: signals from the data source lead to
 * UpdateButtons, which works them out from the row number and the row count. Binding a source
 * refreshes them directly too.
 */
#include "veltra/VNavegador.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "vcl/Buttons.h"
#include "vcl/Guard.h"

namespace veltra {

TVNavegador::TVNavegador(QWidget* parent, const QString& name)
    : vcl::TControl<QWidget>(parent, name) {
    // The handler looks at m_source when clicked, so the buttons can be built before a source is
    // bound and follow a later change of it; without a source or dataset the click moves nothing.
    auto make = [this](const char* objectName, const QString& caption, const QString& hint,
                       void (db::DataSet::*move)()) {
        auto* b = new vcl::TSpeedButton(this, QString::fromLatin1(objectName));
        b->SetCaption(caption);
        b->SetHint(hint);
        b->OnClick = [this, move](QObject*) {
            if (m_source && m_source->GetDataSet())
                (m_source->GetDataSet()->*move)();
        };
        return b;
    };
    BtnPrimero =
        make("BtnPrimero", QStringLiteral("|<"), QStringLiteral("Primero"), &db::DataSet::First);
    BtnAnterior =
        make("BtnAnterior", QStringLiteral("<"), QStringLiteral("Anterior"), &db::DataSet::Prior);
    BtnSiguiente =
        make("BtnSiguiente", QStringLiteral(">"), QStringLiteral("Siguiente"), &db::DataSet::Next);
    BtnUltimo =
        make("BtnUltimo", QStringLiteral(">|"), QStringLiteral("Último"), &db::DataSet::Last);
    // Comes after the four buttons are made, because a resize runs LayoutButtons, which
    // dereferences them all.
    SetBounds(0, 0, 240, 25);
    UpdateButtons();
}

void TVNavegador::SetDataSource(db::DataSource* source) {
    // Without this the previous source would go on triggering updates after the switch.
    disconnect(m_changed);
    disconnect(m_state);
    m_source = source;
    if (source) {
        m_changed = connect(source, &db::DataSource::DataChanged, this,
                            vcl::Guard([this] { UpdateButtons(); }));
        m_state = connect(source, &db::DataSource::StateChanged, this,
                          vcl::Guard([this] { UpdateButtons(); }));
    }
    UpdateButtons();
}

void TVNavegador::SetFlat(bool flat) {
    m_flat = flat;
    for (auto* b : {BtnPrimero, BtnAnterior, BtnSiguiente, BtnUltimo})
        b->SetFlat(flat);
}

void TVNavegador::resizeEvent(QResizeEvent* event) {
    vcl::TControl<QWidget>::resizeEvent(event);
    LayoutButtons();
}

void TVNavegador::LayoutButtons() {
    vcl::TSpeedButton* order[] = {BtnPrimero, BtnAnterior, BtnSiguiente, BtnUltimo};
    // The last button takes the remainder of the division: a width of 242 gives 60, 60, 60 and 62.
    const int w = width() / 4;
    for (int i = 0; i < 4; ++i)
        order[i]->SetBounds(i * w, 0, i == 3 ? width() - 3 * w : w, height());
}

void TVNavegador::UpdateButtons() {
    db::DataSet* ds = m_source ? m_source->GetDataSet() : nullptr;
    const bool rows = ds && ds->Active() && !ds->IsEmpty();
    // Without rows both ends count as reached, which disables all four. On row 1 of 3 only
    // BtnSiguiente and BtnUltimo are enabled.
    const bool atFirst = !rows || ds->RecNo() <= 1;
    const bool atLast = !rows || ds->RecNo() >= ds->RecordCount();
    BtnPrimero->SetEnabled(!atFirst);
    BtnAnterior->SetEnabled(!atFirst);
    BtnSiguiente->SetEnabled(!atLast);
    BtnUltimo->SetEnabled(!atLast);
}

} // namespace veltra
