/*
 * Keeps clipboard contents in memory as a snapshot of items, each mapping a MIME type to bytes.
 * setString and userCopies replace them with a single text/plain item, and restore puts back a
 * saved snapshot. Every write raises changes, which changeCount reports, so code comparing counts
 * sees both its own writes and the simulated user's.
 */
#pragma once
#include "Platform/Clipboard.h"

#include <QStringList>

// A clipboard in memory that counts what was done to it. `userCopies` plays another
// application writing to it.
class FakeClipboard final : public Clipboard {
public:
    ClipboardSnapshot snapshot() override
    {
        ++snapshots;
        return contents;
    }
    void setString(const QString &text) override
    {
        contents = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
        writtenTexts.append(text);
        ++changes;
    }
    void restore(const ClipboardSnapshot &items) override
    {
        contents = items;
        ++restores;
        ++changes;
    }
    quint64 changeCount() override { return changes; }

    void userCopies(const QString &text)
    {
        contents = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
        ++changes;
    }
    QString text() const
    {
        // Only the first item's text/plain entry is read; empty contents or an item without that
        // entry give an empty string.
        return contents.isEmpty() ? QString() : QString::fromUtf8(contents.first().value(QStringLiteral("text/plain")));
    }

    ClipboardSnapshot contents;
    QStringList writtenTexts;
    int snapshots = 0;
    int restores = 0;
    quint64 changes = 0;
};
