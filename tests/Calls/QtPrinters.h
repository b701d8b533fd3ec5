#pragma once
// Readable GoogleTest output for Qt values.
#include <QString>
#include <QUuid>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QUuid &id, std::ostream *os) { *os << id.toString().toStdString(); }
