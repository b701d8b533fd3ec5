#pragma once
#include <QColor>
#include <QString>
#include <QUrl>

#include <optional>

class AppState;

// What the recording overlay shows, derived from the application state apart from any widget.
namespace RecordingOverlayModel {

// The one element of the top slot, by priority.
enum class TopSlot { nothing, referralToast, fairUseBanner, upgradeCard, errorText, liveTranscript };
// The bottom row.
enum class BottomRow { nothing, polishingLine, waveform };

struct Inputs {
    qint64 inviteRewardJustGranted = 0;
    bool fairUseWarningPending = false;
    std::optional<QString> errorMessage;
    bool errorMessageIsConfirmation = false;
    QString displayTranscript;
    bool isRecording = false;
    bool isPolishing = false;

    static Inputs from(const AppState &state);
};

// An error text asking the user to upgrade ("Upgrade", case-sensitive, anywhere in it). A payment
// confirmation ("Upgraded to Pro!") also contains the word but asks nothing: it is not a prompt.
bool isUpgradePrompt(const std::optional<QString> &errorMessage);

TopSlot topSlot(const Inputs &inputs);
// The colour of the message slot's text: a confirmation in the primary colour, an error in red.
QColor messageColor(const Inputs &inputs);
BottomRow bottomRow(const Inputs &inputs);

// The last `count` characters (grapheme clusters) of the transcript, or all of it when shorter.
QString transcriptTail(const QString &transcript, int count = 40);

// The referral toast's text: the localised format filled with the whole minutes granted.
QString referralToastText(qint64 grantedSeconds);

// The payment page the upgrade chip opens: the payment origin's text followed by "/pay.html", with
// "userId" and "callback" query items. Empty when no address can be formed.
QUrl paymentPageUrl(const QUrl &paymentOrigin, const QString &userId);

} // namespace RecordingOverlayModel
