#pragma once
#include "Network/AuthProvider.h"

#include <QWidget>

#include <map>
#include <vector>

class AccountLinkingModel;
class KitButton;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

// The manage-account sheet's content (480 × 420 in the window's sheet host): the linked
// identities with their unlink buttons, the three link buttons and the red line. It renders the
// linking model and the account session's identities, rows keyed by identifier and kept in place,
// and forwards the clicks; closing it is the page's business (closeClicked).
class ManageAccountSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;
    static constexpr int sheetHeight = 420;

    explicit ManageAccountSheet(AccountLinkingModel &model, QWidget *parent = nullptr);

    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *linkButton(AuthProvider provider) const;
    QLabel *errorLine() const { return m_error; }
    // The identity rows in list order.
    QList<QWidget *> rows() const;
    QLabel *rowTitle(int row) const;
    // Absent for a row of one line.
    QLabel *rowValue(int row) const;
    QAbstractButton *unlinkButton(int row) const;

Q_SIGNALS:
    void closeClicked();

private:
    struct Row {
        QString key;
        QWidget *widget = nullptr;
        QLabel *icon = nullptr;
        QLabel *title = nullptr;
        QLabel *value = nullptr;
        KitButton *unlink = nullptr;
        QWidget *divider = nullptr;
    };

    Row makeRow(const QString &key);
    void syncRows();
    void refresh();

    AccountLinkingModel &m_model;
    QAbstractButton *m_close = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    std::vector<Row> m_rows;
    std::map<AuthProvider, KitButton *> m_links;
    QLabel *m_error = nullptr;
};
