/*
 * Reads at most 256 bytes of the file as trimmed UTF-8; an unopenable or blank file gives none.
 */
#include "Platform/MachineId.h"

#include <QFile>

std::optional<QString> platformIdentifier(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString id = QString::fromUtf8(file.read(256)).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
