#pragma once
// What stands at a path, as far as writing over it or removing it would show: its kind, its
// inode, its size, and for a link where it points and what stands there. Two equal descriptions
// mean it was left alone, a link's target included.
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

#include <sys/stat.h>

namespace testing_support {

inline std::string whatStandsAt(const QString &path)
{
    const auto describe = [](const struct stat &seen) {
        const QString kind = S_ISLNK(seen.st_mode) ? QStringLiteral("link")
            : S_ISFIFO(seen.st_mode)             ? QStringLiteral("FIFO")
            : S_ISDIR(seen.st_mode)              ? QStringLiteral("folder")
            : S_ISREG(seen.st_mode)              ? QStringLiteral("file")
            : S_ISCHR(seen.st_mode)              ? QStringLiteral("character device")
                                                 : QStringLiteral("other");
        return QStringLiteral("%1, inode %2, %3 bytes").arg(kind).arg(seen.st_ino).arg(seen.st_size);
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat seen {};
    if (::lstat(native.constData(), &seen) != 0)
        return "nothing";
    QString text = describe(seen);
    if (S_ISLNK(seen.st_mode)) {
        struct stat target {};
        text += QStringLiteral(" to ") + QFileInfo(path).symLinkTarget() + QStringLiteral(": ")
            + (::stat(native.constData(), &target) == 0 ? describe(target) : QStringLiteral("nothing"));
    }
    return text.toStdString();
}

} // namespace testing_support
