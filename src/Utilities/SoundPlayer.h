#pragma once
#include "Utilities/SoundEffectStyle.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AudioDeviceCatalog;
class ClipPlayer;
class ClipPlayerFactory;
class UserDefaults;

// The three audible cues: the start and stop cues of the chosen style and the error tone. Every cue
// is synthesised in memory and packed as a 16-bit WAV image; a cue whose player could not be made
// (no output device, say) is absent, and callers skip it. Callers play a cue by rewinding it to 0
// and playing it. Main thread only.
class SoundPlayer final : public QObject {
    Q_OBJECT
public:
    static inline const QString styleKey = QStringLiteral("recordingSoundStyle");

    // With `outputs`, the cues follow its default output: when another output becomes the
    // default, the three cues are made again for it.
    SoundPlayer(UserDefaults &defaults, ClipPlayerFactory &players, QObject *parent = nullptr,
                AudioDeviceCatalog *outputs = nullptr);
    ~SoundPlayer() override;

    // The application's instance (the standard user defaults and the audio output the
    // composition root installed); made on first use and never destroyed.
    static SoundPlayer &shared();
    // Where the shared instance gets its players, asked once when the instance is made; the
    // factory must outlive it. Without one, no cue plays.
    static void installClipPlayers(std::function<ClipPlayerFactory &()> players);

    std::shared_ptr<ClipPlayer> startPlayer() const { return m_startPlayer; }
    std::shared_ptr<ClipPlayer> stopPlayer() const { return m_stopPlayer; }
    std::shared_ptr<ClipPlayer> errorPlayer() const { return m_errorPlayer; }
    const std::vector<std::shared_ptr<ClipPlayer>> &previewPlayers() const { return m_previewPlayers; }
    SoundEffectStyle currentStyle() const { return m_currentStyle; }

    // Stores the style and rebuilds the start and stop cues for it.
    void setStyle(SoundEffectStyle style);
    // Plays the style's start cue, then its stop cue half a second after the start cue ends,
    // unless another preview began meanwhile. Changes neither the style nor the cues.
    void preview(SoundEffectStyle style);

private:
    void makeCues();
    std::shared_ptr<ClipPlayer> makePlayer(SoundEffectStyle style, bool isStart);
    std::shared_ptr<ClipPlayer> playerFromSamples(const std::vector<float> &samples, int channels);

    UserDefaults &m_defaults;
    ClipPlayerFactory &m_players;
    std::shared_ptr<ClipPlayer> m_startPlayer;
    std::shared_ptr<ClipPlayer> m_stopPlayer;
    std::shared_ptr<ClipPlayer> m_errorPlayer;
    std::vector<std::shared_ptr<ClipPlayer>> m_previewPlayers;
    SoundEffectStyle m_currentStyle = SoundEffectStyle::auroraDefault;
};
