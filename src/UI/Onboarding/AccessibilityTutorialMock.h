#pragma once
#include "Utilities/TimerSource.h"

#include <QWidget>

#include <chrono>
#include <memory>

// A small animated picture of the desktop's session chooser: the X11 session's switch slides on
// while a pointing hand bobs beside it, the Wayland row blurred, the third row off. It teaches
// where the global hotkeys work. Driven by its own clock from the moment it is shown.
class AccessibilityTutorialMock final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 280;
    static constexpr std::chrono::milliseconds toggleDelay{800};
    static constexpr std::chrono::milliseconds toggleDuration{500};
    static constexpr std::chrono::milliseconds bounceHalfPeriod{500};
    static constexpr std::chrono::milliseconds frame{20};

    explicit AccessibilityTutorialMock(std::shared_ptr<TimerSource> timers, QWidget *parent = nullptr);
    ~AccessibilityTutorialMock() override;

    // 0 (off) … 1 (on) at `elapsed` since the mock appeared: off until 0.8 s, eased on by 1.3 s.
    static qreal toggleProgress(std::chrono::milliseconds elapsed);
    // The pointer's horizontal shift: +2 at first, easing to −2 and back every 0.5 s, for ever.
    static qreal pointerOffset(std::chrono::milliseconds elapsed);

    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    qreal currentToggleProgress() const { return toggleProgress(m_elapsed); }
    bool isToggleOn() const { return currentToggleProgress() >= 1.0; }
    bool isAnimating() const { return m_tick != nullptr; }
    // For the snapshot tool: the picture at a moment.
    void showAt(std::chrono::milliseconds elapsed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintRow(QPainter &painter, const QRectF &rect, const QString &name, bool isOurs, qreal toggle, qreal pointer);

    std::shared_ptr<TimerSource> m_timers;
    TimerSource::HandlePtr m_tick;
    std::chrono::milliseconds m_elapsed{0};
};
