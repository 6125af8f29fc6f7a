// The dock layout file: a layout moved, saved and loaded into a new window; files that are not
// layouts leave the window alone and are set aside; a failed save leaves the old file whole.

#include "PxQtRibbonMainWindow.h"
#include "FileSizeLimit.h"
#include "KVFileFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <unistd.h>

// The area enums are used as data columns.
Q_DECLARE_METATYPE(Qt::DockWidgetArea)
Q_DECLARE_METATYPE(Qt::ToolBarArea)

namespace {

// A ribbon window with the console dock at the bottom and a tool bar at the top, as the
// main window starts.
struct Window
{
    // Declared first so it exists before dock and tools are created with it as parent in the
    // initializer list; reordering the members would pass them an unbuilt window.
    PxQtRibbonMainWindow window;
    QDockWidget *dock;
    QToolBar *tools;

    Window()
        : dock(new QDockWidget(QStringLiteral("Console"), &window)),
          tools(new QToolBar(QStringLiteral("Tools"), &window))
    {
        window.setCentralWidget(new QTextEdit(&window));
        dock->setObjectName(QStringLiteral("console"));
        dock->setWidget(new QTextEdit(dock));
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        tools->setObjectName(QStringLiteral("tools"));
        tools->addAction(QStringLiteral("Zoom"));
        window.addToolBar(Qt::TopToolBarArea, tools);
        // The size is checked after a load to show the layout does not carry window geometry.
        window.resize(640, 480);
        // Shown, so the dock's visibility after a load means something.
        window.show();
    }

