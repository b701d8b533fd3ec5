#pragma once
// A device that reads zeros without end, for tests that put a link to one where a file is
// expected. Never the machine's own /dev/zero where the test could replace it: a save through a
// link (QSaveFile follows links) renames a regular file over the link's target, and a test run as
// root that saved through a link to /dev/zero by mistake would break /dev/zero for the whole
// machine.
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testing_support {

// A node of /dev/zero's kind made in `folder` (a process that may replace /dev/zero may make
// nodes); /dev/zero itself for a process that can neither make a node nor write in /dev; empty
// when neither is safe (then the case cannot be played).
inline QString zeroDeviceIn(const QString &folder)
{
    const QString node = folder + QStringLiteral("/zero");
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, ::makedev(1, 5)) == 0)
        return node;
    if (::access("/dev", W_OK) != 0)
        return QStringLiteral("/dev/zero");
    return {};
}

} // namespace testing_support
