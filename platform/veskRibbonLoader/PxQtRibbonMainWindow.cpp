#include "PxQtRibbonMainWindow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The managers of the ribbon windows alive, oldest first; a destroyed window's entry turns null.
std::vector<QPointer<Qtitan::DockPanelManager>> &managers()
{
    static std::vector<QPointer<Qtitan::DockPanelManager>> list;
    return list;
}

// What a ribbon button does: emit its command, or call a slot of the window by name.
enum class Action { Command, Help, CommandLine };

// Draws a button's own picture at `size` pixels in the colours of `palette`.
using IconPainter = QIcon (*)(int size, const QPalette &palette);

struct RibbonButton
{
    const char *name; // object name; the console command for Action::Command
    const char *text;
    QStyle::StandardPixmap icon;
    Action action;
    IconPainter painter = nullptr; // when set, draws the icon in place of the style's
};

// A printer seen from the front: a sheet going in at the top, the body with
// its paper slot, and the printed sheet coming out below. Styles offer no
// printer, and their disk icons read as Save.
QIcon printerIcon(int size, const QPalette &palette)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / 32.0, size / 32.0);
    const QColor ink = palette.color(QPalette::WindowText);
    const QColor paper = palette.color(QPalette::Base);
    QPen pen(ink, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // The sheet waiting at the top.
    painter.setBrush(paper);
    painter.drawRect(QRectF(9, 3, 14, 9));
    // The body with its rounded corners and a lamp.
    painter.setBrush(palette.color(QPalette::Mid));
    painter.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
    painter.setBrush(QColor(0x2e, 0xa0, 0x43));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(24.5, 15), 1.5, 1.5);
    // The printed sheet with its lines.
    painter.setPen(pen);
    painter.setBrush(paper);
    painter.drawRect(QRectF(8, 19, 16, 10));
    painter.setPen(QPen(ink, 1.2));
    painter.drawLine(QPointF(11, 23), QPointF(21, 23));
    painter.drawLine(QPointF(11, 26), QPointF(18, 26));
    painter.end();
    return QIcon(pixmap);
}

struct RibbonGroup
{
    const char *title;
    std::vector<RibbonButton> buttons;
};

const std::vector<RibbonGroup> &homeTab()
{
    static const std::vector<RibbonGroup> groups = {
        {QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "File"),
         {{"open", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Open"), QStyle::SP_DialogOpenButton, Action::Command}}},
        {QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Output"),
         {{"plot", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Plot"), QStyle::SP_FileIcon, Action::Command,
           &printerIcon},
          {"pagesetup", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Page Setup"), QStyle::SP_FileDialogDetailedView,
           Action::Command},
          {"preview", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Preview"), QStyle::SP_FileDialogContentsView,
           Action::Command}}},
        {QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Tools"),
         {{"resetvars", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Reset Variables"), QStyle::SP_BrowserReload,
           Action::Command},
          {"commandline", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Command Line"), QStyle::SP_ComputerIcon,
           Action::CommandLine}}},
        {QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Help"),
         {{"help", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "Help"), QStyle::SP_DialogHelpButton, Action::Help},
          {"about", QT_TRANSLATE_NOOP("PxQtRibbonMainWindow", "About"), QStyle::SP_MessageBoxInformation,
           Action::Command}}},
    };
    return groups;
}

// The style's icon at `size`; styles draw some standard icons only small, which a ribbon
// button would show as a speck above its label.
QIcon ribbonIcon(const QWidget *window, QStyle::StandardPixmap which, int size)
{
    const QIcon icon = window->style()->standardIcon(which, nullptr, window);
    const QSize actual = icon.actualSize(QSize(size, size));
    if (actual.isEmpty() || actual.width() >= size)
        return icon;
    return QIcon(icon.pixmap(actual).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QFrame *groupSeparator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

PxQtRibbonMainWindow::PxQtRibbonMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : Qtitan::RibbonMainWindow(parent, flags), m_dockPanelManager(new Qtitan::DockPanelManager(this))
{
    buildRibbon();
    auto &list = managers();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &m) { return m.isNull(); }), list.end());
    list.emplace_back(m_dockPanelManager);
}

