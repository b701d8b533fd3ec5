#include "UI/Common/SymbolIcon.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QThread>

namespace {
// Symbol → freedesktop name. Symbols without a fitting standard icon map to an empty name.
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("sparkles"), QString()},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("captions.bubble.fill"), QString()},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent")},
        {QStringLiteral("gear"), QStringLiteral("preferences-system")},
        {QStringLiteral("waveform"), QString()},
        {QStringLiteral("waveform.badge.minus"), QString()},
        {QStringLiteral("checkmark"), QStringLiteral("object-select")},
        {QStringLiteral("checkmark.circle.fill"), QString()},
        {QStringLiteral("circle"), QString()},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("xmark.circle.fill"), QString()},
        {QStringLiteral("arrow.up.circle.fill"), QString()},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        // The sign-in buttons: drawings of our own only (a plain fruit, never a company's mark).
        {QStringLiteral("applelogo"), QString()},
        {QStringLiteral("message.fill"), QString()},
        {QStringLiteral("phone.fill"), QString()},
        {QStringLiteral("chart.bar.doc.horizontal"), QString()},
        {QStringLiteral("chevron.right"), QString()},
        {QStringLiteral("arrow.down"), QString()},
        {QStringLiteral("lock.shield.fill"), QString()},
        {QStringLiteral("book.closed.fill"), QString()},
        {QStringLiteral("gearshape.fill"), QString()},
        {QStringLiteral("phone.bubble.fill"), QString()},
        {QStringLiteral("phone.arrow.up.right.fill"), QString()},
        {QStringLiteral("person.fill"), QString()},
        {QStringLiteral("chevron.up"), QString()},
        {QStringLiteral("person.badge.key"), QString()},
        {QStringLiteral("star.fill"), QString()},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QString()},
        // Calls: the theme's phone icons differ too much in shape and weight; ours match the design.
        {QStringLiteral("phone.down.fill"), QString()},
        {QStringLiteral("phone.down.circle.fill"), QString()},
        {QStringLiteral("chevron.down"), QString()},
        {QStringLiteral("arrow.left.arrow.right"), QString()},
        // The onboarding's pictures: drawings of our own, so the hands and the status strip look
        // the same on every desktop.
        {QStringLiteral("hand.raised.fill"), QString()},
        {QStringLiteral("hand.point.left.fill"), QString()},
        {QStringLiteral("hand.point.down.fill"), QString()},
        {QStringLiteral("info.circle.fill"), QString()},
        {QStringLiteral("wifi"), QString()},
        {QStringLiteral("magnifyingglass"), QString()},
        {QStringLiteral("switch.2"), QString()},
        // The account sheets and the top-up window.
        {QStringLiteral("clock.badge.exclamationmark.fill"), QString()},
        {QStringLiteral("keyboard"), QString()},
        {QStringLiteral("captions.bubble"), QString()},
        {QStringLiteral("plus.app.fill"), QString()},
        {QStringLiteral("largecircle.fill.circle"), QString()},
        // The AI call page and its task detail: our own drawings, to match the phone symbols above.
        {QStringLiteral("plus.circle.fill"), QString()},
        {QStringLiteral("phone"), QString()},
        {QStringLiteral("phone.arrow.up.right"), QString()},
        {QStringLiteral("phone.arrow.down.left.fill"), QString()},
        {QStringLiteral("phone.connection.fill"), QString()},
        {QStringLiteral("calendar"), QString()},
        {QStringLiteral("stopwatch"), QString()},
        {QStringLiteral("clock"), QString()},
        {QStringLiteral("chevron.left"), QString()},
        {QStringLiteral("bolt.fill"), QString()},
        {QStringLiteral("doc.on.doc"), QString()},
        {QStringLiteral("arrow.clockwise"), QString()},
        {QStringLiteral("circle.fill"), QString()},
        // The planning chat.
        {QStringLiteral("arrow.up"), QString()},
        {QStringLiteral("checkmark.seal.fill"), QString()},
        // The meeting pages.
        {QStringLiteral("person.crop.circle.badge.checkmark"), QString()},
        {QStringLiteral("clock.arrow.circlepath"), QString()},
        {QStringLiteral("chevron.up.chevron.down"), QString()},
        {QStringLiteral("checkmark.circle"), QString()},
        {QStringLiteral("pause.fill"), QString()},
        {QStringLiteral("play.fill"), QString()},
        {QStringLiteral("arrow.right"), QString()},
        {QStringLiteral("clock.fill"), QString()},
        {QStringLiteral("person.2.fill"), QString()},
        {QStringLiteral("hourglass"), QString()},
        {QStringLiteral("clock.badge.exclamationmark"), QString()},
        {QStringLiteral("wifi.exclamationmark"), QString()},
        // The dictionary and settings pages.
        {QStringLiteral("plus"), QString()},
        {QStringLiteral("xmark"), QString()},
        {QStringLiteral("book.closed"), QString()},
        {QStringLiteral("g.circle.fill"), QString()},
        {QStringLiteral("key.fill"), QString()},
        {QStringLiteral("pencil"), QString()},
        {QStringLiteral("person.badge.key.fill"), QString()},
        {QStringLiteral("person.circle"), QString()},
        {QStringLiteral("arrow.up.right"), QString()},
        // The task detail's outcome banners and audit card.
        {QStringLiteral("circle.lefthalf.filled"), QString()},
        {QStringLiteral("minus.circle.fill"), QString()},
        {QStringLiteral("shield.lefthalf.filled"), QString()},
        {QStringLiteral("person.wave.2.fill"), QString()},
        {QStringLiteral("questionmark.circle.fill"), QString()},
        {QStringLiteral("arrow.right.circle.fill"), QString()},
    };
    return names;
}
} // namespace

