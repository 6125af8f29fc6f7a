// A view system that shows no views and records the redraws asked of it.
#pragma once

#include <IqViewSystem.h>

#include <QList>
#include <QObject>

class FakeViewSystem : public QObject, public IqViewSystem
{
    Q_OBJECT
    Q_INTERFACES(IqViewSystem)
public:
    QList<OdRxObject *> updated;

    IqView *viewAtPoint(const QPoint &, bool, bool) override { return nullptr; }
    IqView *viewOfDatabase(OdRxObject *, const QString &, int) override { return nullptr; }
    void updateViews(OdRxObject *database) override { updated << database; }
};
