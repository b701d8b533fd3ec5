#pragma once
#include "UI/Main/Pages/Dictionary/DictionaryModel.h"

#include <QWidget>

#include <vector>

class AppState;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// The user's vocabulary list kept on the backend: an input field with the add button and the
// counter, the list with a delete button per term (or a spinner or an empty note), and an error
// banner with Retry. It renders its DictionaryModel and forwards the controls; rows are keyed by
// their text and kept in place while the list changes. It loads when it first comes into view.
class DictionaryPage final : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryPage(AppState &appState, QWidget *parent = nullptr);
    DictionaryPage(AppState &appState, DictionaryModel::Backend backend, QWidget *parent = nullptr);
    ~DictionaryPage() override;

    DictionaryModel &model() const { return *m_model; }

    // The parts tests look at and click.
    QLineEdit *inputField() const { return m_input; }
    QAbstractButton *addButton() const { return m_add; }
    QLabel *counterLabel() const { return m_counter; }
    QWidget *loadingRow() const { return m_loadingRow; }
    QWidget *emptyState() const { return m_emptyState; }
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorLabel() const { return m_bannerText; }
    QAbstractButton *retryButton() const { return m_retry; }
    // The rows in list order.
    QList<QWidget *> rows() const;
    QLabel *termLabel(int row) const;
    QAbstractButton *deleteButton(int row) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Row {
        QString key;
        QWidget *widget = nullptr;
        QLabel *term = nullptr;
        QAbstractButton *remove = nullptr;
        QWidget *divider = nullptr;
    };

    QWidget *buildAddCard();
    QWidget *buildListCard();
    QWidget *buildBanner();
    Row makeRow(const QString &key, const QString &term);
    void syncRows();
    void refreshControls();
    void refreshBanner();

    DictionaryModel *m_model;
    QLineEdit *m_input = nullptr;
    QAbstractButton *m_add = nullptr;
    QLabel *m_counter = nullptr;
    QStackedWidget *m_listStates = nullptr;
    QWidget *m_loadingRow = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    std::vector<Row> m_rows;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QAbstractButton *m_retry = nullptr;
};
