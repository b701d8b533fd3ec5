/*
 * Shared machinery for the snapshot tool: groups add themselves to a static list at start-up,
 * forEachState runs the wanted ones, and each group builds scenes with makeScene and hands widgets
 * to Context::show. Context::show sizes or hosts the widget as its Frame says, shows it off
 * screen, lets layouts settle, applies an optional change and scroll, then passes a State to the
 * visitor. A visitor can turn that State into an image with picture, which draws at scale 2 onto a
 * backdrop, and can save it through Writer. Sheets are lent to a temporary host window and handed
 * back to their owner before that window is destroyed.
 */
#include "snapshots/SnapshotKit.h"

#include "App/TalwenMacApp.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Main/MainAppView.h"
#include "UI/Main/SidebarView.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLayout>
#include <QScrollBar>
#include <QPainter>
#include <QTextStream>
#include <QGuiApplication>
#include <QPointer>
#include <QTimeZone>

namespace Snapshots {

QColor desktopColour()
{
    return QColor(0xd9, 0xdd, 0xe3);
}

namespace LongText {

QString name()
{
    return QStringLiteral("Maximilian Alexander Fitzgerald-Montgomery of Wessex and Ken");
}

QString email()
{
    return QStringLiteral("maximilian.alexander.fitzgerald-montgomery1@correspondence.example.com");
}

QString meetingTitle()
{
    return QStringLiteral("关于下季度东南亚市场拓展计划与渠道合作伙伴遴选标准的跨部门评审会议纪要及后续行动项确认");
}

QString taskTitle()
{
    return QStringLiteral("Call the Bangkok Garden Restaurant to move our Friday dinner for six to Saturday evening at eight");
}

QString error()
{
    return QStringLiteral("The request could not be completed because the connection to the server was reset while "
                          "the answer was on its way; check your network and try again in a moment.");
}

} // namespace LongText

QDateTime fixedNow()
{
    // Built in the system time zone, so the wall-clock time shown is the same on every machine
    // while the underlying UTC instant differs between zones.
    return QDateTime(QDate(2026, 3, 7), QTime(10, 30), QTimeZone::systemTimeZone());
}

Scene makeScene(const QString &scratchDir, const QString &name)
{
    Scene scene;
    // Each scene gets its own settings file, scratchDir/name.json, so states never read each
    // other's saved settings; the objects are built in this order because each takes a reference
    // to the one before, and Scene's members are destroyed in reverse.
    scene.defaults = std::make_unique<UserDefaults>(scratchDir + QLatin1Char('/') + name + QStringLiteral(".json"));
    scene.state = std::make_unique<AppState>(*scene.defaults);
    scene.engines = std::make_unique<AppEngines>(*scene.state, *scene.defaults);
    // Leaves the scene with no quota, whatever AppState's constructor set.
    scene.state->setUserQuota(std::nullopt);
    return scene;
}

void layOut(QWidget *widget)
{
    // Polishing first applies the style, so the size hints read below are the styled ones;
    // activating the layout then updates the hint before adjustSize resizes the widget to it.
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    widget->adjustSize();
}

QImage render(QWidget *widget, const QColor &backdrop, int margin, QWidget::RenderFlags flags)
{
    layOut(widget);
    // Example: a 300 × 100 widget with margin 16 gives a 332 × 132 logical image, stored as 664 ×
    // 264 pixels because scale is 2; the device pixel ratio lets the painter keep working in
    // logical coordinates.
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
    // The size is imposed rather than taken from a size hint, the picture has no margin, and the
    // window background is always drawn.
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
    // Saves name.png into the writer's folder; a good save prints the path on stdout, a failed one
    // prints "failed: " and the path on stderr.
    const bool ok = image.save(path, "PNG");
    QTextStream(ok ? stdout : stderr) << (ok ? "" : "failed: ") << path << Qt::endl;
    // Once any write fails, ok() stays false for the rest of the run.
    m_ok = m_ok && ok;
    return ok;
}

void settle()
{
    // Two rounds because handling one batch of events can post new layout requests; the final
    // flush handles requests posted during the second processEvents.
    for (int turn = 0; turn < 2; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void bringIntoView(QWidget *part)
{
    // A little of what surrounds the part shows with it, as when a user scrolls to it.
    const int margin = 16;
    // Walks outward from the part, adjusting every enclosing scroll area in turn, innermost first.
    for (QWidget *ancestor = part->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!area)
            continue;
        QWidget *viewport = area->viewport();
        const QRect rect(part->mapTo(viewport, QPoint(0, 0)), part->size());
        // Example with room 500 and margin 16: a part at -40, 100 tall, moves the bar by -56 and
        // ends 16 below the top; one at 450, 100 tall, moves it by 66 and ends 16 above the
        // bottom; one taller than the room is aligned to the top, since min(16, max(0, negative))
        // is 0. setValue clamps to the bar's range.
        const auto scroll = [margin](QScrollBar *bar, int start, int length, int room) {
            if (start < 0 || length > room)
                bar->setValue(bar->value() + start - qMin(margin, qMax(0, room - length)));
            else if (start + length > room)
                bar->setValue(bar->value() + start + length - room + qMin(margin, room - length));
        };
        scroll(area->verticalScrollBar(), rect.top(), rect.height(), viewport->height());
        scroll(area->horizontalScrollBar(), rect.left(), rect.width(), viewport->width());
        // Settling before the next ancestor lets the inner scroll take effect, so the outer area
        // maps the part at its new place.
        settle();
    }
}

QRect shownRect(const QWidget *part)
{
    QRect shown = part->rect();
    // Each ancestor's rectangle, moved into the part's coordinates, trims what is shown; the walk
    // stops after the part's window, and a part that is itself a window returns its own rectangle.
    for (const QWidget *ancestor = part->parentWidget(); ancestor && !part->isWindow(); ancestor = ancestor->parentWidget()) {
        shown &= ancestor->rect().translated(-part->mapTo(ancestor, QPoint(0, 0)));
        if (ancestor->isWindow())
            break;
    }
    return shown;
}

QImage picture(const State &state)
{
    // A hand-composed picture replaces the default drawing entirely.
    if (state.compose)
        return state.compose();
    QWidget *window = state.window;
    const Look &look = state.look;
    // Same drawing as render, but on the shown top-level window as it already stands, with no
    // further layout pass, and with margin, backdrop and flags from the state's look.
    const QSize size = window->size() + QSize(2 * look.margin, 2 * look.margin);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(look.backdrop);
    QPainter painter(&image);
    // A masked widget is drawn from its mask's bounding rectangle: keep it at its own place.
    const QPoint maskOffset = window->mask().isEmpty() ? QPoint() : window->mask().boundingRect().topLeft();
    window->render(&painter, QPoint(look.margin, look.margin) + maskOffset, QRegion(), look.flags);
    return image;
}

namespace {

// The plain window a sheet is presented on, with the main window's background.
std::unique_ptr<QWidget> sheetWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("sheetWindow"));
    Theme::pinLightPalette(window.get());
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::background());
    window->setPalette(palette);
    window->resize(size);
    return window;
}

} // namespace

