#pragma once
#include <QAbstractButton>
#include <QColor>

// A small round button: a symbol centred on a filled circle, no other chrome (a row's delete
// button, a preview button). Drawn at 40 % opacity while disabled.
class CircleSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    CircleSymbolButton(const QString &symbol, int symbolPixelSize, const QColor &symbolColor, const QColor &fill,
                       int diameter, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_symbol;
    int m_symbolSize;
    QColor m_symbolColor;
    QColor m_fill;
    int m_diameter;
};
