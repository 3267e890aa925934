#pragma once
#include <QString>
#include <exception>

// Ends a handler after a time-out without any report: the application object swallows it
// without calling the exception handler or logging anything.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};

// An error with the class name and message the exception handler reports (the programs
// log "<class>:<message>").
class AppError : public std::exception
{
public:
    AppError(QString className, QString message);
    const QString &className() const { return m_className; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_className;
    QString m_message;
    QByteArray m_what;
};

// What the exception handler gets to see of one exception.
struct CaughtException
{
    QString className;
    QString message;
};

// Class name and message of any exception: AppError's own, the type name of a
// std::exception with its what(), or "unknown" for anything else.
CaughtException describeException(std::exception_ptr error);
