// "resetvars": asks which group of variables to reset, resets it and lists
// the variables that changed, three to a line.
#include "OdqCommands.h"

#include "IqApplication.h"
#include "OdqAppProps.h"
#include "OdqServices.h"

#include <DbDatabaseModule.h>

namespace {

// The keywords offered for the database in use, and the module whose
// document variables the "all" group and the third keyword reset (may be null).
struct ResetChoice
{
    const wchar_t *promptKeywords;
    const wchar_t *keywordList;
    const wchar_t *defaultText;
    int defaultIndex;
    OdDbDatabaseModulePtr module;
};

ResetChoice resetChoice(IqApplication *app, OdRxObject *database)
{
    if (!database)
        return {L"ALl/Dwg/App", L"ALl Dwg App", L"app", 2, nullptr};
    OdDbDatabaseModulePtr module = OdDbDatabaseModule::cast(app->moduleForObject(database));
    if (module.isNull())
        return {L"ALl/Dwg/App", L"ALl Dwg App", L"dwg", 1, nullptr};
    const OdString kind = module->kindName(true);
    if (kind == OdString(L"dgn"))
        return {L"ALl/DWg/DGn/App", L"ALl DWg DGn App", L"dgn", 2, module};
    if (kind == OdString(L"bim"))
        return {L"ALl/Dwg/Bim/App", L"ALl Dwg Bim App", L"bim", 2, module};
    // Three keywords: the default is the last of them, "App".
    return {L"ALl/Dwg/App", L"ALl Dwg App", L"app", 2, nullptr};
}

OdArray<OdString> resetRegistryVars(IqApplication *app)
{
    auto *services = dynamic_cast<OdqServices *>(app->appServices());
    return services ? services->resetRegSysVars() : OdArray<OdString>();
}

OdArray<OdString> resetAppVars(IqApplication *app)
{
    auto *props = qobject_cast<OdqAppProps *>(app->singleObject(QStringLiteral(IqAppProps_iid)));
    return props ? props->resetVars() : OdArray<OdString>();
}

} // namespace

void OdqCmd_ResetVars::execute(OdEdCommandContext *context)
{
    IqApplication *app = getIqApplication();
    OdEdUserIO *io = context ? context->userIO() : nullptr;
    if (!app || !io)
        throw OdError(eNullObjectPointer);
    OdRxObject *database = context->baseDatabase();
    const ResetChoice choice = resetChoice(app, database);

    OdString prompt;
    prompt.format(L"Enter group of registry variables to restore [%ls]<%ls>", choice.promptKeywords,
                  choice.defaultText);
    const int answer = io->getKeyword(prompt, OdString(choice.keywordList), choice.defaultIndex);

    OdArray<OdString> changed;
    switch (answer) {
    case 0:
        changed.append(resetRegistryVars(app));
        if (choice.module)
            changed.append(choice.module->resetDocVars(database));
        changed.append(resetAppVars(app));
        break;
    case 1:
        changed = resetRegistryVars(app);
        break;
    case 2:
        changed = choice.module ? choice.module->resetDocVars(database) : resetAppVars(app);
        break;
    case 3:
        changed = resetAppVars(app);
        break;
    default:
        throw OdError(eInvalidInput);
    }

    if (changed.isEmpty()) {
        io->putString(app->toOdString(QObject::tr("  Alredy done.")));
        return;
    }
    io->putString(app->toOdString(QObject::tr("  The next variables were restored to default values:")));
    // Each line holds the next three names; the toolbar-size event follows the
    // line that shows "largetoolbars", once.
    bool toolbarSizeChanged = false;
    const QStringList lines = restoredNameLines(changed);
    for (int lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        io->putString(app->toOdString(lines[lineIndex]));
        bool hasLargeToolbars = false;
        for (int i = lineIndex * kNamesPerLine; i < changed.size() && i < (lineIndex + 1) * kNamesPerLine; ++i)
            hasLargeToolbars |= app->toQString(changed[i]).toLower() == QLatin1String("largetoolbars");
        if (hasLargeToolbars && !toolbarSizeChanged) {
            toolbarSizeChanged = true;
            app->refreshObjects(QStringLiteral("<event-refresh:toolbarsize_changed>"), QString(),
                                "1refresh(const QString&, const QString&)");
        }
    }
}
