/*
 * Exercises SoundPlayer against a recording clip-player factory and a UserDefaults file in a
 * temporary directory. It covers the style list and its raw names, how the stored style key is
 * read and written, which WAV cues are built and in what order, delayed preview playback, and
 * behaviour without an output device. The helpers read the channel count and data size straight
 * out of the 44-byte WAV header of each recorded player, so cue lengths are checked in frames. A
 * second group checks that cues are rebuilt when a fake device catalog switches its default
 * output.
 */
#include "Utilities/SoundPlayer.h"

#include "Platform/AudioDeviceCatalog.h"
#include "Platform/ClipPlayer.h"
#include "Platform/ClipPlayerFactory.h"
#include "Platform/UserDefaults.h"
#include "support/RecordingClipPlayerFactory.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <map>

namespace {

// Reads the channel-count field, a little-endian 16-bit value at byte 22 of the WAV header; the
// image must hold at least 24 bytes.
int channelsOf(const QByteArray &image)
{
    return qFromLittleEndian<quint16>(image.constData() + 22);
}

// Frames are the data-chunk size at byte 40 divided by 2 bytes per sample times the channels: a
// mono size of 44100 gives 22050 frames, a stereo size of 135828 gives 33957.
int framesOf(const QByteArray &image)
{
    return int(qFromLittleEndian<quint32>(image.constData() + 40)) / (2 * channelsOf(image));
}

// Unchecked downcast: valid only for a non-null player made by a RecordingClipPlayerFactory.
const QByteArray &imageOf(const std::shared_ptr<ClipPlayer> &player)
{
    return static_cast<const RecordingClipPlayerFactory::Player &>(*player).wavImage();
}

class SoundPlayerTest : public ::testing::Test {
protected:
    // Created on first use and then kept, so each SoundPlayer and the test's own checks share one
    // UserDefaults object and file.
    UserDefaults &defaults()
    {
        if (!m_defaults)
            m_defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/defaults.json"));
        return *m_defaults;
    }

