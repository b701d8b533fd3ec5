#pragma once
#include "Models/HotkeySpec.h"
#include "Models/TranscriptionMode.h"
#include "UI/Common/HotkeyCaptureSheet.h"
#include "Utilities/TimerSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AppState;
class DirectStreamingDemo;
class ModifierSource;
class QAbstractButton;
class QLabel;
class SessionController;

// The page the main window opens on: the user's dictated and saved minutes, the entry to the usage
// details, the three dictation modes with their examples, the record and mode hotkeys with the
// sheet that records a new chord, and a privacy note. It changes nothing but the two hotkeys (through
// the session controller) and the request for the usage details.
class VoiceInputPage final : public QWidget {
    Q_OBJECT
public:
    // What tests replace: the clock of the typing example and the keys the capture sheet reads.
    struct Seams {
        std::shared_ptr<TimerSource> timers;
        std::function<std::unique_ptr<ModifierSource>()> captureSource;
    };

    VoiceInputPage(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
    VoiceInputPage(AppState &appState, SessionController &sessionController, Seams seams, QWidget *parent = nullptr);
    ~VoiceInputPage() override;

    // The hotkey the capture sheet is open for; absent while it is closed.
    std::optional<HotkeyRole> captureRole() const { return m_captureRole; }
    HotkeyCaptureSheet *captureSheet() const { return m_sheet; }

    // The parts tests look at and click.
    QLabel *usedMinutesLabel() const { return m_usedValue; }
    QLabel *savedMinutesLabel() const { return m_savedValue; }
    QAbstractButton *usageCard() const { return m_usageCard; }
    QLabel *planLine() const { return m_planLine; }
    QWidget *modeBlock(TranscriptionMode mode) const;
    QLabel *defaultBadge(TranscriptionMode mode) const;
    QLabel *activeBadge(TranscriptionMode mode) const;
    DirectStreamingDemo *streamingDemo() const { return m_demo; }
    QLabel *chordLine(HotkeyRole role) const;
    QAbstractButton *editButton(HotkeyRole role) const;

    // The edit button of a row: opens a new capture sheet for that hotkey.
    void openCaptureSheet(HotkeyRole role);

private:
    struct ModeParts {
        QWidget *block = nullptr;
        QLabel *defaultBadge = nullptr;
        QLabel *activeBadge = nullptr;
    };
    struct HotkeyRowParts {
        QLabel *chordLine = nullptr;
        QAbstractButton *button = nullptr;
    };

    QWidget *buildHeroCard();
    QWidget *buildUsageCard();
    QWidget *buildModesCard();
    QWidget *buildModeBlock(TranscriptionMode mode);
    QWidget *buildHotkeyCard();
    QWidget *buildHotkeyRow(const QString &label, HotkeyRole role);
    QWidget *buildPrivacyCard();

    void refreshFigures();
    void refreshUsageCard();
    void refreshBadges();
    void refreshHotkeyRow(HotkeyRole role);

    void saveCapturedChord(HotkeyRole role, const HotkeySpec &spec);
    void closeCaptureSheet();

    AppState &m_appState;
    SessionController &m_sessionController;
    Seams m_seams;
    std::optional<HotkeyRole> m_captureRole;
    QPointer<HotkeyCaptureSheet> m_sheet;

    QLabel *m_usedValue = nullptr;
    QLabel *m_savedValue = nullptr;
    QAbstractButton *m_usageCard = nullptr;
    QLabel *m_planLine = nullptr;
    DirectStreamingDemo *m_demo = nullptr;
    std::map<TranscriptionMode, ModeParts> m_modes;
    std::map<HotkeyRole, HotkeyRowParts> m_rows;
};
