#include "Platform/Linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QThread>

#include <chrono>

namespace {

// Bounds on asking a listed format again (see snapshot()).
constexpr int snapshotReadRounds = 4;
constexpr std::chrono::milliseconds snapshotRetryWindow{1500};
constexpr std::chrono::milliseconds snapshotRetryPause{10};

// On X11 the selection protocol's own targets show up among the formats; they describe the
// current owner, not the contents, and our own ownership answers them anew.
bool isSelectionProtocolTarget(const QString &format)
{
    static const QStringList targets = {
        QStringLiteral("TARGETS"),         QStringLiteral("TIMESTAMP"),      QStringLiteral("MULTIPLE"),
        QStringLiteral("SAVE_TARGETS"),    QStringLiteral("DELETE"),         QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
    };
    return targets.contains(format);
}

} // namespace

QtClipboard::QtClipboard(QObject *parent)
    : QObject(parent)
    , m_clipboard(QGuiApplication::clipboard())
{
    if (m_clipboard) {
        connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++m_changes;
        });
    }
}

ClipboardSnapshot QtClipboard::snapshot()
{
    ClipboardSnapshot items;
    if (!m_clipboard)
        return items;
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return items;
    const QStringList formats = data->formats();
    if (formats.isEmpty())
        return items;
    // The system clipboard holds a single item; its formats are read one by one. An owner that
    // lists a format may still refuse or answer empty while it is busy, so once every format had
    // its turn, the listed formats that came back empty are asked again, for a few rounds that
    // start within a short time: the paste waits on this on the main thread. What is still empty
    // after that counts as unreadable; an owner that truly offers an empty format costs only
    // these few quick answers.
    QMap<QString, QByteArray> item;
    QStringList unread;
    for (const QString &format : formats) {
        if (!isSelectionProtocolTarget(format))
            unread.append(format);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (int round = 0; round < snapshotReadRounds && !unread.isEmpty(); ++round) {
        if (round > 0) {
            // Past this, a request ran into the platform's own wait: the owner is too slow for a
            // paste, and Qt would take its late answer for the answer to our next request.
            if (elapsed.elapsed() >= snapshotRetryWindow.count())
                break;
            QThread::msleep(static_cast<unsigned long>(snapshotRetryPause.count()) * round);
        }
        QStringList stillEmpty;
        for (const QString &format : std::as_const(unread)) {
            const QByteArray bytes = data->data(format);
            if (bytes.isEmpty())
                stillEmpty.append(format);
            else
                item.insert(format, bytes);
        }
        unread = stillEmpty;
    }
    items.append(item);
    return items;
}

void QtClipboard::setString(const QString &text)
{
    if (!m_clipboard)
        return;
    auto *data = new QMimeData;
    data->setText(text);
    m_clipboard->setMimeData(data, QClipboard::Clipboard); // the clipboard takes ownership
    noteOwnWrite();
}

void QtClipboard::restore(const ClipboardSnapshot &items)
{
    if (!m_clipboard)
        return;
    if (items.isEmpty()) {
        m_clipboard->clear(QClipboard::Clipboard);
        ++m_changes; // a clear of a clipboard we did not own may not be signalled
        m_ownsOurWrite = false;
        return;
    }
    // One item is all the system clipboard can hold: later items add the formats the earlier
    // ones lack.
    auto *data = new QMimeData;
    for (const auto &item : items) {
        for (auto it = item.cbegin(); it != item.cend(); ++it) {
            if (!data->hasFormat(it.key()))
                data->setData(it.key(), it.value());
        }
    }
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
    noteOwnWrite();
}

quint64 QtClipboard::changeCount()
{
    if (m_ownsOurWrite && m_clipboard && !m_clipboard->ownsClipboard()) {
        // Somebody else took the clipboard; the change signal may still be on its way.
        m_ownsOurWrite = false;
        ++m_changes;
    }
    return m_changes;
}

void QtClipboard::noteOwnWrite()
{
    // Our own write moves the counter through the change signal on most platforms; count it
    // here as well so that a platform that stays silent still moves it.
    ++m_changes;
    m_ownsOurWrite = m_clipboard && m_clipboard->ownsClipboard();
}