    Qtitan::DockPanelManager *manager() { return window.dockPanelManager(); }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives a marker text, so it never compares equal to empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure, as does a failed open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray checksum(const QByteArray &state)
{
    // Hex SHA-256 of the decoded state, the form the checksum attribute takes; the data rows build
    // headers with it.
    return QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex();
}

// A valid layout file's text, with the dock moved to the left.
QByteArray validLayout(const QString &folder)
{
    // A throwaway window, destroyed on return, whose only use is the saved file's text.
    Window w;
    w.window.addDockWidget(Qt::LeftDockWidgetArea, w.dock);
    const QString path = folder + QStringLiteral("/valid.xml");
    // Empty when the save fails; foreignFilesAreSetAside_data checks for that.
    return w.manager()->saveStateToFile(path, true) ? readAll(path) : QByteArray();
}

} // namespace

class DockPanelManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutRoundTrip_data();
    void layoutRoundTrip();
    void interruptedRestoreSetsLayoutAside_data();
    void interruptedRestoreSetsLayoutAside();
    void fileIsOurOwnXml();
    void foreignFilesAreSetAside_data();
    void foreignFilesAreSetAside();
    void occupantsAreSetAside_data();
    void occupantsAreSetAside();
    void overwriteFalseKeepsAnExistingFile();
    void failedSaveLeavesOldFileWhole_data();
    void failedSaveLeavesOldFileWhole();

private:
    // Made fresh in init for every test function and row; reassigning deletes the previous folder
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void DockPanelManagerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void DockPanelManagerTest::layoutRoundTrip_data()
{
    QTest::addColumn<Qt::DockWidgetArea>("dockArea");
    QTest::addColumn<Qt::ToolBarArea>("toolBarArea");
    QTest::newRow("dock left") << Qt::LeftDockWidgetArea << Qt::TopToolBarArea;
    QTest::newRow("dock right, tool bar left") << Qt::RightDockWidgetArea << Qt::LeftToolBarArea;
    QTest::newRow("dock top, tool bar bottom") << Qt::TopDockWidgetArea << Qt::BottomToolBarArea;
}

void DockPanelManagerTest::layoutRoundTrip()
{
    QFETCH(Qt::DockWidgetArea, dockArea);
    QFETCH(Qt::ToolBarArea, toolBarArea);
    const QString path = m_dir->filePath(QStringLiteral("panel_state.xml"));
    {
        // Destroyed at the end of the scope, before the second window is built, as at a restart.
        Window before;
        before.window.addDockWidget(dockArea, before.dock);
        before.window.addToolBar(toolBarArea, before.tools);
        QVERIFY(before.manager()->saveStateToFile(path, true));
    }
    Window after;
    // The new window starts at the default bottom area, so only the load can move the dock.
    QCOMPARE(after.window.dockWidgetArea(after.dock), Qt::BottomDockWidgetArea);
    QVERIFY(after.manager()->loadStateFromFile(path));
    QCOMPARE(after.window.dockWidgetArea(after.dock), dockArea);
    QCOMPARE(after.window.toolBarArea(after.tools), toolBarArea);
    QVERIFY(after.dock->isVisible());
    // The window's own geometry is not part of the layout.
    QCOMPARE(after.window.size(), QSize(640, 480));
    // A successful load leaves no restore marker; Hidden makes sure dotted names would be listed
    // too.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("panel_state.xml.restoring*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// A number no process has: process ids stay below the system's pid_max.
qint64 processThatIsGone()
{
    QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
    // Read from the kernel, pid_max is never a live id; if the file cannot be read, 1 << 22, that
    // is 4194304, is used.
    return limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong() : (qint64(1) << 22);
}

void DockPanelManagerTest::interruptedRestoreSetsLayoutAside_data()
{
    QTest::addColumn<QString>("marker"); // the name after "panel_state.xml"
    QTest::addColumn<bool>("restored");
    // A marker names the process that restores, as ".restoring.<pid>"; a bare ".restoring" has no
    // process.
    QTest::newRow("a process that is gone") << QStringLiteral(".restoring.%1").arg(processThatIsGone()) << false;
    QTest::newRow("an older version's, without a process") << QStringLiteral(".restoring") << false;
    // Another instance restores the same layout at this moment: its marker is its own.
    QTest::newRow("a running process") << QStringLiteral(".restoring.%1").arg(::getppid()) << true;
}

void DockPanelManagerTest::interruptedRestoreSetsLayoutAside()
{
    QFETCH(QString, marker);
    QFETCH(bool, restored);
    // A marker beside a valid layout: the restore of that file by that process never returned.
    const QString path = m_dir->filePath(QStringLiteral("panel_state.xml"));
    // The file itself is a valid layout, so only the marker beside it decides whether it is
    // refused.
    const QByteArray layout = validLayout(m_dir->path());
    QVERIFY(writeAll(path, layout));
    QVERIFY(writeAll(path + marker, QByteArray()));
    Window w;
    // Saved before the load, to show a refused load leaves the window as it was.
    const QByteArray before = w.window.saveState();
    if (!restored) {
        // The warning comes only when the layout is set aside.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("stopped the last start; it is kept as ")
                                                + QRegularExpression::escape(path + QStringLiteral(".bad"))));
    }
    QCOMPARE(w.manager()->loadStateFromFile(path), restored);
    if (restored) {
        QCOMPARE(w.window.dockWidgetArea(w.dock), Qt::LeftDockWidgetArea);
        // Restored while another live process holds the marker: the file is loaded and left
        // untouched.
        QCOMPARE(readAll(path), layout);
        // Saved at the end of this run, the layout leaves the other instance's marker alone.
        QVERIFY(w.manager()->saveStateToFile(path, true));
        QVERIFY(QFileInfo::exists(path + marker));
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("panel_state.xml.*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("panel_state.xml") + marker});
        return;
    }
    // Set aside: window unchanged, file and marker both gone, and the layout kept byte for byte as
    // ".bad".
    QCOMPARE(w.window.saveState(), before);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(path + marker));
    QCOMPARE(readAll(path + QStringLiteral(".bad")), layout);

    // The layout saved at the end of that run is used again at the next.
    w.window.addDockWidget(Qt::RightDockWidgetArea, w.dock);
    QVERIFY(w.manager()->saveStateToFile(path, true));
    Window next;
    QVERIFY(next.manager()->loadStateFromFile(path));
    QCOMPARE(next.window.dockWidgetArea(next.dock), Qt::RightDockWidgetArea);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("panel_state.xml.restoring*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void DockPanelManagerTest::fileIsOurOwnXml()
{
    const QByteArray text = validLayout(m_dir->path());
    QVERIFY(text.startsWith("<?xml"));
    // The root carries version 1 and a checksum, and the state sits in a MainWindow element.
    QVERIFY(text.contains("<DockPanelState version=\"1\" checksum=\""));
    QVERIFY(text.contains("<MainWindow>"));
}

// Expects the warning that names the layout at `path` set aside to "<path>.bad".
void expectSetAside(const QString &path)
{
    // Anchored at both ends; the ".*" lets the reason between the path and "it is kept as" differ
    // from case to case.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The panel layout ") + QRegularExpression::escape(path)
                                                          + QStringLiteral(" .*; it is kept as ")
                                                          + QRegularExpression::escape(path + QStringLiteral(".bad"))
                                                          + QStringLiteral(" and the default layout is used$")));
}

