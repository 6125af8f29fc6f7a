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
//   exit(1) from the event loop, as Qt ends it when the display goes away.
#include "IqApplication.h"
#include "IqConsole.h"
#include "PollingModule.h"

#include <DbDatabase.h>
#include <EdCommand.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QShortcut>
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

    bool m_hotKeysDone = false;
    bool m_editDone = false;
    bool m_waitDone = false;
};

} // namespace

OD_IMPLEMENT_MODULE(DriverModule)
