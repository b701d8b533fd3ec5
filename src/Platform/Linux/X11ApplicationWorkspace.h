#pragma once
#include "Platform/ApplicationWorkspace.h"

#include <QHash>

#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

// Activation tracking through the EWMH _NET_ACTIVE_WINDOW property of the root window: a
// connection of its own selects property changes on the root window and is read whenever its
// socket turns readable (no polling). An application is named by its window's WM_CLASS class,
// else its _NET_WM_NAME, else the process name; its process id comes from _NET_WM_PID. Without
// a display, or without an EWMH window manager, no activation is ever reported.
class X11ApplicationWorkspace final : public ApplicationWorkspace {
    Q_OBJECT
public:
    explicit X11ApplicationWorkspace(QObject *parent = nullptr);
    ~X11ApplicationWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<QString> runningApplicationName(qint32 pid) override;

    bool isConnected() const { return m_display != nullptr; }

private:
    void readEvents();
    void scheduleRead();
    unsigned long activeWindow();
    std::optional<RunningApplication> applicationOf(unsigned long window);
    std::optional<qint32> windowPid(unsigned long window);
    QString windowApplicationName(unsigned long window);

    Display *m_display = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    unsigned long m_root = 0;
    unsigned long m_activeWindowAtom = 0;
    unsigned long m_pidAtom = 0;
    unsigned long m_nameAtom = 0;
    unsigned long m_utf8Atom = 0;
    bool m_readScheduled = false;
    // The name each process had when its window was last seen, for lookups by process id.
    QHash<qint32, QString> m_names;
};