void DockPanelManagerTest::foreignFilesAreSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    // A folder of its own: init() makes the cases' folder only for each case.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray valid = validLayout(scratch.path());
    QVERIFY(!valid.isEmpty());
    // start lies just past the opening tag, so state is the base64 text between the MainWindow
    // tags.
    const int start = valid.indexOf("<MainWindow>") + int(qstrlen("<MainWindow>"));
    const QByteArray state = valid.mid(start, valid.indexOf("</MainWindow>") - start);
    // Each layout below carries the checksum of the valid state, so that it is refused for
    // what else is wrong with it.
    const QByteArray sum = checksum(QByteArray::fromBase64(state));
    // Wraps inner content in a correct root with the valid checksum; version defaults to "1".
    auto layout = [sum](const QByteArray &inner, const QByteArray &version = "1") {
        return "<?xml version=\"1.0\"?>\n<DockPanelState version=\"" + version + "\" checksum=\"" + sum + "\">"
               + inner + "</DockPanelState>\n";
    };
    QByteArray changed = QByteArray::fromBase64(state);
    // Flips all eight bits of the sixteenth byte, so the state no longer matches the checksum of
    // the unchanged one.
    changed[15] = char(changed[15] ^ 0xFF);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("this is not a layout\n");
    // Half of a valid file: the root and its state are left unclosed.
    QTest::newRow("cut short") << valid.left(valid.size() / 2);
    QTest::newRow("foreign root") << QByteArray("<world version=\"1\" checksum=\"" + sum + "\"><MainWindow>" + state
                                                + "</MainWindow></world>");
    QTest::newRow("no checksum") << QByteArray("<DockPanelState version=\"1\"><MainWindow>" + state
                                               + "</MainWindow></DockPanelState>");
    QTest::newRow("one byte changed under the old checksum")
        << layout("<MainWindow>" + changed.toBase64() + "</MainWindow>");
    QTest::newRow("another attribute") << QByteArray("<DockPanelState version=\"1\" checksum=\"" + sum
                                                     + "\" mode=\"x\"><MainWindow>" + state + "</MainWindow></DockPanelState>");
    QTest::newRow("other version") << layout("<MainWindow>" + state + "</MainWindow>", "2");
    QTest::newRow("no state") << layout("");
    QTest::newRow("state twice") << layout("<MainWindow>" + state + "</MainWindow><MainWindow>" + state + "</MainWindow>");
    QTest::newRow("other element") << layout("<MainWindow>" + state + "</MainWindow><Extra/>");
    QTest::newRow("text beside the state") << layout("stray<MainWindow>" + state + "</MainWindow>");
    QTest::newRow("broken base64") << layout("<MainWindow>@@not base64@@</MainWindow>");
    QTest::newRow("base64 of no state") << layout("<MainWindow>" + QByteArray("hello world").toBase64() + "</MainWindow>");
    const QByteArray truncated = QByteArray::fromBase64(state).left(20);
    // Twenty bytes with their own correct checksum: refused although checksum and form match.
    QTest::newRow("truncated state") << QByteArray("<DockPanelState version=\"1\" checksum=\"" + checksum(truncated)
                                                   + "\"><MainWindow>" + truncated.toBase64() + "</MainWindow></DockPanelState>");
    // A document type with an entity declaration is refused, although the rest is the valid
    // layout.
    QTest::newRow("document type") << QByteArray("<!DOCTYPE DockPanelState [<!ENTITY a \"aaaa\">]>\n"
                                                 "<DockPanelState version=\"1\" checksum=\"" + sum + "\"><MainWindow>"
                                                 + state + "</MainWindow></DockPanelState>");
    // A second element after a complete valid root.
    QTest::newRow("element after the root") << QByteArray(valid + "<MainWindow/>");
}

// A refused layout is the user's: set aside whole, so that the layout saved at the end of the
// run does not silently take its place.
void DockPanelManagerTest::foreignFilesAreSetAside()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir->filePath(QStringLiteral("panel_state.xml"));
    QVERIFY(writeAll(path, content));
    Window w;
    const QByteArray before = w.window.saveState();
    expectSetAside(path);
    // Every row is refused, and the warning names the file set aside.
    QVERIFY(!w.manager()->loadStateFromFile(path));
    QCOMPARE(w.window.saveState(), before);
    QCOMPARE(w.window.dockWidgetArea(w.dock), Qt::BottomDockWidgetArea);
    QVERIFY(!QFileInfo::exists(path));
    // Set aside byte for byte, the empty file included.
    QCOMPARE(readAll(path + QStringLiteral(".bad")), content);
}

