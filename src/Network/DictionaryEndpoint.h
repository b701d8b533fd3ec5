#pragma once
#include "Utilities/LocalizedError.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

// The user's personal dictionary on the product backend, named by the user id alone; no bearer
// token.
namespace DictionaryEndpoint {

// A non-2xx answer: the code is the HTTP status, the description the server's "error" text, or
// "HTTP <status>" when the body has none.
class Error : public LocalizedError {
public:
    Error(int code, QString message) : m_code(code), m_message(std::move(message)) {}

    static QString domain() { return QStringLiteral("DictionaryEndpoint"); }
    int code() const { return m_code; }
    QString errorDescription() const override { return m_message; }

private:
    int m_code;
    QString m_message;
};

inline constexpr std::chrono::milliseconds timeout{15000};

// GET "dictionary?userId=…": the stored terms in the backend's order.
// PUT "dictionary" {"userId", "terms"}: replaces the list; the terms as the backend now holds them.
// Both throw Error for a non-2xx answer, DecodingError for a 2xx answer without a "terms" array
// of strings, URLError (badURL for an unusable base address) when no answer arrives.
QCoro::Task<QStringList> fetch(QString userId);
QCoro::Task<QStringList> save(QString userId, QStringList terms);

} // namespace DictionaryEndpoint
