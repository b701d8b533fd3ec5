#include "Network/ErrorDescription.h"

#include "Network/DecodingError.h"
#include "Network/EncodingError.h"
#include "Network/LocalizedError.h"
#include "Network/OutboundEndpointError.h"
#include "Network/URLError.h"

namespace {

const QString kNone = QStringLiteral("\u2014");

QString ownText(const std::exception &error)
{
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

QString describeForLog(const std::exception &error)
{
    if (const auto *url = dynamic_cast<const URLError *>(&error))
        return QStringLiteral("URLError.") + url->codeName() + QStringLiteral(": ") + url->errorDescription();
    if (const auto *backend = dynamic_cast<const OutboundEndpointError *>(&error))
        return QStringLiteral("OutboundEndpointError(%1): ").arg(backend->code()) + backend->errorDescription();
    if (const auto *decoding = dynamic_cast<const DecodingError *>(&error))
        return QStringLiteral("DecodingError(") + decoding->underlying() + QStringLiteral("): ")
            + decoding->errorDescription();
    if (const auto *encoding = dynamic_cast<const EncodingError *>(&error))
        return QStringLiteral("EncodingError(") + encoding->underlying() + QStringLiteral("): ")
            + encoding->errorDescription();
    return ownText(error);
}

QString describeForLog(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeForLog(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

ErrorDiagnostic ErrorDiagnostic::of(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const URLError &e) {
        return {e.codeName(), QStringLiteral("URLError"), e.errorDescription()};
    } catch (const OutboundEndpointError &e) {
        return {QString::number(e.code()), OutboundEndpointError::domain(), e.errorDescription()};
    } catch (const DecodingError &e) {
        return {kNone, QStringLiteral("DecodingError"), e.errorDescription()};
    } catch (const EncodingError &e) {
        return {kNone, QStringLiteral("EncodingError"), e.errorDescription()};
    } catch (const std::exception &e) {
        return {kNone, kNone, ownText(e)};
    } catch (...) {
        return {kNone, kNone, QStringLiteral("unknown error")};
    }
}
