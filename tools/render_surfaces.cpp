// talwen-render-surfaces [--language TAG] [--window WxH] [--check layout|accessibility|picture] [--no-pictures] OUTDIR [GROUP...]
//
// Renders the app's windows, pages, sheets and surfaces in the states worth looking at, each to
// OUTDIR/<state>.png at twice the design size; with GROUP arguments only those groups. Every state
// is shown at its real size (the main window at --window, default the size the app opens with) and
// drawn once its layouts settled. Every picture shows the same fixed instant, in Simplified Chinese
// unless --language says otherwise (en_US), with the same fonts, and never touches the user's own
// folders. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// --check NAME runs a check over every state as well and writes what it finds to
// OUTDIR/<NAME>-check.txt, one line per fault: "<state>\t<fault>"; --no-pictures writes only that.
// The "picture" check asks whether the picture shows what the state is about: drawn as the
// window's own painting draws it (the path the screen takes), and with the part the state is
// named for in view.
#include "snapshots/SnapshotKit.h"
#include "support/AccessibilityCheck.h"
#include "support/LayoutCheck.h"
#include "support/PaintedBlocks.h"

#include "App/AppServices.h"
#include "App/AppShutdown.h"
#include "UI/Common/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QAbstractScrollArea>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>

namespace {

using Check = std::function<QStringList(const Snapshots::State &)>;

// The faults of a state's picture: drawn otherwise than the window paints itself, or without the
// part it is named for.
QStringList pictureFaults(const Snapshots::State &state)
{
    QStringList faults;
    QWidget *window = state.window;
    // States drawn by hand, without their window's background, or cut by a mask have no painting
    // of their own to compare with.
    if (!state.compose && (state.look.flags & QWidget::DrawWindowBackground) && window->mask().isEmpty()) {
        const QImage picture = Snapshots::picture(state);
        const int margin = int(state.look.margin * Snapshots::scale);
        const QImage drawn = picture.copy(margin, margin, int(window->width() * Snapshots::scale),
                                          int(window->height() * Snapshots::scale));
        const QList<QRect> blocks = PaintedBlocks::differing(drawn, window->grab().toImage(), window->size(), 16, 48);
        if (!blocks.isEmpty())
            faults << QStringLiteral("the picture differs from the window's own painting in ") + PaintedBlocks::describe(blocks);
    }
    if (QWidget *part = state.subject) {
        const QRect shown = Snapshots::shownRect(part);
        // A part taller than the scroll area it lies in shows from its top down.
        int room = window->height();
        for (QWidget *ancestor = part->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor)) {
                room = area->viewport()->height();
                break;
            }
        const bool whole = shown == part->rect();
        const bool fromTop = shown.top() == 0 && shown.width() == part->width() && shown.height() >= qMin(part->height(), room);
        if (!part->isVisible() || (!whole && !fromTop))
            faults << QStringLiteral("the part the state is named for (%1) is not in view: %2 of its %3 px rows shown")
                          .arg(part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className()) : part->objectName())
                          .arg(part->isVisible() ? shown.height() : 0)
                          .arg(part->height());
    }
    return faults;
}

// The checks a run can ask for, by name.
const std::map<QString, Check> &checks()
{
    static const std::map<QString, Check> all = {
        {QStringLiteral("layout"),
         [](const Snapshots::State &state) {
             LayoutCheck::Options options;
             options.opaque = state.frame != Snapshots::Frame::surface;
             return LayoutCheck::run(state.window, options);
         }},
        {QStringLiteral("accessibility"),
         [](const Snapshots::State &state) { return AccessibilityCheck::run(state.window); }},
        {QStringLiteral("picture"), pictureFaults},
    };
    return all;
}

struct Arguments {
    QString language = QStringLiteral("zh_CN");
    QSize window;
    QStringList checks;
    bool pictures = true;
    QString outDir;
    QStringList groups;
    bool valid = true;
};

Arguments parse(int argc, char **argv)
{
    Arguments parsed;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--language") && hasValue) {
            parsed.language = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--window") && hasValue) {
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(QString::fromLocal8Bit(argv[++i]));
            parsed.valid = parsed.valid && size.hasMatch();
            parsed.window = QSize(size.captured(1).toInt(), size.captured(2).toInt());
        } else if (arg == QLatin1String("--check") && hasValue) {
            parsed.checks << QString::fromLocal8Bit(argv[++i]);
            parsed.valid = parsed.valid && checks().count(parsed.checks.last());
        } else if (arg == QLatin1String("--no-pictures")) {
            parsed.pictures = false;
        } else if (arg.startsWith(QLatin1String("--"))) {
            parsed.valid = false;
        } else if (parsed.outDir.isEmpty()) {
            parsed.outDir = arg;
        } else {
            parsed.groups << arg;
        }
    }
    static const QRegularExpression languageShape(QStringLiteral("^[a-z]{2,3}_[A-Z]{2}$"));
    parsed.valid = parsed.valid && !parsed.outDir.isEmpty() && languageShape.match(parsed.language).hasMatch();
    return parsed;
}

int run(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const Arguments arguments = parse(argc, argv);
    QTemporaryDir scratch;
    // Nothing the models touch may land in the user's own folders.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = scratch.path() + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(dir);
        qputenv(name, dir.toLocal8Bit());
    }
    // One language and one clock for every picture.
    qputenv("LANGUAGE", arguments.language.toLocal8Bit());
    qputenv("LC_ALL", (arguments.language + QStringLiteral(".UTF-8")).toLocal8Bit());
    qputenv("TZ", "Asia/Shanghai");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(arguments.language));
    // The desktop's implementations, as the app's root installs them (permission probe, stores).
    AppServices::installPlatform();
    // The application's one style and palette, as the app installs them before any window.
    Theme::applyApplicationStyle();
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    if (!arguments.valid || !scratch.isValid()) {
        QTextStream(stderr) << "usage: talwen-render-surfaces [--language xx_YY] [--window WxH] [--check layout|accessibility|picture] [--no-pictures] "
                               "OUTDIR [GROUP...]"
                            << Qt::endl;
        return 2;
    }
    if (!QDir().mkpath(arguments.outDir)) {
        QTextStream(stderr) << "cannot create " << arguments.outDir << Qt::endl;
        return 1;
    }
    Snapshots::Writer out(arguments.outDir);
    QStringList findings;
    const QSize window = arguments.window.isEmpty() ? Snapshots::defaultWindowSize() : arguments.window;
    const QStringList unknown = Snapshots::forEachState(arguments.groups, scratch.path(), window, [&](const Snapshots::State &state) {
        if (arguments.pictures)
            out.write(state.name, Snapshots::picture(state));
        for (const QString &name : arguments.checks)
            for (const QString &fault : checks().at(name)(state))
                findings << name + QLatin1Char('\t') + state.name + QLatin1Char('\t') + fault;
    });
    if (!unknown.isEmpty()) {
        QTextStream(stderr) << "unknown group among: " << unknown.join(QLatin1Char(' ')) << Qt::endl;
        return 2;
    }
    bool written = true;
    for (const QString &name : arguments.checks) {
        QFile report(arguments.outDir + QLatin1Char('/') + name + QStringLiteral("-check.txt"));
        written = written && report.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream stream(&report);
        for (const QString &line : findings)
            if (line.startsWith(name + QLatin1Char('\t')))
                stream << line.mid(name.size() + 1) << '\n';
    }
    // As the app does on its way out: what a page left running ends before the objects go.
    AppShutdown::finishPendingWork();
    return out.ok() && written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    AppShutdown::endProcess(run(argc, argv));
}
