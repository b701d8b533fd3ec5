/*
 * Draws a blurred, tinted rounded rectangle offset under a widget, then the widget itself over it.
 * blurredShape builds the shadow: it paints the shape with a margin, box-blurs its alpha three
 * times and tints it. draw keeps the result as a pixmap keyed on the source size and rebuilds it
 * only when that size changes. boundingRectFor widens the area Qt repaints so the offset, blurred
 * edge is included.
 */
#include "UI/Common/CardShadowEffect.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One horizontal then vertical box blur pass over the alpha channel.
void boxBlurAlpha(QImage &image, int radius)
{
    // A radius under 1 leaves the image unchanged.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // One buffer sized to the longer side serves both passes, holding a row's or a column's
    // averages.
    std::vector<int> line(std::max(w, h));
    const int window = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        int sum = 0;
        // Primes the running sum with the window around x = 0, clamping indices to the edge pixel;
        // radius 2 sums pixels 0, 0, 0, 1, 2.
        for (int x = -radius; x <= radius; ++x)
            sum += qAlpha(row[std::clamp(x, 0, w - 1)]);
        for (int x = 0; x < w; ++x) {
            line[x] = sum / window;
            // Slides the window one step: adds the pixel entering on the right and drops the one
            // leaving on the left (both clamped), so each output costs constant work.
            sum += qAlpha(row[std::min(x + radius + 1, w - 1)]) - qAlpha(row[std::max(x - radius, 0)]);
        }
        // Written back only after the whole row is averaged, because the running sum still reads
        // the original pixels; colour is dropped and only the alpha is kept.
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, line[x]);
    }
    // The same sliding average down each column, over the alpha the row pass left.
    for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int y = -radius; y <= radius; ++y)
            sum += qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(std::clamp(y, 0, h - 1)))[x]);
        for (int y = 0; y < h; ++y) {
            line[y] = sum / window;
            const int add = std::min(y + radius + 1, h - 1);
            const int sub = std::max(y - radius, 0);
            sum += qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(add))[x])
                - qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(sub))[x]);
        }
        for (int y = 0; y < h; ++y)
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, line[y]);
    }
}

} // namespace

CardShadowEffect::CardShadowEffect(qreal cornerRadius, QColor color, qreal blurRadius, QPointF offset, QObject *parent)
    : QGraphicsEffect(parent)
    , m_cornerRadius(cornerRadius)
    , m_color(color)
    , m_blurRadius(blurRadius)
    , m_offset(offset)
{
}

QRectF CardShadowEffect::boundingRectFor(const QRectF &rect) const
{
    // Shadow area: the source shifted by the offset and grown by the blur radius on every side. A
    // 100x50 card, offset (0, 4), blur 8 spans (-8, -4) to (108, 62).
    const QRectF shadow = rect.translated(m_offset).adjusted(-m_blurRadius, -m_blurRadius, m_blurRadius, m_blurRadius);
    return rect.united(shadow);
}

QImage CardShadowEffect::blurredShape(QSize size, qreal cornerRadius, const QColor &color, qreal blurRadius)
{
    // Blur radius rounded up, so the falloff fits in the image; a blur of 7.5 gives 8 px on each
    // side.
    const int margin = int(std::ceil(blurRadius));
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // Only the alpha of this black shape matters; the colour is replaced when tinted.
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(size)), cornerRadius, cornerRadius);
    }
    // Three box passes of a third of the radius approach a Gaussian of that radius.
    const int pass = std::max(1, int(std::lround(blurRadius / 3.0)));
    for (int i = 0; i < 3; ++i)
        boxBlurAlpha(image, pass);
    // Tint: keep the alpha, take the colour and its opacity.
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawImage(0, 0, image);
    // SourceIn keeps the blurred alpha and takes the colour, so the colour's own alpha scales the
    // whole shadow.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

void CardShadowEffect::draw(QPainter *painter)
{
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QSize size = bounds.size().toSize();
    // An empty source gets no shadow and is drawn plainly.
    if (size.isEmpty()) {
        drawSource(painter);
        return;
    }
    // Corner, colour, blur and offset are fixed at construction, so size is the only cache key.
    if (size != m_cachedFor) {
        m_cached = QPixmap::fromImage(blurredShape(size, m_cornerRadius, m_color, m_blurRadius));
        m_cachedFor = size;
    }
    const int margin = int(std::ceil(m_blurRadius));
    // The cached image carries the margin on each side, so it goes that far up and left of the
    // offset card position.
    painter->drawPixmap(bounds.topLeft() + m_offset - QPointF(margin, margin), m_cached);
    // The card itself as a device pixmap, as Qt's own effects draw their source: drawSource()
    // puts a widget that is not at its parent's origin at twice its offset under QWidget::render().
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::NoPad);
    // With no source pixmap only the shadow is drawn.
    if (source.isNull())
        return;
    const QTransform transform = painter->worldTransform();
    // The pixmap position is in device coordinates, so the world transform is cleared for the blit
    // and restored afterwards for the caller.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(at, source);
    painter->setWorldTransform(transform);
}
