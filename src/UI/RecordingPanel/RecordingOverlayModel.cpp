/*
 * Works out what the recording overlay shows from a snapshot of the application state, without
 * touching any widget. Inputs::from copies the state's values once, and topSlot, bottomRow and
 * messageColor each choose a case from that same snapshot by a fixed order of checks, so the three
 * always agree with one another. The other helpers format text: the transcript tail, the referral
 * toast and the payment page address.
 */
#include "UI/RecordingPanel/RecordingOverlayModel.h"

#include "App/AppState.h"
#include "Network/PaymentPage.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/Theme.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"


using namespace RecordingOverlayModel;

Inputs Inputs::from(const AppState &state)
{
    Inputs inputs;
    inputs.inviteRewardJustGranted = state.inviteRewardJustGranted();
    inputs.fairUseWarningPending = state.fairUseWarningPending();
    inputs.errorMessage = state.errorMessage();
    inputs.errorMessageIsConfirmation = state.errorMessageIsConfirmation();
    inputs.displayTranscript = state.displayTranscript();
    inputs.isRecording = state.isRecording();
    inputs.isPolishing = state.isPolishing();
    return inputs;
}

bool RecordingOverlayModel::isUpgradePrompt(const std::optional<QString> &errorMessage)
{
    // A missing message is never a prompt, so bottomRow can pass the optional without checking it
    // first.
    if (!errorMessage)
        return false;
    // This prefix test is case-sensitive like the search below, so a lower-case "upgraded to ..."
    // falls through and counts as a prompt if "Upgrade" appears anywhere else in it.
    if (errorMessage->startsWith(QStringLiteral("Upgraded to ")))
        return false;
    return errorMessage->contains(QStringLiteral("Upgrade"), Qt::CaseSensitive);
}

// The first check that matches wins. With a reward of 1 and a pending fair-use warning, only the
// toast shows; the banner waits until the reward count drops to 0.
TopSlot RecordingOverlayModel::topSlot(const Inputs &inputs)
{
    if (inputs.inviteRewardJustGranted >= 1)
        return TopSlot::referralToast;
    if (inputs.fairUseWarningPending)
        return TopSlot::fairUseBanner;
    if (inputs.errorMessage && isUpgradePrompt(inputs.errorMessage))
        return TopSlot::upgradeCard;
    if (inputs.errorMessage)
        return TopSlot::errorText;
    // The transcript shows only when no notice is pending; an empty transcript leaves the slot
    // with nothing.
    if (!inputs.displayTranscript.isEmpty())
        return TopSlot::liveTranscript;
    return TopSlot::nothing;
}

QColor RecordingOverlayModel::messageColor(const Inputs &inputs)
{
    // The confirmation flag counts only while a message exists.
    if (inputs.errorMessage && inputs.errorMessageIsConfirmation)
        return Theme::primary();
    return SurfaceStyle::withAlpha(SurfaceStyle::red(), 0.9);
}

BottomRow RecordingOverlayModel::bottomRow(const Inputs &inputs)
{
    // Polishing comes before everything else. An upgrade prompt hides the row only while not
    // recording, so a prompt that arrives during a dictation keeps the waveform and the stop
    // button.
    if (inputs.isPolishing)
        return BottomRow::polishingLine;
    if (isUpgradePrompt(inputs.errorMessage) && !inputs.isRecording)
        return BottomRow::nothing;
    return BottomRow::waveform;
}

QString RecordingOverlayModel::transcriptTail(const QString &transcript, int count)
{
    return Graphemes::suffix(transcript, count);
}

QString RecordingOverlayModel::referralToastText(qint64 grantedSeconds)
{
    // Integer division drops the remainder: 150 seconds fills in "2", and 59 seconds fills in "0".
    return fillFormat(L("referral.toast.granted"), {QString::number(grantedSeconds / 60)});
}

QUrl RecordingOverlayModel::paymentPageUrl(const QUrl &paymentOrigin, const QString &userId)
{
    // When no address can be formed, the result is an empty QUrl, which openPaymentPage checks for
    // before opening anything.
    return PaymentPage::address(paymentOrigin, userId).value_or(QUrl());
}
