#pragma once
#include <QList>
#include <QWidget>

class QVariantAnimation;

// The microphone test's level history as capsules 6 wide and 5 apart (oldest on the left),
// vertically centred in a row 110 high. A new history eases each bar to its new height.
class MicLevelBars final : public QWidget {
    Q_OBJECT
public:
    static constexpr int easeMilliseconds = 80;

    explicit MicLevelBars(int count, QWidget *parent = nullptr);

    void setLevels(const QList<float> &levels);
    // Each bar's height at this moment of the easing.
    QList<qreal> drawnHeights() const;
    QVariantAnimation *easing() const { return m_easing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<qreal> m_from;
    QList<qreal> m_to;
    qreal m_progress = 1;
    QVariantAnimation *m_easing;
};
