#pragma once
#include <QByteArray>
#include <QList>

// Cuts a continuous stream of wire-format bytes into uplink frames of exactly 1280 bytes (40 ms
// of 16 kHz mono 16-bit audio). A remainder shorter than a frame waits for the next bytes; frames
// are never padded or merged.
class UplinkFramer {
public:
    static constexpr qsizetype kFrameBytes = 1280;

    // Appends `bytes` and returns the whole frames now available, in order.
    QList<QByteArray> push(const char *bytes, qsizetype size);
    QList<QByteArray> push(const QByteArray &bytes) { return push(bytes.constData(), bytes.size()); }

    qsizetype pendingBytes() const { return m_pending.size(); }
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};
