/*
 * A bounded byte queue of whole chunks. push appends a chunk and drops the oldest chunks past the
 * limit. take copies bytes from the front, moving an offset through a partly read chunk.
 */
#include "Platform/PlaybackQueue.h"

#include <algorithm>

qsizetype PlaybackQueue::push(QByteArray chunk)
{
    if (chunk.isEmpty())
        return 0;
    m_size += chunk.size();
    m_chunks.push_back(std::move(chunk));
    qsizetype dropped = 0;
    // The newest chunk always stays.
    while (m_size > m_limit && m_chunks.size() > 1) {
        // m_size still counts only the untaken part of the front chunk, so only that part is
        // dropped. A 4096-byte chunk with 1000 bytes already taken drops 3096.
        const qsizetype rest = m_chunks.front().size() - m_frontOffset;
        dropped += rest;
        m_size -= rest;
        m_chunks.pop_front();
        m_frontOffset = 0;
    }
    return dropped;
}

QByteArray PlaybackQueue::take(qsizetype maxBytes)
{
    QByteArray out;
    // Rounds down to an even count so a 16-bit sample is never split: a request for 7 bytes takes
    // 6.
    qsizetype room = maxBytes - (maxBytes % 2);
    while (room > 0 && !m_chunks.empty()) {
        const QByteArray &front = m_chunks.front();
        const qsizetype available = front.size() - m_frontOffset;
        const qsizetype n = std::min(room, available);
        out.append(front.constData() + m_frontOffset, n);
        m_frontOffset += n;
        m_size -= n;
        room -= n;
        if (m_frontOffset >= front.size()) {
            m_chunks.pop_front();
            m_frontOffset = 0;
        }
    }
    return out;
}

void PlaybackQueue::clear()
{
    m_chunks.clear();
    m_frontOffset = 0;
    m_size = 0;
}
