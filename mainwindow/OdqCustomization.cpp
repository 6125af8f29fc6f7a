/*
 * Answers look-ups of customization files by module path from a hash that nothing here fills, so
 * every answer is an empty string. It also registers for the application's refresh events, whose
 * slot does nothing.
 */
#include "OdqCustomization.h"

#include "IqApplication.h"

#include <QFileInfo>

namespace {

const char kRefreshEvents[] = "<event-refresh:database_changed>|<event-refresh:dwg_layout_changed>|"
                              "<event-refresh:dwg_cvport_changed>|<event-refresh:appvar_changed>|"
                              "<event-refresh:drawing_history_changed>|<event-refresh:toolbarsize_changed>";

} // namespace

OdqCustomization::OdqCustomization()
{
    if (IqApplication *app = getIqApplication())
        app->registerObject(QLatin1String(kRefreshEvents), this);
}

OdqCustomization::~OdqCustomization() = default;

QString OdqCustomization::lookupCuiByFileName(const QString &filePath) const
{
    // Paths from the platform may use Windows separators.
    QString name = QFileInfo(QString(filePath).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
    IqApplication *app = getIqApplication();
    // The suffix goes through the application's string conversion when there is an application,
    // else the same literal is used.
    const QString suffix = app ? app->toQString(OdString(L"_kvd")) : QStringLiteral("_kvd");
    // Every occurrence is removed, not only a trailing one: "C:\dir\lib_kvd.tx" gives base name
    // "lib_kvd", then "lib", then "lib.cui".
    name.remove(suffix, Qt::CaseSensitive);
    name += QLatin1String(".cui");
    return m_cuiByFileName.value(name);
}

void OdqCustomization::refresh(const QString &, const QString &)
{
}
