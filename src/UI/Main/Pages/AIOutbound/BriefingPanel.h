#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class QVBoxLayout;

// The AI's briefing on a task that waits for the user's decision: what it tried, the open
// question, or else its summary, on a warm tinted panel.
class BriefingPanel final : public QWidget {
    Q_OBJECT
public:
    explicit BriefingPanel(QWidget *parent = nullptr);
    // Rebuilds the lines only when what they show changed.
    void setTask(const OutboundTask &task);

    // The texts shown under the heading, top to bottom (captions included), for tests.
    QStringList lineTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Shown {
        std::optional<QList<QString>> tried;
        std::optional<QString> question;
        std::optional<QString> summary;
        bool operator==(const Shown &) const = default;
    };
    static Shown shownOf(const OutboundTask &task);

    QVBoxLayout *m_lines;
    QWidget *m_linesHost = nullptr;
    std::optional<Shown> m_shown;
};
