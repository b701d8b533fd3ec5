#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The card container of the task detail: a title (shown as given, already looked up) above the
// content, 16 of padding, on a white rounded rectangle with a faint border.
class TaskSectionCard final : public QWidget {
    Q_OBJECT
public:
    explicit TaskSectionCard(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    // Where the content goes.
    QVBoxLayout *contentLayout() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QVBoxLayout *m_content;
};
