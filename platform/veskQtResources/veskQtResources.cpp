#include "veskQtResources.h"

#include <QFileInfo>
#include <QString>

// Q_INIT_RESOURCE declares the bundle's registration function where it is used,
// so it has to be used outside of any namespace.
static void registerBundle()
{
    Q_INIT_RESOURCE(veskQtResources);
}

namespace vesk_qt_resources {

void init()
{
    // The bundle normally registers itself when the library is loaded; register it
    // here only when that did not happen, so that no entry is listed twice.
    if (!QFileInfo::exists(QStringLiteral(":/veskQtResourcePrefix/common/details.ico")))
        registerBundle();
}

} // namespace vesk_qt_resources
