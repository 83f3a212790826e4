/*
 * Constructs the two components, setting the object name only when a non-empty one is given.
 */
#include "veltra/VNotas.h"

namespace veltra {

TVNotas::TVNotas(QObject* parent, const QString& name) : QObject(parent) {
    if (!name.isEmpty())
        setObjectName(name);
}

TVInfoAyuda::TVInfoAyuda(QObject* parent, const QString& name) : QObject(parent) {
    if (!name.isEmpty())
        setObjectName(name);
}

} // namespace veltra
