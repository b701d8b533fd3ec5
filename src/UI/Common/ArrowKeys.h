#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Arrow keys within a group of controls, as the desktop's own pickers and lists answer them. Tab
// still visits every member; the arrows move between them without leaving the group.
//
//   choice  a choice of one (segments, a list of styles or packs): Left/Up and Right/Down move
//           to the previous or next member and click it, so the choice follows, as radio buttons
//           do. Home and End go to the first and the last.
//   rows    the rows of a list (history, tasks): Up and Down move the current row (the focus)
//           without opening it, Home and End go to the first and the last; Return opens the row
//           as a click would (the row's own key handling). The row moved to is scrolled into view.
//
// The group belongs to `owner` (usually the view that builds the members); a view that rebuilds
// its rows hands the new list again:
//
//   m_styleKeys = new ArrowKeys(ArrowKeys::Kind::choice, this);
//   m_styleKeys->setMembers({rowA, rowB, rowC});
class ArrowKeys final : public QObject {
    Q_OBJECT
public:
    enum class Kind { choice, rows };

    ArrowKeys(Kind kind, QObject *owner);

    Kind kind() const { return m_kind; }
    // In reading order, which Tab follows too. Members that are hidden or disabled are passed over.
    void setMembers(const QList<QWidget *> &members);
    template <typename Widget>
    void setMembers(const QList<Widget *> &members)
    {
        setMembers(QList<QWidget *>(members.cbegin(), members.cend()));
    }
    QList<QWidget *> members() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Moves from `from` by `step` members (negative: back); ±large steps stop at the ends.
    void move(QWidget *from, int step);

    Kind m_kind;
    QList<QPointer<QWidget>> m_members;
};
