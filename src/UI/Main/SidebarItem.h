#pragma once
#include "UI/Common/HoverRow.h"
#include "UI/Main/AppPage.h"

#include <functional>

class QLabel;

// One page row of the sidebar: the page's symbol, its title and, on the meeting row, the
// "research preview" badge. Clicking it runs `action`; while selected it is drawn in the page's
// colour on a stronger fill.
class SidebarItem final : public HoverRow {
    Q_OBJECT
public:
    SidebarItem(AppPage page, bool isSelected, std::function<void()> action, QWidget *parent = nullptr);

    AppPage page() const { return m_page; }
    void setSelected(bool selected);

    // The symbol and the colour the page is drawn in while selected.
    static QString symbol(AppPage page);
    static QColor selectedColor(AppPage page);

private:
    void restyle();

    AppPage m_page;
    QLabel *m_symbol;
    QLabel *m_title;
};
