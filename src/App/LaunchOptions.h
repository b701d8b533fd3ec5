#pragma once
#include "UI/Main/AppPage.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for: the application URLs it carries and, with `--page <name>` or
// `--page=<name>`, the main window page to show. A page name that is not one of the six raw page
// names, or `--page` without a name, is an error whose text names the six pages.
struct LaunchOptions {
    QStringList urls;
    std::optional<AppPage> page;
    QString error; // empty when the command line is usable

    static LaunchOptions parse(const QStringList &arguments);
};
