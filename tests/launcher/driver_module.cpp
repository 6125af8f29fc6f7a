// A start-up module that acts as the user of the session tests, from inside
// the running program. It appends "key=value" lines to the file
// QD_DRIVE_RECORD:
// - "hotkeys=..." once the event loop runs: each hot key's command and
//   whether the command stack knows it ("new:1 open:1 ...");
// - with QD_DRIVE_RADIUS set, when the `properties` palette shows: the radius
//   of the first circle as the palette shows it ("before="), then the value is
//   typed into that cell's editor and confirmed with Enter, the palette is
//   closed and the drawing's radius is written down ("edited="); with
//   QD_DRIVE_SHOW set to row names ("Contents,Layer"), the values of every
//   row of each name are written down first ("shown-Contents=a|b");
// - with QD_DRIVE_WAIT_FOR set, "prompted=1" once the command line shows that
//   text (or, for "<modal>", once a modal dialog shows); with QD_DRIVE_CLOSE=1
//   the main window is then closed as its close button would;
// - with QD_DRIVE_EXIT=1, once the radius is edited, the program is ended with
//   exit(1) from the event loop, as Qt ends it when the display goes away;
// - with QD_DRIVE_PAGE set, the page dialog of `propertypages` opens the
//   category of that name once it shows (and is left open);
// - with QD_DRIVE_SAVEAS set, in the page dialog's "Drawing" page: the file
//   the chooser shows ("pagefile="), the name typed into the chooser's field
//   and confirmed with Return, what the field then shows ("field="), and the
//   dialog closed; once the console has answered the save, the drawing's tab
//   ("tab=") and the console's answer ("said="); then `propertypages` again:
//   the file shown ("field2="), FILLMODE switched off, the dialog closed, and
//   `qsave` and `quit` typed.
#include "IqApplication.h"
#include "IqConsole.h"
#include "PageCategory.h"
#include "PollingModule.h"

#include <DbDatabase.h>
#include <EdCommand.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <cstdlib>

namespace {

void record(const QString &key, const QString &value)
{
    QFile file(qEnvironmentVariable("QD_DRIVE_RECORD"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8());
}

QTreeView *visiblePalette(QDialog **dialogOut)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        if (!dialog || !dialog->isVisible())
            continue;
        for (QTreeView *view : dialog->findChildren<QTreeView *>()) {
            if (view->inherits("OdqPropPaletteView") && view->model()) {
                *dialogOut = dialog;
                return view;
            }
        }
    }
    return nullptr;
}

// The page dialog of `propertypages` now shown; null when there is none.
QDialog *visiblePageDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("OdqPropertyPageDialog"))
            return qobject_cast<QDialog *>(top);
    return nullptr;
}

// The file chooser of "File written by saveas".
QFileDialog *saveAsChooser(QDialog *dialog)
{
    return dialog->findChild<QFileDialog *>(QStringLiteral("Entities/Drawing/SaveAs"));
}

// Closes the page dialog with its Close button.
void closePageDialog(QDialog *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Close") && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    dialog->reject();
}

// The text of the current drawing's tab in the main window.
QString currentTabText()
{
    IqApplication *app = getIqApplication();
    QMainWindow *window = app ? app->activeMainWindow() : nullptr;
    auto *area = window ? window->findChild<QMdiArea *>() : nullptr;
    if (!area)
        return QString();
    if (auto *tabs = area->findChild<QTabBar *>(); tabs && tabs->currentIndex() >= 0)
        return tabs->tabText(tabs->currentIndex());
    return area->activeSubWindow() ? area->activeSubWindow()->windowTitle() : QString();
}

double currentRadius()
{
    IqConsole *console = getIqConsole();
    OdDbDatabasePtr database = OdDbDatabase::cast(console ? console->currentDatabase() : nullptr);
    if (database.isNull())
        return -1;
    for (int i = 0; i < database->numEntities(); ++i)
        if (OdSmartPtr<OdDbCircle> circle = OdDbCircle::cast(database->entityAt(i).get()); !circle.isNull())
            return circle->radius();
    return -1;
}

