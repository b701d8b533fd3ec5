#pragma once
#include "UI/Common/HotkeyCaptureSheetModel.h"

#include <QDialog>

#include <memory>

class KeyboardCluster;
class ModifierSource;
class QLabel;
class QPushButton;

// The modal sheet in which the user records a new record or mode chord by pressing it. It reads
// the modifier keys from this application's own key events while it is shown, draws the two
// modifier clusters with the held keys lit, and hands the chord to the host through `onSave`.
// It never closes itself: the host closes it from its callbacks (Escape and the window's close
// button count as cancel). A host that deletes the sheet from a callback uses deleteLater().
class HotkeyCaptureSheet final : public QDialog {
    Q_OBJECT
public:
    using CommitMode = HotkeyCaptureSheetModel::CommitMode;

    HotkeyCaptureSheet(HotkeyRole role, CommitMode commitMode, HotkeyCaptureSheetModel::SaveHandler onSave,
                       std::function<void()> onCancel, QWidget *parent = nullptr);
    // With another modifier source (tests; the default reads this application's key events).
    HotkeyCaptureSheet(HotkeyRole role, CommitMode commitMode, HotkeyCaptureSheetModel::SaveHandler onSave,
                       std::function<void()> onCancel, std::unique_ptr<ModifierSource> source,
                       QWidget *parent = nullptr);
    ~HotkeyCaptureSheet() override;

    HotkeyCaptureSheetModel &model() { return *m_model; }
    bool isMonitoring() const { return m_monitoring; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void refresh();
    void installMonitor();
    void removeMonitor();

    HotkeyCaptureSheetModel *m_model;
    std::unique_ptr<ModifierSource> m_source;
    bool m_monitoring = false;
    bool m_inCancel = false;
    KeyboardCluster *m_leftCluster = nullptr;
    KeyboardCluster *m_rightCluster = nullptr;
    QLabel *m_waitingLabel = nullptr;
    QLabel *m_chordLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_saveButton = nullptr;
};
