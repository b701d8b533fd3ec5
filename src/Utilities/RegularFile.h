#pragma once
#include <QByteArray>
#include <QString>

// Reading a file from the user's folders without trusting what is there: a FIFO would block the
// open, a link to /dev/zero would read without end, a folder cannot be read at all. Only a regular
// file (also through a link) of bounded size is read; anything else is "unopenable", and callers
// leave it alone rather than write over it.
namespace RegularFile {

struct Read {
    enum class Outcome { Missing, Unopenable, Read };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
};

// Opens without blocking and reads at most `maxBytes`; a larger file, or one that grows past the
// bound while it is read, is unopenable.
Read read(const QString &path, qint64 maxBytes);

// Whether something other than a regular file stands at `path` (a FIFO, a device, a folder, a
// socket, also behind a link): writing there would replace what the user put there. A missing
// path or a dangling link is not taken.
bool takenByOther(const QString &path);

} // namespace RegularFile