class DriverModule : public PollingModule
{
public:
    void initApp() override { startPolling(); }

private:
    void poll() override
    {
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        if (!m_hotKeysDone) {
            m_hotKeysDone = true;
            recordHotKeys();
        }
        if (!m_editDone && !qEnvironmentVariableIsEmpty("QD_DRIVE_RADIUS")) {
            editRadius();
            if (m_editDone && qEnvironmentVariableIntValue("QD_DRIVE_EXIT") == 1)
                std::exit(1);
        }
        if (!m_pageDone && !qEnvironmentVariableIsEmpty("QD_DRIVE_PAGE"))
            if (QDialog *dialog = visiblePageDialog())
                m_pageDone = clickPageCategory(dialog, qEnvironmentVariable("QD_DRIVE_PAGE"));
        if (!qEnvironmentVariableIsEmpty("QD_DRIVE_SAVEAS"))
            driveSaveAs();
        const QString waitFor = qEnvironmentVariable("QD_DRIVE_WAIT_FOR");
        if (!m_waitDone && !waitFor.isEmpty()) {
            const bool seen = waitFor == QLatin1String("<modal>") ? QApplication::activeModalWidget() != nullptr
                                                                  : consoleHistoryText().contains(waitFor);
            if (seen) {
                m_waitDone = true;
                record(QStringLiteral("prompted"), QStringLiteral("1"));
                if (qEnvironmentVariableIntValue("QD_DRIVE_CLOSE") == 1) {
                    IqApplication *app = getIqApplication();
                    if (QMainWindow *window = app ? app->activeMainWindow() : nullptr)
                        window->close();
                }
            }
        }
    }

    void recordHotKeys()
    {
        IqApplication *app = getIqApplication();
        QMainWindow *window = app ? app->activeMainWindow() : nullptr;
        QStringList keys;
        if (window) {
            for (QShortcut *shortcut : window->findChildren<QShortcut *>()) {
                const QString name = shortcut->objectName();
                if (!name.startsWith(QLatin1String("hotkey:")))
                    continue;
                const QString command = name.mid(7);
                const bool known = !odedRegCmds()->lookupCmd(OdString(command.toStdWString())).isNull();
                keys << command + (known ? QStringLiteral(":1") : QStringLiteral(":0"));
            }
        }
        record(QStringLiteral("hotkeys"), keys.join(QLatin1Char(' ')));
    }

