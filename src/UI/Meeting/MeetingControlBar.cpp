/*
 * Draws the live meeting's control bar and its two small indicators. RecordingDot animates a phase
 * between 0.85 and 1.15 that scales a 10-pixel red dot, and MicMeter lights bars from a level and
 * an active flag. MeetingControlBar builds its row once, then follows the coordinator's signals: a
 * state change updates the state text, the dot, the pause/resume face and the meter; an audio
 * level change updates the meter; a new current meeting rebinds the bar to that document, whose
 * duration and language signals refresh the clock and the language pair. Coordinator and meeting
 * are held through QPointer, so each refresh falls back to idle, zero or empty text when either is
 * gone.
 */
#include "UI/Meeting/MeetingControlBar.h"

#include "Models/MeetingDocument.h"
#include "Models/MeetingLanguage.h"
#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/L10n.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

using State = MeetingCoordinator::State;

// MARK: - RecordingDot

RecordingDot::RecordingDot(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("recordingDot"));
    // Room for the dot at its largest.
    setFixedSize(12, 12);
    // The phase is the dot's scale factor, read by paintEvent on the repaint requested here.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // The pulse turns round at each end, for as long as the meeting records.
        if (!m_recording)
            return;
        // Flipping the direction replays the same 0.85 to 1.15 range backwards, so the dot grows,
        // shrinks and grows again without its start and end values being reset.
        m_animation->setDirection(m_animation->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                          : QAbstractAnimation::Forward);
        m_animation->start();
    });
}

void RecordingDot::setRecording(bool recording)
{
    // A repeated call with the same value returns here, so setRecording(true) during a pulse does
    // not restart it from 0.85.
    if (m_recording == recording)
        return;
    m_recording = recording;
    animate();
    update();
}

void RecordingDot::animate()
{
    // Any running pulse or settle is stopped before a new one is chosen. A hidden dot starts
    // nothing; showEvent calls this again once it is shown.
    m_animation->stop();
    if (!isVisible())
        return;
    const int pulse = UiAnimation::duration(700);
    const int settle = UiAnimation::duration(200);
    if (m_recording) {
        // With a zero duration the dot jumps straight to its largest size and stays there, with no
        // animation running.
        if (pulse == 0) {
            m_phase = 1.15;
            return;
        }
        m_animation->setDirection(QAbstractAnimation::Forward);
        m_animation->setEasingCurve(QEasingCurve::InOutSine);
        m_animation->setStartValue(0.85);
        m_animation->setEndValue(1.15);
        m_animation->setDuration(pulse);
        m_animation->start();
        return;
    }
    if (settle == 0) {
        m_phase = 0.85;
        return;
    }
    m_animation->setDirection(QAbstractAnimation::Forward);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The settle starts from wherever the pulse was: stopped at 1.02, the dot shrinks smoothly
    // from 1.02 to 0.85 rather than jumping.
    m_animation->setStartValue(m_phase);
    m_animation->setEndValue(0.85);
    m_animation->setDuration(settle);
    m_animation->start();
}

void RecordingDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    animate();
}

void RecordingDot::hideEvent(QHideEvent *event)
{
    // A hidden dot runs no animation; showEvent restarts it through animate.
    m_animation->stop();
    QWidget::hideEvent(event);
}

void RecordingDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Recording paints the red at full strength; otherwise at 45 percent alpha, which is the
    // dimmed resting dot.
    painter.setBrush(Theme::withAlpha(MeetingStyle::liveRed(), m_recording ? 1.0 : 0.45));
    // A phase of 0.85 gives an 8.5-pixel dot and 1.15 an 11.5-pixel one, both inside the fixed 12
    // by 12 box.
    const qreal size = 10 * m_phase;
    painter.drawEllipse(QRectF(rect()).center(), size / 2, size / 2);
}

// MARK: - MicMeter

MicMeter::MicMeter(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("micMeter"));
    // Read when asked and never announced: the bars move many times a second.
    KitAccessible::setLevel(this, 0);
    setAccessibleName(L("meeting.mic_level"));
    setFixedSize(sizeHint());
}

QSize MicMeter::sizeHint() const
{
    // Bars are 4 pixels wide with 2-pixel gaps, so n bars need 4n + 2(n - 1) pixels: twelve bars
    // give 48 + 22 = 70.
    return QSize(MeetingPresentation::meterBarCount * 4 + (MeetingPresentation::meterBarCount - 1) * 2, 28);
}

void MicMeter::setLevel(float level, bool active)
{
    // An unchanged level and flag skip the accessible update and the repaint, which matters as
    // levels arrive many times a second.
    if (m_level == level && m_active == active)
        return;
    m_level = level;
    m_active = active;
    KitAccessible::setLevel(this, percent());
    update();
}

int MicMeter::litBars() const
{
    return MeetingPresentation::barsLit(m_level, m_active);
}

