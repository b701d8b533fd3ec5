#pragma once
// Puts a call page's model into the states of a call without placing one: for the pictures of
// the snapshot tool and for view tests. Nothing here opens a socket or sends a request.
#include "Core/TranslationCallSession.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"

#include <QJsonObject>

#include <optional>

struct TranslationCallPreview {
    // The page phase, with a session (never connected) in `sessionPhase`, or none.
    static void show(TranslationCallModel &model, TranslationCallModel::Phase phase,
                     std::optional<TranslationCallSession::Phase> sessionPhase);
    static void setDialError(TranslationCallModel &model, std::optional<QString> text);
    static void setStatusMessage(TranslationCallModel &model, const QString &text);
    // One message as if the backend had sent it on the call's socket.
    static void receive(TranslationCallModel &model, const QJsonObject &message);
};
