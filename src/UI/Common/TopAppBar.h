#pragma once
#include <QString>
#include <QWidget>

class QLabel;

// The 48-pixel title bar at the top of a full-page feature (the translated-call page, the AI call
// page): an optional live dot, the title, and room to the right.
class TopAppBar final : public QWidget {
    Q_OBJECT
public:
    explicit TopAppBar(const QString &title = QString(), bool showLiveDot = false, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setShowLiveDot(bool show);
    bool showsLiveDot() const;

    QLabel *titleLabel() const { return m_title; }
    QWidget *liveDot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_dot;
    QLabel *m_title;
};
