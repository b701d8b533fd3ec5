#pragma once
#include <QColor>
#include <QWidget>

class QLabel;

// A rounded rectangle filled with a tint and outlined inside its edge: the task detail's banners.
class TintedPanel : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        QColor outline;
        qreal outlineWidth = 1;
        qreal radius = 8;
    };

    explicit TintedPanel(Look look, QWidget *parent = nullptr);

    // A label holding a symbol at a size and colour.
    static QLabel *symbolLabel(const QString &symbol, int pixelSize, const QColor &color, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
