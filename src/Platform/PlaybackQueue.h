#pragma once
#include <QByteArray>

#include <deque>

// The chunks waiting for the output device, bounded: when more than the limit waits, the oldest
// whole chunks are dropped (a chunk is never cut, so the samples stay aligned). Bytes are taken
// from the front as the device has room.
class PlaybackQueue {
public:
    explicit PlaybackQueue(qsizetype limitBytes) : m_limit(limitBytes) {}

    // Queues a chunk; returns how many bytes of older chunks were dropped to make room.
    qsizetype push(QByteArray chunk);
    // Takes up to `maxBytes` from the front (whole 16-bit samples).
    QByteArray take(qsizetype maxBytes);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void clear();

private:
    qsizetype m_limit;
    std::deque<QByteArray> m_chunks;
    qsizetype m_frontOffset = 0; // bytes of the front chunk already taken
    qsizetype m_size = 0;
};
