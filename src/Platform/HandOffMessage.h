#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// What a later launch hands to the running instance: a list of strings (today its application
// URLs; other kinds of string may join them). On the wire, big-endian:
//   u32 count, then per string: u32 length in bytes, that many bytes of UTF-8.
// Every count and length is checked against the bytes actually received before anything is
// reserved, and a whole message never exceeds maxBytes.
namespace HandOffMessage {

inline constexpr qsizetype maxBytes = 64 * 1024;

// The strings in order; a string that would take the message past maxBytes is left out, and so
// is every later one.
QByteArray encode(const QStringList &strings);

enum class Status {
    incomplete, // a prefix of a valid message: wait for more
    complete,   // exactly one whole message
    invalid,    // never a valid message, whatever follows
};

struct Decoded {
    Status status = Status::incomplete;
    QStringList strings; // when complete
};

Decoded decode(QByteArrayView bytes);

} // namespace HandOffMessage
