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
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Snapshots {

constexpr qreal scale = 2;

// The neutral backdrop behind surfaces that are not windows of their own.
QColor desktopColour();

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

struct Context {
    Writer &out;
    QString scratch; // a private folder for settings files and the like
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

} // namespace Snapshots

#define TALWEN_SNAPSHOT_CONCAT_(a, b) a##b
#define TALWEN_SNAPSHOT_CONCAT(a, b) TALWEN_SNAPSHOT_CONCAT_(a, b)
// Registers a group of states: TALWEN_SNAPSHOT_GROUP("surfaces", renderSurfaces);
#define TALWEN_SNAPSHOT_GROUP(name, function) \
    static const Snapshots::Registrar TALWEN_SNAPSHOT_CONCAT(snapshotGroup_, __LINE__)(name, function)
