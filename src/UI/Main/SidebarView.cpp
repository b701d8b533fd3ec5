/*
 * Builds the fixed-width sidebar as one column: a header with the icon and the product name, one
 * row per page from pageList, a stretch, the settings row, a divider and the profile footer. A
 * row's click only emits pageSelected. The selection moves only through setCurrentPage, which
 * records the page and updates every row in m_items. ArrowKeys links the rows for Up and Down in
 * the same top-to-bottom order as the layout.
 */
#include "UI/Main/SidebarView.h"

#include "UI/Common/ArrowKeys.h"
#include "UI/Common/Theme.h"
#include "UI/Main/SidebarItem.h"
#include "UI/Main/UserProfileFooter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The application's icon, 22 × 22 with rounded corners; a green rounded square when none is set.
QPixmap headerIcon(qreal ratio)
{
    const int size = 22;
    // The pixmap is sized in device pixels and tagged with the ratio, so at a ratio of 2 it holds
    // 44 × 44 pixels but lays out as 22 × 22.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 5, 5);
    // The rounded clip path rounds the corners of both the window icon and the fallback fill.
    painter.setClipPath(clip);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        painter.drawPixmap(QRect(0, 0, size, size), icon.pixmap(QSize(size, size), ratio));
    else
        painter.fillRect(QRect(0, 0, size, size), Theme::primary());
    return pixmap;
}

} // namespace

SidebarView::SidebarView(AppState &appState, AuthManager &authManager, AuthSession &authSession, AppPage currentPage,
                         QWidget *parent)
    : QWidget(parent)
    , m_currentPage(currentPage)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(sidebarWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 10);
    column->setSpacing(2);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 14);
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(headerIcon(devicePixelRatioF()));
    header->addWidget(icon);
    // The product name; its key is the name itself.
    header->addWidget(Theme::label(QStringLiteral("Talwen"), Theme::font(17, QFont::Bold), Theme::primary(), this));
    header->addStretch(1);
    column->addLayout(header);

    const auto addItem = [this, column](AppPage page) {
        // The row does not select itself: its click emits pageSelected, and the highlight moves
        // only when setCurrentPage is called.
        auto *item = new SidebarItem(page, page == m_currentPage, [this, page] { Q_EMIT pageSelected(page); }, this);
        m_items[page] = item;
        column->addWidget(item);
    };
    for (AppPage page : pageList())
        addItem(page);
    column->addStretch(1);
    // Settings is added after the stretch, so it sits at the bottom, apart from the page rows.
    addItem(AppPage::settings);
    // Up and Down move between the page rows; Return or Space opens the page.
    QList<QWidget *> rows;
    // This list repeats the layout order, so Up and Down follow the rows as they are drawn, with
    // settings last.
    for (AppPage page : pageList())
        rows << m_items[page];
    rows << m_items[AppPage::settings];
    (new ArrowKeys(ArrowKeys::Kind::rows, this))->setMembers(rows);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, Theme::withAlpha(Theme::outlineVariant(), 0.4));
    divider->setPalette(p);
    column->addSpacing(6);
    column->addWidget(divider);
    column->addSpacing(6);

    m_footer = new UserProfileFooter(appState, authManager, authSession, this);
    column->addWidget(m_footer);
}

QList<AppPage> SidebarView::pageList()
{
    return {AppPage::voiceInput, AppPage::meeting, AppPage::dictionary};
}

void SidebarView::setCurrentPage(AppPage page)
{
    // Only the pageList pages and settings have rows, so setCurrentPage(AppPage::translationCall)
    // leaves every row unselected.
    m_currentPage = page;
    for (auto &[itemPage, item] : m_items)
        item->setSelected(itemPage == page);
}

SidebarItem *SidebarView::item(AppPage page) const
{
    const auto it = m_items.find(page);
    return it == m_items.end() ? nullptr : it->second;
}

void SidebarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceContainerLow());
    // The one-pixel line on the right edge separates the sidebar from the page beside it.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), Theme::withAlpha(Theme::outlineVariant(), 0.4));
}
