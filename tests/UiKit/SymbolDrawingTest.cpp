// Our drawings of the symbols: every one paints something and stays inside its box. A sheet of all
// of them, as the app draws them, is written to the file TALWEN_SYMBOL_SHEET names, to be looked at.
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// The drawing at `size` pixels in the middle of a canvas `pad` pixels wider on every side, its
// view box widened to match: what the drawing paints outside its box lands on the margin instead
// of being cut off.
QImage paddedRender(const QString &symbol, int size, int pad)
{
    QImage image(size + 2 * pad, size + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(SymbolIcon::resourcePath(symbol));
    if (!svg.isValid())
        return image;
    const QRectF box = svg.viewBoxF();
    const qreal unit = box.width() / size;
    svg.setViewBox(box.adjusted(-pad * unit, -pad * unit, pad * unit, pad * unit));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(image.rect()));
    return image;
}

struct Ink {
    int inside = 0;  // painted pixels within the symbol's box
    int outside = 0; // painted pixels on the margin around it
};

Ink inkOf(const QImage &image, int pad)
{
    Ink ink;
    const QRect box(pad, pad, image.width() - 2 * pad, image.height() - 2 * pad);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Antialiasing leaves a trace of a shape that ends exactly on the edge: not a cut.
            if (qAlpha(image.pixel(x, y)) <= 24)
                continue;
            (box.contains(x, y) ? ink.inside : ink.outside) += 1;
        }
    }
    return ink;
}

QImage symbolSheet(const QStringList &names)
{
    const int columns = 5;
    const QSize cell(230, 86);
    const int rows = (int(names.size()) + columns - 1) / columns;
    QImage sheet(columns * cell.width(), rows * cell.height(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Theme::surfaceContainerLowest());
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Theme::font(11));
    for (int i = 0; i < names.size(); ++i) {
        const QPoint origin((i % columns) * cell.width(), (i / columns) * cell.height());
        // The em boxes are outlined, so a drawing that is cut or off centre shows.
        const QRect large(origin + QPoint(12, 10), QSize(40, 40));
        const QRect small(origin + QPoint(64, 22), QSize(16, 16));
        painter.setPen(Theme::withAlpha(Theme::outlineVariant(), 0.6));
        painter.drawRect(large.adjusted(-1, -1, 0, 0));
        painter.drawRect(small.adjusted(-1, -1, 0, 0));
        painter.drawPixmap(large.topLeft(), SymbolIcon::pixmap(names[i], 40, Theme::primary()));
        painter.drawPixmap(small.topLeft(), SymbolIcon::pixmap(names[i], 16, Theme::onSurface()));
        painter.setPen(Theme::onSurface());
        painter.drawText(QRect(origin + QPoint(8, 56), QSize(cell.width() - 16, 24)),
                         Qt::AlignLeft | Qt::AlignVCenter, names[i]);
    }
    return sheet;
}

TEST(SymbolDrawing, EveryNamedSymbolPaintsInsideItsBox)
{
    const QStringList names = SymbolIcon::names();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFile::exists(SymbolIcon::resourcePath(name)));
        for (const int size : {16, 40}) {
            const int pad = size / 4;
            const Ink ink = inkOf(paddedRender(name, size, pad), pad);
            EXPECT_GT(ink.inside, size) << "empty at " << size;
            EXPECT_EQ(ink.outside, 0) << "cut at the box's edge at " << size;
        }
        // The app's own rendering paints too, whichever source it takes.
        const QImage shown = SymbolIcon::draw(name, 24, Qt::black).toImage();
        int painted = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                painted += qAlpha(shown.pixel(x, y)) > 24;
        EXPECT_GT(painted, 24);
    }
    if (const QString path = qEnvironmentVariable("TALWEN_SYMBOL_SHEET"); !path.isEmpty())
        EXPECT_TRUE(symbolSheet(names).save(path)) << path.toStdString();
}

// The quota sheet's clock: a whole clock face beside a whole badge, not a crescent. The face's
// centre and the hands are painted; the ring is closed on its left, top and bottom.
TEST(SymbolDrawing, ClockWithBadgeShowsAWholeClockFace)
{
    const QImage image = paddedRender(QStringLiteral("clock.badge.exclamationmark.fill"), 48, 0);
    const auto painted = [&image](qreal x, qreal y) {
        return qAlpha(image.pixel(qRound(x * 2), qRound(y * 2))) > 128;
    };
    // In the drawing's 24-unit grid.
    EXPECT_TRUE(painted(2.2, 11)) << "left of the face";
    EXPECT_TRUE(painted(10.5, 2.2)) << "top of the face";
    EXPECT_TRUE(painted(5, 17.5)) << "lower left of the face";
    EXPECT_TRUE(painted(18, 18)) << "the badge";
}

} // namespace
