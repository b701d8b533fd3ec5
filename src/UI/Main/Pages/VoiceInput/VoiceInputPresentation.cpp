/*
 * Turns application state into the plain values the voice input page displays: minute figures,
 * which cards and badges show, localisation keys and looked-up texts, and the fixed table of the
 * three mode blocks. Apart from that table the functions keep no state and touch no widget. Each
 * result follows from its arguments and the current translation lookup.
 */
#include "UI/Main/Pages/VoiceInput/VoiceInputPresentation.h"

#include "Utilities/L10n.h"
#include "Utilities/NumericConversions.h"

namespace VoiceInputPresentation {

// For 125 seconds, used is 125 / 60 = 2 and saved is 625 / 60 = 10. Saved is therefore not always
// exactly five times used.
Figures figures(double totalSeconds)
{
    // wholeSeconds saturates (and reads NaN as 0), so an absurd total from the backend draws a
    // large figure rather than undefined behaviour.
    return Figures{wholeSeconds(totalSeconds) / 60, wholeSeconds(totalSeconds * savedFactor) / 60};
}

Figures figures(const std::optional<UserQuota> &quota)
{
    // No quota and no total both count as zero seconds, which gives figures of 0 and 0.
    return figures(quota ? quota->totalSeconds.value_or(0) : 0);
}

QString figureText(std::int64_t minutes)
{
    return QString::number(static_cast<qlonglong>(minutes));
}

bool showsUsageCard(const std::optional<UserQuota> &quota)
{
    return quota && quota->registered;
}

QString planKey(UserPlan plan)
{
    // Free breaks out of the switch to the shared fallback, which also catches any value outside
    // the three listed cases.
    switch (plan) {
    case UserPlan::plus:
        return QStringLiteral("plan.basic");
    case UserPlan::pro:
        return QStringLiteral("plan.pro");
    case UserPlan::free:
        break;
    }
    return QStringLiteral("plan.free");
}

const std::array<ModeBlock, 3> &modeBlocks()
{
    // The table is a function-local static built once on first call. Its order fixes the order of
    // the blocks on the page.
    static const std::array<ModeBlock, 3> blocks{
        ModeBlock{TranscriptionMode::polish, QStringLiteral("Polish"), QColor::fromRgbF(0.24f, 0.72f, 0.39f),
                  QStringLiteral("sparkles"), QString(), QStringLiteral("voicetype.mode.polish.blurb"),
                  QStringLiteral("voicetype.mode.polish.demo_src"), QStringLiteral("voicetype.mode.polish.demo_out")},
        ModeBlock{TranscriptionMode::direct, QStringLiteral("Direct"), QColor::fromRgbF(0.32f, 0.55f, 0.95f),
                  QStringLiteral("mic.fill"), QString(), QStringLiteral("voicetype.mode.direct.blurb"),
                  QStringLiteral("voicetype.mode.direct.demo_src"), QString()},
        ModeBlock{TranscriptionMode::translate, QStringLiteral("Translate"), QColor::fromRgbF(0.92f, 0.65f, 0.20f),
                  QString(), QStringLiteral("EN"), QStringLiteral("voicetype.mode.translate.blurb"),
                  QStringLiteral("voicetype.mode.translate.demo_src"),
                  QStringLiteral("voicetype.mode.translate.demo_out")},
    };
    return blocks;
}

const ModeBlock &modeBlock(TranscriptionMode mode)
{
    for (const ModeBlock &block : modeBlocks())
        if (block.mode == mode)
            return block;
    // A mode missing from the table resolves to the first block, polish, instead of failing.
    return modeBlocks().front();
}

bool showsDefaultBadge(TranscriptionMode block)
{
    return block == TranscriptionMode::polish;
}

bool showsActiveBadge(TranscriptionMode block, TranscriptionMode current)
{
    return block != TranscriptionMode::polish && block == current;
}

QString directDemoTarget()
{
    return QStringLiteral("Email me when you're free");
}

QString demoCursor()
{
    return QStringLiteral("\u258F");
}

HotkeyRowTexts hotkeyRowTexts(const HotkeySpec &spec, bool isOptional)
{
    // A spec with at least one key counts as set, and its button offers to change it. Otherwise
    // the button offers to set it, and the optional row gets its own unset text.
    if (spec.keyCount() > 0)
        return HotkeyRowTexts{true, spec.displayName(), L("voicetype.hotkey.change")};
    return HotkeyRowTexts{false, L(isOptional ? "voicetype.hotkey.unset_optional" : "voicetype.hotkey.unset"),
                          L("voicetype.hotkey.set")};
}

QString hotkeyButtonName(HotkeyRole role, bool hasChord)
{
    // Any role other than record is named as the cycle hotkey.
    if (role == HotkeyRole::record)
        return L(hasChord ? "voicetype.hotkey.change_record" : "voicetype.hotkey.set_record");
    return L(hasChord ? "voicetype.hotkey.change_cycle" : "voicetype.hotkey.set_cycle");
}

} // namespace VoiceInputPresentation
