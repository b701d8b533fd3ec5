#pragma once
#include "Models/HotkeySpec.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

// What the chord capture sheet shows and does, without a window: the chord held right now, the
// largest chord held since the sheet opened, and when to hand a chord back to the host.
class HotkeyCaptureSheetModel final : public QObject {
    Q_OBJECT
public:
    // `automatic` commits when every key is released; `manual` waits for the save button.
    enum class CommitMode { automatic, manual };
    using SaveHandler = std::function<void(const HotkeySpec &)>;

    HotkeyCaptureSheetModel(HotkeyRole role, CommitMode commitMode, SaveHandler onSave, std::function<void()> onCancel,
                            QObject *parent = nullptr);

    HotkeyRole role() const { return m_role; }
    CommitMode commitMode() const { return m_commitMode; }
    HotkeySpec live() const { return m_live; }
    HotkeySpec peak() const { return m_peak; }
    bool savedOnce() const { return m_savedOnce; }

    // The chord held now, or the peak once everything is released.
    HotkeySpec shownChord() const;
    // Nothing pressed yet (or the peak was refused): the waiting text shows.
    bool isWaiting() const;
    std::optional<QString> validationMessage() const;
    bool saveDisabled() const;
    QStringList hints() const;

    // Every change of the modifier keys while the sheet has the keyboard.
    void handleFlags(std::uint64_t rawFlags);
    // The save button (manual mode).
    void save();
    // The cancel button.
    void cancel();

    static QString titleText();
    static QString waitingText();
    static QString cancelText();
    static QString saveText();

Q_SIGNALS:
    void changed();

private:
    void commit(const HotkeySpec &spec);

    HotkeyRole m_role;
    CommitMode m_commitMode;
    SaveHandler m_onSave;
    std::function<void()> m_onCancel;
    HotkeySpec m_live;
    HotkeySpec m_peak;
    bool m_savedOnce = false;
};
