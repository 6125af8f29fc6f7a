/*
 * Gives each of the ten commands its global name and the shared group, and holds the bodies of
 * "print", "about" and the web-site command, plus the column layout of the "resetvars" output.
 * "print" has no plotting of its own: it runs the plot command object held by the active main
 * window's module. Both "print" and "about" find that window through commandParentWindow.
 */
#include "OdqCommands.h"
#include "OdqAppModule.h"
#include "OdqMainWindow.h"

#include "IqApplication.h"

#include <OdError.h>
#include <QVeskModal.h>

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

const char kMeretonLinkKey[] = "Links/mereton";
const char kMeretonLinkDefault[] = "https://www.mereton.example/";

// Every command shares this group, the name the module is also created under, so the stack's
// lookups and removals by group and global name find each command under it.
const OdString OdqCommand::groupName() const
{
    return OdString(L"OdqAppModule");
}

const OdString OdqCmd_Plot::globalName() const { return OdString(L"plot"); }
const OdString OdqCmd_PageSetup::globalName() const { return OdString(L"pagesetup"); }
const OdString OdqCmd_Print::globalName() const { return OdString(L"print"); }
const OdString OdqCmd_PlotPreview::globalName() const { return OdString(L"preview"); }
const OdString OdqCmd_PlotStyleManager::globalName() const { return OdString(L"plotstylemanager"); }
const OdString OdqCmd_LayoutsManager::globalName() const { return OdString(L"layoutsmanager"); }
const OdString OdqCmd_Publish::globalName() const { return OdString(L"publish"); }
const OdString OdqCmd_ResetVars::globalName() const { return OdString(L"resetvars"); }
const OdString OdqCmd_About::globalName() const { return OdString(L"about"); }
const OdString OdqCmd_MeretonLink::globalName() const { return OdString(L"Mereton_link"); }

// Null when there is no application object, or when its active main window is not an
// OdqMainWindow.
OdqMainWindow *commandParentWindow()
{
    IqApplication *app = getIqApplication();
    return app ? qobject_cast<OdqMainWindow *>(app->activeMainWindow()) : nullptr;
}

// With no main window or no module, "print" returns without plotting and without raising an error.
void OdqCmd_Print::execute(OdEdCommandContext *context)
{
    OdqMainWindow *window = commandParentWindow();
    OdqAppModule *module = window ? window->getAppModule() : nullptr;
    if (module)
        module->plotCommand().execute(context);
}

void OdqCmd_About::execute(OdEdCommandContext *)
{
    showAboutDialog(commandParentWindow());
}

// Only an https: address with a host is handed to the browser: a file: URL, a
// local path or a program named in the setting would otherwise be opened or run.
// An address that cannot be opened is the command's error. With nobody to read
// the site no browser is started: it would outlive the run.
void OdqCmd_MeretonLink::execute(OdEdCommandContext *context)
{
    IqApplication *app = getIqApplication();
    const auto toOd = [app](const QString &text) {
        return app ? app->toOdString(text) : OdString(text.toStdWString());
    };
    if (vesk_qt_ui_core::isNonInteractive()) {
        if (OdEdUserIO *io = context ? context->userIO() : nullptr)
            io->putString(toOd(QObject::tr("Nobody can read the web site in this run: no browser is started.")));
        return;
    }
    // The address is read from the settings on each run, falling back to the default, and trimmed
    // of surrounding blanks before the check.
    const QString address =
        QSettings().value(QLatin1String(kMeretonLinkKey), QLatin1String(kMeretonLinkDefault)).toString().trimmed();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        throw OdError(toOd(QObject::tr("The web site address \"%1\" is not an https: address; nothing was opened.")
                               .arg(address)));
    if (!QDesktopServices::openUrl(url))
        throw OdError(toOd(QObject::tr("The web site \"%1\" could not be opened.").arg(address)));
}

QStringList restoredNameLines(const OdArray<OdString> &names)
{
    static const int kColumnStops[kNamesPerLine - 1] = {24, 46};
    QStringList lines;
    int next = 0;
    while (next < names.size()) {
        QString line = QStringLiteral("  ") + QString::fromStdWString(names[next++].str());
        for (int stop : kColumnStops) {
            if (next >= names.size())
                break;
            line += QString(qMax(1, stop - line.size()), QLatin1Char(' '));
            line += QString::fromStdWString(names[next++].str());
        }
        lines.append(line);
    }
    return lines;
}
