#include "Utilities/SoundPlayer.h"

#include "Platform/AudioDeviceCatalog.h"
#include "Platform/ClipPlayer.h"
#include "Platform/ClipPlayerFactory.h"
#include "Platform/UserDefaults.h"
#include "Utilities/SoundCueSynth.h"
#include "Utilities/WavImage.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace {
constexpr double kPreviewGapSeconds = 0.5;
// A preview waits for its start cue; a broken duration must not become an undefined conversion.
constexpr double kLongestWaitSeconds = 60.0;

std::chrono::milliseconds previewDelay(double startDuration)
{
    double seconds = kPreviewGapSeconds;
    if (std::isfinite(startDuration) && startDuration > 0)
        seconds += std::min(startDuration, kLongestWaitSeconds);
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}
} // namespace

SoundPlayer::SoundPlayer(UserDefaults &defaults, ClipPlayerFactory &players, QObject *parent,
                         AudioDeviceCatalog *outputs)
    : QObject(parent), m_defaults(defaults), m_players(players)
{
    // An unknown stored text falls back to the default without rewriting the key.
    if (const std::optional<QString> raw = m_defaults.stringValue(styleKey)) {
        if (const std::optional<SoundEffectStyle> stored = soundEffectStyleFromRawValue(*raw))
            m_currentStyle = *stored;
    }
    makeCues();
    // A player stays with the output it was made for: a new default output needs new players.
    if (outputs)
        outputs->watchDefaultAudioOutput(this, [this] { makeCues(); });
}

void SoundPlayer::makeCues()
{
    const SoundCueSynth::Cue error = SoundCueSynth::renderErrorTone();
    m_errorPlayer = playerFromSamples(error.samples, error.channels);
    m_startPlayer = makePlayer(m_currentStyle, true);
    m_stopPlayer = makePlayer(m_currentStyle, false);
}

SoundPlayer::~SoundPlayer() = default;

namespace {
// Stands in when no output was installed: every cue is absent.
class NoClipPlayers final : public ClipPlayerFactory {
public:
    std::shared_ptr<ClipPlayer> createFromWav(const QByteArray &) override { return nullptr; }
};

std::function<ClipPlayerFactory &()> &installedPlayers()
{
    static std::function<ClipPlayerFactory &()> players;
    return players;
}
} // namespace

SoundPlayer &SoundPlayer::shared()
{
    static NoClipPlayers none;
    static SoundPlayer *instance =
        new SoundPlayer(UserDefaults::standard(), installedPlayers() ? installedPlayers()() : none, nullptr,
                        &AudioDeviceCatalog::shared());
    return *instance;
}

void SoundPlayer::installClipPlayers(std::function<ClipPlayerFactory &()> players)
{
    installedPlayers() = std::move(players);
}

void SoundPlayer::setStyle(SoundEffectStyle style)
{
    m_defaults.setString(styleKey, rawValue(style));
    m_currentStyle = style;
    m_startPlayer = makePlayer(style, true);
    m_stopPlayer = makePlayer(style, false);
}

void SoundPlayer::preview(SoundEffectStyle style)
{
    std::shared_ptr<ClipPlayer> start = makePlayer(style, true);
    if (!start)
        return;
    std::shared_ptr<ClipPlayer> stop = makePlayer(style, false);
    if (!stop)
        return;
    // Dropping the previous pair silences it.
    m_previewPlayers = {start, stop};
    start->setCurrentTime(0);
    start->play();

    // A weak reference: a player freed meanwhile can never be mistaken for a new one at the
    // same address.
    std::weak_ptr<ClipPlayer> pendingStop = stop;
    QTimer::singleShot(previewDelay(start->duration()), this, [this, pendingStop] {
        const std::shared_ptr<ClipPlayer> stop = pendingStop.lock();
        if (!stop || m_previewPlayers.empty() || m_previewPlayers.back() != stop)
            return;
        stop->setCurrentTime(0);
        stop->play();
    });
}

std::shared_ptr<ClipPlayer> SoundPlayer::makePlayer(SoundEffectStyle style, bool isStart)
{
    const SoundCueSynth::Cue cue = SoundCueSynth::renderCue(style, isStart);
    return playerFromSamples(cue.samples, cue.channels);
}

std::shared_ptr<ClipPlayer> SoundPlayer::playerFromSamples(const std::vector<float> &samples, int channels)
{
    return m_players.createFromWav(WavImage::pack(samples, channels));
}
