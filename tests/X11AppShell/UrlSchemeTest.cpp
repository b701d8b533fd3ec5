// The browser's way back into the real program on the test display: a first start in a fresh home
// registers the talwen: and talwen-mac: links with the desktop, and xdg-open then reaches the
// running instance. xdg-open runs without a desktop environment and with a browser that only
// fails, so nothing can fall through to a real browser or the network.
#include "fakes/FakeProductBackend.h"
#include "X11AppShell/ProductLog.h"
#include "X11AppShell/RealProgram.h"
#include "support/EndlessDevice.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>

#include <sys/stat.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using fakes::ScriptedResponse;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's main window as the window manager lists it, or 0.
class MainWindowOnDisplay {
public:
    MainWindowOnDisplay() : m_display(XOpenDisplay(nullptr)) {}
    ~MainWindowOnDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool open() const { return m_display != nullptr; }

    Window find(qint64 pid) const
    {
        for (const Window window : windowList("_NET_CLIENT_LIST")) {
            if (cardinal(window, "_NET_WM_PID") != pid)
                continue;
            XTextProperty name{};
            if (!XGetWMName(m_display, window, &name) || !name.value)
                continue;
            const QByteArray title(reinterpret_cast<const char *>(name.value), int(name.nitems));
            XFree(name.value);
            XWindowAttributes attributes{};
            if (title == "Talwen" && XGetWindowAttributes(m_display, window, &attributes) && attributes.width >= 600)
                return window;
        }
        return 0;
    }
    void minimise(Window window)
    {
        XIconifyWindow(m_display, window, DefaultScreen(m_display));
        XSync(m_display, False);
    }
    bool viewable(Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }
    Window active() const
    {
        const QList<Window> windows = windowList("_NET_ACTIVE_WINDOW");
        return windows.isEmpty() ? 0 : windows.first();
    }

private:
    QList<Window> windowList(const char *property) const
    {
        QList<Window> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, property, False), 0, 4096,
                               False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data) {
            const auto *windows = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                out << Window(windows[i]);
            XFree(data);
        }
        return out;
    }
    qint64 cardinal(Window window, const char *property) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        qint64 value = -1;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success && data) {
            if (count == 1)
                value = qint64(*reinterpret_cast<const unsigned long *>(data));
            XFree(data);
        }
        return value;
    }

    Display *m_display;
};

class UrlSchemes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            GTEST_SKIP() << "needs the test display";
        program = real_program::path();
        if (!QFile::exists(program))
            GTEST_SKIP() << "the program is not built";
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            GTEST_SKIP() << "xdg-utils is not installed (scripts/install-deps adds it)";

        QProcessEnvironment env = real_program::environment(home.path(), backend.baseUrl());
        env.insert(QStringLiteral("HOME"), home.path());
        // No system folders either: only what the program registers is known to the tools.
        const QString dataDirs = home.path() + QStringLiteral("/XDG_DATA_DIRS");
        QDir().mkpath(dataDirs);
        env.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
        // xdg-open without a desktop environment uses mimeapps.list and the desktop entries
        // itself; a browser that only fails turns any fall-through into a failed xdg-open.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
        environment = env;
        configHome = env.value(QStringLiteral("XDG_CONFIG_HOME"));
        dataHome = env.value(QStringLiteral("XDG_DATA_HOME"));

        real_program::routeAnonymousQuota(backend);
    }

    void TearDown() override { stop(); }

    void start()
    {
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, {});
        ASSERT_TRUE(app.waitForStarted(5000));
    }
    void stop()
    {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(3000))
            app.kill();
        app.waitForFinished(3000);
    }

    // Runs a desktop tool from another process, keeping this event loop (and the fake backend)
    // running meanwhile.
    real_program::Finished run(const QString &tool, const QStringList &arguments)
    {
        return real_program::runToEnd(tool, arguments, environment, 15s);
    }
    QString defaultFor(const QString &scheme)
    {
        return run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                QStringLiteral("x-scheme-handler/") + scheme})
            .output.trimmed();
    }

    QString mimeapps() const { return configHome + QStringLiteral("/mimeapps.list"); }
    QString entry() const { return dataHome + QStringLiteral("/applications/talwen.desktop"); }

    real_program::LogLock logLock;
    QString program;
    QTemporaryDir home;
    QProcessEnvironment environment;
    QString configHome;
    QString dataHome;
    fakes::FakeProductBackend backend;
    QProcess app;
};

