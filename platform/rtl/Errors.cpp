/*
 * Keeps each message twice, as QString and as UTF-8, so what() returns a pointer valid while the
 * exception lives.
 */
#include "rtl/Errors.h"

namespace rtl {

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

QString ExceptionMessage(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

} // namespace rtl
