#pragma once
#include <QByteArray>
#include <QList>

// The far end's audio between the socket and the player: received messages of any length are
// joined into one byte stream, held until 150 ms have arrived (priming, once per start), then cut
// into 60 ms chunks. At most one second is held; when more arrives the oldest bytes go, always a
// whole number of 16-bit samples so that what follows stays aligned.
class JitterBuffer {
public:
    static constexpr qsizetype kChunkBytes = 1920;
    static constexpr qsizetype kPrimeBytes = 4800;
    static constexpr qsizetype kCapBytes = 32000;

    struct Result {
        QList<QByteArray> chunks; // to play, in order
        qsizetype droppedBytes = 0;
    };

    Result push(const QByteArray &bytes);
    // Empties the buffer and waits for priming again.
    void reset();

    qsizetype pendingBytes() const { return m_pending.size(); }
    bool primed() const { return m_primed; }

private:
    QByteArray m_pending;
    bool m_primed = false;
};
