// The view system: keeps one drawing view per drawing the console has open,
// each a sub-window of the main window's workspace, and finds them for callers.
#pragma once

#include <IqViewSystem.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class OdqDrawingView;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

class OdqViewSystem : public QObject, public IqViewSystem
{
    Q_OBJECT
    Q_INTERFACES(IqViewSystem)
public:
    // Views go into the workspace of `mainWindow` (its QMdiArea named
    // "workspace"); without one they are windows of their own.
    explicit OdqViewSystem(QMainWindow *mainWindow);
    // Deletes every view and its sub-window.
    ~OdqViewSystem() override;

    IqView *viewAtPoint(const QPoint &globalPoint, bool topLevelOnly = true, bool activeOnly = true) override;
    // `layoutName` is not used: a drawing has only its model-space view. With
    // `create` a view is opened for a drawing the console has open.
    IqView *viewOfDatabase(OdRxObject *database, const QString &layoutName = QString(), int create = 0) override;
    // A null database repaints every view.
    void updateViews(OdRxObject *database) override;

    // Opens views for the console's drawings that have none, closes those of
    // drawings no longer open and brings the current drawing's view to the front;
    // with `retitle`, the views' titles follow their drawings' names too.
    void syncWithConsole(bool retitle = true);

public slots:
    // The application's "<event-refresh:database_changed>".
    void refresh(const QString &key, const QString &argument);

private:
    struct View
    {
        QPointer<OdqDrawingView> view;
        QPointer<QWidget> window; // the sub-window, or the view itself without a workspace
    };

    QMdiArea *workspace() const;
    OdqDrawingView *findView(OdRxObject *database) const;
    OdqDrawingView *openView(OdRxObject *database);
    void closeView(int index);
    // The view of the drawing the user works on, or null.
    OdqDrawingView *activeView() const;
    void onSubWindowActivated(QMdiSubWindow *window);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QMainWindow> m_mainWindow;
    QList<View> m_views;
    // The view of each drawing in m_views, so that a sync costs the same per
    // drawing however many are open.
    QHash<OdRxObject *, QPointer<OdqDrawingView>> m_viewOf;
    // Set while the views follow the console, so that activating a sub-window
    // then is not sent back to the console.
    bool m_syncing = false;
};
