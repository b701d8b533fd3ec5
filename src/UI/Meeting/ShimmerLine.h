#pragma once
#include <QWidget>

class QVariantAnimation;

// The pulsing placeholder where a translation is awaited: two rounded bars whose opacity runs
// between 0.35 and 0.65 and back while the placeholder is on screen.
class ShimmerLine final : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerLine(QWidget *parent = nullptr);
    qreal opacity() const { return m_opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_opacity = 0.35;
    QVariantAnimation *m_pulse;
};
