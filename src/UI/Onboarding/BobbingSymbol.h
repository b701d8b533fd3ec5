#pragma once
#include "Utilities/TimerSource.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <memory>

// A symbol that moves back and forth along one axis for as long as it is shown (an ease-in-out
// swing that reverses each time), to point at something. Still when animations are frozen.
class BobbingSymbol final : public QWidget {
    Q_OBJECT
public:
    enum class Axis { horizontal, vertical };

    BobbingSymbol(QString symbol, int pixelSize, QColor color, Axis axis, qreal from, qreal to,
                  std::chrono::milliseconds halfPeriod, std::shared_ptr<TimerSource> timers, QWidget *parent = nullptr);
    ~BobbingSymbol() override;

    // The shift at `elapsed`: `from` at first, `to` after one half period, back after two.
    static qreal offsetAt(std::chrono::milliseconds elapsed, std::chrono::milliseconds halfPeriod, qreal from, qreal to);
    qreal currentOffset() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_symbol;
    int m_pixelSize;
    QColor m_color;
    Axis m_axis;
    qreal m_from;
    qreal m_to;
    std::chrono::milliseconds m_halfPeriod;
    std::shared_ptr<TimerSource> m_timers;
    TimerSource::HandlePtr m_tick;
    std::chrono::milliseconds m_elapsed{0};
};
