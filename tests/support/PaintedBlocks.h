#pragma once
// Tolerant comparisons of two pictures of the same window: block by block, by mean grey, so that
// what differs is where things are painted, not how a font draws its glyphs or how a picture at
// twice the size was scaled down. Also finds blocks that nothing painted on an X server (black),
// and counts the pixels of a colour.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <vector>

namespace PaintedBlocks {

// The mean grey (0–255) of every `side` × `side` block of `image` taken at `size` (a picture at
// twice the size is scaled down to it first); a last partial block counts what it has.
struct Grid {
    int side = 0;
    int columns = 0;
    int rows = 0;
    std::vector<int> grey;
    int at(int column, int row) const { return grey[std::size_t(row * columns + column)]; }
    QRect block(int column, int row) const { return QRect(column * side, row * side, side, side); }
};

inline Grid greys(const QImage &image, QSize size, int side)
{
    QImage scaled = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled = scaled.convertToFormat(QImage::Format_RGB32);
    Grid grid;
    grid.side = side;
    grid.columns = (size.width() + side - 1) / side;
    grid.rows = (size.height() + side - 1) / side;
    std::vector<long> sums(std::size_t(grid.columns * grid.rows), 0);
    std::vector<int> counts(sums.size(), 0);
    for (int y = 0; y < scaled.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        for (int x = 0; x < scaled.width(); ++x) {
            const std::size_t index = std::size_t((y / side) * grid.columns + x / side);
            sums[index] += qGray(line[x]);
            ++counts[index];
        }
    }
    grid.grey.resize(sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i)
        grid.grey[i] = counts[i] ? int(sums[i] / counts[i]) : 0;
    return grid;
}

// The blocks of `size` whose mean grey differs by more than `tolerance` between `a` and `b` (each
// a picture of the same area, at any scale).
inline QList<QRect> differing(const QImage &a, const QImage &b, QSize size, int side, int tolerance)
{
    const Grid first = greys(a, size, side);
    const Grid second = greys(b, size, side);
    QList<QRect> blocks;
    for (int row = 0; row < first.rows; ++row)
        for (int column = 0; column < first.columns; ++column)
            if (std::abs(first.at(column, row) - second.at(column, row)) > tolerance)
                blocks << first.block(column, row);
    return blocks;
}

// The `side` × `side` blocks of `image` (at its own scale) that are black in every pixel: on an X
// server, where nothing paints, the window shows black.
inline QList<QRect> black(const QImage &image, int side)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QList<QRect> blocks;
    for (int top = 0; top + side <= rgb.height(); top += side) {
        for (int left = 0; left + side <= rgb.width(); left += side) {
            bool allBlack = true;
            for (int y = top; y < top + side && allBlack; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
                for (int x = left; x < left + side && allBlack; ++x)
                    allBlack = (line[x] & 0xffffff) == 0;
            }
            if (allBlack)
                blocks << QRect(left, top, side, side);
        }
    }
    return blocks;
}

// "N blocks, the first ones at x,y x,y …" for a report.
inline QString describe(const QList<QRect> &blocks)
{
    QStringList first;
    for (const QRect &block : blocks.mid(0, 6))
        first << QStringLiteral("%1,%2").arg(block.x()).arg(block.y());
    return QStringLiteral("%1 blocks of %2 px, at %3%4")
        .arg(blocks.size())
        .arg(blocks.isEmpty() ? 0 : blocks.first().width())
        .arg(first.join(QLatin1Char(' ')), blocks.size() > first.size() ? QStringLiteral(" …") : QString());
}

// How far apart two colours are: the sum of the differences of their channels, 0 to 765.
inline int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixels of `color` (within a small distance, as text is antialiased) inside `area` of `picture`.
inline int pixelsNear(const QImage &picture, const QRect &area, const QColor &color)
{
    int count = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += distance(picture.pixelColor(x, y), color) < 60 ? 1 : 0;
    return count;
}

// The smallest rectangle holding every pixel of `area` darker than `grey` (0–255): on a light
// field, where its text, its selection or its arrow is painted. Empty when there is none.
inline QRect inkBox(const QImage &picture, const QRect &area, int grey = 128)
{
    QRect box;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(picture.pixel(x, y)) < grey)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The ink of `area` in runs of rows with blank rows between them, top to bottom, each as its
// bounding box: the chevrons of an up-and-down arrow, the lines of a text.
inline QList<QRect> inkBands(const QImage &picture, const QRect &area, int grey = 128)
{
    QList<QRect> bands;
    const QRect inside = area.intersected(picture.rect());
    QRect band;
    for (int y = inside.top(); y <= inside.bottom() + 1; ++y) {
        const QRect row = y <= inside.bottom() ? inkBox(picture, QRect(inside.left(), y, inside.width(), 1), grey) : QRect();
        if (!row.isEmpty()) {
            band |= row;
        } else if (!band.isEmpty()) {
            bands << band;
            band = QRect();
        }
    }
    return bands;
}

// The first column of row `y`, walking from `fromX` to `toX` (either way), whose colour stands
// apart from the colour at `fromX` by more than `tolerance`: started just outside a field, where
// its box's edge is painted. -1 when nothing does.
inline int firstEdge(const QImage &picture, int y, int fromX, int toX, int tolerance = 60)
{
    const QColor outside = picture.pixelColor(fromX, y);
    const int step = toX >= fromX ? 1 : -1;
    for (int x = fromX; x != toX + step; x += step)
        if (distance(picture.pixelColor(x, y), outside) > tolerance)
            return x;
    return -1;
}

// How far a field's text starts inside its box, in `picture`: the box's edge found walking in from
// just left of the field (`field`, in the picture's coordinates) along its middle, the text (or
// its selection) as the first dark pixels past the outline (dark too while the field has the
// focus), in the field's left half between its rounded corners (`corner` pixels high). -1 while
// either is not painted.
inline int textInset(const QImage &picture, const QRect &field, int corner)
{
    const int edge = firstEdge(picture, field.center().y(), field.left() - 3, field.right());
    if (edge < 0)
        return -1;
    const QRect ink = inkBox(picture, QRect(edge + 2, field.top() + corner, field.width() / 2, field.height() - 2 * corner));
    return ink.isEmpty() ? -1 : ink.left() - edge;
}

} // namespace PaintedBlocks
