#pragma once
#include "Utilities/TimerSource.h"

#include <QWidget>

#include <memory>

// The row shown while the planner's reply is awaited: the assistant's avatar and a pill of three
// dots, one of them bright, the bright one moving on every 0.35 s. It ticks only while shown:
// hiding it stops its timer, and each showing starts again at the first dot.
class TypingIndicator final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTick{350};

    explicit TypingIndicator(std::shared_ptr<TimerSource> timers = TimerSource::qt(), QWidget *parent = nullptr);
    ~TypingIndicator() override;

    // The bright dot: 0, 1 or 2.
    int phase() const { return m_phase; }
    bool isTicking() const { return m_ticker != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<TimerSource> m_timers;
    TimerSource::HandlePtr m_ticker;
    int m_phase = 0;
};
