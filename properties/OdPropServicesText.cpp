#include "OdPropServicesText.h"

#include <FileNameBytes.h>
#include <IqApplication.h>

#include <QObject>

QString propToQString(const OdString &text)
{
    if (IqApplication *app = getIqApplication())
        return app->toQString(text);
    return fileNameFromOd(text);
}

OdString propToOdString(const QString &text)
{
    if (IqApplication *app = getIqApplication())
        return app->toOdString(text);
    return fileNameToOd(text);
}

QString propAppName()
{
    IqApplication *app = getIqApplication();
    return app ? app->appName() : QString();
}

QString propTranslateWithAppName(const QString &text)
{
    QString translated = QObject::tr(QString(text).replace(QLatin1String("%ls"), QLatin1String("%1")).toUtf8().constData());
    // Only a text that asks for the name is filled: a "%n" or "%2" of user
    // data stays as it was.
    if (translated.contains(QLatin1String("%1")))
        translated.replace(QLatin1String("%1"), propAppName());
    return translated;
}
