#pragma once
#include <QtGlobal>

// Cleans 16 kHz float speech in place, buffer by buffer: a high-pass filter against rumble and DC,
// an automatic gain that lifts quiet voices towards a target loudness, and a noise gate that mutes
// the buffers between words. The state carries over from one buffer to the next.
class AudioConditioner {
public:
    static constexpr float hpfAlpha = 0.97f;
    static constexpr float agcTargetRMS = 0.08f;
    static constexpr float agcMinGain = 1.0f;
    static constexpr float agcMaxGain = 10.0f;
    static constexpr float agcSmoothUp = 0.01f;
    static constexpr float agcSmoothDown = 0.05f;
    static constexpr float gateThreshold = 0.008f;
    static constexpr float attackSmooth = 0.5f;
    static constexpr float releaseSmooth = 0.005f;

    void process(float *samples, qsizetype count);

    // One step of the automatic gain for a buffer of the given RMS (after the filter); the gain
    // falls five times faster than it rises.
    static float nextGain(float gain, float rms);

    // Forgets the filter and gate state of the last capture; the gain is kept for the next one.
    void resetForNextCapture();

    float hpfPrevInput() const { return m_hpfPrevInput; }
    float hpfPrevOutput() const { return m_hpfPrevOutput; }
    float agcGain() const { return m_agcGain; }
    float gateGain() const { return m_gateGain; }
    void setAgcGain(float gain) { m_agcGain = gain; }
    void setGateGain(float gain) { m_gateGain = gain; }

private:
    float m_hpfPrevInput = 0;
    float m_hpfPrevOutput = 0;
    float m_agcGain = 1.0f;
    float m_gateGain = 0;
};