    // A fresh directory per test, so no stored style leaks from one test into the next.
    QTemporaryDir dir;
    RecordingClipPlayerFactory players;

private:
    std::unique_ptr<UserDefaults> m_defaults;
};

TEST_F(SoundPlayerTest, StylesHaveTheirRawValuesAndNamesInOrder)
{
    const QStringList raw{"auroraDefault", "softTick",   "mechanicalKey",  "pop",        "airpodsStyle", "confirmChime",
                          "bellPair",      "upUp",       "spatialAurora",  "stereoBell", "marimbaTap",   "gentlePluck"};
    const QStringList names{"Talwen Aurora", "Soft Tick", "Mechanical Key", "Pop",         "AirPods Style", "Confirm Chime",
                            "Bell Pair",     "Up-Up",     "Spatial Aurora", "Stereo Bell", "Marimba Tap",   "Gentle Pluck"};
    // Twelve styles; both lists above must stay in the order allSoundEffectStyles() returns.
    ASSERT_EQ(allSoundEffectStyles().size(), size_t(raw.size()));
    for (size_t i = 0; i < allSoundEffectStyles().size(); ++i) {
        const SoundEffectStyle style = allSoundEffectStyles()[i];
        EXPECT_EQ(rawValue(style), raw[int(i)]);
        EXPECT_EQ(displayName(style), names[int(i)]);
        EXPECT_EQ(soundEffectStyleFromRawValue(raw[int(i)]), style);
    }
    // Lookup is case-sensitive: a capitalised raw value and an empty string both give no style.
    EXPECT_FALSE(soundEffectStyleFromRawValue(QStringLiteral("AuroraDefault")).has_value());
    EXPECT_FALSE(soundEffectStyleFromRawValue(QString()).has_value());
}

TEST_F(SoundPlayerTest, ReadsTheStoredStyleAndFallsBackToAurora)
{
    struct Case {
        std::optional<QString> stored;
        SoundEffectStyle expected;
    };
    // A missing key, two valid raw values, an unknown text and an empty text; the last two fall
    // back to auroraDefault.
    const Case cases[] = {
        {std::nullopt, SoundEffectStyle::auroraDefault},
        {QStringLiteral("upUp"), SoundEffectStyle::upUp},
        {QStringLiteral("stereoBell"), SoundEffectStyle::stereoBell},
        {QStringLiteral("chime"), SoundEffectStyle::auroraDefault},
        {QString(), SoundEffectStyle::auroraDefault},
    };
    for (const Case &c : cases) {
        // Each case rewrites or removes the key before a new SoundPlayer reads it, so the cases do
        // not depend on each other.
        if (c.stored)
            defaults().setString(SoundPlayer::styleKey, *c.stored);
        else
            defaults().remove(SoundPlayer::styleKey);
        const SoundPlayer sound(defaults(), players);
        EXPECT_EQ(sound.currentStyle(), c.expected) << c.stored.value_or(QStringLiteral("(missing)")).toStdString();
        // A text that is no style stays as it was.
        EXPECT_EQ(defaults().stringValue(SoundPlayer::styleKey), c.stored);
    }

    // A number under the key is not taken as a style index; it also falls back to auroraDefault.
    defaults().setNumber(SoundPlayer::styleKey, 3);
    EXPECT_EQ(SoundPlayer(defaults(), players).currentStyle(), SoundEffectStyle::auroraDefault);
}

TEST_F(SoundPlayerTest, BuildsTheErrorToneThenTheStyleCues)
{
    defaults().setString(SoundPlayer::styleKey, QStringLiteral("spatialAurora"));
    const SoundPlayer sound(defaults(), players);
    // Construction creates exactly three players: the error tone and the stored style's start and
    // stop cues.
    ASSERT_EQ(players.created().size(), 3u);
    // 44 header bytes plus 22050 mono frames of 2 bytes each, 44144 bytes in all.
    EXPECT_EQ(players.created()[0].size(), 44 + 22050 * 2); // the error tone first
    EXPECT_EQ(framesOf(imageOf(sound.errorPlayer())), 22050);
    EXPECT_EQ(channelsOf(imageOf(sound.startPlayer())), 2);
    // spatialAurora's cues are stereo and equally long, but their content differs.
    EXPECT_EQ(framesOf(imageOf(sound.startPlayer())), 33957);
    EXPECT_EQ(framesOf(imageOf(sound.stopPlayer())), 33957);
    EXPECT_NE(imageOf(sound.startPlayer()), imageOf(sound.stopPlayer()));
    // Construction neither prepares preview players nor plays anything.
    EXPECT_TRUE(sound.previewPlayers().empty());
    EXPECT_TRUE(players.plays().empty());
}

TEST_F(SoundPlayerTest, ChoosingAStyleStoresItAndRebuildsOnlyTheStyleCues)
{
    SoundPlayer sound(defaults(), players);
    // Kept to show below that the error player is the same object after the style changes.
    const std::shared_ptr<ClipPlayer> error = sound.errorPlayer();
    sound.setStyle(SoundEffectStyle::pop);

    EXPECT_EQ(defaults().stringValue(SoundPlayer::styleKey), QStringLiteral("pop"));
    EXPECT_EQ(sound.currentStyle(), SoundEffectStyle::pop);
    EXPECT_EQ(sound.errorPlayer(), error);
    EXPECT_EQ(framesOf(imageOf(sound.startPlayer())), 2205);
    EXPECT_EQ(framesOf(imageOf(sound.stopPlayer())), 2205);
    // Three players from construction plus only the two new style cues; the error tone is not
    // rebuilt.
    EXPECT_EQ(players.created().size(), 5u);

    // Re-reading the file shows that setStyle wrote the choice to disk, not only into memory.
    defaults().reload();
    EXPECT_EQ(SoundPlayer(defaults(), players).currentStyle(), SoundEffectStyle::pop);
}

TEST_F(SoundPlayerTest, CuesPlayFromTheStartWhenRewound)
{
    SoundPlayer sound(defaults(), players);
    const std::shared_ptr<ClipPlayer> start = sound.startPlayer();
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->duration(), 0.8);
    // The factory records the position at play time, so rewinding first makes the play start at 0.
    start->setCurrentTime(0);
    start->play();
    ASSERT_EQ(players.plays().size(), 1u);
    EXPECT_EQ(players.plays()[0].player, start.get());
    EXPECT_EQ(players.plays()[0].position, 0.0);
}

