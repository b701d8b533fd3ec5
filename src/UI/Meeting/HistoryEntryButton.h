#pragma once
#include "UI/Meeting/MeetingWidgets.h"

class QLabel;

// The home screen's way into the history: a clock, its label and, with any meetings, their count.
class HistoryEntryButton final : public PanelButton {
    Q_OBJECT
public:
    explicit HistoryEntryButton(qsizetype count = 0, QWidget *parent = nullptr);
    void setCount(qsizetype count);
    // The badge, visible while the count is above 0.
    QLabel *badge() const { return m_badge; }

private:
    QLabel *m_badge;
};
