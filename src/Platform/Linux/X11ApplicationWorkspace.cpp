/*
 * Reports which application owns the focused window by watching the root window's
 * _NET_ACTIVE_WINDOW property over an Xlib connection opened only for this. The constructor
 * selects property changes on the root and hands the connection's socket to a notifier. readEvents
 * drains the queue and, for each batch that changed the active window, resolves it through
 * activeWindow and applicationOf and emits applicationActivated. Names seen this way are kept by
 * process id so runningApplicationName can answer later. frontmostApplication queries directly and
 * then queues a read, since its round trips may have pulled events off the socket.
 */
#include "Platform/Linux/X11ApplicationWorkspace.h"

#include "Platform/Linux/X11ErrorFilter.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Reads the kernel's short command name of a process, or returns empty when the file cannot be
// opened (for instance, the process is gone); trimmed drops the newline that /proc appends.
QString processName(qint32 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

// Checks for the process directory under /proc; ids of zero or below never count as running.
bool processRuns(qint32 pid)
{
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

X11ApplicationWorkspace::X11ApplicationWorkspace(QObject *parent)
    : ApplicationWorkspace(parent)
{
    // Without a display every other member keeps its default, and the methods that talk to X test
    // m_display first.
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    // Registered before any request, so an error such as a window that vanished between reading
    // _NET_ACTIVE_WINDOW and reading its properties is ignored instead of reaching Xlib's default
    // handler.
    X11ErrorFilter::ignoreErrorsOn(m_display);
    m_root = DefaultRootWindow(m_display);
    m_activeWindowAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    m_nameAtom = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8Atom = XInternAtom(m_display, "UTF8_STRING", False);
    // Only property changes on the root are selected; the flush sends that selection before the
    // notifier starts waiting on the socket.
    XSelectInput(m_display, m_root, PropertyChangeMask);
    XFlush(m_display);

    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11ApplicationWorkspace::readEvents);
}

X11ApplicationWorkspace::~X11ApplicationWorkspace()
{
    m_notifier.reset();
    if (m_display) {
        X11ErrorFilter::forget(m_display);
        XCloseDisplay(m_display);
    }
}

void X11ApplicationWorkspace::readEvents()
{
    // Cleared first, so a frontmostApplication call made by a slot of the signal below can queue
    // another read.
    m_readScheduled = false;
    if (!m_display)
        return;
    // A round trip reads events into Xlib's queue without the socket turning readable again, so
    // the queue is drained until it stays empty.
    while (XPending(m_display) > 0) {
        // Several changes in one batch collapse into a single lookup, since only the window active
        // now can be read anyway.
        bool activeWindowChanged = false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == m_root
                && event.xproperty.atom == m_activeWindowAtom)
                activeWindowChanged = true;
        }
        // The outer loop tests XPending again because the property reads below are round trips
        // that may queue new events.
        if (!activeWindowChanged)
            continue;
        // activeWindow returns 0 when the property is missing or malformed, as without an EWMH
        // window manager; nothing is reported then.
        const unsigned long window = activeWindow();
        if (window == 0)
            continue;
        if (const auto application = applicationOf(window)) {
            m_names.insert(application->pid, application->name);
            // A slot may delete this object; the guard sees that and returns before any member is
            // touched again.
            const QPointer<X11ApplicationWorkspace> self(this);
            Q_EMIT applicationActivated(*application);
            if (!self)
                return;
        }
    }
}

void X11ApplicationWorkspace::scheduleRead()
{
    // At most one queued read is pending at a time.
    if (m_readScheduled || !m_display)
        return;
    m_readScheduled = true;
    // Queued rather than called directly, so events read during the caller's round trip are
    // handled from the event loop, not inside frontmostApplication.
    QMetaObject::invokeMethod(this, &X11ApplicationWorkspace::readEvents, Qt::QueuedConnection);
}

std::optional<RunningApplication> X11ApplicationWorkspace::frontmostApplication()
{
    if (!m_display)
        return std::nullopt;
    const unsigned long window = activeWindow();
    auto application = window ? applicationOf(window) : std::nullopt;
    scheduleRead();
    return application;
}

std::optional<QString> X11ApplicationWorkspace::runningApplicationName(qint32 pid)
{
    if (!processRuns(pid))
        return std::nullopt;
    // A name learnt from a window wins; otherwise the kernel's command name, which may itself be
    // empty.
    const QString known = m_names.value(pid);
    return known.isEmpty() ? processName(pid) : known;
}

unsigned long X11ApplicationWorkspace::activeWindow()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long window = 0;
    // Asks for one 32-bit item of type WINDOW; a missing property, another type or another format
    // leaves window at 0.
    if (XGetWindowProperty(m_display, m_root, m_activeWindowAtom, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success
        && data) {
        if (type == XA_WINDOW && format == 32 && count == 1)
            window = reinterpret_cast<unsigned long *>(data)[0];
        XFree(data);
    }
    return window;
}

std::optional<RunningApplication> X11ApplicationWorkspace::applicationOf(unsigned long window)
{
    // Without a process id no application is reported, even when the window has a class or title.
    const auto pid = windowPid(window);
    if (!pid)
        return std::nullopt;
    RunningApplication application;
    application.pid = *pid;
    application.name = windowApplicationName(window);
    if (application.name.isEmpty())
        application.name = processName(*pid);
    return application;
}

std::optional<qint32> X11ApplicationWorkspace::windowPid(unsigned long window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<qint32> pid;
    if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            const unsigned long value = reinterpret_cast<unsigned long *>(data)[0];
            // Zero and values beyond a positive qint32 are rejected: 4294967295 yields no pid, not
            // -1.
            if (value > 0 && value <= 0x7fffffff)
                pid = qint32(value);
        }
        XFree(data);
    }
    return pid;
}

QString X11ApplicationWorkspace::windowApplicationName(unsigned long window)
{
    QString name;
    XClassHint hint {};
    // Both strings are allocated by Xlib for the caller, so res_name is freed even though only
    // res_class is used.
    if (XGetClassHint(m_display, window, &hint)) {
        if (hint.res_class)
            name = QString::fromLocal8Bit(hint.res_class);
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }
    if (!name.isEmpty())
        return name;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is in 32-bit units, so at most 1024 bytes of the UTF-8 title are read and a
    // longer one is cut there.
    if (XGetWindowProperty(m_display, window, m_nameAtom, 0, 256, False, m_utf8Atom, &type, &format, &count,
                           &after, &data) == Success
        && data) {
        // A title stored under any type other than UTF8_STRING is ignored, and the name stays
        // empty.
        if (type == m_utf8Atom && format == 8)
            name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
        XFree(data);
    }
    return name;
}
