#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// Drawing shared by the chat's rows: wrapped plain text measured to the pixel, and the round
// avatars with a symbol.
namespace ChatViewPainting {

struct TextBlock {
    QSize size; // the widest line (rounded up) × the height of all lines
};
// The text wrapped at `width` (at words, or anywhere in a word longer than a line); each line
// break of the text starts a new line.
TextBlock measureText(const QString &text, const QFont &font, int width);
// Draws the text as measureText lays it out, each line aligned within `area`.
void drawText(QPainter &painter, const QString &text, const QFont &font, const QRect &area, Qt::Alignment alignment);

// A filled circle with a symbol of 12 centred on it.
void drawAvatar(QPainter &painter, const QRect &circle, const QColor &fill, const QString &symbol, const QColor &symbolColor,
                qreal devicePixelRatio);
// The assistant's avatar: a sparkle on a light blue disc.
void drawAssistantAvatar(QPainter &painter, const QRect &circle, qreal devicePixelRatio);

} // namespace ChatViewPainting
