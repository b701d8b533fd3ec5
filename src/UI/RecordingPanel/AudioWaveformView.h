#pragma once
#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

// A row of bars that follows the microphone level: each level change gives every bar a new
// height by the bar rule, reached over 80 ms.
class AudioWaveformView final : public QWidget {
    Q_OBJECT
public:
    AudioWaveformView(int barCount, QColor color, QWidget *parent = nullptr);

    void setLevel(float level);
    float level() const { return m_level; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    int barCount() const { return int(m_target.size()); }

    // The heights (fractions of 40 px) the bars are heading for, and the ones drawn now.
    const std::vector<double> &targetHeights() const { return m_target; }
    const std::vector<double> &drawnHeights() const { return m_drawn; }

    // The random factor source; tests pin it.
    void setRandomFactor(std::function<double()> source) { m_random = std::move(source); }

    QSize sizeHint() const override { return QSize(180, 40); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_level = 0;
    QColor m_color;
    std::vector<double> m_from;
    std::vector<double> m_target;
    std::vector<double> m_drawn;
    std::function<double()> m_random;
    QVariantAnimation *m_animation;
};
