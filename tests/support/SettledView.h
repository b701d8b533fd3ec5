#pragma once
// Shows a view as the user sees it (at its real size, after its layouts have settled) and finds
// the words that its layouts cut off.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace testing_support {

// Lets posted layout requests run and the event loop turn twice, so that geometry is final.
inline void settleLayouts()
{
    for (int turn = 0; turn < 2; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

inline void showSettled(QWidget &view, QSize size)
{
    view.resize(size);
    view.show();
    settleLayouts();
}

// The widget's names from the window down, for failure messages.
inline QString objectPath(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return parts.join(QLatin1Char('/'));
}

// A shown word-wrapping label that is lower than its text needs at its width.
inline bool isCut(const QLabel *label)
{
    return label->isVisible() && label->wordWrap() && !label->text().isEmpty()
        && label->height() < label->heightForWidth(label->width());
}

// Every shown word-wrapping label under `root` that is cut, with the height it has and needs.
inline QStringList cutLabels(const QWidget *root)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (isCut(label))
            found << QStringLiteral("%1 \"%2\" %3 < %4")
                         .arg(objectPath(label), label->text())
                         .arg(label->height())
                         .arg(label->heightForWidth(label->width()));
    return found;
}

} // namespace testing_support
