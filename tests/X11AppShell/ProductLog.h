#pragma once
// The real program writes its debug lines to the fixed log file; this reads what came after a
// mark.
#include <QFile>
#include <QString>

class ProductLog {
public:
    ProductLog() { m_start = QFile(path()).size(); }
    static QString path() { return QStringLiteral("/tmp/talwen-debug.log"); }
    QString text() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_start);
        return QString::fromUtf8(file.readAll());
    }
    bool contains(const QString &part) const { return text().contains(part); }

private:
    qint64 m_start = 0;
};