TEST_F(UrlSchemes, AFirstStartRegistersBothLinksAndXdgOpenReachesTheRunningInstance)
{
    ProductLog log;
    start();
    ASSERT_TRUE(waitUntil([&] { return log.contains("URL schemes: registered the talwen and talwen-mac links in "); }, 15s))
        << log.text().toStdString();
    EXPECT_EQ(defaultFor(QStringLiteral("talwen")), QStringLiteral("talwen.desktop"));
    EXPECT_EQ(defaultFor(QStringLiteral("talwen-mac")), QStringLiteral("talwen.desktop"));
    EXPECT_TRUE(readAll(entry()).contains("Exec=" + QFileInfo(program).canonicalFilePath().toUtf8() + " %u\n"));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - "); }, 15s));

    // Minimised, then brought forward by the link, through a second process that hands it over.
    MainWindowOnDisplay display;
    ASSERT_TRUE(display.open());
    Window window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = display.find(app.processId())) != 0 && display.viewable(window); }, 10s));
    display.minimise(window);
    ASSERT_TRUE(waitUntil([&] { return !display.viewable(window); }, 5s));
    // Another application has the focus, as the browser has when its page opens the link.
    QWidget browser;
    browser.setWindowTitle(QStringLiteral("Browser"));
    browser.resize(400, 300);
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser, 5000));
    EXPECT_EQ(run(QStringLiteral("xdg-open"), {QStringLiteral("talwen://activate")}).exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return display.viewable(window) && display.active() == window; }, 10s))
        << "viewable " << display.viewable(window) << ", active " << display.active() << " (ours " << window << ")";
    EXPECT_TRUE(log.contains("URL scheme received: talwen://activate\n"));

    backend.route("GET", "/order/o1/status", ScriptedResponse::json(200, QJsonObject{{"status", "paid"}, {"plan", "pro"}}));
    EXPECT_EQ(run(QStringLiteral("xdg-open"), {QStringLiteral("talwen://payment-success?orderId=o1&plan=pro")}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Payment confirmed, upgraded to Pro"); }, 10s)) << log.text().toStdString();
    EXPECT_TRUE(log.contains("Payment callback: orderId=o1, plan=pro"));

    // A second start writes nothing.
    stop();
    const QByteArray entryText = readAll(entry());
    const QByteArray listText = readAll(mimeapps());
    const QDateTime entryTime = QFileInfo(entry()).lastModified();
    const QDateTime listTime = QFileInfo(mimeapps()).lastModified();
    ProductLog again;
    start();
    // Up and listening once set up; a link handed over then is routed from the event loop, after
    // the start-up's registration.
    ASSERT_TRUE(waitUntil([&] { return again.contains("Setup complete - "); }, 15s)) << again.text().toStdString();
    EXPECT_EQ(run(QStringLiteral("xdg-open"), {QStringLiteral("talwen://activate")}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return again.contains("URL scheme received: talwen://activate\n"); }, 15s))
        << again.text().toStdString();
    EXPECT_FALSE(again.contains("URL schemes: ")) << again.text().toStdString();
    EXPECT_EQ(readAll(entry()), entryText);
    EXPECT_EQ(readAll(mimeapps()), listText);
    EXPECT_EQ(QFileInfo(entry()).lastModified(), entryTime);
    EXPECT_EQ(QFileInfo(mimeapps()).lastModified(), listTime);
}

TEST_F(UrlSchemes, TheUsersOwnChoiceAndEveryOtherLineAreKept)
{
    const QByteArray before = "# my associations\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                              "[Default Applications]\nx-scheme-handler/talwen-mac=mybrowser.desktop;\ntext/html=firefox.desktop\n";
    QFile file(mimeapps());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    // The user's handler is an installed application: desktop tools skip a default whose entry is
    // missing.
    QDir().mkpath(dataHome + QStringLiteral("/applications"));
    QFile handler(dataHome + QStringLiteral("/applications/mybrowser.desktop"));
    ASSERT_TRUE(handler.open(QIODevice::WriteOnly));
    handler.write("[Desktop Entry]\nType=Application\nName=My Browser\nExec=true %u\n"
                  "MimeType=x-scheme-handler/talwen-mac;\n");
    handler.close();

    ProductLog log;
    start();
    ASSERT_TRUE(waitUntil([&] { return log.contains("URL schemes: registered the talwen and talwen-mac links in "); }, 15s))
        << log.text().toStdString();
    EXPECT_EQ(readAll(mimeapps()), before + "x-scheme-handler/talwen=talwen.desktop;\n");
    EXPECT_EQ(defaultFor(QStringLiteral("talwen")), QStringLiteral("talwen.desktop"));
    EXPECT_EQ(defaultFor(QStringLiteral("talwen-mac")), QStringLiteral("mybrowser.desktop"));
}