int MicMeter::percent() const
{
    // The level is clamped to 0..1 before scaling: 0.734 gives 73, 1.4 gives 100, and an inactive
    // meter reports 0 whatever its level.
    return m_active ? qRound(std::clamp(m_level, 0.0f, 1.0f) * 100) : 0;
}

void MicMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < MeetingPresentation::meterBarCount; ++i) {
        const qreal h = MeetingPresentation::barHeight(i);
        // Bar i starts at x = i * 6, a 4-pixel bar plus a 2-pixel gap as in sizeHint, and is
        // centred vertically at the height barHeight gives it.
        const QRectF bar(i * 6, (height() - h) / 2, 4, h);
        painter.setBrush(MeetingPresentation::barLit(i, m_level, m_active) ? Theme::primary()
                                                                             : Theme::withAlpha(Theme::outlineVariant(), 0.35));
        painter.drawRoundedRect(bar, 1.5, 1.5);
    }
}

// MARK: - MeetingControlBar

MeetingControlBar::MeetingControlBar(MeetingCoordinator *coordinator, QWidget *parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("meetingControlBar"));
    setGraphicsEffect(new CardShadowEffect(16, QColor(0, 0, 0, 13), 8, QPointF(0, 2), this));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(16);

    // Status: the dot beside the state and the clock.
    auto *status = new QHBoxLayout;
    status->setSpacing(10);
    m_dot = new RecordingDot(this);
    status->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_state = Theme::label(QString(), Theme::font(12, QFont::DemiBold), Theme::onSurfaceMuted(), this);
    m_state->setObjectName(QStringLiteral("stateText"));
    texts->addWidget(m_state);
    // The digits of the fonts in use are of equal width already: the clock does not jitter.
    QFont clockFont = Theme::font(16, QFont::DemiBold);
    m_clock = Theme::label(QStringLiteral("0:00"), clockFont, Theme::onSurface(), this);
    m_clock->setObjectName(QStringLiteral("clock"));
    texts->addWidget(m_clock);
    status->addLayout(texts);
    row->addLayout(status);

    auto *divider = new QWidget(this);
    divider->setFixedSize(1, 28);
    // The divider is a 1-pixel widget whose background is filled with the separator colour set on
    // its palette's Window role.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Theme::System::separator());
    divider->setPalette(palette);
    row->addWidget(divider, 0, Qt::AlignVCenter);

    // Languages: the source (or "auto"), an arrow and the target.
    auto *languages = new QVBoxLayout;
    languages->setSpacing(2);
    languages->addWidget(Theme::label(L("meeting.controlbar.label"), Theme::font(10, QFont::Medium), Theme::onSurfaceMuted(), this));
    auto *pair = new QHBoxLayout;
    pair->setSpacing(6);
    m_source = Theme::label(QString(), Theme::font(13, QFont::Medium), Theme::onSurfaceMuted(), this);
    m_source->setObjectName(QStringLiteral("sourceLanguage"));
    pair->addWidget(m_source);
    pair->addWidget(new SymbolView(QStringLiteral("arrow.right"), 9, Theme::onSurfaceMuted(), this), 0, Qt::AlignVCenter);
    m_target = Theme::label(QString(), Theme::font(13, QFont::Medium), Theme::primary(), this);
    m_target->setObjectName(QStringLiteral("targetLanguage"));
    pair->addWidget(m_target);
    pair->addStretch(1);
    languages->addLayout(pair);
    row->addLayout(languages);

    row->addStretch(1);
    row->addSpacing(16);
    m_meter = new MicMeter(this);
    row->addWidget(m_meter, 0, Qt::AlignVCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_pauseResume = new PanelButton(this);
    m_pauseResume->setObjectName(QStringLiteral("pauseResumeButton"));
    m_pauseResume->setPadding(QMargins(12, 7, 12, 7));
    m_pauseResume->setFill(Theme::surfaceContainerLow());
    m_pauseResume->setStroke(Theme::withAlpha(Theme::outlineVariant(), 0.6));
    m_pauseResume->setMinimumWidth(78);
    // The stretches on both sides centre the symbol and the text inside the button, which is at
    // least 78 pixels wide.
    m_pauseResume->content()->addStretch(1);
    m_pauseResumeSymbol = new SymbolView(QStringLiteral("pause.fill"), 13, Theme::onSurface());
    m_pauseResume->addChild(m_pauseResumeSymbol, 0, Qt::AlignVCenter);
    m_pauseResumeText = Theme::label(QString(), Theme::font(13, QFont::Medium), Theme::onSurface());
    m_pauseResume->addChild(m_pauseResumeText);
    m_pauseResume->content()->addStretch(1);
    buttons->addWidget(m_pauseResume);

    m_stop = new PanelButton(this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setPadding(QMargins(16, 7, 16, 7));
    m_stop->setFill(MeetingStyle::liveRed());
    m_stop->addChild(new SymbolView(QStringLiteral("stop.fill"), 13, Qt::white), 0, Qt::AlignVCenter);
    m_stop->addChild(Theme::label(L("meeting.controlbar.stop"), Theme::font(13, QFont::DemiBold), Qt::white));
    m_stop->setAccessibleName(L("meeting.controlbar.stop"));
    buttons->addWidget(m_stop);
    row->addLayout(buttons);

    // The click handlers hold only a QPointer, so a click after the coordinator is destroyed does
    // nothing.
    QPointer<MeetingCoordinator> weak(coordinator);
    connect(m_pauseResume, &QAbstractButton::clicked, this, [weak] {
        if (!weak)
            return;
        // Only an active meeting pauses; a click in any other state calls resume.
        if (weak->state() == State::active)
            weak->pause();
        else
            weak->resume();
    });
    // The stop runs on while the bar goes: nobody awaits it, and it catches its own errors.
    connect(m_stop, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            launchDetached(weak.data(), &MeetingCoordinator::stop, MeetingCoordinator::StopReason::userStopped());
    });

    // Without a coordinator no signals are connected, and the bar shows the idle state, 0:00 and
    // no languages.
    if (coordinator) {
        connect(coordinator, &MeetingCoordinator::stateChanged, this, &MeetingControlBar::refreshState);
        connect(coordinator, &MeetingCoordinator::audioLevelChanged, this, &MeetingControlBar::refreshMeter);
        connect(coordinator, &MeetingCoordinator::currentMeetingChanged, this, &MeetingControlBar::bindMeeting);
    }
    // The signals report only later changes, so these calls fill the bar once from the current
    // values.
    bindMeeting();
    refreshState();
}

