#pragma once
#include "Utilities/LocalizedError.h"

// A JSON answer that does not have the shape its type requires. `underlying` says what was wrong
// (a member name and the kind of fault) without quoting the answer itself.
class DecodingError : public LocalizedError {
public:
    explicit DecodingError(QString underlying) : m_underlying(std::move(underlying)) {}

    const QString &underlying() const { return m_underlying; }
    QString errorDescription() const override
    {
        return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    }

private:
    QString m_underlying;
};
