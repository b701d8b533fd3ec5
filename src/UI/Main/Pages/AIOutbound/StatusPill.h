#pragma once
#include "Models/OutboundTask.h"
#include "UI/Common/PaintedTitle.h"

#include <QWidget>

class QVariantAnimation;

// The status capsule of a task: a dot (with an expanding, fading ring while the call runs) and the
// status label in the status colour on a tint of it.
class StatusPill final : public QWidget, public PaintedTitle {
    Q_OBJECT
public:
    StatusPill(OutboundTask::Status status, bool pulse, bool connected, QWidget *parent = nullptr);

    OutboundTask::Status status() const { return m_status; }
    bool connected() const { return m_connected; }
    QString text() const { return m_label; }
    bool hasRing() const { return m_ring; }
    bool pulse() const { return m_pulse; }
    // The card turns the pulse on once it is on screen; the ring then keeps expanding and fading.
    void setPulse(bool pulse);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    OutboundTask::Status m_status;
    bool m_connected;
    bool m_pulse = false;
    bool m_ring;
    QString m_label;
    QColor m_color;
    qreal m_phase = 0; // 0: ring at rest (scale 1, 0.6 opacity); 1: scale 2.2, transparent
    QVariantAnimation *m_animation = nullptr;
};
