// Text conversions of the application services: through the application
// object when there is one (its code-page rules), else directly.
#pragma once

#include "interfaces/IqApplication.h"

#include <FileNameBytes.h>

namespace OdqText {

inline QString toQ(const OdString &text)
{
    IqApplication *app = getIqApplication();
    return app ? app->toQString(text) : fileNameFromOd(text);
}

inline OdString toOd(const QString &text)
{
    IqApplication *app = getIqApplication();
    return app ? app->toOdString(text) : fileNameToOd(text);
}

} // namespace OdqText
