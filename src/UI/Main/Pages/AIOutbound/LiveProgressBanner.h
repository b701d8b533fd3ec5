#pragma once
#include "Models/OutboundTask.h"
#include "UI/Main/Pages/AIOutbound/TintedPanel.h"

class QLabel;

// The calling body's banner: "实时进度:" and the newest turn of the call, or the waiting text
// until somebody has spoken. As wide as its content.
class LiveProgressBanner final : public TintedPanel {
    Q_OBJECT
public:
    explicit LiveProgressBanner(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    QLabel *headerLabel() const { return m_header; }
    QLabel *progressLabel() const { return m_progress; }

private:
    QLabel *m_header;
    QLabel *m_progress;
};
