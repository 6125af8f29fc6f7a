// How the help service starts the viewer: the program and arguments for a program folder and a
// bookmark, and a service bound to a given folder. Internal to evhub5 and its tests.
#pragma once

#include "IHelpService.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct HelpLaunch
{
    QString program;        // <folder>/qdhelp
    QStringList arguments;  // -f <folder>/help/QD.pdf, then -b <bookmark> when there is one
    QProcessEnvironment environment; // the program's, without a home of its run only (kRunOnlyHomeVariable)
};

// The viewer's command line for the program folder `folder` and `bookmark` (empty: none),
// with the environment of the program `environment`.
EVHUB5_EXPORT HelpLaunch helpLaunch(const QString &folder, const QString &bookmark,
                                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// A help service with one reference that starts the viewer of `folder`; Get_IHelpService
// makes it with the application's folder.
EVHUB5_EXPORT IHelpService *newHelpService(const QString &folder);
