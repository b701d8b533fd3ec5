#pragma once
#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error this program shows to people: it carries a user text of its own. The text
// never holds an address, a query or a credential.
class LocalizedError : public std::exception {
public:
    virtual QString errorDescription() const = 0;
    // The short name of the error for describeForLog (see ErrorDescription.h), for error types of
    // the layers above the network ones: the type and its case, never a text from outside.
    virtual QString logName() const { return QStringLiteral("LocalizedError"); }

    const char *what() const noexcept override
    {
        if (m_what.isEmpty())
            m_what = errorDescription().toUtf8();
        return m_what.constData();
    }

private:
    mutable QByteArray m_what;
};

// The text of a caught error for a log line or a message: a LocalizedError's own description, else
// the exception's what() (our other error types put their user text there). Never Qt's network
// error strings, which carry the address.
QString describeError(const std::exception_ptr &error);
