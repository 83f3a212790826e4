#pragma once
// The runtime's error kinds. Every failure of the system is raised as one of these, carrying the
// Spanish text that the user sees in the standard error box.
#include <QString>
#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A text that is not a valid date, number or integer, and an impossible date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The text of any exception, for the error box: ours carry their message, others their what().
QString ExceptionMessage(const std::exception& e);

} // namespace rtl
