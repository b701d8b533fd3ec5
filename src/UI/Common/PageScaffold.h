#pragma once
#include <QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// The body the scrolling pages of the main window share: the page's background, its header, and
// below it a scrolling, centred column at most `columnWidth` wide, inset 24 px with 24 px between
// its cards. The page adds its cards to `cards`, then calls finish().
struct PageScaffold {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *cards = nullptr;

    static PageScaffold build(QWidget *page, const QString &title, const QString &subtitle, int columnWidth);
    // Ends the cards with a stretch (they stay at the top) and puts the filled column in the
    // scroll area: the scroll area sizes its content from what is there when it takes it.
    void finish() const;

private:
    QWidget *m_canvas = nullptr;
};
