/*
 * Passes the component's settings to the dialogs service as one request and keeps the name that
 * comes back, completed with the default extension.
 */
#include "vcl/SaveDialog.h"

#include "vcl/Dialogs.h"

#include <QFileInfo>

namespace vcl {

QString WithDefaultExt(const QString& fileName, const QString& defaultExt) {
    QString ext = defaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    // The suffix is whatever follows the last dot: with "csv" as default, "ventas" becomes
    // "ventas.csv", but "ventas.v2" stays as it is.
    if (ext.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + u'.' + ext;
}

TSaveDialog::TSaveDialog(QObject* owner, const QString& name) : QObject(owner) {
    if (!name.isEmpty())
        setObjectName(name);
}

bool TSaveDialog::Execute() {
    TSaveFileRequest request;
    request.Title = m_title;
    request.Filter = m_filter;
    request.DefaultExt = m_defaultExt;
    request.FileName = m_fileName;
    request.InitialDir = m_initialDir;
    const std::optional<QString> chosen = Dialogs().SaveFile(request);
    if (!chosen || chosen->isEmpty())
        return false;
    m_fileName = WithDefaultExt(*chosen, m_defaultExt);
    return true;
}

} // namespace vcl
