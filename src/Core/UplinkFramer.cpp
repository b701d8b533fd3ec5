/*
 * Appends each push to the pending buffer and returns every complete 1280-byte frame in arrival
 * order, keeping any shorter tail for the next push.
 */
#include "Core/UplinkFramer.h"

QList<QByteArray> UplinkFramer::push(const char *bytes, qsizetype size)
{
    QList<QByteArray> frames;
    if (size <= 0)
        return frames;
    m_pending.append(bytes, size);
    qsizetype offset = 0;
    while (m_pending.size() - offset >= kFrameBytes) {
        frames.append(m_pending.mid(offset, kFrameBytes));
        offset += kFrameBytes;
    }
    // The consumed frames are removed in one step after the loop rather than once per frame; when
    // no whole frame was available the buffer is left untouched.
    if (offset > 0)
        m_pending.remove(0, offset);
    return frames;
}
