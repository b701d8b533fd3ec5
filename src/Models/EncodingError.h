#pragma once
#include "Utilities/LocalizedError.h"

// A request body that has no JSON form (a number that is not finite); nothing is sent.
class EncodingError : public LocalizedError {
public:
    explicit EncodingError(QString underlying) : m_underlying(std::move(underlying)) {}

    const QString &underlying() const { return m_underlying; }
    QString errorDescription() const override
    {
        return QStringLiteral("The data couldn't be written because it isn't in the correct format.");
    }

private:
    QString m_underlying;
};
