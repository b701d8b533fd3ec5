#pragma once
#include <QColor>
#include <QWidget>

// A plain container drawn as a filled rounded rectangle, optionally with a soft shadow below it:
// the surface of the page's cards.
class RoundedSurface : public QWidget {
    Q_OBJECT
public:
    RoundedSurface(QColor fill, qreal radius, QWidget *parent = nullptr);

    // A shadow of `colour`, blurred over `blur` pixels and moved `dy` pixels down.
    void setShadow(const QColor &colour, qreal blur, qreal dy);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
};

// The page's standard card: white, radius 12, a faint shadow, its content inset 24 on every side.
RoundedSurface *makeStandardCard(QWidget *parent = nullptr);
