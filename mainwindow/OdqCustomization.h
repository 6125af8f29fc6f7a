// The customization container: takes the application's refresh events and
// answers customization-file look-ups. (The look-up answers nothing yet.)
#pragma once

#include "qd_global.h"

#include <QObject>

class OdqCustomization : public QObject
{
    Q_OBJECT
public:
    OdqCustomization() = default;
    QString lookupCuiByFileName(const QString &) const { return QString(); }
};
