#pragma once
// Reads what the code under test wrote to the debug log since the capture was made.
#include "Utilities/DebugLog.h"

#include <QFile>
#include <QStringList>

namespace testing_support {

class DebugLogCapture {
public:
    DebugLogCapture() { m_start = QFile(debugLogPath()).size(); }

    // The messages (without the date prefix) written since construction.
    QStringList messages() const
    {
        QFile file(debugLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_start);
        QStringList out;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QLatin1String(" +0000: "));
            out << (at < 0 ? line : line.mid(at + 8));
        }
        return out;
    }
    QString text() const { return messages().join(QLatin1Char('\n')); }
    bool contains(const QString &part) const { return text().contains(part); }
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &m : messages())
            if (m.startsWith(prefix))
                out << m;
        return out;
    }

private:
    qint64 m_start = 0;
};

} // namespace testing_support
