// The short kind of a caught error that sign-in log lines carry: type, case and status only,
// never a value from outside; and the longer description the call store and chat keep.
#include "Auth/AppleSignInError.h"
#include "Auth/GoogleSignInError.h"
#include "Network/APIError.h"
#include "Network/AuthError.h"
#include "Models/DecodingError.h"
#include "Network/ErrorDescription.h"
#include "Network/OutboundEndpointError.h"
#include "Network/URLError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Moves an error of any type into a std::exception_ptr, the one input both log helpers take, so a
// single array can hold rows of unrelated error types.
template <typename E>
std::exception_ptr thrown(E error)
{
    return std::make_exception_ptr(std::move(error));
}

TEST(SignInLog, TheKindOfAnErrorNamesTypeCaseAndStatusOnly)
{
    // Outside text shaped like a URL with a port, a query and markup; the rows built from it check
    // that only the case name reaches the kind, never this payload, e.g. AuthError::httpError(500,
    // outside) gives AuthError.httpError(500).
    const QString outside = QStringLiteral("http://127.0.0.1:4290/auth?token=abc <b>");
    // Each row holds an error and its exact expected kind. Not every argument is dropped: status
    // codes stay in parentheses, and missingField and DecodingError keep their in-code text. An
    // error of no known type, here std::runtime_error, becomes the fixed text "unexpected error".
    const struct {
        std::exception_ptr error;
        QString kind;
    } rows[] = {
        {thrown(URLError(URLError::Code::cannotConnectToHost)), QStringLiteral("URLError.cannotConnectToHost")},
        {thrown(AuthError::httpError(500, outside)), QStringLiteral("AuthError.httpError(500)")},
        {thrown(AuthError::httpError(429, std::nullopt)), QStringLiteral("AuthError.httpError(429)")},
        {thrown(AuthError::plain(AuthError::Case::invalidCode)), QStringLiteral("AuthError.invalidCode")},
        {thrown(AuthError::invalidIdToken(outside)), QStringLiteral("AuthError.invalidIdToken")},
        {thrown(AuthError::network(outside)), QStringLiteral("AuthError.network")},
        {thrown(AuthError::decode(outside)), QStringLiteral("AuthError.decode")},
        {thrown(AuthError::missingField(QStringLiteral("provider"))), QStringLiteral("AuthError.missingField(provider)")},
        {thrown(APIError::httpError(503)), QStringLiteral("APIError.httpError(503)")},
        {thrown(OutboundEndpointError(403, outside)), QStringLiteral("OutboundEndpointError(403)")},
        {thrown(DecodingError(QStringLiteral("userId: missing"))), QStringLiteral("DecodingError(userId: missing)")},
        {thrown(AppleSignInError::appleError(outside)), QStringLiteral("AppleSignInError.appleError")},
        {thrown(AppleSignInError::plain(AppleSignInError::Case::stateMismatch)),
         QStringLiteral("AppleSignInError.stateMismatch")},
        {thrown(GoogleSignInError(GoogleSignInError::Case::noAuthorizationCode)),
         QStringLiteral("GoogleSignInError.noAuthorizationCode")},
        {thrown(std::runtime_error(outside.toStdString())), QStringLiteral("unexpected error")},
    };
    for (const auto &row : rows) {
        const QString kind = shortDescriptionForLog(row.error);
        EXPECT_EQ(kind, row.kind);
        // Beside the exact match, a search for "http", "?" and the port digits catches any trace
        // of the outside text, even if an expected row were itself wrong.
        EXPECT_FALSE(kind.contains(QLatin1String("http")) || kind.contains(QLatin1Char('?'))
                     || kind.contains(QLatin1String("4290")))
            << kind.toStdString();
    }
}

// The call store's and the chat's lines keep the error's own text after the kind.
TEST(SignInLog, TheLongDescriptionAddsTheOwnText)
{
    // describeForLog puts the kind, a colon and a space in front of the error's own text; for
    // URLError.timedOut that own text is a fixed sentence.
    EXPECT_EQ(describeForLog(thrown(URLError(URLError::Code::timedOut))),
              QStringLiteral("URLError.timedOut: The request timed out."));
    EXPECT_EQ(describeForLog(thrown(OutboundEndpointError(503, QStringLiteral("overloaded")))),
              QStringLiteral("OutboundEndpointError(503): overloaded"));
    // With no body text, AuthError.httpError still has its own text, and it names the status, so
    // 500 appears in both the kind and the message.
    EXPECT_EQ(describeForLog(thrown(AuthError::httpError(500, std::nullopt))),
              QStringLiteral("AuthError.httpError(500): Network error (500)."));
    // An error of no known type gets no kind prefix here: the result is its what() text alone,
    // whereas shortDescriptionForLog gives the fixed unknown-error text for it.
    EXPECT_EQ(describeForLog(thrown(std::runtime_error("plain"))), QStringLiteral("plain"));
}

} // namespace
