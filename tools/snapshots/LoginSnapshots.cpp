// The sign-in page with its coming-soon alert, and the phone sign-in sheet.
#include "snapshots/SnapshotKit.h"

#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Platform/SecureStore.h"
#include "UI/Login/LoginModel.h"
#include "UI/Login/LoginView.h"
#include "UI/Login/PhoneSignInModel.h"
#include "UI/Login/PhoneSignInSheet.h"

#include <QCoreApplication>
#include <QMap>
#include <QMessageBox>

using namespace Snapshots;

namespace {

// The pictures never touch the desktop's keychain.
struct Accounts {
    // Declared first, so it is built before everything else in Accounts and destroyed last.
    ScratchSecureStore store;
    Scene scene;
    // The manager cannot be made here, because it needs scene.defaults, which only exists once
    // scene has been assigned.
    std::unique_ptr<AuthSession> session = std::make_unique<AuthSession>();
    std::unique_ptr<AuthManager> manager;
};

void renderLogin(Context &context)
{
    Accounts accounts;
    // The scene is assigned after construction, and only then is the manager built over its
    // defaults.
    accounts.scene = makeScene(context.scratch, QStringLiteral("login"));
    accounts.manager = std::make_unique<AuthManager>(*accounts.scene.defaults);
    AppState &state = *accounts.scene.state;

    // Every page shares one state, session and manager, but gets a new LoginView. prepare changes
    // the model before the picture is taken.
    const auto page = [&](const QString &name, const std::function<void(LoginModel &)> &prepare) {
        LoginView view(state, *accounts.session, *accounts.manager);
        if (prepare)
            prepare(*view.model());
        context.show(name, &view, Frame::window);
        // A previewed attempt is not running: the released model may go.
        view.model()->showStateForPreview(LoginModel::AuthInFlight::none, std::nullopt);
    };
    // An empty prepare is skipped, so the idle picture shows the model as constructed.
    page(QStringLiteral("login-idle"), {});
    page(QStringLiteral("login-apple-in-flight"), [](LoginModel &model) {
        model.showStateForPreview(LoginModel::AuthInFlight::apple, std::nullopt);
    });
    page(QStringLiteral("login-long-error"), [](LoginModel &model) {
        model.showStateForPreview(
            LoginModel::AuthInFlight::none,
            QStringLiteral("Sign-in failed: the identity provider did not accept this account because its "
                           "verification expired while the browser waited; please start again and finish "
                           "within two minutes. <b>Tags</b> stay as written."));
    });

    {
        LoginView view(state, *accounts.session, *accounts.manager);
        // The alert is shown only if choosing WeChat produced one. With no alert, no picture is
        // taken. It is hidden afterwards so it does not linger into later pictures.
        view.model()->chooseWeChat();
        if (QWidget *alert = view.comingSoonAlert()) {
            context.show(QStringLiteral("login-wechat-alert"), alert, Frame::surface, {}, Look{desktopColour()});
            alert->hide();
        }
    }

    const auto sheet = [&](const QString &name, const std::function<void(PhoneSignInModel &)> &prepare) {
        // The sheet's callback is a no-op. Its width is fixed to sheetWidth, and a height of 0 is
        // passed with it.
        PhoneSignInSheet sheet(state, *accounts.session, *accounts.manager, [] {});
        // Changed while shown, as a user sees it: the card follows what the sheet comes to need.
        context.show(name, &sheet, Frame::sheet, QSize(PhoneSignInSheet::sheetWidth, 0), {}, [&] {
            if (prepare)
                prepare(*sheet.model());
        });
        // Reset to a zero count, no login in progress and no error, just as the page lambda resets
        // its model after the picture.
        sheet.model()->showStateForPreview(0, false, std::nullopt);
    };
    sheet(QStringLiteral("phone-sheet-empty"), {});
    sheet(QStringLiteral("phone-sheet-valid-number"),
          [](PhoneSignInModel &model) { model.setPhone(QStringLiteral("18600001111")); });
    // A number is entered and the count is set to 42, matching the picture's name.
    sheet(QStringLiteral("phone-sheet-counting-42s"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.showStateForPreview(42, false, std::nullopt);
    });
    sheet(QStringLiteral("phone-sheet-error"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.setCode(QStringLiteral("493817"));
        model.showStateForPreview(0, false, QStringLiteral("验证码已过期，请重新发送"));
    });
    // Both fields are filled, with a count of 37 and the second flag true, which is what the
    // picture's name calls logging in.
    sheet(QStringLiteral("phone-sheet-logging-in"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.setCode(QStringLiteral("493817"));
        model.showStateForPreview(37, true, std::nullopt);
    });
    sheet(QStringLiteral("phone-sheet-long-error"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.setCode(QStringLiteral("493817"));
        model.showStateForPreview(0, false, LongText::error());
    });
    // The models of the pages above go when the event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Ties renderLogin to the group name "login".
TALWEN_SNAPSHOT_GROUP("login", renderLogin);
