// The main window base of the platform: a ribbon window whose ribbon carries the shell's own commands.
// Buttons emit ribbonCommand or call the derived window's slots by name; ReInit rebuilds the ribbon.
#pragma once

#include "QtitanDocking.h"
#include "QtitanRibbon.h"
#include "veskRibbonLoader_global.h"

#include <IPropReactor.h>

#include <QString>

#include <atomic>

class VESKRIBBONLOADER_EXPORT PxQtRibbonMainWindow : public Qtitan::RibbonMainWindow, public IPropReactor
{
    Q_OBJECT
public:
    // Builds the ribbon and the window's dock-panel manager, which from now on is the one
    // veskGetDockPanelManager answers.
    explicit PxQtRibbonMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~PxQtRibbonMainWindow() override;

    // The window is owned by its creator, never by references: the count is kept for
    // callers that balance their calls but never deletes the window.
    long AddRef() override;
    long Release() override;
    // Answers IPropReactor and IKVUnknown.
    int QueryInterface(const KVTypeRecord &type, void **out) override;
    // Rebuilds the ribbon (the command-line toggle keeps its state) and answers 0. `param`
    // is not read: this ribbon has one fixed tab. A non-null `windowHandle` other than this
    // window's native handle answers 1 and changes nothing.
    int ReInit(IParam *param, void *windowHandle) override;

    Qtitan::DockPanelManager *dockPanelManager() const { return m_dockPanelManager; }
    // Sets the "Command Line" toggle to show whether the command line is visible, without
    // calling anything: for a window whose command line was shown or hidden another way.
    void setCommandLineChecked(bool checked);

signals:
    // A ribbon button asked for a console command ("open", "plot", "pagesetup", "preview",
    // "resetvars", "about"; "help", "commandline" and "commandlinehide" when the derived
    // window has no slot for them).
    void ribbonCommand(const QString &command);

private:
    void buildRibbon();
    void runSlotOrCommand(const char *slot, const QString &command);

    Qtitan::DockPanelManager *m_dockPanelManager;
    bool m_commandLineChecked = true;
    std::atomic<long> m_references{1};
};

// The dock-panel manager of the newest ribbon main window still alive, or null when none is.
VESKRIBBONLOADER_EXPORT Qtitan::DockPanelManager *veskGetDockPanelManager();
