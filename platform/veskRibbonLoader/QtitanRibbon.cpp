/*
 * Constructs the ribbon window: it owns the tab-widget strip, shows it in the menu bar slot and
 * keeps it at its hinted height.
 */
#include "QtitanRibbon.h"

#include <QTabWidget>

namespace Qtitan {

RibbonMainWindow::RibbonMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_ribbonBar(new QTabWidget(this))
{
    m_ribbonBar->setObjectName(QStringLiteral("ribbon"));
    m_ribbonBar->setDocumentMode(true);
    m_ribbonBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMenuWidget(m_ribbonBar);
}

RibbonMainWindow::~RibbonMainWindow() = default;

} // namespace Qtitan
