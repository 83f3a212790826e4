#pragma once
// The host's notes and help components. The module places them with their settings; nothing calls
// them, and the stand-in host keeps no notes or help files.
#include <QObject>
#include <QString>

namespace veltra {

class TVNotas : public QObject {
    Q_OBJECT
public:
    explicit TVNotas(QObject* parent = nullptr, const QString& name = {});

    const QString& TituloForma() const { return m_tituloForma; }
    void SetTituloForma(const QString& title) { m_tituloForma = title; }
    const QString& Forma() const { return m_forma; }
    void SetForma(const QString& form) { m_forma = form; }

private:
    QString m_tituloForma;
    QString m_forma;
};

class TVInfoAyuda : public QObject {
    Q_OBJECT
public:
    explicit TVInfoAyuda(QObject* parent = nullptr, const QString& name = {});
};

} // namespace veltra
