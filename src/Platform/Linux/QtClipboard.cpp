#include "Platform/Linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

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
    // The system clipboard holds a single item; its formats are read one by one, and a format
    // that yields no bytes counts as unreadable.
    QMap<QString, QByteArray> item;
    for (const QString &format : formats) {
        if (isSelectionProtocolTarget(format))
            continue;
        const QByteArray bytes = data->data(format);
        if (!bytes.isEmpty())
            item.insert(format, bytes);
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
