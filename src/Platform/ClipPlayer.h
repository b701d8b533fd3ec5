#pragma once

// Plays one short sound held in memory. Callers rewind it and play it; playing again restarts it.
// play() returns at once: the sound is handed to the output device elsewhere.
class ClipPlayer {
public:
    virtual ~ClipPlayer() = default;
    virtual double duration() const = 0; // seconds
    virtual void setCurrentTime(double seconds) = 0;
    virtual void play() = 0;
};
