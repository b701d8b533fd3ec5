#pragma once
// The pieces every snapshot group shares. Each area of the app registers its states in a file of its
// own under tools/snapshots/ with TALWEN_SNAPSHOT_GROUP, so areas never edit each other's files.
#include "App/AppEngines.h"
#include "App/AppState.h"
#include "Platform/SecureStore.h"
#include "Platform/UserDefaults.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Snapshots {

constexpr qreal scale = 2;

// The neutral backdrop behind surfaces that are not windows of their own.
QColor desktopColour();

// Outside text at the lengths a view must hold: a 60-character name, a 70-character e-mail
// address, a meeting title, a task title and an error message that run long.
namespace LongText {
QString name();
QString email();
QString meetingTitle();
QString taskTitle();
QString error();
} // namespace LongText

// The one instant every snapshot shows: Saturday 7 March 2026, 10:30 local time.
QDateTime fixedNow();

// The account session's tokens for one group's pictures, in memory, never in the desktop's keyring;
// it is the process's store while it lives.
class ScratchSecureStore final : public SecureStore {
public:
    ScratchSecureStore() { SecureStore::setShared(this); }
    ~ScratchSecureStore() override { SecureStore::setShared(nullptr); }
    ScratchSecureStore(const ScratchSecureStore &) = delete;
    ScratchSecureStore &operator=(const ScratchSecureStore &) = delete;

    bool save(const QString &key, const QByteArray &data) override
    {
        m_items.insert(key, data);
        return true;
    }
    std::optional<QByteArray> load(const QString &key) override
    {
        if (!m_items.contains(key))
            return std::nullopt;
        return m_items.value(key);
    }
    void remove(const QString &key) override { m_items.remove(key); }

private:
    QMap<QString, QByteArray> m_items;
};

// A scratch settings file and a fresh AppState on it, signed out, with no quota, and the state's
// engines as the application wires them.
struct Scene {
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppEngines> engines;
};
Scene makeScene(const QString &scratchDir, const QString &name);

void layOut(QWidget *widget);
// The widget at its laid-out size, with `margin` of backdrop around it, at twice the design size.
QImage render(QWidget *widget, const QColor &backdrop, int margin, QWidget::RenderFlags flags);
// The widget resized to `size` first (pages and windows).
QImage renderAt(QWidget *widget, QSize size, const QColor &backdrop = Qt::white);

class Writer {
public:
    explicit Writer(QString dir) : m_dir(std::move(dir)) {}
    bool write(const QString &name, const QImage &image);
    bool ok() const { return m_ok; }

private:
    QString m_dir;
    bool m_ok = true;
};

// How a state is shown before anything looks at it.
enum class Frame {
    window,  // a window of the app: resized to the run's window size
    page,    // a page of the main window: the run's window size less the sidebar
    sheet,   // sheet content: presented by the SheetHost of a plain window of the run's size
    fixed,   // a window or a part with a size of its own (the size given to show())
    surface, // a floating surface or a part at its own size hint
};

// How a state's picture is drawn.
struct Look {
    QColor backdrop = Qt::white;
    int margin = 0;
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
};

// One state, shown at its real size with its layouts settled.
struct State {
    QString group;
    QString name;
    QWidget *widget = nullptr; // what the state is about (a window, a page, a sheet, a surface)
    QWidget *window = nullptr; // the shown top-level widget that holds it
    Frame frame = Frame::window;
    Look look;
    // Draws the picture when a state is more than its window (two windows side by side).
    std::function<QImage()> compose;
    // The part of `widget` the state is named for, when it is not the whole of it (a card further
    // down a page): scrolled into view before anything looks at the state.
    QWidget *subject = nullptr;
};
using StateVisitor = std::function<void(const State &)>;

// The state's picture at twice the design size, as its look says.
QImage picture(const State &state);

// Lets posted layout requests and two turns of the event loop run, so that what is measured or
// drawn is what a user sees.
void settle();

// Scrolls every scroll area that holds `part` so that all of it shows, or as much of it from its
// top as the viewport holds, and lets the result settle.
void bringIntoView(QWidget *part);
// The part of `part` (in its own coordinates) that its window shows: its rectangle clipped by
// every widget it lies in.
QRect shownRect(const QWidget *part);

struct Context {
    QString scratch;   // a private folder for settings files and the like
    QSize windowSize;  // the main window's size in this run
    QString group;
    StateVisitor visit;

    // Shows `widget` as `frame` says (`size` for Frame::fixed; for Frame::sheet the card's size as
    // SheetHost::present takes it), lets it settle, runs `whileShown` (a change made while the
    // state is on screen) and lets it settle again, brings `subject` (the part the state is named
    // for, when not the whole) into view, and hands it to the visitor. A sheet goes back to its
    // owner afterwards; everything else stays where it was put.
    void show(const QString &name, QWidget *widget, Frame frame, QSize size = {}, const Look &look = {},
              const std::function<void()> &whileShown = {}, QWidget *subject = nullptr);
    // A state whose picture is composed by hand; `widget` is still what the checks look at.
    void show(const QString &name, QWidget *widget, Frame frame, QSize size, std::function<QImage()> compose);
};

using GroupFunction = std::function<void(Context &)>;
struct Group {
    QString name;
    GroupFunction render;
};
std::vector<Group> &groups();

struct Registrar {
    Registrar(const char *name, GroupFunction render);
};

// The window size the app opens with.
QSize defaultWindowSize();

// Runs the registered groups named in `wanted` (all when empty) and calls `visit` with each of
// their states, shown and settled. Returns the names of wanted groups that do not exist.
QStringList forEachState(const QStringList &wanted, const QString &scratch, QSize windowSize, const StateVisitor &visit);

} // namespace Snapshots

#define TALWEN_SNAPSHOT_CONCAT_(a, b) a##b
#define TALWEN_SNAPSHOT_CONCAT(a, b) TALWEN_SNAPSHOT_CONCAT_(a, b)
// Registers a group of states: TALWEN_SNAPSHOT_GROUP("surfaces", renderSurfaces);
#define TALWEN_SNAPSHOT_GROUP(name, function) \
    static const Snapshots::Registrar TALWEN_SNAPSHOT_CONCAT(snapshotGroup_, __LINE__)(name, function)
