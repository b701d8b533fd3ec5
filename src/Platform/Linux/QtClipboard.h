#pragma once
#include "Platform/Clipboard.h"

#include <QObject>
#include <QPointer>

class QClipboard;

// The clipboard through QClipboard (on X11 the CLIPBOARD selection, which our own event loop
// serves while we own it). A write by somebody else shows as a change signal and, on platforms
// that report ownership, as the loss of ownership of the data we set; both move the counter.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject *parent = nullptr);

    ClipboardSnapshot snapshot() override;
    void setString(const QString &text) override;
    void restore(const ClipboardSnapshot &items) override;
    quint64 changeCount() override;

private:
    void noteOwnWrite();

    QPointer<QClipboard> m_clipboard;
    quint64 m_changes = 0;
    // Set after a write of ours while the platform says we own the data we wrote.
    bool m_ownsOurWrite = false;
};
