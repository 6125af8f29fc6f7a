// A console for tests: records what is printed and posted, and reports one
// open drawing (busy or idle) when asked to.
#pragma once

#include "IqConsole.h"

#include <RxObject.h>

#include <QThread>

class FakeConsole : public QObject, public IqConsole
{
    Q_OBJECT
    Q_INTERFACES(IqConsole)
public:
    bool drawingOpen = false;
    bool drawingIdle = true;
    QStringList printed;
    QStringList posted;
    QStringList executed;
    // What executeCommand answers.
    OdVariant executeResult;
    // Set when a print arrived on a thread other than the console's own.
    bool printedFromOtherThread = false;
    // The drawing currently worked on, and further open drawings.
    OdRxObject *current = nullptr;
    QList<OdRxObject *> otherOpen;
    // The database each executed command was given.
    QList<OdRxObject *> executedDatabases;

    OdVariant executeCommand(const QString &command, bool, OdRxObject *database) override
    {
        executed << command;
        executedDatabases << database;
        return executeResult;
    }
    void postCommand(const QString &command, bool, OdRxObject *, int) override { posted << command; }
    QString expandMacro(const QString &text, OdRxObject *) override { return text; }
    void activateDatabase(OdRxObject *) override {}
    void printText(const OdString &text, int) override
    {
        printedFromOtherThread |= QThread::currentThread() != thread();
        printed << QString::fromStdWString(text.str());
    }
    void printMessage(const QString &text, OdRxObject *) override { printed << text; }
    void printEcho(const OdString &text, OdRxObject *) override
    {
        printedFromOtherThread |= QThread::currentThread() != thread();
        printed << QString::fromStdWString(text.str());
    }
    QVariant propServicesRequest(const QVariant &) override { return {}; }
    OdRxObject *currentDatabase() override { return current; }
    // Any object stands for the drawing: callers only pass it back.
    QList<OdRxObject *> openDatabases() override
    {
        return drawingOpen ? QList<OdRxObject *>{odrxSysRegistry()} + otherOpen : otherOpen;
    }
    OdEdCommandContext *commandContext() override { return nullptr; }
    OdRxObject *activeDatabase() override { return nullptr; }
    // The application's requests ("busy", "cancel", ...): noted by name;
    // "busy" and "cancel" answer whether a command runs (`busy`).
    bool busy = false;
    QStringList requests;
    QVariant servicesRequest(const QVariant &request) override
    {
        const QVariantMap map = request.toMap();
        const QString name = map.value(QStringLiteral("request")).toString();
        requests << name + (map.value(QStringLiteral("closeWhenIdle")).toBool() ? QStringLiteral("+close") : QString());
        if (name == QLatin1String("busy") || name == QLatin1String("cancel"))
            return busy;
        return {};
    }
    bool queryDatabaseState(OdRxObject *) override { return drawingIdle; }
    OdString databaseFileName(OdRxObject *) override { return OdString(); }
    bool isCommandLineVisible() override { return true; }
};
