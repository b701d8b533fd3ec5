#include "Utilities/WholeFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFileWrite {

namespace {

const QString marker = QStringLiteral(".talwen-save-");
constexpr int suffixLength = 6;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

// Where a write through `path` lands: past every link, as a link-following save does; a loop of
// links is written over as it stands.
QString resolved(const QString &path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.absoluteFilePath() : QFileInfo(path).absoluteFilePath();
}

QString randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < suffixLength; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return suffix;
}

bool renameFlags(const QString &from, const QString &to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), flags) == 0;
}

// A file system that cannot swap or refuse atomically says so with one of these.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

} // namespace

QString temporaryPrefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName + marker;
}

bool isTemporaryOf(const QString &entryName, const QString &fileName)
{
    const QString prefix = temporaryPrefix(fileName);
    if (entryName.size() != prefix.size() + suffixLength || !entryName.startsWith(prefix))
        return false;
    for (const QChar c : QStringView(entryName).mid(prefix.size())) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

Prepared::Prepared(const QString &path)
    : m_target(resolved(path))
{
}

Prepared::~Prepared()
{
    discard();
}

void Prepared::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void Prepared::discard()
{
    close();
    if (!m_temporary.isEmpty())
        ::unlink(native(m_temporary).constData());
    m_temporary.clear();
}

bool Prepared::write(const QByteArray &bytes, QString *reason, std::optional<unsigned> permissions)
{
    discard();
    struct stat existing {};
    const bool exists = ::stat(native(m_target).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return fail(reason, QStringLiteral("a folder has the file's name"));
    // A FIFO, a device or a socket (the end of a link, perhaps /dev/zero) is nothing to replace.
    if (exists && !S_ISREG(existing.st_mode))
        return fail(reason, QStringLiteral("not a regular file"));
    if (exists && ::access(native(m_target).constData(), W_OK) != 0)
        return fail(reason, QStringLiteral("the file is not writable"));
    if (!permissions && exists)
        permissions = existing.st_mode & 07777;

    const QFileInfo target(m_target);
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const QString name = target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target.fileName()) + randomSuffix();
        // Private until it has its final permissions; a new file without any gets the umask's.
        fd = ::open(native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    permissions ? 0600 : 0666);
        if (fd >= 0)
            m_temporary = name;
        else if (errno != EEXIST)
            return fail(reason, errnoText(errno));
    }
    if (fd < 0)
        return fail(reason, QStringLiteral("cannot create the file"));

    m_fd = fd;
    const auto failAndDiscard = [&](const QString &why) {
        discard();
        return fail(reason, why);
    };
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failAndDiscard(errnoText(errno));
        if (n == 0)
            return failAndDiscard(QStringLiteral("short write"));
        p += n;
        left -= n;
    }
    if (permissions && ::fchmod(fd, mode_t(*permissions)) != 0)
        return failAndDiscard(errnoText(errno));
    // A file the disk did not take is never renamed over the old one.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) // EINVAL, EROFS: a file system without sync
        return failAndDiscard(errnoText(errno));
    // Kept open: right after the rename it tells how our file looks, whatever lands at its name next.
    m_written = FileStamp::ofOpenFile(fd);
    return true;
}

Prepared::Commit Prepared::commit(QString *reason, const std::optional<FileStamp> &expected)
{
    if (m_temporary.isEmpty()) {
        fail(reason, QStringLiteral("nothing written"));
        return Commit::failed;
    }
    const auto failed = [&](int error) {
        discard();
        fail(reason, errnoText(error));
        return Commit::failed;
    };
    const auto changed = [&] {
        discard();
        return Commit::changedMeanwhile;
    };
    const auto taken = [&] {
        m_placed = FileStamp::ofOpenFile(m_fd);
        m_temporary.clear();
        close();
        return Commit::replaced;
    };
    const auto plainRename = [&] {
        if (::rename(native(m_temporary).constData(), native(m_target).constData()) != 0)
            return failed(errno);
        return taken();
    };
    if (!expected)
        return plainRename();
    if (!(FileStamp::of(m_target) == *expected))
        return changed();

    if (!expected->exists) {
        // Created by someone else in the meantime: theirs stays.
        if (renameFlags(m_temporary, m_target, RENAME_NOREPLACE))
            return taken();
        if (errno == EEXIST)
            return changed();
        return unsupported(errno) ? plainRename() : failed(errno);
    }

    // Swapped rather than renamed over, so that what was replaced can still be looked at: an edit
    // that landed after the look above is put back.
    if (!renameFlags(m_temporary, m_target, RENAME_EXCHANGE)) {
        if (errno == ENOENT)
            return changed(); // the file went since the look
        return unsupported(errno) ? plainRename() : failed(errno);
    }
    if (FileStamp::of(m_temporary).sameContentAs(*expected)) {
        const QString old = m_temporary; // its name now holds the file we replaced
        const Commit done = taken();
        ::unlink(native(old).constData());
        return done;
    }
    // The edit goes back in place. Should yet another one have replaced ours in that instant, the
    // newest is the one that stays.
    if (!renameFlags(m_temporary, m_target, RENAME_EXCHANGE)) {
        if (::rename(native(m_temporary).constData(), native(m_target).constData()) == 0)
            m_temporary.clear();
        return changed();
    }
    if (!FileStamp::of(m_temporary).sameContentAs(m_written)
        && ::rename(native(m_temporary).constData(), native(m_target).constData()) == 0)
        m_temporary.clear();
    return changed();
}

bool replace(const QString &path, const QByteArray &bytes, QString *reason)
{
    Prepared file(path);
    return file.write(bytes, reason) && file.commit(reason) == Prepared::Commit::replaced;
}

} // namespace WholeFileWrite
