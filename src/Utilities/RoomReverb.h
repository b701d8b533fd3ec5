#pragma once
#include <cstddef>
#include <vector>

// A deterministic room reverberation for offline rendering: per channel eight damped feedback
// combs in parallel followed by four all-pass diffusers (the classic Schroeder–Moorer layout), the
// right channel's delays slightly longer than the left's for stereo width. The delay lengths are
// tuned for 44.1 kHz. A fresh object starts silent; process() renders one frame at a time.
class RoomReverb {
public:
    struct Settings {
        double roomSize = 0.5; // 0…1: longer decay as it grows
        double damping = 0.5;  // 0…1: high frequencies die faster as it grows
        double wetMix = 0.6;   // share of reverberated signal in the output
    };

    explicit RoomReverb(Settings settings);

    void process(double inLeft, double inRight, double &outLeft, double &outRight);

private:
    struct Comb {
        std::vector<double> buffer;
        std::size_t index = 0;
        double filterStore = 0;
        double process(double input, double feedback, double damp1, double damp2);
    };
    struct Allpass {
        std::vector<double> buffer;
        std::size_t index = 0;
        double process(double input);
    };
    struct Channel {
        std::vector<Comb> combs;
        std::vector<Allpass> allpasses;
        double process(double input, double feedback, double damp1, double damp2);
    };

    Channel m_left;
    Channel m_right;
    double m_feedback;
    double m_damp1;
    double m_damp2;
    double m_wet;
    double m_dry;
};
