/*
 * Tracks a chord while the user presses it and decides when to hand it back to the host.
 * handleFlags turns each raw flag value into m_live and raises m_peak whenever more keys are held.
 * After each changed signal, the view reads shownChord, isWaiting and the validation results. A
 * commit happens either on full release in automatic mode or through save in manual mode, and both
 * paths go through commit.
 */
#include "UI/Common/HotkeyCaptureSheetModel.h"

#include "Utilities/L10n.h"

HotkeyCaptureSheetModel::HotkeyCaptureSheetModel(HotkeyRole role, CommitMode commitMode, SaveHandler onSave,
                                                 std::function<void()> onCancel, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_commitMode(commitMode)
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
}

HotkeySpec HotkeyCaptureSheetModel::shownChord() const
{
    // For example, holding two keys and releasing one shows the one still held; releasing both
    // then shows the peak of two.
    return m_live.keyCount() > 0 ? m_live : m_peak;
}

bool HotkeyCaptureSheetModel::isWaiting() const
{
    return m_live.keyCount() == 0 && m_peak.keyCount() == 0;
}

std::optional<QString> HotkeyCaptureSheetModel::validationMessage() const
{
    return shownChord().validationError(m_role);
}

bool HotkeyCaptureSheetModel::saveDisabled() const
{
    const HotkeySpec shown = shownChord();
    return shown.keyCount() == 0 || shown.validationError(m_role).has_value();
}

QStringList HotkeyCaptureSheetModel::hints() const
{
    if (m_role == HotkeyRole::cycle)
        return {L("模式切换需要 2 键组合（防止误触）")};
    return {L("如果选择 1 个独立键作为快捷键，则只能选择右区的按键"), L("如果选择 2 键组合作为快捷键，则可以使用上方任意按键")};
}

void HotkeyCaptureSheetModel::handleFlags(std::uint64_t rawFlags)
{
    m_live = HotkeySpec::capture(rawFlags);
    // The peak grows only by key count: a different chord with the same number of keys does not
    // replace it.
    if (m_peak.keyCount() < m_live.keyCount())
        m_peak = m_live;
    const bool released = m_live.keyCount() == 0;
    // An automatic commit needs every key released, something held before, and no earlier commit.
    // In every other case only the view is told to refresh.
    if (m_commitMode != CommitMode::automatic || !released || m_peak.keyCount() == 0 || m_savedOnce) {
        Q_EMIT changed();
        return;
    }
    if (m_peak.validationError(m_role)) {
        m_peak = HotkeySpec(); // refused: the user tries again
        Q_EMIT changed();
        return;
    }
    commit(m_peak);
}

void HotkeyCaptureSheetModel::save()
{
    // A save is ignored in automatic mode and whenever no valid, non-empty chord is shown.
    if (m_commitMode != CommitMode::manual || saveDisabled())
        return;
    commit(shownChord());
}

void HotkeyCaptureSheetModel::cancel()
{
    if (m_onCancel)
        m_onCancel();
}

void HotkeyCaptureSheetModel::commit(const HotkeySpec &spec)
{
    // Set first, so that a later full release in automatic mode cannot commit a second time.
    m_savedOnce = true;
    Q_EMIT changed();
    // Last: the host usually closes (and may delete) the sheet from its callback.
    if (m_onSave)
        m_onSave(spec);
}

QString HotkeyCaptureSheetModel::titleText()
{
    return L("按下你想用的新快捷键");
}

QString HotkeyCaptureSheetModel::waitingText()
{
    return L("（等待按键…）");
}

QString HotkeyCaptureSheetModel::cancelText()
{
    return L("取消");
}

QString HotkeyCaptureSheetModel::saveText()
{
    return L("保存");
}