TEST_F(SoundPlayerTest, OnlyTheLatestPreviewPlaysItsStopCue)
{
    SoundPlayer sound(defaults(), players);
    const auto cuePlayersBefore = std::make_tuple(sound.startPlayer(), sound.stopPlayer(), sound.errorPlayer());

    sound.preview(SoundEffectStyle::upUp); // stop cue due 0.16 + 0.5 s later
    // A preview makes its own start and stop players, apart from the chosen style's cues; index 1
    // is the stop cue.
    ASSERT_EQ(sound.previewPlayers().size(), 2u);
    const ClipPlayer *firstStop = sound.previewPlayers()[1].get();
    QTest::qWait(100);
    // Comes about 100 ms after the first preview and replaces both preview players.
    sound.preview(SoundEffectStyle::softTick); // stop cue due 0.04 + 0.5 s later
    ASSERT_EQ(sound.previewPlayers().size(), 2u);
    const ClipPlayer *secondStart = sound.previewPlayers()[0].get();
    const ClipPlayer *secondStop = sound.previewPlayers()[1].get();

    // Expected plays: the first preview's start, then the second preview's start and stop, the
    // latter due about 100 + 540 = 640 ms after the first preview.
    ASSERT_TRUE(testing_support::waitUntil([&] { return players.plays().size() >= 3; }, std::chrono::seconds(3)));
    QTest::qWait(250); // past the moment the first preview's stop cue was due
    const auto &plays = players.plays();
    // The first stop cue was due at 660 ms and roughly 890 ms have passed, so a fourth play would
    // have been recorded if it still ran.
    ASSERT_EQ(plays.size(), 3u);
    // The first play is upUp's start cue, played before the second preview replaced the players.
    EXPECT_EQ(framesOf(plays[0].wavImage), 7056);
    EXPECT_EQ(plays[1].player, secondStart);
    EXPECT_EQ(plays[2].player, secondStop);
    EXPECT_NE(plays[2].player, firstStop);
    EXPECT_EQ(framesOf(plays[2].wavImage), 1764);
    // softTick's stop waits its 0.04 s start cue plus 0.5 s, 540 ms, with 5 ms allowed for timer
    // rounding.
    EXPECT_GE(plays[2].atMs - plays[1].atMs, 540 - 5);
    for (const auto &play : plays)
        EXPECT_EQ(play.position, 0.0);

    // Previews leave the chosen style, its key and its cues alone.
    EXPECT_EQ(sound.currentStyle(), SoundEffectStyle::auroraDefault);
    // The fixture's file is fresh and previews never write the key, so it is still absent.
    EXPECT_FALSE(defaults().contains(SoundPlayer::styleKey));
    EXPECT_EQ(std::make_tuple(sound.startPlayer(), sound.stopPlayer(), sound.errorPlayer()), cuePlayersBefore);
}

TEST_F(SoundPlayerTest, APreviewOutlivedByItsSoundPlayerDoesNothing)
{
    // Held in a unique_ptr so it can be destroyed while the softTick stop cue, due 540 ms after
    // the preview, is still pending.
    auto sound = std::make_unique<SoundPlayer>(defaults(), players);
    sound->preview(SoundEffectStyle::softTick);
    sound.reset();
    // 700 ms is past that due time; only the start cue, played at once, may be recorded, and the
    // pending cue must not reach the destroyed SoundPlayer.
    QTest::qWait(700);
    EXPECT_EQ(players.plays().size(), 1u);
}