void Context::show(const QString &name, QWidget *widget, Frame frame, QSize size, const Look &look,
                   const std::function<void()> &whileShown, QWidget *subject)
{
    // The window starts as the widget itself and is replaced below by the top-level widget holding
    // it; compose stays empty here.
    State state{group, name, widget, widget, frame, look, {}, subject};
    std::unique_ptr<QWidget> holder;
    QPointer<SheetHost> host;
    QWidget *owner = nullptr;
    switch (frame) {
    case Frame::window:
        widget->resize(windowSize);
        break;
    case Frame::page:
        widget->resize(windowSize - QSize(SidebarView::sidebarWidth, 0));
        break;
    case Frame::fixed:
        widget->resize(size);
        break;
    case Frame::surface:
        layOut(widget);
        break;
    case Frame::sheet:
        // Keeps the sheet's current parent so it can be restored once the visitor is done.
        owner = widget->parentWidget();
        holder = sheetWindow(windowSize);
        // The host is a child of the holder, so it goes with the holder; the QPointer turns null
        // if it is deleted earlier.
        host = new SheetHost(holder.get());
        host->present(widget, size);
        state.window = holder.get();
        break;
    }
    QWidget *window = state.window->window();
    state.window = window;
    // On any platform but offscreen the window is shown without ever appearing on the screen;
    // under offscreen the attribute is cleared.
    window->setAttribute(Qt::WA_DontShowOnScreen, QGuiApplication::platformName() != QLatin1String("offscreen"));
    window->show();
    settle();
    // The change runs only after the first settle, so it acts on a laid-out widget, and its
    // effects settle again before anything is scrolled or drawn.
    if (whileShown) {
        whileShown();
        settle();
    }
    if (subject)
        bringIntoView(subject);
    if (visit)
        visit(state);
    if (frame == Frame::sheet) {
        // The sheet belongs to the caller: take it off the card before the card goes.
        if (host)
            host->close(widget);
        widget->setParent(owner);
    }
}

void Context::show(const QString &name, QWidget *widget, Frame frame, QSize size, std::function<QImage()> compose)
{
    // Wraps the current visitor for this one call: the wrapper copies the shown state, adds the
    // composer so picture uses it, and passes it on; it captures locals by reference and is
    // replaced by the saved visitor before this function returns.
    StateVisitor inner = visit;
    visit = [&](const State &shown) {
        State state = shown;
        state.compose = compose;
        if (inner)
            inner(state);
    };
    // Default look, no change while shown and no subject.
    show(name, widget, frame, size);
    visit = inner;
}

QSize defaultWindowSize()
{
    return QSize(TalwenMacApp::mainWindowWidth, TalwenMacApp::mainWindowHeight);
}

QStringList forEachState(const QStringList &wanted, const QString &scratch, QSize windowSize, const StateVisitor &visit)
{
    // Every wanted name starts out missing and is struck off when a registered group has it; with
    // an empty list every group runs and nothing is reported missing.
    QStringList missing = wanted;
    // Groups run in the order they were registered.
    for (const Group &group : groups()) {
        if (!wanted.isEmpty() && !wanted.contains(group.name))
            continue;
        missing.removeAll(group.name);
        // Each group gets its own Context carrying the run's scratch folder, window size and
        // visitor.
        Context context{scratch, windowSize, group.name, visit};
        group.render(context);
    }
    return missing;
}

std::vector<Group> &groups()
{
    // A function-local static is constructed on first use, so Registrar objects in other files'
    // static initialisers can append to it whatever order those files are initialised in.
    static std::vector<Group> all;
    return all;
}

Registrar::Registrar(const char *name, GroupFunction render)
{
    // Appends without checking names: a name registered twice appears twice and both groups run
    // when it is wanted.
    groups().push_back(Group{QString::fromUtf8(name), std::move(render)});
}

} // namespace Snapshots
