#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QWidget>

class QTimer;
class QVariantAnimation;

// The microphone test's level history as capsules 6 wide and 5 apart (oldest on the left),
// vertically centred in a row 110 high. A new history eases each bar to its new height.
//
// To assistive technology it is a level indicator named "Microphone level" whose value (0–100) is
// the newest level. The level changes with every captured buffer, many times a second: a change
// is announced at once when the last announcement is older than `announceMilliseconds`, else once
// that time has passed, with the value of that moment.
class MicLevelBars final : public QWidget {
    Q_OBJECT
public:
    static constexpr int easeMilliseconds = 80;
    static constexpr int announceMilliseconds = 250;

    explicit MicLevelBars(int count, QWidget *parent = nullptr);

    void setLevels(const QList<float> &levels);
    // Each bar's height at this moment of the easing.
    QList<qreal> drawnHeights() const;
    QVariantAnimation *easing() const { return m_easing; }
    // The newest level as a percentage, 0 … 100.
    int levelPercent() const { return m_percent; }

Q_SIGNALS:
    // A level change announced to assistive technology, with its value.
    void levelAnnounced(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void announceLevel();

    QList<qreal> m_from;
    QList<qreal> m_to;
    qreal m_progress = 1;
    QVariantAnimation *m_easing;
    int m_percent = 0;
    int m_announced = 0;
    QElapsedTimer m_sinceAnnounced;
    QTimer *m_announceLater;
};
