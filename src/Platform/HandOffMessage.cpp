/*
 * Encodes and decodes the length-prefixed string list: encode stops at the first string that would
 * pass maxBytes, and decode sorts whatever bytes have arrived into incomplete, complete or
 * invalid, so a reader can call it again as more arrives.
 */
#include "Platform/HandOffMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace HandOffMessage {

namespace {
constexpr qsizetype prefixBytes = 4;

void appendLength(QByteArray &out, quint32 value)
{
    char bytes[prefixBytes];
    qToBigEndian<quint32>(value, bytes);
    out.append(bytes, prefixBytes);
}

quint32 lengthAt(QByteArrayView bytes, qsizetype at) { return qFromBigEndian<quint32>(bytes.data() + at); }

} // namespace

QByteArray encode(const QStringList &strings)
{
    QByteArray body;
    quint32 count = 0;
    for (const QString &string : strings) {
        const QByteArray utf8 = string.toUtf8();
        // Counts the count prefix, the body so far, and this string's prefix and bytes; a
        // 70000-byte string is left out, and the break leaves out every later one too.
        if (prefixBytes + body.size() + prefixBytes + utf8.size() > maxBytes)
            break;
        appendLength(body, quint32(utf8.size()));
        body.append(utf8);
        ++count;
    }
    QByteArray message;
    appendLength(message, count);
    message.append(body);
    return message;
}

Decoded decode(QByteArrayView bytes)
{
    Decoded result;
    if (bytes.size() > maxBytes) {
        result.status = Status::invalid;
        return result;
    }
    if (bytes.size() < prefixBytes)
        return result;
    // Every string takes at least its own length prefix: a count that cannot fit is refused
    // before a single slot is made for it.
    const quint32 count = lengthAt(bytes, 0);
    // (65536 − 4) / 4 = 16383 is the most strings a message can hold, since each needs at least
    // its four-byte prefix.
    if (count > quint32((maxBytes - prefixBytes) / prefixBytes)) {
        result.status = Status::invalid;
        return result;
    }
    qsizetype at = prefixBytes;
    QStringList strings;
    for (quint32 i = 0; i < count; ++i) {
        // Too few bytes for the next prefix, or below for the string itself, means the sender may
        // not be done yet: incomplete.
        if (bytes.size() - at < prefixBytes)
            return result;
        const quint32 length = lengthAt(bytes, at);
        at += prefixBytes;
        // A length that could never fit under maxBytes from this offset is invalid at once, before
        // its bytes arrive.
        if (length > quint32(maxBytes - at)) {
            result.status = Status::invalid;
            return result;
        }
        if (bytes.size() - at < qsizetype(length))
            return result;
        // A fresh stateless decoder per string; malformed UTF-8 makes the whole message invalid.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString string = utf8.decode(bytes.sliced(at, length));
        if (utf8.hasError()) {
            result.status = Status::invalid;
            return result;
        }
        strings.append(std::move(string));
        at += length;
    }
    if (at != bytes.size()) {
        result.status = Status::invalid; // one message per connection, nothing after it
        return result;
    }
    result.status = Status::complete;
    result.strings = std::move(strings);
    return result;
}

} // namespace HandOffMessage
