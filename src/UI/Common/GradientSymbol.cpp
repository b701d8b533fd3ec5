/*
 * Paints a symbol filled with a diagonal gradient, in a fixed-size widget that ignores the mouse.
 * render does the work, and paintEvent draws its result at the widget's device pixel ratio.
 */
#include "UI/Common/GradientSymbol.h"

#include "UI/Common/SymbolIcon.h"

#include <QLinearGradient>
#include <QPainter>

GradientSymbol::GradientSymbol(QString symbol, int pixelSize, QColor from, QColor to, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_size(pixelSize)
    , m_from(from)
    , m_to(to)
{
    setFixedSize(pixelSize, pixelSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage GradientSymbol::render(qreal devicePixelRatio) const
{
    // The symbol's shape as alpha, then the gradient painted only where the shape is.
    QImage image = SymbolIcon::pixmap(m_symbol, m_size, Qt::white, devicePixelRatio).toImage();
    // The ratio makes the logical rectangle and gradient coordinates below cover the whole
    // physical image.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    // SourceIn keeps the pixmap's alpha and replaces its colour, so the white symbol only supplies
    // the shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient gradient(QPointF(0, 0), QPointF(m_size, m_size));
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter.fillRect(QRectF(0, 0, m_size, m_size), gradient);
    return image;
}

void GradientSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), render(devicePixelRatioF()));
}
