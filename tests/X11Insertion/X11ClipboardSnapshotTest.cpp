// The clipboard's owner is another X client that is slow to serve some formats: it refuses the
// first request for each of them, as a busy owner whose answer does not come in time looks to
// Qt. Its contents must still come back whole after a snapshot and a restore. The owner runs on
// a connection and thread of its own, since the snapshot holds up this program's main thread.
#include "Platform/Linux/QtClipboard.h"
#include "support/RunSync.h"
#include "support/X11PasteTarget.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing_support::onX11;
using testing_support::waitUntil;

namespace {

// Owns CLIPBOARD as a separate X client, serving each entry of `m_formats` under the atom of its
// name. It refuses the first request for every name in `m_refuseNext` and counts every request by
// target name, refused ones included. `serve` runs on the owner's thread; the test thread only
// reads the atomics and `requestsFor`.
class SlowClipboardOwner {
public:
    // `formats`: name → bytes; the names in `refusedOnce` are refused on their first request.
    SlowClipboardOwner(std::map<std::string, std::string> formats, std::set<std::string> refusedOnce)
        : m_formats(std::move(formats))
        , m_refuseNext(std::move(refusedOnce))
    {
        // The body runs after every member initializer, so the thread never sees an unbuilt map or
        // flag.
        m_thread = std::thread([this] { serve(); });
    }
    // `m_stop` is checked after each poll of at most 20 ms, so `join` waits roughly one poll
    // period.
    ~SlowClipboardOwner()
    {
        m_stop = true;
        m_thread.join();
    }

    // Becomes false again on SelectionClear, when another client such as the restore takes the
    // clipboard.
    bool owns() const { return m_owns; }
    bool failed() const { return m_failed; }

    // Counts per atom name, TARGETS included; a name never asked for gives 0. Locked because the
    // owner's thread writes the map.
    int requestsFor(const std::string &format) const
    {
        std::lock_guard guard(m_mutex);
        const auto it = m_requests.find(format);
        return it == m_requests.end() ? 0 : it->second;
    }

private:
    void serve()
    {
        // A connection of its own keeps answering while the test's main thread, and Qt's
        // connection with it, is held up in the snapshot.
        Display *display = XOpenDisplay(nullptr);
        if (!display) {
            m_failed = true;
            return;
        }
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const Atom targets = XInternAtom(display, "TARGETS", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        // XSetSelectionOwner does not report failure, so ownership is read back to confirm it.
        m_owns = XGetSelectionOwner(display, clipboard) == window;
        m_failed = !m_owns;

        while (!m_stop) {
            // Drains every queued event before sleeping, so a burst of requests is answered in one
            // pass.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionClear)
                    m_owns = false;
                else if (event.type == SelectionRequest)
                    answer(display, event.xselectionrequest, targets);
            }
            // Sleeps until the connection is readable or 20 ms pass, so a stop request is seen
            // even when no events come.
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, 20);
        }
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void answer(Display *display, const XSelectionRequestEvent &request, Atom targets)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // A requestor that names no property gets the reply under the target atom, as ICCCM
        // prescribes.
        reply.property = request.property == None ? request.target : request.property;

        // The count is taken before any decision, so a refused request is still counted.
        char *atomName = XGetAtomName(display, request.target);
        const std::string name = atomName ? atomName : "";
        XFree(atomName);
        {
            std::lock_guard guard(m_mutex);
            ++m_requests[name];
        }
        // The TARGETS reply lists TARGETS itself and then each format: with the test's four
        // formats, five 32-bit atoms.
        if (request.target == targets) {
            std::vector<Atom> offered{targets};
            for (const auto &[format, bytes] : m_formats)
                offered.push_back(XInternAtom(display, format.c_str(), False));
            XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(offered.data()), int(offered.size()));
        } else if (const auto it = m_formats.find(name); it == m_formats.end()) {
            // An unknown target is refused by replying with no property.
            reply.property = None;
        } else if (m_refuseNext.erase(name) > 0) {
            reply.property = None;
        } else {
            // Bytes go out unchanged as 8-bit data typed as the requested target, embedded NULs
            // included; an empty entry gives a zero-length property.
            XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(it->second.data()), int(it->second.size()));
        }
        // With no event mask the SelectionNotify reaches the client that created the requestor
        // window; the flush sends it now rather than at the next loop.
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
        XFlush(display);
    }

    const std::map<std::string, std::string> m_formats;
    std::set<std::string> m_refuseNext; // only touched by the owner's thread
    // Guards only `m_requests`; mutable so the const `requestsFor` can lock it.
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_requests;
    std::atomic_bool m_owns = false;
    std::atomic_bool m_failed = false;
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

TEST(X11ClipboardSnapshotTest, FormatsASlowOwnerRefusesAtFirstComeBackAndAnEmptyOneIsLeftOut)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";

    const std::string html = "<b>slow</b>";
    // The length is given explicitly, or construction would stop at the leading NUL and give an
    // empty string.
    const std::string custom("\x00\x02slow", 6);
    SlowClipboardOwner owner({{"UTF8_STRING", "held ✓"},
                              {"text/html", html},
                              {"application/x-talwen-slow", custom},
                              {"application/x-talwen-empty", ""}},
                             {"text/html", "application/x-talwen-slow"});
    // Waits for either outcome so a failed owner ends the test at once rather than after the
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return owner.owns() || owner.failed(); }, 10s));
    ASSERT_TRUE(owner.owns());

    // This program learns of the new owner through an X event; until then Qt lists the formats
    // of the one before.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Until Qt has read the new owner's TARGETS, a snapshot would copy the previous contents.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QMimeData *data = clipboard->mimeData();
            return data && data->formats().contains(QStringLiteral("application/x-talwen-slow"));
        },
        10s));

    QtClipboard system;
    const ClipboardSnapshot snapshot = system.snapshot();
    ASSERT_EQ(snapshot.size(), 1);
    const QMap<QString, QByteArray> item = snapshot.first();
    // The owner's UTF8_STRING shows up in Qt as "text/plain".
    EXPECT_EQ(item.value(QStringLiteral("text/plain")), QByteArray("held ✓"));
    EXPECT_EQ(item.value(QStringLiteral("text/html")), QByteArray::fromStdString(html));
    EXPECT_EQ(item.value(QStringLiteral("application/x-talwen-slow")), QByteArray::fromStdString(custom));
    EXPECT_FALSE(item.contains(QStringLiteral("application/x-talwen-empty")));
    // Exactly two: the refusal and one retry, with no third request.
    EXPECT_EQ(owner.requestsFor("text/html"), 2) << "asked again once it was refused, and no more";
    EXPECT_GE(owner.requestsFor("application/x-talwen-empty"), 1);
    // At least one request proves the empty format was tried; the upper bound keeps a zero-length
    // answer from being retried without end.
    EXPECT_LE(owner.requestsFor("application/x-talwen-empty"), 4) << "an empty format is asked only a few times";

    system.restore(snapshot);
    // The restore takes ownership, so the owner receives SelectionClear and reports false.
    EXPECT_TRUE(waitUntil([&] { return !owner.owns(); }, 5s)) << "the restore took the clipboard";
    ASSERT_TRUE(clipboard->ownsClipboard());
    const QMimeData *restored = clipboard->mimeData();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->data(QStringLiteral("text/plain")), QByteArray("held ✓"));
    EXPECT_EQ(restored->data(QStringLiteral("text/html")), QByteArray::fromStdString(html));
    EXPECT_EQ(restored->data(QStringLiteral("application/x-talwen-slow")), QByteArray::fromStdString(custom));
}

} // namespace
