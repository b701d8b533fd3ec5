#include "UI/Common/ArrowKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>
#include <climits>

ArrowKeys::ArrowKeys(Kind kind, QObject *owner)
    : QObject(owner)
    , m_kind(kind)
{
}

void ArrowKeys::setMembers(const QList<QWidget *> &members)
{
    for (const QPointer<QWidget> &old : std::as_const(m_members))
        if (old && !members.contains(old.data()))
            old->removeEventFilter(this);
    m_members.clear();
    for (QWidget *member : members) {
        if (!member)
            continue;
        // Installed again only where it is new: a second filter would move twice per key.
        member->removeEventFilter(this);
        member->installEventFilter(this);
        m_members << member;
    }
    // Tab visits the members in the order given, wherever each one was made.
    for (qsizetype i = 1; i < m_members.size(); ++i)
        if (m_members.at(i - 1)->window() == m_members.at(i)->window())
            QWidget::setTabOrder(m_members.at(i - 1), m_members.at(i));
}

QList<QWidget *> ArrowKeys::members() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &member : m_members)
        if (member)
            result << member.data();
    return result;
}

bool ArrowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *from = static_cast<QWidget *>(watched);
    const bool rtl = from->layoutDirection() == Qt::RightToLeft;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A list moves up and down only; sideways keys stay with the row.
        if (m_kind == Kind::rows)
            return false;
        step = (key->key() == Qt::Key_Right) != rtl ? 1 : -1;
        break;
    case Qt::Key_Home:
        step = INT_MIN;
        break;
    case Qt::Key_End:
        step = INT_MAX;
        break;
    default:
        return false;
    }
    key->accept();
    move(from, step);
    // Taken even at an end: the button's own arrow handling would move the focus out of the group.
    return true;
}

void ArrowKeys::move(QWidget *from, int step)
{
    QList<QWidget *> reachable;
    for (const QPointer<QWidget> &member : std::as_const(m_members))
        if (member && (member == from || (member->isVisible() && member->isEnabled())))
            reachable << member.data();
    const qsizetype at = reachable.indexOf(from);
    if (at < 0 || reachable.isEmpty())
        return;
    qsizetype to = at;
    if (step == INT_MIN)
        to = 0;
    else if (step == INT_MAX)
        to = reachable.size() - 1;
    else
        to = std::clamp<qsizetype>(at + step, 0, reachable.size() - 1);
    if (to == at)
        return;
    QPointer<QWidget> target = reachable.at(to);
    target->setFocus(to > at ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *parent = target->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
            scroll->ensureWidgetVisible(target, 0, 8);
            break;
        }
    }
    if (m_kind == Kind::choice) {
        auto *button = qobject_cast<QAbstractButton *>(target.data());
        // The choice follows the focus; clicking may rebuild the group, so the target is re-checked.
        if (button && !button->isChecked())
            button->click();
    }
}
