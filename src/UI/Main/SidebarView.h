#pragma once
#include "UI/Main/AppPage.h"

#include <QWidget>

#include <map>

class AppState;
class AuthManager;
class AuthSession;
class SidebarItem;
class UserProfileFooter;

// The left column of the signed-in window: the product header, the rows of the voice-input,
// meeting and dictionary pages, the settings row at the bottom and the profile footer. It shows
// the current page (setCurrentPage) and asks for another one through pageSelected.
class SidebarView final : public QWidget {
    Q_OBJECT
public:
    SidebarView(AppState &appState, AuthManager &authManager, AuthSession &authSession, AppPage currentPage,
                QWidget *parent = nullptr);

    static constexpr int sidebarWidth = 260;
    // The pages with a row of their own above the gap.
    static QList<AppPage> pageList();

    void setCurrentPage(AppPage page);
    AppPage currentPage() const { return m_currentPage; }

    // The row of a page, or nullptr (translationCall and aiOutbound have none).
    SidebarItem *item(AppPage page) const;
    UserProfileFooter *footer() const { return m_footer; }

Q_SIGNALS:
    void pageSelected(AppPage page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppPage m_currentPage;
    std::map<AppPage, SidebarItem *> m_items;
    UserProfileFooter *m_footer;
};
