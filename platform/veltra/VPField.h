#pragma once
// The lookup button: a flat button that carries everything one lookup needs. The form fills its
// statement lines, the columns to return (Variables), the caption (Titulo) and the column titles
// (Titulos); the lookup dialog puts the chosen row's values into Valores.
#include "vcl/Buttons.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace veltra {

class SDCOMConnection;

class TVPField : public vcl::TSpeedButton {
    Q_OBJECT
public:
    explicit TVPField(QWidget* parent, const QString& name = {});

    const QStringList& Variables() const { return m_variables; }
    void SetVariables(const QStringList& v) { m_variables = v; }
    const QStringList& Valores() const { return m_valores; }
    void SetValores(const QStringList& v) { m_valores = v; }
    // The lookup dialog writes the chosen values here.
    QStringList& ValoresRef() { return m_valores; }
    const QString& Titulo() const { return m_titulo; }
    void SetTitulo(const QString& t) { m_titulo = t; }
    // The lookup dialog keeps a reference to this list while it is shown.
    const QStringList& Titulos() const { return m_titulos; }
    void SetTitulos(const QStringList& t) { m_titulos = t; }
    const QString& DataBaseName() const { return m_dataBaseName; }
    void SetDataBaseName(const QString& name) { m_dataBaseName = name; }

    // The statement, one or more lines.
    const QStringList& SQL() const { return m_sql; }
    void SetSQL(const QStringList& lines) { m_sql = lines; }

    // The connection the lookup's dataset runs on; the lookup hands it over unchanged.
    SDCOMConnection* Conexion() const { return m_conexion; }
    void SetConexion(SDCOMConnection* connection) { m_conexion = connection; }

private:
    QStringList m_variables;
    QStringList m_valores;
    QString m_titulo;
    QStringList m_titulos;
    QString m_dataBaseName;
    QStringList m_sql;
    QPointer<SDCOMConnection> m_conexion;
};

} // namespace veltra