void MeetingControlBar::bindMeeting()
{
    // The previous meeting's connections are dropped first, so its later signals can no longer
    // change the bar after a switch.
    for (const QMetaObject::Connection &c : std::as_const(m_meetingConnections))
        disconnect(c);
    m_meetingConnections.clear();
    // With no coordinator or no current meeting, m_meeting is null and the clock and language
    // refreshes show their empty values.
    m_meeting = m_coordinator ? m_coordinator->currentMeeting() : nullptr;
    if (MeetingDocument *meeting = m_meeting) {
        m_meetingConnections << connect(meeting, &MeetingDocument::durationSecondsChanged, this, &MeetingControlBar::refreshClock)
                             << connect(meeting, &MeetingDocument::primaryLanguageChanged, this, &MeetingControlBar::refreshLanguages)
                             << connect(meeting, &MeetingDocument::targetLanguageChanged, this, &MeetingControlBar::refreshLanguages);
    }
    refreshClock();
    refreshLanguages();
}

void MeetingControlBar::refreshState()
{
    // A missing coordinator counts as idle.
    const State state = m_coordinator ? m_coordinator->state() : State::idle;
    const MeetingPresentation::ToneText text = MeetingPresentation::stateText(state);
    m_state->setText(text.text);
    Theme::setTextColor(m_state, text.highlighted ? MeetingStyle::liveRed() : Theme::onSurfaceMuted());
    m_dot->setRecording(state == State::active);
    // The pulse alone says it on screen: to a screen reader the dot names the state.
    m_dot->setAccessibleName(text.text);
    const bool active = state == State::active;
    m_pauseResumeSymbol->setSymbol(active ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_pauseResumeText->setText(L(active ? "meeting.controlbar.pause" : "meeting.controlbar.resume"));
    m_pauseResume->setAccessibleName(m_pauseResumeText->text());
    // The meter's active flag depends on the state, so it is refreshed here even when the level
    // has not changed.
    refreshMeter();
}

void MeetingControlBar::refreshClock()
{
    m_clock->setText(MeetingPresentation::clockText(m_meeting ? m_meeting->durationSeconds() : 0));
}

void MeetingControlBar::refreshLanguages()
{
    const MeetingPresentation::ToneText source =
        MeetingPresentation::sourceLanguageText(m_meeting ? m_meeting->primaryLanguage() : std::nullopt);
    m_source->setText(source.text);
    Theme::setTextColor(m_source, source.highlighted ? Theme::onSurface() : Theme::onSurfaceMuted());
    // Without a meeting the target label is left empty.
    m_target->setText(m_meeting ? MeetingLanguage::nameFor(m_meeting->targetLanguage()) : QString());
}

void MeetingControlBar::refreshMeter()
{
    // Outside the active state the meter still gets the level but lights nothing, and its percent
    // reads 0.
    const bool active = m_coordinator && m_coordinator->state() == State::active;
    m_meter->setLevel(m_coordinator ? m_coordinator->audioLevel() : 0.0f, active);
}

void MeetingControlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceContainerLowest());
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
