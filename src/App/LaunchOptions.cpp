/*
 * Parses the command line: URLs come from SingleInstance::applicationUrls, and each --page form
 * names a page, a later one replacing an earlier one; the first missing or unknown name stops the
 * scan with its error text.
 */
#include "App/LaunchOptions.h"

#include "Platform/Linux/SingleInstance.h"

namespace {

QString pageNames()
{
    QStringList names;
    for (AppPage page : AppPages::allCases())
        names << AppPages::rawValue(page);
    return names.join(QStringLiteral(", "));
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    options.urls = SingleInstance::applicationUrls(arguments);
    static const QString flag = QStringLiteral("--page");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        std::optional<QString> name;
        if (argument == flag) {
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("--page needs a page name: ") + pageNames();
                return options;
            }
            // The next argument is taken as the name whatever it looks like, so "--page --x" asks
            // for a page named "--x".
            name = arguments.at(++i);
        } else if (argument.startsWith(flag + QLatin1Char('='))) {
            // "--page=" yields an empty name, which is looked up like any other.
            name = argument.mid(flag.size() + 1);
        }
        if (!name)
            continue;
        options.page = AppPages::fromRawValue(*name);
        if (!options.page) {
            options.error = QStringLiteral("Unknown page \"%1\"; the pages are: %2").arg(*name, pageNames());
            return options;
        }
    }
    return options;
}
