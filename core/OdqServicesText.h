// Text conversions of the application services: through the application
// object when there is one (its code-page rules), else directly.
#pragma once

#include "interfaces/IqApplication.h"

namespace OdqText {

inline QString toQ(const OdString &text)
{
    IqApplication *app = getIqApplication();
    return app ? app->toQString(text) : QString::fromStdWString(text.str());
}

inline OdString toOd(const QString &text)
{
    IqApplication *app = getIqApplication();
    return app ? app->toOdString(text) : OdString(text.toStdWString());
}

} // namespace OdqText
