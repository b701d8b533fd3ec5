#pragma once
#include "UI/Common/LineLimitedLabel.h"
#include "Models/MeetingDocument.h"
#include "UI/Meeting/MeetingWidgets.h"

#include <QPointer>

#include <functional>

class MeetingDocument;
class QLabel;

// One past meeting in the history sheet: title, duration, number of turns and target language.
// It holds its meeting weakly (a reload of the history deletes the old documents later) and
// follows it as it changes, a cloud meeting's detail arriving included.
class HistoryRow final : public PanelButton {
    Q_OBJECT
public:
    HistoryRow(MeetingDocument *meeting, std::function<void()> onTap, QWidget *parent = nullptr);

    MeetingDocument *meeting() const { return m_meeting; }
    // One line, cut with an ellipsis when the sheet is narrower than the title.
    LineLimitedLabel *titleLabel() const { return m_title; }
    QLabel *durationLabel() const { return m_duration; }
    QLabel *segmentsLabel() const { return m_segments; }
    QLabel *targetLabel() const { return m_target; }

private:
    void refresh();

    QPointer<MeetingDocument> m_meeting;
    LineLimitedLabel *m_title;
    QLabel *m_duration;
    QLabel *m_segments;
    QLabel *m_target;
};