PxQtRibbonMainWindow::~PxQtRibbonMainWindow()
{
    // The manager goes with the window's children, after this; forget it now so that no
    // caller finds a manager whose window is half destroyed.
    auto &list = managers();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const auto &m) { return m.isNull() || m.data() == m_dockPanelManager; }),
               list.end());
}

long PxQtRibbonMainWindow::AddRef()
{
    return ++m_references;
}

long PxQtRibbonMainWindow::Release()
{
    long left = m_references.load();
    while (left > 0 && !m_references.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0 ? left - 1 : 0;
}

int PxQtRibbonMainWindow::QueryInterface(const KVTypeRecord &type, void **out)
{
    if (!out)
        return 0;
    if (type == KV_TYPEOF(IPropReactor) || type == KV_TYPEOF(IKVUnknown)) {
        *out = static_cast<IPropReactor *>(this);
        AddRef();
        return 1;
    }
    *out = nullptr;
    return 0;
}

int PxQtRibbonMainWindow::ReInit(IParam *, void *windowHandle)
{
    if (windowHandle && windowHandle != reinterpret_cast<void *>(internalWinId()))
        return 1;
    buildRibbon();
    return 0;
}

void PxQtRibbonMainWindow::setCommandLineChecked(bool checked)
{
    m_commandLineChecked = checked;
    if (QWidget *page = ribbonBar()->currentWidget()) {
        if (auto *toggle = page->findChild<QToolButton *>(QStringLiteral("commandline"))) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(checked);
        }
    }
}

void PxQtRibbonMainWindow::buildRibbon()
{
    QTabWidget *bar = ribbonBar();
    // The old page may hold the button whose click is running now: it goes later, out of sight.
    while (bar->count() > 0) {
        QWidget *old = bar->widget(0);
        bar->removeTab(0);
        old->hide();
        old->deleteLater();
    }

    auto *page = new QWidget(bar);
    page->setObjectName(QStringLiteral("home"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    bool first = true;
    for (const RibbonGroup &group : homeTab()) {
        if (!first)
            row->addWidget(groupSeparator(page));
        first = false;

        auto *box = new QWidget(page);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(2);
        for (const RibbonButton &spec : group.buttons) {
            auto *button = new QToolButton(box);
            button->setObjectName(QLatin1String(spec.name));
            button->setText(tr(spec.text));
            button->setIcon(spec.painter ? spec.painter(iconSize, palette()) : ribbonIcon(this, spec.icon, iconSize));
            button->setIconSize(QSize(iconSize, iconSize));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            buttons->addWidget(button);
            switch (spec.action) {
            case Action::Command: {
                const QString command = QLatin1String(spec.name);
                connect(button, &QToolButton::clicked, this, [this, command] { emit ribbonCommand(command); });
                break;
            }
            case Action::Help:
                connect(button, &QToolButton::clicked, this,
                        [this] { runSlotOrCommand("showHelp", QStringLiteral("help")); });
                break;
            case Action::CommandLine:
                button->setCheckable(true);
                button->setChecked(m_commandLineChecked);
                connect(button, &QToolButton::toggled, this, [this](bool checked) {
                    m_commandLineChecked = checked;
                    runSlotOrCommand("revertConsoleVisibility",
                                     checked ? QStringLiteral("commandline") : QStringLiteral("commandlinehide"));
                });
                break;
            }
        }
        column->addLayout(buttons);
        auto *title = new QLabel(tr(group.title), box);
        title->setAlignment(Qt::AlignCenter);
        title->setEnabled(false);
        column->addWidget(title);
        row->addWidget(box);
    }
    row->addStretch(1);
    bar->addTab(page, tr("Home"));
}

// Calls the derived window's slot (or invokable) `slot` without arguments; a window
// without one gets the console command instead.
void PxQtRibbonMainWindow::runSlotOrCommand(const char *slot, const QString &command)
{
    const QByteArray signature = QByteArray(slot) + "()";
    if (metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(this, slot);
    else
        emit ribbonCommand(command);
}

Qtitan::DockPanelManager *veskGetDockPanelManager()
{
    const auto &list = managers();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}
