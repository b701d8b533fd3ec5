#pragma once
#include "Core/MeetingCoordinator.h"

#include <QPointer>
#include <QWidget>

class MeetingDocument;
class PanelButton;
class QLabel;
class QVariantAnimation;
class SymbolView;

// The pulsing red dot beside the state: it pulses while recording and rests dimmed otherwise.
class RecordingDot final : public QWidget {
    Q_OBJECT
public:
    explicit RecordingDot(QWidget *parent = nullptr);
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    qreal phase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void animate();

    bool m_recording = false;
    qreal m_phase = 0.85;
    QVariantAnimation *m_animation;
};

// The twelve-bar microphone meter.
class MicMeter final : public QWidget {
    Q_OBJECT
public:
    explicit MicMeter(QWidget *parent = nullptr);
    void setLevel(float level, bool active);
    int litBars() const;
    // The level shown, 0 to 100 (0 while paused): what assistive technology reads.
    int percent() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_level = 0;
    bool m_active = false;
};

// The live meeting's control bar: state and clock, the language pair, the meter, and the
// pause/resume and stop buttons. It reads the coordinator and calls pause, resume and stop.
class MeetingControlBar final : public QWidget {
    Q_OBJECT
public:
    explicit MeetingControlBar(MeetingCoordinator *coordinator, QWidget *parent = nullptr);

    QLabel *stateLabel() const { return m_state; }
    QLabel *clockLabel() const { return m_clock; }
    QLabel *sourceLabel() const { return m_source; }
    QLabel *targetLabel() const { return m_target; }
    RecordingDot *dot() const { return m_dot; }
    MicMeter *meter() const { return m_meter; }
    PanelButton *pauseResumeButton() const { return m_pauseResume; }
    QLabel *pauseResumeLabel() const { return m_pauseResumeText; }
    PanelButton *stopButton() const { return m_stop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void bindMeeting();
    void refreshState();
    void refreshClock();
    void refreshLanguages();
    void refreshMeter();

    QPointer<MeetingCoordinator> m_coordinator;
    QPointer<MeetingDocument> m_meeting;
    QList<QMetaObject::Connection> m_meetingConnections;
    RecordingDot *m_dot;
    QLabel *m_state;
    QLabel *m_clock;
    QLabel *m_source;
    QLabel *m_target;
    MicMeter *m_meter;
    PanelButton *m_pauseResume;
    SymbolView *m_pauseResumeSymbol;
    QLabel *m_pauseResumeText;
    PanelButton *m_stop;
};
