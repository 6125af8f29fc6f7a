// Interface of the outside view-system module, registered under "odq.IqViewSystem":
// the drawing views of the workspace, found by screen point or by database.
#pragma once

#include "IqApplication.h"

#include <QColor>
#include <QPoint>

class OdRxObject;
class QWidget;

// One drawing view: a window in the workspace that shows one database.
class IqView
{
public:
    virtual ~IqView() = default;

    // The database the view shows; no reference is added.
    virtual OdRxObject *database() = 0;
    // The widget that shows the drawing.
    virtual QWidget *widget() = 0;
    // Maps a global screen point to drawing coordinates (x, y, z) in `worldPoint`;
    // false when the point is not over the view. `flags` and `reserved` are 0.
    virtual bool screenToWorld(const QPoint &globalPoint, int flags, double *worldPoint, int reserved = 0) = 0;
    // Repaints the view from the database, so that changes show at once.
    virtual void refresh(int flags = 0) = 0;
    // The colour the drawing is painted on.
    virtual QColor backgroundColor() const = 0;
};

class IqViewSystem
{
public:
    virtual ~IqViewSystem() = default;

    // The view under a global screen point, or null. With `topLevelOnly` only the
    // view whose window is on top at that point counts; with `activeOnly` only a
    // view of the active drawing.
    virtual IqView *viewAtPoint(const QPoint &globalPoint, bool topLevelOnly = true, bool activeOnly = true) = 0;
    // The view that shows `database`, or null. `layoutName` picks a layout's
    // view (empty: the current one); `create` asks for a view to be opened when
    // there is none (0: never).
    virtual IqView *viewOfDatabase(OdRxObject *database, const QString &layoutName = QString(), int create = 0) = 0;
    // Repaints every view of `database` after its objects changed.
    virtual void updateViews(OdRxObject *database) = 0;
};

#define IqViewSystem_iid "odq.IqViewSystem"
Q_DECLARE_INTERFACE(IqViewSystem, IqViewSystem_iid)

// The registered view system; null while no module provides it.
inline IqViewSystem *getIqViewSystem()
{
    return getIqService<IqViewSystem>(IqViewSystem_iid);
}
