/*
 * Wraps one libsoxr resampler for mono float. convert() appends channel 0 of each buffer to a
 * pending vector, lets soxr take what it can and removes the taken samples from the front. flush()
 * feeds the rest and drains the held-back output. The resampler is owned here and deleted with the
 * converter.
 */
#include "Core/AudioFormatConverter.h"

#include <soxr.h>

#include <cmath>

std::unique_ptr<AudioFormatConverter> AudioFormatConverter::create(const AudioInputFormat &from)
{
    if (!from.isUsable())
        return nullptr;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_t resampler = soxr_create(from.sampleRate, targetSampleRate, 1, &error, &io, nullptr, nullptr);
    // On any failure the resampler is released and null is returned, so callers never get a
    // converter without one.
    if (error || !resampler) {
        soxr_delete(resampler);
        return nullptr;
    }
    return std::unique_ptr<AudioFormatConverter>(new AudioFormatConverter(resampler, from.sampleRate));
}

AudioFormatConverter::AudioFormatConverter(soxr *resampler, double inputRate)
    : m_resampler(resampler)
    , m_inputRate(inputRate)
{
}

AudioFormatConverter::~AudioFormatConverter() { soxr_delete(m_resampler); }

qsizetype AudioFormatConverter::outputCapacity(qsizetype frameCount, double sampleRate)
{
    if (frameCount <= 0 || !(sampleRate > 0))
        return 0;
    return qsizetype(std::floor(double(frameCount) * targetSampleRate / sampleRate));
}

bool AudioFormatConverter::convert(const AudioInputBuffer &buffer, qsizetype capacity, std::vector<float> &out,
                                   QString *error)
{
    out.clear();
    if (!buffer.samples || buffer.frameCount <= 0 || buffer.channelCount <= 0)
        return true;

    const size_t already = m_pendingInput.size();
    m_pendingInput.resize(already + size_t(buffer.frameCount));
    for (qsizetype i = 0; i < buffer.frameCount; ++i)
        m_pendingInput[already + size_t(i)] = buffer.channel0(i);

    // At 48 kHz with 4096-frame buffers: 1365.33 owes 1365 and carries 0.33, then 1365.67 owes
    // 1365 and carries 0.67, then 1366.00 owes 1366, so three buffers give 4096 frames in all.
    const double exact = double(buffer.frameCount) * targetSampleRate / m_inputRate + m_capacityCarry;
    const auto owed = qsizetype(std::floor(exact));
    m_capacityCarry = exact - double(owed);
    // The room is the larger of the caller's capacity and what is owed, so a carried frame is
    // never cut off.
    const qsizetype room = std::max(capacity, owed);
    out.resize(size_t(room));

    size_t used = 0;
    size_t produced = 0;
    const soxr_error_t failed = soxr_process(m_resampler, m_pendingInput.data(), m_pendingInput.size(), &used,
                                             out.data(), out.size(), &produced);
    if (failed) {
        out.clear();
        if (error)
            *error = QString::fromUtf8(failed);
        return false;
    }
    // Only the samples soxr took are removed; the rest wait for the next call or for flush().
    m_pendingInput.erase(m_pendingInput.begin(), m_pendingInput.begin() + std::ptrdiff_t(used));
    out.resize(produced);
    return true;
}

std::vector<float> AudioFormatConverter::flush()
{
    std::vector<float> tail;
    std::vector<float> block(4096);
    size_t offset = 0;
    // The guard caps the loop at 1024 rounds; a soxr error also ends it, and what was gathered so
    // far is returned.
    for (int guard = 0; guard < 1024; ++guard) {
        // Input the resampler has not taken yet goes first; then a null input tells it that no
        // more follows, and it gives out what it held back.
        const bool feeding = offset < m_pendingInput.size();
        size_t used = 0, produced = 0;
        const soxr_error_t failed =
            feeding ? soxr_process(m_resampler, m_pendingInput.data() + offset, m_pendingInput.size() - offset, &used,
                                   block.data(), block.size(), &produced)
                    : soxr_process(m_resampler, nullptr, 0, nullptr, block.data(), block.size(), &produced);
        if (failed)
            break;
        offset += used;
        tail.insert(tail.end(), block.begin(), block.begin() + std::ptrdiff_t(produced));
        // Ends once all input has been fed and a null-input call yields nothing more.
        if (!feeding && produced == 0)
            break;
    }
    m_pendingInput.clear();
    return tail;
}
