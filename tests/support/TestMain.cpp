// Entry point of every test program: a QApplication on the offscreen platform unless the
// environment picked one (scripts/test sets xcb for the X11 tests), and private XDG folders so
// that no test touches the user's settings or data.
#include "App/AppServices.h"
#include "App/AppShutdown.h"
#include "Platform/UserDefaults.h"
#include "Utilities/DebugLog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#ifdef TALWEN_LSAN_SUPPRESSIONS
// Read by the sanitizer runtimes at start-up; the environment (LSAN_OPTIONS and the like) still
// overrides them.
extern "C" const char *__lsan_default_options() { return "suppressions=" TALWEN_LSAN_SUPPRESSIONS ":print_suppressions=0"; }
extern "C" const char *__asan_default_options() { return "detect_leaks=1"; }
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1"; }
#endif

namespace {

int runTests(int argc, char **argv)
{
    // X11 test programs ask for xcb; without a display they fall back so their tests can skip.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
        || (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/talwen-test-XXXXXX"));
    const QString root = scratch.path();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = root + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(dir);
        qputenv(name, dir.toLocal8Bit());
    }
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = root + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    // The tests' debug lines go to a scratch file, not into the user's /tmp/talwen-debug.log.
    setDebugLogPathForTesting(root + QStringLiteral("/talwen-debug.log"));

    QApplication app(argc, argv);
    // The desktop's implementations behind the shared accessors, as the application installs
    // them; tests put their fakes in front.
    AppServices::installPlatform();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the app does on its way out: nothing a test left running is cut off unfinished.
    AppShutdown::finishPendingWork();
    UserDefaults::standard().flush();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // The scratch folder and the application object are gone by now; the process ends as the
    // application's does.
    AppShutdown::endProcess(runTests(argc, argv));
}
