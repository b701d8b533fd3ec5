#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// One map per clipboard item, format (MIME type) → bytes.
using ClipboardSnapshot = QList<QMap<QString, QByteArray>>;

// The system clipboard as the text inserter needs it: a full snapshot, a plain-text write, a
// restore, and a counter that moves whenever anybody writes to the clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Every item with every format whose data could be read; an item with nothing readable is
    // an empty map; an empty clipboard is an empty list.
    virtual ClipboardSnapshot snapshot() = 0;
    // Replaces the whole contents with `text` as the only content.
    virtual void setString(const QString &text) = 0;
    // Replaces the whole contents with the snapshot; an empty snapshot leaves the clipboard empty.
    virtual void restore(const ClipboardSnapshot &items) = 0;
    // Moves on every write, ours or anybody else's. Only equality between two readings means
    // anything.
    virtual quint64 changeCount() = 0;
};
