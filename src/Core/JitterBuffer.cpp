#include "Core/JitterBuffer.h"

#include <algorithm>

JitterBuffer::Result JitterBuffer::push(const QByteArray &bytes)
{
    Result result;
    QByteArray incoming = bytes;
    const qsizetype total = m_pending.size() + incoming.size();
    if (total > kCapBytes) {
        const qsizetype excess = total - kCapBytes;
        if (excess < m_pending.size()) {
            // Whole samples only: an odd excess takes one byte more.
            const qsizetype drop = std::min(excess + (excess % 2), m_pending.size());
            m_pending.remove(0, drop);
            result.droppedBytes = drop;
        } else {
            // The new message stays whole. Dropping an odd number of pending bytes would leave the
            // new message starting halfway through a sample: its first byte goes too.
            const qsizetype dropped = m_pending.size();
            m_pending.clear();
            result.droppedBytes = dropped;
            if (dropped % 2 != 0 && !incoming.isEmpty()) {
                incoming.remove(0, 1);
                ++result.droppedBytes;
            }
        }
    }
    m_pending.append(incoming);

    if (!m_primed) {
        if (m_pending.size() < kPrimeBytes)
            return result;
        m_primed = true;
    }
    qsizetype offset = 0;
    while (m_pending.size() - offset >= kChunkBytes) {
        result.chunks.append(m_pending.mid(offset, kChunkBytes));
        offset += kChunkBytes;
    }
    if (offset > 0)
        m_pending.remove(0, offset);
    return result;
}

void JitterBuffer::reset()
{
    m_pending.clear();
    m_primed = false;
}