void DockPanelManagerTest::occupantsAreSetAside_data()
{
    QTest::addColumn<int>("occupant");
    QTest::newRow("folder") << int(kvfixtures::Folder);
    QTest::newRow("pipe") << int(kvfixtures::Pipe);
    QTest::newRow("link to a device") << int(kvfixtures::LinkToZero);
    // Each occupant comes from the fixtures; the row names say what stands at the path.
    QTest::newRow("larger than 4 MiB") << int(kvfixtures::Oversized);
}

// What is no layout file is never opened: it is set aside as it stands (a link as a link).
void DockPanelManagerTest::occupantsAreSetAside()
{
    QFETCH(int, occupant);
    const QString path = m_dir->filePath(QStringLiteral("panel_state.xml"));
    QVERIFY(kvfixtures::putOccupant(path, kvfixtures::Occupant(occupant)));
    // Taken before the load, so the ".bad" entry can be shown to be the same thing moved, not a
    // copy.
    const QString before = kvfixtures::fingerprint(path);
    Window w;
    expectSetAside(path);
    QVERIFY(!w.manager()->loadStateFromFile(path));
    QCOMPARE(kvfixtures::fingerprint(path + QStringLiteral(".bad")), before);
    // Once set aside, the path holds nothing.
    QCOMPARE(kvfixtures::fingerprint(path), QStringLiteral("nothing"));
    // With the path free, a save and a load both work again.
    QVERIFY(w.manager()->saveStateToFile(path, true));
    QVERIFY(w.manager()->loadStateFromFile(path));
}

void DockPanelManagerTest::overwriteFalseKeepsAnExistingFile()
{
    Window w;
    const QString path = m_dir->filePath(QStringLiteral("panel_state.xml"));
    // Without overwrite, a save succeeds only where nothing stands yet.
    QVERIFY(w.manager()->saveStateToFile(path, false)); // nothing there yet
    QVERIFY(writeAll(path, "the user's own file"));
    // A file is now there, so the save is refused and the file kept as it was.
    QVERIFY(!w.manager()->saveStateToFile(path, false));
    QCOMPARE(readAll(path), QByteArray("the user's own file"));
    QVERIFY(w.manager()->saveStateToFile(path, true));
    QVERIFY(w.manager()->loadStateFromFile(path));

    // Neither a folder nor a missing file is taken for a layout.
    QString error;
    // The folder itself given as the path: the save fails with this error text.
    QVERIFY(!w.manager()->saveStateToFile(m_dir->path(), true, &error));
    QCOMPARE(error, QStringLiteral("something other than a file stands there"));
    // A missing file simply fails to load; nothing is set aside for it.
    QVERIFY(!w.manager()->loadStateFromFile(m_dir->filePath(QStringLiteral("missing.xml"))));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing.xml.bad"))));
}

void DockPanelManagerTest::failedSaveLeavesOldFileWhole_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("file size limit") << false;
}

void DockPanelManagerTest::failedSaveLeavesOldFileWhole()
{
    QFETCH(bool, readOnlyFolder);
    // Root ignores folder permissions, so that row cannot fail the save and is skipped.
    if (readOnlyFolder && ::geteuid() == 0)
        QSKIP("the super-user writes into read-only folders");
    const QString folder = m_dir->filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/panel_state.xml");
    const QByteArray old = validLayout(m_dir->path());
    QVERIFY(writeAll(path, old));

    Window w;
    bool saved = true;
    QString error;
    if (readOnlyFolder) {
        // Read and search only: no new file can be made in the folder.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        saved = w.manager()->saveStateToFile(path, true, &error);
        // Write permission comes back before any check, so the temporary folder can still be
        // removed if a check fails.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // Writes past 16 bytes fail for everyone, the super-user too.
        FileSizeLimit limited(16);
        QVERIFY(limited.isSet());
        saved = w.manager()->saveStateToFile(path, true, &error);
    }
    QCOMPARE(readAll(path), old);
    QVERIFY(!saved);
    QVERIFY2(!error.isEmpty(), "the caller is told why");
    // Only the original file remains: the failed save left no other file in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("panel_state.xml")});
}

QTEST_MAIN(DockPanelManagerTest)
#include "tst_dockpanelmanager.moc"