    // As a person does: the cell's editor opened, the old text replaced by
    // the new value, Enter, and the palette closed.
    void editRadius()
    {
        QDialog *dialog = nullptr;
        QTreeView *palette = visiblePalette(&dialog);
        if (!palette)
            return;
        m_editDone = true;
        QAbstractItemModel *model = palette->model();
        const QModelIndexList rows = model->match(model->index(0, 0, palette->rootIndex()), Qt::DisplayRole,
                                                  QStringLiteral("Radius"), 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (rows.isEmpty()) {
            record(QStringLiteral("edited"), QStringLiteral("no radius row"));
            dialog->reject();
            return;
        }
        const QModelIndex value = rows.first().sibling(rows.first().row(), 1);
        record(QStringLiteral("before"), model->data(value).toString());
        recordShownRows(model, palette->rootIndex());
        for (QModelIndex parent = value.parent(); parent.isValid(); parent = parent.parent())
            palette->expand(parent);
        palette->scrollTo(value);
        // The palette opens the editor of the cell made current.
        palette->setCurrentIndex(value);
        QCoreApplication::processEvents();
        auto *editor = palette->viewport()->findChild<QLineEdit *>();
        if (!editor) {
            palette->edit(value);
            editor = palette->viewport()->findChild<QLineEdit *>();
        }
        if (!editor) {
            record(QStringLiteral("edited"), QStringLiteral("no editor; flags %1").arg(int(model->flags(value))));
            dialog->reject();
            return;
        }
        editor->selectAll();
        QTest::keyClicks(editor, qEnvironmentVariable("QD_DRIVE_RADIUS"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        dialog->reject();
        record(QStringLiteral("edited"), QString::number(currentRadius()));
    }

    // The values of the rows QD_DRIVE_SHOW names, as the palette shows them.
    static void recordShownRows(QAbstractItemModel *model, const QModelIndex &root)
    {
        for (const QString &name : qEnvironmentVariable("QD_DRIVE_SHOW").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QStringList values;
            for (const QModelIndex &row : model->match(model->index(0, 0, root), Qt::DisplayRole, name, -1,
                                                       Qt::MatchExactly | Qt::MatchRecursive))
                values << model->data(row.sibling(row.row(), 1)).toString();
            record(QStringLiteral("shown-") + name, values.join(QLatin1Char('|')));
        }
    }

    // The steps of QD_DRIVE_SAVEAS, one a poll as each becomes possible.
    void driveSaveAs()
    {
        IqConsole *console = getIqConsole();
        if (!console)
            return;
        switch (m_saveAsStep) {
        case 0: {
            QDialog *dialog = visiblePageDialog();
            if (!dialog || !clickPageCategory(dialog, QStringLiteral("Drawing")))
                return;
            m_saveAsStep = 1;
            QFileDialog *chooser = saveAsChooser(dialog);
            auto *field = chooser ? chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!field) {
                record(QStringLiteral("field"), QStringLiteral("no file chooser"));
                closePageDialog(dialog);
                return;
            }
            record(QStringLiteral("pagefile"), chooser->selectedFiles().value(0));
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, qEnvironmentVariable("QD_DRIVE_SAVEAS"));
            QTest::keyClick(field, Qt::Key_Return);
            // The chooser reports its file through a queued call; the page is then refreshed.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            chooser = saveAsChooser(dialog);
            record(QStringLiteral("field"), chooser ? chooser->selectedFiles().value(0) : QString());
            closePageDialog(dialog);
            return;
        }
        case 1: {
            // The posted saveas has run once the console said how the save went.
            const QString history = consoleHistoryText();
            const int at = qMax(history.lastIndexOf(QLatin1String("Saved \"")),
                                history.lastIndexOf(QLatin1String("Cannot save")));
            if (at < 0 || console->servicesRequest(QVariantMap{{QStringLiteral("request"), QStringLiteral("busy")}})
                              .toBool())
                return;
            m_saveAsStep = 2;
            record(QStringLiteral("said"), history.mid(at).section(QLatin1Char('\n'), 0, 0));
            record(QStringLiteral("tab"), currentTabText());
            console->postCommand(QStringLiteral("propertypages"));
            return;
        }
        case 2: {
            QDialog *dialog = visiblePageDialog();
            if (!dialog || !clickPageCategory(dialog, QStringLiteral("Drawing")))
                return;
            m_saveAsStep = 3;
            QFileDialog *chooser = saveAsChooser(dialog);
            record(QStringLiteral("field2"), chooser ? chooser->selectedFiles().value(0) : QString());
            if (auto *fill = dialog->findChild<QCheckBox *>(QStringLiteral("Entities/Drawing/FILLMODE")))
                QTest::mouseClick(fill, Qt::LeftButton, {}, QPoint(8, fill->height() / 2));
            QCoreApplication::processEvents();
            closePageDialog(dialog);
            console->postCommand(QStringLiteral("qsave"));
            console->postCommand(QStringLiteral("quit"));
            return;
        }
        default:
            return;
        }
    }

    bool m_pageDone = false;
    int m_saveAsStep = 0;
    bool m_hotKeysDone = false;
    bool m_editDone = false;
    bool m_waitDone = false;
};

} // namespace

OD_IMPLEMENT_MODULE(DriverModule)
