#include "UI/RecordingPanel/RecordingOverlayModel.h"

#include "App/AppState.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QTextBoundaryFinder>

using namespace RecordingOverlayModel;

Inputs Inputs::from(const AppState &state)
{
    Inputs inputs;
    inputs.inviteRewardJustGranted = state.inviteRewardJustGranted();
    inputs.fairUseWarningPending = state.fairUseWarningPending();
    inputs.errorMessage = state.errorMessage();
    inputs.displayTranscript = state.displayTranscript();
    inputs.isRecording = state.isRecording();
    inputs.isPolishing = state.isPolishing();
    return inputs;
}

bool RecordingOverlayModel::isUpgradePrompt(const std::optional<QString> &errorMessage)
{
    if (!errorMessage)
        return false;
    if (errorMessage->startsWith(QStringLiteral("Upgraded to ")))
        return false;
    return errorMessage->contains(QStringLiteral("Upgrade"), Qt::CaseSensitive);
}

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
    if (!inputs.displayTranscript.isEmpty())
        return TopSlot::liveTranscript;
    return TopSlot::nothing;
}

BottomRow RecordingOverlayModel::bottomRow(const Inputs &inputs)
{
    if (inputs.isPolishing)
        return BottomRow::polishingLine;
    if (isUpgradePrompt(inputs.errorMessage) && !inputs.isRecording)
        return BottomRow::nothing;
    return BottomRow::waveform;
}

QString RecordingOverlayModel::transcriptTail(const QString &transcript, int count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, transcript);
    finder.toEnd();
    int taken = 0;
    qsizetype start = transcript.size();
    while (taken < count) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        start = previous;
        ++taken;
        if (previous == 0)
            break;
    }
    return transcript.mid(start);
}

QString RecordingOverlayModel::referralToastText(qint64 grantedSeconds)
{
    return fillFormat(L("referral.toast.granted"), {QString::number(grantedSeconds / 60)});
}

QUrl RecordingOverlayModel::paymentPageUrl(const QUrl &paymentOrigin, const QString &userId)
{
    if (paymentOrigin.isEmpty() || !paymentOrigin.isValid())
        return {};
    QUrl page(paymentOrigin.toString(QUrl::FullyEncoded) + QStringLiteral("/pay.html"), QUrl::StrictMode);
    if (!page.isValid())
        return {};
    // Query values keep the characters a query may hold as they are (":" and "/" of the callback),
    // while "&", "=", "+" and "#" are encoded so that no value can add or cut off an item.
    const auto encode = [](const QString &value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(":/?@!$'()*,;")));
    };
    page.setQuery(QStringLiteral("userId=") + encode(userId) + QStringLiteral("&callback=")
                      + encode(QStringLiteral("talwen://payment-success")),
                  QUrl::StrictMode);
    return page.isValid() ? page : QUrl();
}