TEST_F(SoundPlayerTest, WithoutAnOutputDeviceThereAreNoCuesAndNothingPlays)
{
    // With no device the factory hands out no players, so every cue getter returns null.
    players.deviceAvailable = false;
    SoundPlayer sound(defaults(), players);
    EXPECT_FALSE(sound.startPlayer());
    EXPECT_FALSE(sound.stopPlayer());
    EXPECT_FALSE(sound.errorPlayer());

    sound.preview(SoundEffectStyle::bellPair);
    EXPECT_TRUE(sound.previewPlayers().empty());
    // The style choice still takes effect and is reported without a device; only the cues stay
    // missing.
    sound.setStyle(SoundEffectStyle::marimbaTap);
    EXPECT_EQ(sound.currentStyle(), SoundEffectStyle::marimbaTap);
    EXPECT_FALSE(sound.startPlayer());
    QTest::qWait(50);
    EXPECT_TRUE(players.plays().empty());
}

} // namespace

namespace {

// A desktop whose default output the test switches.
class SwitchingOutputs final : public AudioDeviceCatalog {
public:
    QList<AudioInputDevice> audioInputs() const override { return {}; }
    QString defaultAudioOutputId() const override { return current; }
    // Keeps every watcher; the QPointer lets switchTo skip a watcher whose context has been
    // destroyed.
    void watchDefaultAudioOutput(QObject *context, std::function<void()> changed) override
    {
        watchers.push_back({QPointer<QObject>(context), std::move(changed)});
    }
    // Sets the new id before calling the watchers, so a callback that asks defaultAudioOutputId()
    // sees the new output.
    void switchTo(const QString &id)
    {
        current = id;
        for (const auto &[context, changed] : watchers)
            if (context)
                changed();
    }

    QString current = QStringLiteral("speakers");
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
};

// Makes players on whatever output is the default at that moment, and remembers which.
class OutputBoundPlayers final : public ClipPlayerFactory {
public:
    // Holds a reference to the catalog, which must outlive this factory.
    explicit OutputBoundPlayers(const AudioDeviceCatalog &outputs) : m_outputs(outputs) {}
    // Delegates to a RecordingClipPlayerFactory so imageOf() still works on its players, and notes
    // which output was default when each player was made.
    std::shared_ptr<ClipPlayer> createFromWav(const QByteArray &wavImage) override
    {
        std::shared_ptr<ClipPlayer> player = m_recorded.createFromWav(wavImage);
        outputOf[player.get()] = m_outputs.defaultAudioOutputId();
        return player;
    }
    // Keyed by raw pointer; operator[] on an unknown player inserts an empty id, which fails the
    // comparisons below.
    std::map<const ClipPlayer *, QString> outputOf;

private:
    const AudioDeviceCatalog &m_outputs;
    RecordingClipPlayerFactory m_recorded;
};

TEST_F(SoundPlayerTest, CuesFollowTheDefaultOutput)
{
    SwitchingOutputs outputs;
    OutputBoundPlayers factory(outputs);
    SoundPlayer sound(defaults(), factory, nullptr, &outputs);
    for (const auto &player : {sound.startPlayer(), sound.stopPlayer(), sound.errorPlayer()}) {
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(factory.outputOf[player.get()], QStringLiteral("speakers"));
    }

    // Switching must rebuild all three cues, the error tone included, on the new default output.
    outputs.switchTo(QStringLiteral("headphones"));
    for (const auto &player : {sound.startPlayer(), sound.stopPlayer(), sound.errorPlayer()}) {
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(factory.outputOf[player.get()], QStringLiteral("headphones"));
    }
    // A style chosen later is made for the output of that moment.
    sound.setStyle(SoundEffectStyle::pop);
    EXPECT_EQ(factory.outputOf[sound.startPlayer().get()], QStringLiteral("headphones"));
}

} // namespace
