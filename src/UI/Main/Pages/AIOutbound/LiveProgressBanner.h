#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class QLabel;
class TintedPanel;

// The calling body's banner: "实时进度:" and the newest turn of the call, or the waiting text
// until somebody has spoken. The tinted panel is as wide as its content, up to the column's
// width, where a long turn wraps.
class LiveProgressBanner final : public QWidget {
    Q_OBJECT
public:
    explicit LiveProgressBanner(QWidget *parent = nullptr);

    void setTask(const OutboundTask &task);

    TintedPanel *panel() const { return m_panel; }
    QLabel *headerLabel() const { return m_header; }
    QLabel *progressLabel() const { return m_progress; }

private:
    TintedPanel *m_panel;
    QLabel *m_header;
    QLabel *m_progress;
};
