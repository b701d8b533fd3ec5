#pragma once
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

class LazyColumn;
class QVariantAnimation;

// A scroll view over one LazyColumn that can follow the end of the list: while the end is in view
// (within a pixel) the list "sticks" to it, and rows that grow, new rows and a viewport that
// changes size keep the end in view; once the user scrolls away (wheel, scroll bar, keys) it stays
// where it is until the user scrolls back to the end. A glide eases to the end (a new turn); a
// glide under way aims at the new end when the list grows meanwhile, and a scroll of the user
// stops it.
//
//   auto *view = new LazyListView(parent);
//   view->column()->setRowBuilder(...);   // see LazyColumn
//   view->column()->setKeys(ids);
//   view->glideToEnd(200);                // or scrollToEnd() to jump
//   view->scrollToKey(id);                // bring a row into view
//
// Keys: Up/Down, Page Up/Down, Home/End (and Ctrl+Home/End) scroll the list when it has the focus.
class LazyListView : public QScrollArea {
    Q_OBJECT
public:
    explicit LazyListView(QWidget *parent = nullptr);

    LazyColumn *column() const { return m_column; }

    // Whether growth keeps the end in view while the list sticks to it (the default). A list that
    // moves only when told (glideToEnd) turns it off.
    void setFollowsGrowth(bool follows);
    bool sticksToEnd() const { return m_sticksToEnd; }

    void scrollToEnd();
    // Eases to the end over `milliseconds` (ease-out); jumps when animations are frozen.
    void glideToEnd(int milliseconds);
    // The next change of the scroll range glides to the new end instead of jumping.
    void glideOnNextGrowth(int milliseconds);
    bool isGliding() const;
    // Brings a row into view, its top at the top (or its bottom at the bottom) of the view.
    void scrollToKey(const QUuid &key, bool alignBottom = false);

Q_SIGNALS:
    void sticksToEndChanged(bool sticks);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSticks(bool sticks);
    void setValueQuietly(int value);
    void onRangeChanged();
    void onValueChanged(int value);

    LazyColumn *m_column;
    bool m_followsGrowth = true;
    bool m_sticksToEnd = true;
    bool m_scrolling = false;
    int m_glideNextMilliseconds = 0;
    QPointer<QVariantAnimation> m_glide;
};
