/*
 * Lays out plain text one paragraph per QTextLayout, stacking the lines of every paragraph one
 * under another, and uses the same layout both to measure and to draw, so a measured size and a
 * drawn block agree. The avatar helpers draw a filled disc and put a symbol pixmap over it.
 */
#include "UI/Main/Pages/Chat/ChatViewPainting.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <memory>
#include <vector>

namespace ChatViewPainting {

namespace {

// The layouts are held by pointer because drawText draws them after layOut has returned; height is
// the running top of the next line and width the widest natural line so far.
struct Laid {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    qreal width = 0;
    qreal height = 0;
};

Laid layOut(const QString &text, const QFont &font, int width)
{
    Laid laid;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A zero or negative width is laid out as one pixel wide.
    const qreal lineWidth = qMax(1, width);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, laid.height));
            laid.height += line.height();
            laid.width = qMax(laid.width, line.naturalTextWidth());
        }
        layout->endLayout();
        laid.paragraphs.push_back(std::move(layout));
    }
    return laid;
}

} // namespace

TextBlock measureText(const QString &text, const QFont &font, int width)
{
    const Laid laid = layOut(text, font, width);
    // Example: at width 200, a widest line of 150.3 and three lines of 17 give 151 × 51; the
    // reported width never exceeds `width`.
    return {QSize(qMin(width, int(std::ceil(laid.width))), int(std::ceil(laid.height)))};
}

void drawText(QPainter &painter, const QString &text, const QFont &font, const QRect &area, Qt::Alignment alignment)
{
    const Laid laid = layOut(text, font, area.width());
    painter.save();
    painter.setFont(font);
    for (const auto &layout : laid.paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            qreal x = area.left();
            // Only right alignment moves a line, and any other alignment starts it at the area's
            // left edge; the right edge is right() + 1 because QRect::right() is the last pixel
            // inside.
            if (alignment & Qt::AlignRight)
                x = area.right() + 1 - line.naturalTextWidth();
            line.draw(&painter, QPointF(x - line.x(), area.top()));
        }
    }
    painter.restore();
}

void drawAvatar(QPainter &painter, const QRect &circle, const QColor &fill, const QString &symbol, const QColor &symbolColor,
                qreal devicePixelRatio)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(circle));
    const int size = 13;
    const QPixmap glyph = SymbolIcon::pixmap(symbol, size, symbolColor, devicePixelRatio);
    // The int division gives 6 for the 13-pixel glyph; with a 24-pixel circle at 8, center() is 19
    // and the glyph starts at 14.
    painter.drawPixmap(circle.center().x() - size / 2 + 1, circle.center().y() - size / 2 + 1, glyph);
    painter.restore();
}

void drawAssistantAvatar(QPainter &painter, const QRect &circle, qreal devicePixelRatio)
{
    drawAvatar(painter, circle, Theme::withAlpha(Theme::secondaryContainer(), 0.15), QStringLiteral("sparkles"),
               Theme::secondaryContainer(), devicePixelRatio);
}

} // namespace ChatViewPainting
