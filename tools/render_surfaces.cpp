// talwen-render-surfaces OUTDIR [GROUP...]
//
// Renders the app's windows, pages, sheets and surfaces in the states worth looking at, each to
// OUTDIR/<state>.png at twice the design size; with GROUP arguments only those groups. Every picture
// shows the same fixed instant in Simplified Chinese with the same fonts, and never touches the
// user's own folders. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "snapshots/SnapshotKit.h"

#include "App/AppServices.h"
#include "App/AppShutdown.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    // Nothing the models touch may land in the user's own folders.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = scratch.path() + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(dir);
        qputenv(name, dir.toLocal8Bit());
    }
    // One language and one clock for every picture.
    qputenv("LANGUAGE", "zh_CN");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("TZ", "Asia/Shanghai");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The desktop's implementations, as the app's root installs them (permission probe, stores).
    AppServices::installPlatform();
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || !scratch.isValid()) {
        QTextStream(stderr) << "usage: talwen-render-surfaces OUTDIR [GROUP...]" << Qt::endl;
        return 2;
    }
    const QString outDir = args.at(1);
    const QStringList wanted = args.mid(2);
    if (!QDir().mkpath(outDir)) {
        QTextStream(stderr) << "cannot create " << outDir << Qt::endl;
        return 1;
    }
    Snapshots::Writer out(outDir);
    int rendered = 0;
    for (const Snapshots::Group &group : Snapshots::groups()) {
        if (!wanted.isEmpty() && !wanted.contains(group.name))
            continue;
        Snapshots::Context context{out, scratch.path()};
        group.render(context);
        ++rendered;
    }
    if (!wanted.isEmpty() && rendered != wanted.size()) {
        QTextStream(stderr) << "unknown group among: " << wanted.join(QLatin1Char(' ')) << Qt::endl;
        return 2;
    }
    // As the app does on its way out: what a page left running ends before the objects go.
    AppShutdown::finishPendingWork();
    return out.ok() ? 0 : 1;
}
