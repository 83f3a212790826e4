#pragma once
// A drop-down of visible items with a parallel list of codes: the item at a position stands for
// the code at the same position. OnClick comes when the person picks an entry; setting the index
// from code raises nothing.
#include "vcl/ComboBox.h"

#include <QString>
#include <QStringList>

namespace veltra {

class TVlCmbCodigo : public vcl::TComboBox {
    Q_OBJECT
public:
    explicit TVlCmbCodigo(QWidget* parent, const QString& name = {});

    // Empties the items and the codes.
    void Clear();
    void Add(const QString& item, const QString& code);

    const QStringList& Codigos() const { return m_codigos; }
    void SetCodigos(const QStringList& codes) { m_codigos = codes; }
    // The code of the selected item; empty when nothing is selected or the codes are shorter.
    QString Codigo() const;
    // Selects the item of that code; false (selection unchanged) when no item has it.
    bool SetCodigo(const QString& code);

private:
    QStringList m_codigos;
};

} // namespace veltra
