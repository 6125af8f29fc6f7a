// The start-up pieces that main runs and tests call: the start-up settings,
// the table of platform modules, the console print hook and the one-time set-up.
#include "IqConsole.h"
#include "OdqAppProps.h"
#include "OdqApplication.h"
#include "OdqServices.h"
#include "OdqStartup.h"
#include "SettingsFiles.h"

#include <CXString.h>
#include <FileNameBytes.h>
#include <KVSupport.h>
#include <QVeskMessageBox.h>
#include <veskQtUtils.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

namespace {

const OdChar *const kStartupModules[] = {
    L"veskQtNotImplementedPanel.dll", L"ztViewSystem.dll", L"attrsys.dll", L"attrodx.dll", L"veskSel.dll",
    L"attrwidgets.dll", L"attrinspect.dll", L"VeskIEngine.dll", L"veskWidgets.dll", L"veskIntegrator.dll",
    L"veskUtils.dll", L"veskContextView.dll", L"veskQtUi.dll", L"veskQtStyleManager.dll", L"stratadlg.dll",
    L"fontstyledlg.dll", L"measstyledlg.dll", L"extrefdlg.dll", L"rgLoaderQ.dll", L"veskcurvefunctions.dll",
    L"veskpropertiesoverrule.dll", L"veskCommandLine.dll", L"veskQtStyleManagerDesigner.dll",
    L"veskPortedCommands.dll", L"pdfbacking.dll", L"ztCommands.dll", L"qdprops.dll", L"qsealcheck.dll",
    L"veskgrips.dll",
};

} // namespace

IniFile &startupIni()
{
    static IniFile ini;
    return ini;
}

const OdChar *const *startupModules(int *count)
{
    if (count)
        *count = int(sizeof(kStartupModules) / sizeof(kStartupModules[0]));
    return kStartupModules;
}

int consolePrintCallback(const OdChar *format, va_list args)
{
    // The platform may print before the application exists or after it is gone.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !getIqApplication())
        return 0;
    if (!getIqConsole())
        return 0;
    OdString text;
    text.formatV(format, args);
    if (QThread::currentThread() == app->thread()) {
        getIqConsole()->printText(text, 0);
        return 1;
    }
    // The console is a widget: text printed from another thread is handed to
    // the application's thread, which finds the console again when it prints.
    QMetaObject::invokeMethod(app, [text] {
        if (IqConsole *console = getIqApplication() ? getIqConsole() : nullptr)
            console->printText(text, 0);
    }, Qt::QueuedConnection);
    return 1;
}

void initApplication(OdqApplication *app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Mereton"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.7182.4217"));
    // Before anything reads them: a pipe or a device in their place would hold or flood the
    // first QSettings.
    checkSettingsFiles(userSettingsFiles());

    QString basePath = QCoreApplication::applicationFilePath();
    if (!QFileInfo(basePath).suffix().isEmpty())
        basePath = basePath.left(basePath.lastIndexOf(QLatin1Char('.')));

    // A world file that exists but cannot be read leaves the platform on its
    // built-in defaults; say so rather than start with a silently different set-up.
    const QString worldFile = basePath + QLatin1String(".wld");
    if (!Supp_AddWld(CXStringW(fileNameToOd(worldFile).str())) && QFileInfo::exists(worldFile))
        vesk_qt_ui_core::QVeskMessageBox::warning(
            nullptr, QObject::tr("The world file could not be read; built-in defaults are used.\n%1")
                         .arg(veskqt::qString(Supp_WldError())),
            QMessageBox::Ok);
    startupIni().loadFile(fileNameToOd(basePath + QLatin1String(".ini")).str());

    try {
        odqServices().init();
    } catch (const OdError &error) {
        vesk_qt_ui_core::MessageBoxRequest box;
        box.icon = QMessageBox::Information;
        box.title = QStringLiteral("Error");
        box.text = app->toQString(error.description());
        box.buttons = QMessageBox::Ok;
        vesk_qt_ui_core::showMessageBox(box);
        throw;
    }

    appPropsInstance().reset(new OdqAppProps);
    app->registerObject(QStringLiteral(IqAppProps_iid), appPropsInstance().data());
}

