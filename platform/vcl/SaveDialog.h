#pragma once
// The save-file dialog component: asks for a file name through the dialogs service. The name
// chosen last is kept and offered again at the next run; a name without extension gets the
// default extension.
#include <QObject>
#include <QString>

namespace vcl {

class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* owner = nullptr, const QString& name = {});

    // "Archivo separado por comas (*.csv)|*.csv"
    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    // With or without the leading dot.
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString& ext) { m_defaultExt = ext; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString& dir) { m_initialDir = dir; }

    // True with FileName set to the chosen name; false when the person cancels (FileName stays).
    bool Execute();

private:
    QString m_filter;
    QString m_defaultExt;
    QString m_fileName;
    QString m_title;
    QString m_initialDir;
};

// The name as the dialog returns it: the default extension added when the name has none.
QString WithDefaultExt(const QString& fileName, const QString& defaultExt);

} // namespace vcl
