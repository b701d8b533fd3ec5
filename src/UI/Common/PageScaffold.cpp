/*
 * Builds a page body in two steps. build paints the page's background, adds a PageHeader and a
 * scroll area, prepares a canvas that centres a width-capped column of cards, and returns the
 * pieces; finish, called after the page has added its cards, closes the card list with a stretch
 * and hands the canvas to the scroll area.
 */
#include "UI/Common/PageScaffold.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

PageScaffold PageScaffold::build(QWidget *page, const QString &title, const QString &subtitle, int columnWidth)
{
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Theme::background());
    page->setPalette(palette);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PageHeader(title, subtitle, page));

    PageScaffold scaffold;
    scaffold.scroll = new QScrollArea(page);
    scaffold.scroll->setFrameShape(QFrame::NoFrame);
    scaffold.scroll->setWidgetResizable(true);
    scaffold.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scaffold.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The cards' controls are the Tab stops; the area itself would be a stop that says nothing.
    scaffold.scroll->setFocusPolicy(Qt::NoFocus);
    // The canvas is not yet the scroll area's widget; it is attached only in finish, once the
    // column is filled.
    scaffold.m_canvas = new QWidget(scaffold.scroll);
    auto *centring = new QHBoxLayout(scaffold.m_canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    scaffold.column = new QWidget(scaffold.m_canvas);
    scaffold.column->setMaximumWidth(columnWidth);
    scaffold.cards = new QVBoxLayout(scaffold.column);
    scaffold.cards->setContentsMargins(24, 24, 24, 24);
    scaffold.cards->setSpacing(24);
    // The column grows to its maximum width; what is left goes to the two sides equally.
    centring->addStretch(0);
    centring->addWidget(scaffold.column, 1);
    centring->addStretch(0);
    // The header has no stretch and the scroll area stretch 1, so the scrolling body takes all the
    // height below the header.
    layout->addWidget(scaffold.scroll, 1);
    return scaffold;
}

void PageScaffold::finish() const
{
    cards->addStretch(1);
    scroll->setWidget(m_canvas);
    // The viewport stops filling so the page's background colour shows behind the cards.
    scroll->viewport()->setAutoFillBackground(false);
}
