#pragma once
#include "UI/Common/ShellActions.h"
#include "UI/RecordingPanel/RecordingOverlayModel.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <functional>

class AppState;
class AudioWaveformView;
class ChipButton;
class FlatLineView;
class ActivitySpinner;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

// The content of the recording panel: one notice or the live transcript on top, and below it the
// waveform with the stop button, or the polishing line. Clear background: only its elements show.
class RecordingOverlayView final : public QWidget {
    Q_OBJECT
public:
    // `shell` opens the payment page of the upgrade chip.
    RecordingOverlayView(AppState &appState, std::function<void()> onStop, QColor talwenGreen,
                         ShellActions shell = {}, QWidget *parent = nullptr);

    // Replaces the stop action (a panel built for an error text gets the recording's stop action).
    void setOnStop(std::function<void()> onStop) { m_onStop = std::move(onStop); }
    bool hasStopAction() const { return bool(m_onStop); }

    // The panel's outline where no compositing manager runs: this view's rectangle within the
    // panel, rounded.
    static QPainterPath outline(const QWidget *panel, const QWidget *view);
    static constexpr int outlineRadius = 12;

    // The slot the state asks for; the one on show, which trails it while the old element fades out.
    RecordingOverlayModel::TopSlot topSlot() const { return m_topSlot; }
    RecordingOverlayModel::TopSlot shownTopSlot() const { return m_shownTopSlot; }
    // The top slot's fade (out, then in) and the opacity it drives.
    QVariantAnimation *topFade() const { return m_topFade; }
    QGraphicsOpacityEffect *topOpacity() const { return m_fade; }
    static constexpr int topFadeMilliseconds = 200;
    RecordingOverlayModel::BottomRow bottomRow() const { return m_bottomRow; }

    QLabel *toastLabel() const { return m_toastText; }
    QLabel *bannerLabel() const { return m_bannerText; }
    QAbstractButton *bannerDismissButton() const { return m_bannerDismiss; }
    QLabel *upgradeCardLabel() const { return m_upgradeText; }
    ChipButton *upgradeChip() const { return m_upgradeChip; }
    ChipButton *upgradeDismissButton() const { return m_upgradeDismiss; }
    QLabel *errorLabel() const { return m_errorText; }
    QLabel *transcriptLabel() const { return m_transcript; }
    AudioWaveformView *waveform() const { return m_waveform; }
    QAbstractButton *stopButton() const { return m_stop; }
    FlatLineView *flatLine() const { return m_flatLine; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildToast();
    QWidget *buildBanner();
    QWidget *buildUpgradeCard();
    QWidget *buildBottomRow();
    void refresh();
    void refreshColors();
    // A text colour of the panel in a shade that reads on its background.
    QColor textOnPanel(const QColor &hue) const;
    void showTopSlot(RecordingOverlayModel::TopSlot slot);
    void fadeTop(bool in);
    void openPaymentPage();

    AppState &m_appState;
    std::function<void()> m_onStop;
    QColor m_talwenGreen;
    ShellActions m_shell;
    RecordingOverlayModel::TopSlot m_topSlot = RecordingOverlayModel::TopSlot::nothing;
    RecordingOverlayModel::TopSlot m_shownTopSlot = RecordingOverlayModel::TopSlot::nothing;
    bool m_fadingOut = false;
    RecordingOverlayModel::BottomRow m_bottomRow = RecordingOverlayModel::BottomRow::waveform;

    QWidget *m_topArea = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QVariantAnimation *m_topFade = nullptr;
    QWidget *m_toast = nullptr;
    QLabel *m_toastText = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QAbstractButton *m_bannerDismiss = nullptr;
    QWidget *m_upgradeCard = nullptr;
    QLabel *m_upgradeText = nullptr;
    ChipButton *m_upgradeChip = nullptr;
    ChipButton *m_upgradeDismiss = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_transcript = nullptr;

    QWidget *m_polishing = nullptr;
    FlatLineView *m_flatLine = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    QWidget *m_recording = nullptr;
    AudioWaveformView *m_waveform = nullptr;
    QAbstractButton *m_stop = nullptr;
};
