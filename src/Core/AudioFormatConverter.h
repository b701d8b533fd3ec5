#pragma once
#include "Platform/AudioInput.h"

#include <memory>
#include <vector>

struct soxr;

// From the device format to 16 kHz mono float, streaming: channel 0 is taken as the mono signal and
// libsoxr keeps its resampling state from one buffer to the next.
class AudioFormatConverter {
public:
    static constexpr double targetSampleRate = 16000.0;

    // Null when the resampler cannot be made for this format.
    static std::unique_ptr<AudioFormatConverter> create(const AudioInputFormat &from);
    ~AudioFormatConverter();
    AudioFormatConverter(const AudioFormatConverter &) = delete;
    AudioFormatConverter &operator=(const AudioFormatConverter &) = delete;

    // The output frames a buffer of `frameCount` frames at `sampleRate` stands for (rounded down).
    static qsizetype outputCapacity(qsizetype frameCount, double sampleRate);

    // Converts one captured buffer; appends at most `capacity` frames to `out` (cleared first).
    // The fractions of a frame that the rounding-down leaves are carried into the next buffer's
    // capacity, so output keeps pace with input and the resampler's backlog stays bounded.
    // Returns false on a resampler error (its text in `error`).
    bool convert(const AudioInputBuffer &buffer, qsizetype capacity, std::vector<float> &out, QString *error = nullptr);

    // Ends the input and returns what the resampler still holds back (some tens of milliseconds).
    std::vector<float> flush();

private:
    explicit AudioFormatConverter(soxr *resampler, double inputRate);

    soxr *m_resampler;
    double m_inputRate;
    double m_capacityCarry = 0; // fraction of an output frame owed from earlier buffers
    std::vector<float> m_pendingInput; // mono input the resampler has not taken yet
};
