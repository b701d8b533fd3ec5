/*
 * Implements the test audio input: it builds signals (tones, silence, decoded WAV files) and hands
 * them in buffers to whatever tap the engine installed, either from the caller's thread or from
 * one player thread. The mutex serialises the format, the tap and the failure state, and it is
 * held across each tap call, so removeTap waits for a delivery in progress to finish. A buffer
 * arrives only between installTap plus start and stop or removeTap. Counters record every install,
 * prepare, start and stop so tests can assert on what the engine did.
 */
#include "support/FakeAudioInput.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

FakeAudioInput::FakeAudioInput(AudioInputFormat format)
    : m_format(format)
{
}

// Joining here keeps a still-running player thread from calling deliver on a destroyed object.
FakeAudioInput::~FakeAudioInput() { joinPlayer(); }

FakeAudioInput::Signal FakeAudioInput::tone(double frequency, double seconds, AudioInputFormat format, float amplitude)
{
    Signal signal{format, {}};
    // Frames are rounded to the nearest whole frame: 0.1 s at 44100 Hz gives 4410 frames, and
    // every channel of a frame gets the same value.
    const auto frames = qsizetype(std::llround(seconds * format.sampleRate));
    signal.samples.resize(size_t(frames * format.channelCount));
    for (qsizetype i = 0; i < frames; ++i) {
        const float v = amplitude * float(std::sin(2 * std::numbers::pi * frequency * double(i) / format.sampleRate));
        for (int c = 0; c < format.channelCount; ++c)
            signal.samples[size_t(i * format.channelCount + c)] = v;
    }
    return signal;
}

FakeAudioInput::Signal FakeAudioInput::silence(double seconds, AudioInputFormat format)
{
    const auto frames = qsizetype(std::llround(seconds * format.sampleRate));
    return Signal{format, std::vector<float>(size_t(frames * format.channelCount), 0.0f)};
}

std::optional<FakeAudioInput::Signal> FakeAudioInput::readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // The first 12 bytes must hold "RIFF", a size and "WAVE"; the chunks start after them, at
    // offset 12.
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return std::nullopt;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); };

    int audioFormat = 0, channels = 0, bits = 0;
    double rate = 0;
    qsizetype at = 12;
    // Each chunk is a 4-byte id, a 32-bit little-endian size and a body. A data chunk is used only
    // once a fmt chunk has set channels, and a chunk that runs past the end of the file rejects
    // the whole file.
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        if (body + size > data.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            audioFormat = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            if (audioFormat == 0xFFFE && size >= 26) // extensible: the sub-format's first two bytes
                audioFormat = u16(body + 24);
        } else if (id == "data" && channels > 0) {
            Signal signal{{rate, channels}, {}};
            if (audioFormat == 1 && bits == 16) {
                // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
                signal.samples.resize(size_t(size / 2));
                for (size_t i = 0; i < signal.samples.size(); ++i)
                    signal.samples[i] = float(qFromLittleEndian<qint16>(data.constData() + body + 2 * i)) / 32768.0f;
            } else if (audioFormat == 3 && bits == 32) {
                signal.samples.resize(size_t(size / 4));
                std::memcpy(signal.samples.data(), data.constData() + body, signal.samples.size() * 4);
            } else {
                return std::nullopt;
            }
            return signal;
        }
        // Chunks of odd size are followed by one pad byte: a 7-byte chunk at 12 moves the cursor
        // to 12 + 8 + 7 + 1 = 28.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

void FakeAudioInput::setDeviceFormat(AudioInputFormat format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
}

void FakeAudioInput::failNextStarts(int count, QString description)
{
    std::lock_guard lock(m_mutex);
    m_failures = count;
    m_failure = std::move(description);
}

bool FakeAudioInput::deliver(const float *interleaved, qsizetype frames)
{
    std::lock_guard lock(m_mutex);
    // Returning false without a tap or while stopped lets play count only the buffers that
    // arrived.
    if (!m_tap || !m_running.load())
        return false;
    AudioInputBuffer buffer;
    buffer.samples = interleaved;
    buffer.frameCount = frames;
    buffer.channelCount = m_format.channelCount;
    buffer.sampleRate = m_format.sampleRate;
    m_tap(buffer);
    return true;
}

int FakeAudioInput::play(const Signal &signal, qsizetype bufferFrames)
{
    int delivered = 0;
    const qsizetype total = signal.frames();
    const int channels = signal.format.channelCount;
    // bufferFrames must be positive or the loop never advances. The last buffer may be shorter:
    // 10000 frames in buffers of 4096 are delivered as 4096, 4096 and 1808.
    for (qsizetype at = 0; at < total; at += bufferFrames) {
        const qsizetype frames = std::min(bufferFrames, total - at);
        if (deliver(signal.samples.data() + at * channels, frames))
            ++delivered;
    }
    return delivered;
}

void FakeAudioInput::playOnThread(Signal signal, qsizetype bufferFrames, std::chrono::milliseconds interval)
{
    // Joining first means at most one player thread runs; the signal is moved into the thread, so
    // it stays valid after this call returns.
    joinPlayer();
    m_player = std::thread([this, signal = std::move(signal), bufferFrames, interval] {
        const qsizetype total = signal.frames();
        const int channels = signal.format.channelCount;
        for (qsizetype at = 0; at < total; at += bufferFrames) {
            deliver(signal.samples.data() + at * channels, std::min(bufferFrames, total - at));
            if (interval.count() > 0)
                std::this_thread::sleep_for(interval);
        }
    });
}

void FakeAudioInput::joinPlayer()
{
    if (m_player.joinable())
        m_player.join();
}

AudioInputFormat FakeAudioInput::deviceFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_format;
}

void FakeAudioInput::installTap(qsizetype bufferFrames, Tap tap)
{
    std::lock_guard lock(m_mutex);
    m_tap = std::move(tap);
    m_requestedFrames = bufferFrames;
    ++m_installCount;
    const int now = ++m_installedTaps; // a second install without removal shows up here
    // The highest count ever reached shows whether two taps were ever installed at the same time.
    m_maxTaps = std::max(m_maxTaps.load(), now);
}

void FakeAudioInput::removeTap()
{
    std::lock_guard lock(m_mutex);
    // A removal with no tap installed leaves the count alone, so repeated removals cannot drive it
    // below zero.
    if (m_tap) {
        m_tap = nullptr;
        --m_installedTaps;
    }
}

void FakeAudioInput::prepare() { ++m_prepareCount; }

void FakeAudioInput::start()
{
    std::lock_guard lock(m_mutex);
    ++m_startCount;
    // Each failing start uses up one of the failures and throws before the input is marked
    // running.
    if (m_failures > 0) {
        --m_failures;
        throw AudioInputError(m_failure);
    }
    m_running = true;
}

void FakeAudioInput::stop()
{
    // No lock is taken because only atomics change here; a delivery already inside the tap
    // finishes its buffer.
    ++m_stopCount;
    m_running = false;
}