// A FIFO in the desktop entry's place would block a plain open at start, and mimeapps.list as a
// link to a zero device would be read without end, both before the event loop runs: the start
// would never hear a link handed over. Both are left alone and the start goes on.
TEST_F(UrlSchemes, NoRegularFileInTheirPlaceHoldsUpTheStartAndBothAreLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(dataHome + QStringLiteral("/applications")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(entry()).constData(), 0600), 0);
    QStringList leftAlone{entry()};
    const QString zero = testing_support::zeroDeviceIn(home.path());
    if (!zero.isEmpty()) {
        ASSERT_TRUE(QFile::link(zero, mimeapps()));
        leftAlone << mimeapps();
    }

    ProductLog log;
    start();
    ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - "); }, 15s)) << log.text().toStdString();
    for (const QString &path : leftAlone) {
        EXPECT_TRUE(waitUntil([&] { return log.contains("URL schemes: " + path + " is not a readable regular file of at most 1 MiB; left alone\n"); }, 15s))
            << log.text().toStdString();
    }
    // A second start hands its link over and the running one routes it from its event loop.
    EXPECT_EQ(real_program::runToEnd(program, {QStringLiteral("talwen://activate")}, environment, 15s).exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return log.contains("URL scheme received: talwen://activate\n"); }, 15s)) << log.text().toStdString();

    struct stat seen {};
    ASSERT_EQ(::lstat(QFile::encodeName(entry()).constData(), &seen), 0);
    EXPECT_TRUE(S_ISFIFO(seen.st_mode));
    if (!zero.isEmpty()) {
        EXPECT_EQ(QFileInfo(mimeapps()).symLinkTarget(), zero);
        ASSERT_EQ(::stat(QFile::encodeName(mimeapps()).constData(), &seen), 0);
        EXPECT_TRUE(S_ISCHR(seen.st_mode));
    }
}

// The program copied to a folder whose path launchers mishandle: after its first start, the link
// opened by xdg-open (which runs the program and waits for it) and by gio (which starts it and
// returns) starts that very copy.
class OddFolders : public UrlSchemes, public ::testing::WithParamInterface<const char *> {
protected:
    // The process running `path`, or 0.
    static qint64 runningCopy(const QString &path)
    {
        const QString wanted = QFileInfo(path).canonicalFilePath();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget() == wanted)
                return pid;
        }
        return 0;
    }
    void endCopy(qint64 pid)
    {
        ::kill(pid_t(pid), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(pid)) || runningCopy(copy) != pid; }, 10s));
    }
    QString copy;
};

TEST_P(OddFolders, XdgOpenAndGioStartTheProgramFromThere)
{
    const QString folder = home.path() + QLatin1Char('/') + QString::fromUtf8(GetParam());
    ASSERT_TRUE(QDir().mkpath(folder));
    copy = folder + QStringLiteral("/talwen");
    ASSERT_TRUE(QFile::copy(program, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    program = copy;

    {
        ProductLog log;
        start();
        ASSERT_TRUE(waitUntil([&] { return log.contains("URL schemes: registered the talwen and talwen-mac links in "); }, 15s))
            << log.text().toStdString();
        stop();
    }
    const QString link = dataHome + QStringLiteral("/talwen/talwen");
    EXPECT_TRUE(readAll(entry()).contains("\nExec=" + link.toUtf8() + " %u\n")) << readAll(entry()).constData();
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());

    {
        ProductLog log;
        QProcess opener;
        opener.setProcessEnvironment(environment);
        opener.start(QStringLiteral("xdg-open"), {QStringLiteral("talwen://activate")});
        ASSERT_TRUE(opener.waitForStarted(5000));
        qint64 pid = 0;
        ASSERT_TRUE(waitUntil([&] { return (pid = runningCopy(copy)) != 0; }, 15s)) << "xdg-open did not start the copy";
        EXPECT_TRUE(waitUntil([&] { return log.contains("URL scheme received: talwen://activate\n"); }, 15s))
            << log.text().toStdString();
        endCopy(pid);
        EXPECT_TRUE(waitUntil([&] { return opener.state() == QProcess::NotRunning; }, 10s));
        EXPECT_EQ(opener.exitCode(), 0);
    }

    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        return;
    {
        ProductLog log;
        EXPECT_EQ(run(QStringLiteral("gio"), {QStringLiteral("open"), QStringLiteral("talwen://activate")}).exitCode, 0);
        qint64 pid = 0;
        ASSERT_TRUE(waitUntil([&] { return (pid = runningCopy(copy)) != 0; }, 15s)) << "gio did not start the copy";
        EXPECT_TRUE(waitUntil([&] { return log.contains("URL scheme received: talwen://activate\n"); }, 15s))
            << log.text().toStdString();
        endCopy(pid);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, OddFolders,
                         ::testing::Values("with space", "with\"quote", "with'quote", "with\\backslash", "100%",
                                           "glob*?[x] $HOME;`id`"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string("folder") + std::to_string(info.index);
                         });

} // namespace
