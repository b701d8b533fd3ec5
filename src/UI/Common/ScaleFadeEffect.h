#pragma once
#include <QGraphicsEffect>

// Draws a widget with all its children as one picture, scaled about its centre and faded: a card
// that shrinks under the pointer shrinks with its labels and icons, a notice that fades in fades
// with its text. At full size and opacity it draws the widget as it is.
class ScaleFadeEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleFadeEffect(QObject *parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_scale = 1;
    qreal m_opacity = 1;
};
