// The customization container: takes the application's refresh events and
// answers customization-file look-ups (no customization file is known: the answer is empty).
#pragma once

#include "qd_global.h"

#include <QHash>
#include <QObject>

class OdqCustomization : public QObject
{
    Q_OBJECT
public:
    // Registers itself for the six refresh events it listens to.
    OdqCustomization();
    // Stays registered: the registry's guarded pointer becomes null.
    ~OdqCustomization() override;

    // The entry for the customization file of the module at `filePath`: its base
    // name without the module suffix "_kvd", with ".cui". Empty when unknown.
    QString lookupCuiByFileName(const QString &filePath) const;

public slots:
    // The events change nothing here: the container holds no customization.
    void refresh(const QString &qsKey, const QString &qsArg);

private:
    QHash<QString, QString> m_cuiByFileName;
};
