#pragma once
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The symbols the interface names ("mic.fill", "gear", …) drawn from one table: the desktop's
// icon theme when it has a matching freedesktop icon, else an SVG of our own under :/icons/.
namespace SymbolIcon {

// The freedesktop icon name standing for a symbol, empty when the theme has none.
QString themeName(const QString &symbol);
// The resource path of our own drawing of the symbol (":/icons/<symbol>.svg").
QString resourcePath(const QString &symbol);
// Whether the table knows the symbol.
bool isKnown(const QString &symbol);
// Every symbol the table knows, sorted by name.
QStringList names();

// The theme icon, or our drawing.
QIcon icon(const QString &symbol);
// The symbol at `pixelSize` (its em box), filled with one colour, for the given device pixel ratio.
QPixmap pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
// The same, drawn anew rather than taken from the cache.
QPixmap draw(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace SymbolIcon
