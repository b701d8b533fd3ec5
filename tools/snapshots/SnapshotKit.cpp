#include "snapshots/SnapshotKit.h"

#include <QLayout>
#include <QPainter>
#include <QTextStream>
#include <QTimeZone>

namespace Snapshots {

QColor desktopColour()
{
    return QColor(0xd9, 0xdd, 0xe3);
}

QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 7), QTime(10, 30), QTimeZone::systemTimeZone());
}

Scene makeScene(const QString &scratchDir, const QString &name)
{
    Scene scene;
    scene.defaults = std::make_unique<UserDefaults>(scratchDir + QLatin1Char('/') + name + QStringLiteral(".json"));
    scene.state = std::make_unique<AppState>(*scene.defaults);
    scene.engines = std::make_unique<AppEngines>(*scene.state, *scene.defaults);
    scene.state->setUserQuota(std::nullopt);
    return scene;
}

void layOut(QWidget *widget)
{
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    widget->adjustSize();
}

QImage render(QWidget *widget, const QColor &backdrop, int margin, QWidget::RenderFlags flags)
{
    layOut(widget);
    const QSize size = widget->size() + QSize(2 * margin, 2 * margin);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(backdrop);
    QPainter painter(&image);
    // A masked widget is drawn from its mask's bounding rectangle: keep it at its own place.
    const QPoint maskOffset = widget->mask().isEmpty() ? QPoint() : widget->mask().boundingRect().topLeft();
    widget->render(&painter, QPoint(margin, margin) + maskOffset, QRegion(), flags);
    return image;
}

QImage renderAt(QWidget *widget, QSize size, const QColor &backdrop)
{
    widget->ensurePolished();
    widget->resize(size);
    if (widget->layout())
        widget->layout()->activate();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(backdrop);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

bool Writer::write(const QString &name, const QImage &image)
{
    const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = image.save(path, "PNG");
    QTextStream(ok ? stdout : stderr) << (ok ? "" : "failed: ") << path << Qt::endl;
    m_ok = m_ok && ok;
    return ok;
}

std::vector<Group> &groups()
{
    static std::vector<Group> all;
    return all;
}

Registrar::Registrar(const char *name, GroupFunction render)
{
    groups().push_back(Group{QString::fromUtf8(name), std::move(render)});
}

} // namespace Snapshots