QString SymbolIcon::themeName(const QString &symbol)
{
    return table().value(symbol);
}

QString SymbolIcon::resourcePath(const QString &symbol)
{
    return QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg");
}

bool SymbolIcon::isKnown(const QString &symbol)
{
    return table().contains(symbol);
}

QStringList SymbolIcon::names()
{
    QStringList all = table().keys();
    all.sort();
    return all;
}

QIcon SymbolIcon::icon(const QString &symbol)
{
    const QIcon own(resourcePath(symbol));
    const QString name = themeName(symbol);
    if (name.isEmpty())
        return own;
    return QIcon::fromTheme(name + QStringLiteral("-symbolic"), QIcon::fromTheme(name, own));
}

QPixmap SymbolIcon::pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    // Every row of a long list draws the same few symbols: each is drawn (its SVG parsed) once
    // per size and colour, then taken from the cache. The cache lives on the GUI thread only.
    const bool cached = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QString cacheKey = QStringLiteral("talwen-symbol:%1:%2:%3:%4")
                                 .arg(symbol)
                                 .arg(pixelSize)
                                 .arg(color.rgba64().toArgb32(), 8, 16)
                                 .arg(devicePixelRatio);
    if (QPixmap found; cached && QPixmapCache::find(cacheKey, &found))
        return found;
    const QPixmap drawn = draw(symbol, pixelSize, color, devicePixelRatio);
    if (cached)
        QPixmapCache::insert(cacheKey, drawn);
    return drawn;
}

QPixmap SymbolIcon::draw(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    const int device = qMax(1, qRound(pixelSize * devicePixelRatio));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString name = themeName(symbol);
        // The single-colour "-symbolic" variant suits a tinted symbol best.
        const QIcon themed = name.isEmpty()
            ? QIcon()
            : QIcon::fromTheme(name + QStringLiteral("-symbolic"), QIcon::fromTheme(name));
        if (!themed.isNull()) {
            painter.drawPixmap(0, 0, themed.pixmap(QSize(device, device)));
        } else {
            QSvgRenderer svg(resourcePath(symbol));
            if (svg.isValid())
                svg.render(&painter, QRectF(0, 0, device, device));
        }
        // Symbols are single-colour shapes: keep their alpha, take the requested colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}
