#pragma once
// A command line that cannot be run as given: the host prints the message with a pointer to its
// --help and exits with status 2.
#include <QString>
#include <exception>
#include <string>

namespace hosts {

class UsageError : public std::exception {
public:
    explicit UsageError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

} // namespace hosts
