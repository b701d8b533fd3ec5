#pragma once
#include <QColor>
#include <QWidget>

// A symbol filled with a linear gradient from its top-leading to its bottom-trailing corner
// (the sheets' primary → primaryDark accents). Decorative: it takes no input.
class GradientSymbol final : public QWidget {
    Q_OBJECT
public:
    GradientSymbol(QString symbol, int pixelSize, QColor from, QColor to, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

    // The symbol's pixels at its size, gradient filled (also what the widget paints).
    QImage render(qreal devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_from;
    QColor m_to;
};
