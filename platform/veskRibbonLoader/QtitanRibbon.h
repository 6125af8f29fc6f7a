// The ribbon toolkit's main window: a QMainWindow with a ribbon strip above the docks and tool bars.
// The strip is a tab bar (object name "ribbon") whose tabs are filled by whoever builds the ribbon.
#pragma once

#include "veskRibbonLoader_global.h"

#include <QMainWindow>

class QTabWidget;

namespace Qtitan {

class VESKRIBBONLOADER_EXPORT RibbonMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit RibbonMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~RibbonMainWindow() override;

    // The ribbon strip, owned by the window; it takes the menu bar's place, so it is
    // neither a dock nor a tool bar and stays out of the saved dock layout.
    QTabWidget *ribbonBar() const { return m_ribbonBar; }

private:
    QTabWidget *m_ribbonBar;
};

} // namespace Qtitan
