// The customization container: takes the application's refresh events and
// answers customization-file look-ups (no customization file is known: the answer is empty).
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
