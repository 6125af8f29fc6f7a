// The console's saves where a file is in the way: another name for an open
// drawing's file (links, hard links, other spellings), a file that exists
// already under the name saved to, a file replaced under an open drawing, and
// a save that fails while the drawings close. The console module is loaded
// through the platform's dynamic linker, as the application loads it.
#include "BytesRead.h"
#include "FileFaults.h"
#include "FileSizeLimit.h"
#include "SampleDrawing.h"
#include "TakenHiddenPlaces.h"
#include "TestApplication.h"
#include "TestUsers.h"

#include <IqConsole.h>

#include <OdPendingFile.h>
#include <OdPublishWatch.h>
#include <QVeskModal.h>
#include <RxDynamicLinker.h>

#include <QDir>
#include <QProcess>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const OdChar kConsoleFile[] = L"ztConsole.dll";
const QByteArray kPrecious("precious\n");

// Drawing services whose save dialog answers with `chosen` ("" cancels).
class ChoosingServices : public OdDbHostAppServices
{
public:
    QString chosen;
    OdString fileDialog(int, const OdString &, const OdString &, const OdString &, const OdString &) override
    {
        if (chosen.isEmpty())
            throw OdEdCancel();
        return OdString(chosen.toStdWString());
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The sample with the first circle's radius 12.25 (and two bytes longer): a
// drawing another program wrote.
QByteArray otherDrawing()
{
    return readAll(samplePath()).replace("\r\n 40\r\n5.0\r\n", "\r\n 40\r\n12.25\r\n");
}

// Puts a file of other bytes in the place of `path`, as another program
// that saves through a temporary file does: a new inode under the old name.
bool replaceByAnotherFile(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".other");
    return writeAll(temporary, bytes) && ::rename(QFile::encodeName(temporary), QFile::encodeName(path)) == 0;
}

// Puts other bytes of the same size into `path` in place and its times back,
// as a tool that restores times does: only the change time tells.
bool rewriteKeepingTimes(const QString &path)
{
    struct stat before;
    QByteArray bytes = readAll(path);
    if (::stat(QFile::encodeName(path), &before) != 0 || bytes.isEmpty())
        return false;
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return writeAll(path, bytes) && ::utimensat(AT_FDCWD, QFile::encodeName(path), times, 0) == 0;
}

// Makes `change` happen to `path` as another program would; false when it
// cannot be made.
bool changeFile(const QString &change, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (change == QLatin1String("replaced"))
        return replaceByAnotherFile(path, "other program\n");
    if (change == QLatin1String("copied back")) // the same bytes under a new inode
        return replaceByAnotherFile(path, readAll(path));
    if (change == QLatin1String("rewritten, times put back"))
        return rewriteKeepingTimes(path);
    if (change == QLatin1String("rewritten")) // other bytes in place
        return writeAll(path, "other program\n");
    if (change == QLatin1String("mode"))
        return ::chmod(name, 0664) == 0;
    // Then nobody may write or replace it (chattr +i, which takes root).
    if (change == QLatin1String("mode, made immutable"))
        return ::chmod(name, 0664) == 0 && ::geteuid() == 0
               && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    if (change == QLatin1String("attribute"))
        return ::setxattr(name, "user.tag", "sync", 4, 0) == 0;
    if (change == QLatin1String("touched"))
        return ::utimensat(AT_FDCWD, name, nullptr, 0) == 0;
    if (change == QLatin1String("hard link"))
        return ::link(name, name + ".bak") == 0;
    if (change == QLatin1String("owner")) // given to another user, as root may
        return ::geteuid() == 0 && testUsers().found && ::chown(name, testUsers().daemon, gid_t(-1)) == 0;
    return false;
}

// Runs `act` once, at the first publication's `moment`.
void actOnceAtPublish(OdPublishMoment moment, const std::function<void(const QString &)> &act)
{
    auto once = [act](const std::string &target) {
        odSetPublishSeamsForTests(nullptr, nullptr);
        act(QFile::decodeName(QByteArray::fromStdString(target)));
    };
    if (moment == OdPublishMoment::BeforeCheck)
        odSetPublishSeamsForTests(once, nullptr);
    else if (moment == OdPublishMoment::AfterNaming)
        odSetPublishSeamsForTests(nullptr, once);
    else
        odSetPublishSeamsForTests(nullptr, nullptr, once);
}

// The hidden name of place `place` of this user's saves of "plan.dxf".
QString hiddenPlace(int place)
{
    return TakenHiddenPlaces::placeName(QStringLiteral("plan.dxf"), place);
}

} // namespace

class ConsoleSavingTest : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleSavingTest(TestApplication *app) : m_app(app) {}

public slots:
    // Every answer here comes with the command: a prompt is noted and cancelled.
    void onPrompt(const QString &prompt)
    {
        m_prompts << prompt;
        auto *input = m_window->findChild<QLineEdit *>(QStringLiteral("ztConsoleInput"));
        QMetaObject::invokeMethod(input, [input] { QTest::keyClick(input, Qt::Key_Escape); }, Qt::QueuedConnection);
    }

private slots:
    void initTestCase();
    void init();
    void openOrSaveAsThroughAnotherName_data();
    void openOrSaveAsThroughAnotherName();
    void openAFileThatWasTheOpenDrawingsOnce_data();
    void openAFileThatWasTheOpenDrawingsOnce();
    void saveAsOntoAnExistingFile_data();
    void saveAsOntoAnExistingFile();
    void qsaveAfterTheFileChanged_data();
    void qsaveAfterTheFileChanged();
    void qsaveWhileAnotherProgramWrites_data();
    void qsaveWhileAnotherProgramWrites();
    void closingWhenTheSaveFails_data();
    void closingWhenTheSaveFails();
    void othersHiddenFilesStay_data();
    void othersHiddenFilesStay();
    void hiddenPlacesOfASave_data();
    void hiddenPlacesOfASave();
    void noFileIsReadWhole_data();
    void noFileIsReadWhole();
    void openDrawingOfAFile_data();
    void openDrawingOfAFile();
    void noFileAtTheName_data();
    void noFileAtTheName();
    void cleanup();
    void cleanupTestCase();

private:
    IqConsole *console() const { return getIqConsole(); }
    // What the console printed since markOutput.
    QString output() const;
    void markOutput() { m_mark = history()->toPlainText().size(); }
    QPlainTextEdit *history() const { return m_window->findChild<QPlainTextEdit *>(QStringLiteral("ztConsoleHistory")); }
    // Opens copies of the sample named `names` in the test's folder, in order
    // (a file there already is opened as it is).
    void openCopies(const QStringList &names);
    // Answers the questions of the modal seam with `button`, or, for
    // NoButton, as a run without a person does; notes each question's text.
    void answerQuestions(QMessageBox::StandardButton button);
    // Lets the calls the console has queued (a close of the window) run.
    static void runQueuedCalls();

    TestApplication *m_app;
    OdStaticRxObject<ChoosingServices> m_services;
    QMainWindow *m_window = nullptr;
    QTemporaryDir m_dir;
    QString m_startFolder;
    QStringList m_questions;
    QStringList m_prompts;
    int m_mark = 0;
};

QString ConsoleSavingTest::output() const
{
    return history()->toPlainText().mid(m_mark);
}

void ConsoleSavingTest::openCopies(const QStringList &names)
{
    m_app->services = &m_services;
    for (const QString &name : names) {
        QVERIFY(QFile::exists(m_dir.filePath(name)) || QFile::copy(samplePath(), m_dir.filePath(name)));
        console()->executeCommand(QStringLiteral("open \"%1\"").arg(m_dir.filePath(name)), false);
    }
    QCOMPARE(console()->openDatabases().size(), names.size());
}

void ConsoleSavingTest::answerQuestions(QMessageBox::StandardButton button)
{
    vesk_qt_ui_core::setNonInteractive(button == QMessageBox::NoButton);
    vesk_qt_ui_core::setModalHandler([this, button](const vesk_qt_ui_core::ModalRequest &request) {
        m_questions << request.text;
        return vesk_qt_ui_core::ModalAnswer::button(button == QMessageBox::NoButton ? request.defaultButton : button);
    });
}

void ConsoleSavingTest::runQueuedCalls()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

void ConsoleSavingTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_startFolder = QDir::currentPath();
    m_window = new QMainWindow;
    m_app->mainWindow = m_window;
    const QString module = qEnvironmentVariable("QD_BIN_DIR") + QStringLiteral("/ztConsole.dll");
    QVERIFY(!odrxDynamicLinker()->loadModule(OdString(module.toStdWString()), false).isNull());
    QVERIFY(console());
    QVERIFY(connect(m_window->findChild<QDockWidget *>(QStringLiteral("ztConsoleDock")),
                    SIGNAL(promptStarted(QString)), this, SLOT(onPrompt(QString))));
}

void ConsoleSavingTest::init()
{
    m_window->show();
    // Names are typed as a person types them, relative to the working folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_questions.clear();
    m_prompts.clear();
}

void ConsoleSavingTest::cleanup()
{
    QCOMPARE(m_prompts, QStringList());
    for (OdRxObject *database : console()->openDatabases())
        OdDbDatabase::cast(database)->setModified(false);
    while (!console()->openDatabases().isEmpty())
        console()->executeCommand(QStringLiteral("close"), false);
    vesk_qt_ui_core::setModalHandler(vesk_qt_ui_core::ModalHandler());
    vesk_qt_ui_core::setNonInteractive(false);
    odSetPublishSeamsForTests(nullptr, nullptr);
    m_services.chosen.clear();
    m_app->services = nullptr;
    QDir::setCurrent(m_startFolder);
    // Every test starts in an empty folder.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

void ConsoleSavingTest::openOrSaveAsThroughAnotherName_data()
{
    // "a.dxf" and then "b.dxf" are open, "b.dxf" current. `alias` leads to
    // a.dxf's file (made after both were opened); `command` is run on it.
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("command");
    for (const char *command : {"open", "saveas"}) {
        QTest::addRow("%s, symbolic link", command) << "link.dxf" << command;
        QTest::addRow("%s, link to a link", command) << "link2.dxf" << command;
        QTest::addRow("%s, hard link", command) << "hard.dxf" << command;
        QTest::addRow("%s, through a linked folder", command) << "folder/a.dxf" << command;
        QTest::addRow("%s, \"..\" spelling", command) << "sub/../a.dxf" << command;
        QTest::addRow("%s, \"./\" and \"//\" spelling", command) << ".//a.dxf" << command;
        // a.dxf was deleted after it was opened; a link to its name is left.
        QTest::addRow("%s, dangling link to its name", command) << "dangling.dxf" << command;
        // a.dxf was renamed, unchanged (its change time is the rename's).
        QTest::addRow("%s, renamed", command) << "renamed.dxf" << command;
    }
}

void ConsoleSavingTest::openOrSaveAsThroughAnotherName()
{
    QFETCH(QString, alias);
    QFETCH(QString, command);
    openCopies({"a.dxf", "b.dxf"});
    const QString a = m_dir.filePath("a.dxf");
    QVERIFY(QFile::link("a.dxf", m_dir.filePath("link.dxf")));
    QVERIFY(QFile::link("link.dxf", m_dir.filePath("link2.dxf")));
    QCOMPARE(::link(QFile::encodeName(a), QFile::encodeName(m_dir.filePath("hard.dxf"))), 0);
    QVERIFY(QFile::link(m_dir.path(), m_dir.filePath("folder")));
    QVERIFY(QDir(m_dir.path()).mkdir("sub"));
    if (alias == QLatin1String("renamed.dxf"))
        QCOMPARE(::rename(QFile::encodeName(a), QFile::encodeName(m_dir.filePath(alias))), 0);
    if (alias == QLatin1String("dangling.dxf")) {
        QVERIFY(QFile::remove(a));
        QVERIFY(QFile::link("a.dxf", m_dir.filePath("dangling.dxf")));
    }
    const QByteArray before = readAll(a);
    const QList<OdRxObject *> open = console()->openDatabases();
    OdRxObject *b = open.last();
    setRadius(b, 7.5);
    markOutput();
    answerQuestions(QMessageBox::Yes);
    m_app->refreshes.clear();

    console()->executeCommand(QStringLiteral("%1 \"%2\"").arg(command, alias), true);

    // No second drawing from the same file, and nothing written over a.dxf.
    QCOMPARE(console()->openDatabases(), open);
    QCOMPARE(readAll(a), before);
    QVERIFY(m_questions.isEmpty());
    if (command == QLatin1String("open")) {
        QVERIFY2(output().contains(QStringLiteral("\"%1/%2\" is open already").arg(m_dir.path(), alias)), qPrintable(output()));
        QCOMPARE(console()->currentDatabase(), open.first());
        // The views show it.
        QCOMPARE(m_app->refreshes, QStringList{"<event-refresh:database_changed> current"});
    } else {
        QVERIFY2(output().contains(QStringLiteral("the drawing \"%1\" is open from that file.").arg(a)), qPrintable(output()));
        QCOMPARE(console()->currentDatabase(), b);
        QVERIFY(OdDbDatabase::cast(b)->isModified());
        QCOMPARE(QString::fromStdWString(console()->databaseFileName(b).str()), m_dir.filePath("b.dxf"));
    }
}

void ConsoleSavingTest::openAFileThatWasTheOpenDrawingsOnce_data()
{
    // "a.dxf" is open; then `change` makes "b.dxf" a file of another drawing
    // that has the device and inode number a.dxf's file had when it was opened.
    QTest::addColumn<QString>("change");
    // Another program rewrote a.dxf in place and renamed it.
    QTest::newRow("rewritten in place and renamed") << "renamed";
    // a.dxf deleted and b.dxf made; ext4 hands the freed inode number to the new file.
    QTest::newRow("deleted, and a new file made") << "new";
}

// A file is "open already" only while it is the drawing's file as it was
// read, or the file the drawing's name leads to now: the inode number alone
// is no proof.
void ConsoleSavingTest::openAFileThatWasTheOpenDrawingsOnce()
{
    QFETCH(QString, change);
    openCopies({"a.dxf"});
    const QString a = m_dir.filePath("a.dxf");
    const QString b = m_dir.filePath("b.dxf");
    if (change == QLatin1String("renamed")) {
        QVERIFY(writeAll(a, otherDrawing()));
        QCOMPARE(::rename(QFile::encodeName(a), QFile::encodeName(b)), 0);
    } else {
        QVERIFY(QFile::remove(a));
        QVERIFY(writeAll(b, otherDrawing()));
    }
    markOutput();

    console()->executeCommand(QStringLiteral("open \"%1\"").arg(b), true);

    QVERIFY2(output().contains(QStringLiteral("Opened \"b.dxf\"")), qPrintable(output()));
    QCOMPARE(console()->openDatabases().size(), 2);
    QCOMPARE(drawingRadius(console()->currentDatabase()), 12.25);
}

void ConsoleSavingTest::saveAsOntoAnExistingFile_data()
{
    // A changed copy of the sample, "copy.dxf", is saved with `command` (the
    // file dialog, when it is asked, answers `dialog`) while other.dxf holds
    // other bytes and hard.dxf is a hard link to copy.dxf. The question is
    // answered with `answer` (NoButton: nobody can answer). Afterwards `file`
    // holds the drawing or its old bytes (`replaced`).
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // "" when none is asked
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("shown");
    // The file is named in full, however it was typed.
    const QString exists = QStringLiteral("\"<dir>/other.dxf\" exists already. Do you want to replace it?");
    const QString existsInDir = exists;
    const QString kept = QStringLiteral("\"<dir>/other.dxf\" was kept; the drawing was not saved.");
    const QString keptInDir = kept;
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    const int nobody = QMessageBox::NoButton;
    QTest::newRow("answered Yes") << "saveas \"other.dxf\"" << "" << yes << exists << "other.dxf" << true
                                  << "Saved \"<dir>/other.dxf\".";
    QTest::newRow("answered No") << "saveas \"other.dxf\"" << "" << no << exists << "other.dxf" << false << kept;
    QTest::newRow("nobody to answer")
        << "saveas \"other.dxf\"" << "" << nobody << exists << "other.dxf" << false
        << "Cannot save as \"<dir>/other.dxf\": \"<dir>/other.dxf\" exists already, and nobody can answer whether to "
           "replace it.";
    QTest::newRow("typed without its suffix") << "saveas other" << "" << no << exists << "other.dxf" << false << kept;
    QTest::newRow("typed with its folder") << "saveas \"<dir>/other.dxf\"" << "" << no << existsInDir << "other.dxf"
                                           << false << keptInDir;
    QTest::newRow("chosen in the file dialog, which asked") << "saveas" << "<dir>/other.dxf" << nobody << ""
                                                            << "other.dxf" << true << "Saved \"<dir>/other.dxf\".";
    // The dialog asked about "other", not about the file saved to.
    QTest::newRow("chosen in the file dialog without its suffix")
        << "saveas" << "<dir>/other" << no << existsInDir << "other.dxf" << false << keptInDir;
    QTest::newRow("a new name") << "saveas \"new.dxf\"" << "" << nobody << "" << "new.dxf" << true
                                << "Saved \"<dir>/new.dxf\".";
    // saveas asks for the drawing's own file too; only qsave writes it unasked.
    const QString ownFile = QStringLiteral("Cannot save as \"<dir>/%1\": it is the drawing's own file, and nobody can "
                                           "answer whether to replace it; qsave writes the drawing to its own file.");
    QTest::newRow("its own file, answered Yes")
        << "saveas \"copy.dxf\"" << "" << yes << "\"<dir>/copy.dxf\" exists already. Do you want to replace it?"
        << "copy.dxf" << true << "Saved \"<dir>/copy.dxf\".";
    QTest::newRow("its own file, nobody to answer")
        << "saveas \"copy\"" << "" << nobody << "\"<dir>/copy.dxf\" exists already. Do you want to replace it?"
        << "copy.dxf" << false << ownFile.arg("copy.dxf");
    // Yes would replace the file the link leads to: the question names it.
    QTest::newRow("a link to another file, answered No")
        << "saveas \"linked.dxf\"" << "" << no
        << "\"<dir>/linked.dxf\" exists already; it is a link to \"<dir>/other.dxf\". Do you want to replace it?"
        << "other.dxf" << false << "\"<dir>/linked.dxf\" was kept; the drawing was not saved.";
    QTest::newRow("its own file through a hard link, nobody to answer")
        << "saveas \"hard.dxf\"" << "" << nobody << "\"<dir>/hard.dxf\" exists already. Do you want to replace it?"
        << "hard.dxf" << false << ownFile.arg("hard.dxf");
}

void ConsoleSavingTest::saveAsOntoAnExistingFile()
{
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, file);
    QFETCH(bool, replaced);
    QFETCH(QString, shown);
    // The hard link is made first: a new link changes the file's inode (its change time).
    QVERIFY(QFile::copy(samplePath(), m_dir.filePath("copy.dxf")));
    QCOMPARE(::link(QFile::encodeName(m_dir.filePath("copy.dxf")), QFile::encodeName(m_dir.filePath("hard.dxf"))), 0);
    openCopies({"copy.dxf"});
    QVERIFY(writeAll(m_dir.filePath("other.dxf"), kPrecious));
    QVERIFY(QFile::link(QStringLiteral("other.dxf"), m_dir.filePath("linked.dxf")));
    const QByteArray before = readAll(m_dir.filePath(file));
    OdRxObject *drawing = console()->currentDatabase();
    setRadius(drawing, 7.5);
    answerQuestions(QMessageBox::StandardButton(answer));
    markOutput();

    const auto expand = [this](QString text) { return text.replace(QStringLiteral("<dir>"), m_dir.path()); };
    m_services.chosen = expand(dialog);
    console()->executeCommand(expand(command), true);

    QCOMPARE(m_questions, question.isEmpty() ? QStringList() : QStringList{expand(question)});
    QVERIFY2(output().contains(expand(shown) + QLatin1Char('\n')), qPrintable(output()));
    if (replaced)
        QCOMPARE(fileRadius(m_dir.filePath(file)), 7.5);
    else
        QCOMPARE(readAll(m_dir.filePath(file)), before);
    QCOMPARE(OdDbDatabase::cast(drawing)->isModified(), !replaced);
    QCOMPARE(QString::fromStdWString(console()->databaseFileName(drawing).str()),
             m_dir.filePath(replaced ? file : QStringLiteral("copy.dxf")));
}

void ConsoleSavingTest::qsaveAfterTheFileChanged_data()
{
    // After "plan.dxf" (mode 0644) was opened and changed, `change` happens to
    // its file: "replaced" by another program's file (saved through a temporary
    // file), "rewritten" in place (the same inode), "re-created" (deleted and
    // written anew, as git checkout does), "link" (a link to victim.dxf in its
    // place), "deleted", "rewritten, times put back" (the same size), or its
    // metadata alone changes ("mode", "attribute", "touched", "hard link"), or
    // its bytes come back under a new inode ("copied back"); "through a link":
    // the drawing was opened through a symbolic link, and the file it leads
    // to is replaced.
    // Then qsave, with `answer` for the question (NoButton: nobody can
    // answer), which says what `differs`; the drawing's file holds the
    // drawing or its other bytes (`saved`).
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("differs"); // "" when nothing is asked
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("shown"); // "<nobody>": that nobody can answer
    const QString other = QStringLiteral("another file is at its name");
    const QString content = QStringLiteral("its content was rewritten");
    const QString saved = QStringLiteral("Saved \"<dir>/plan.dxf\".");
    const QString nobody = QStringLiteral("<nobody>");
    const int yes = QMessageBox::Yes;
    const int none = QMessageBox::NoButton;
    QTest::newRow("replaced, answered Yes") << "replaced" << yes << other << true << saved;
    QTest::newRow("replaced, answered No") << "replaced" << int(QMessageBox::No) << other << false
                                           << "\"plan.dxf\" was kept; the drawing was not saved.";
    QTest::newRow("replaced, nobody to answer") << "replaced" << none << other << false << nobody;
    QTest::newRow("rewritten in place, answered Yes") << "rewritten" << yes << content << true << saved;
    QTest::newRow("rewritten in place, nobody to answer") << "rewritten" << none << content << false << nobody;
    QTest::newRow("re-created, answered Yes") << "re-created" << yes << other << true << saved;
    QTest::newRow("re-created, nobody to answer") << "re-created" << none << other << false << nobody;
    // Yes would replace the file the link leads to: the question names it.
    QTest::newRow("link swapped in, nobody to answer")
        << "link" << none << other + "; it is a link to \"<dir>/victim.dxf\"" << false << nobody;
    QTest::newRow("deleted: written anew") << "deleted" << none << "" << true << saved;
    // Only the change time tells this one.
    QTest::newRow("same size rewritten, times put back, nobody to answer")
        << "rewritten, times put back" << none << content << false << nobody;
    // The content as it was: no conflict, in a run without a person too.
    QTest::newRow("mode changed") << "mode" << none << "" << true
                                  << "\"<dir>/plan.dxf\" was changed by another program since it was opened or last "
                                     "saved, its content not: its mode is 0664 (it was 0644). The save keeps that.";
    // Nothing is said kept by a save that fails.
    QTest::newRow("mode changed, the save fails")
        << "mode, made immutable" << none << "" << false
        << "Cannot save \"<dir>/plan.dxf\": File write error: <dir>/plan.dxf (Operation not permitted)";
    QTest::newRow("owner changed") << "owner" << none << "" << true
                                   << "\"<dir>/plan.dxf\" was changed by another program since it was opened or last "
                                      "saved, its content not: its owner is daemon (it was root). The save keeps that.";
    QTest::newRow("attribute set") << "attribute" << none << "" << true << saved;
    QTest::newRow("touched") << "touched" << none << "" << true << saved;
    QTest::newRow("hard link made") << "hard link" << none << "" << true
                                    << "\"<dir>/plan.dxf\" had 1 other name(s) (hard links), which keep the drawing "
                                       "as it was: the save gave this name a new file.";
    QTest::newRow("the same bytes under a new inode") << "copied back" << none << "" << true << saved;
    // The file the link leads to is the drawing's, not the link.
    QTest::newRow("opened through a link, its file replaced")
        << "through a link" << none << other + "; it is a link to \"<plan>\"" << false << nobody;
}

void ConsoleSavingTest::qsaveAfterTheFileChanged()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(QString, differs);
    QFETCH(bool, saved);
    QFETCH(QString, shown);
    QVERIFY(QFile::copy(samplePath(), m_dir.filePath("plan.dxf")));
    const QString plan = m_dir.filePath("plan.dxf");
    QCOMPARE(::chmod(QFile::encodeName(plan), 0644), 0);
    m_app->services = &m_services;
    // Opened by its absolute name, as the file dialog gives it.
    QString opened = plan;
    if (change == QLatin1String("through a link")) {
        opened = m_dir.filePath("link.dxf");
        QVERIFY(QFile::link(plan, opened));
    }
    console()->executeCommand(QStringLiteral("open \"%1\"").arg(opened), false);
    OdRxObject *drawing = console()->currentDatabase();
    QVERIFY(drawing);
    setRadius(drawing, 7.5);
    const QByteArray opening = readAll(plan);
    // The old file stays open, so that no file made later gets its inode
    // number (ext4 hands a freed one back) and only a record of the right
    // file can pass; a re-created file is to be told apart even with that number.
    QFile old(plan);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QString victim = m_dir.filePath("victim.dxf");
    QVERIFY(writeAll(victim, kPrecious));
    if (change == QLatin1String("rewritten"))
        QVERIFY(writeAll(plan, "other program\n"));
    else if (change == QLatin1String("re-created") || change == QLatin1String("link") || change == QLatin1String("deleted"))
        QVERIFY(QFile::remove(plan));
    else if (change == QLatin1String("through a link"))
        QVERIFY(replaceByAnotherFile(plan, "other program\n"));
    else if (!changeFile(change, plan))
        QSKIP(qPrintable(QStringLiteral("this file system does not take the change: %1").arg(qt_error_string())));
    const auto mutable_ = qScopeGuard([&] {
        if (change == QLatin1String("mode, made immutable"))
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), plan});
    });
    if (change == QLatin1String("re-created")) {
        struct stat opened;
        QCOMPARE(::fstat(old.handle(), &opened), 0);
        old.close();
        QVERIFY(writeAll(plan, "other program\n"));
        // The file system may give the new file the old one's inode number:
        // then only its content tells.
        struct stat made;
        QCOMPARE(::stat(QFile::encodeName(plan), &made), 0);
        if (made.st_ino == opened.st_ino)
            differs = QStringLiteral("its content was rewritten");
    }
    if (change == QLatin1String("link"))
        QVERIFY(QFile::link(victim, plan));
    // What is at the name now stays too: the save's new file gets a number of its own.
    QFile current(plan);
    QVERIFY(!QFile::exists(plan) || current.open(QIODevice::ReadOnly));
    const QByteArray before = readAll(plan);
    answerQuestions(QMessageBox::StandardButton(answer));
    markOutput();

    console()->executeCommand(QStringLiteral("qsave"), true);

    // The drawing's name is the one it was opened by.
    const QString name = QFileInfo(opened).fileName();
    const auto expand = [this, &name](QString text) {
        return text.replace(QStringLiteral("plan.dxf"), name)
            .replace(QStringLiteral("<dir>"), m_dir.path())
            .replace(QStringLiteral("<plan>"), m_dir.filePath(QStringLiteral("plan.dxf")));
    };
    const QString question = expand(QStringLiteral("\"<dir>/plan.dxf\" was changed by another program since it was "
                                                   "opened or last saved: %1. Do you want to replace it?")
                                        .arg(differs));
    QCOMPARE(m_questions, differs.isEmpty() ? QStringList() : QStringList{question});
    if (shown == QLatin1String("<nobody>"))
        shown = QStringLiteral("Cannot save \"<dir>/plan.dxf\": \"plan.dxf\" was changed by another program since it "
                               "was opened or last saved (%1), and nobody can answer whether to replace it.")
                    .arg(differs);
    QVERIFY2(output().contains(expand(shown) + '\n'), qPrintable(output()));
    QCOMPARE(readAll(victim), kPrecious);
    QCOMPARE(OdDbDatabase::cast(drawing)->isModified(), !saved);
    if (!saved) {
        QVERIFY2(!output().contains(QStringLiteral("The save keeps that.")), qPrintable(output()));
        QCOMPARE(readAll(plan), before);
        return;
    }
    QCOMPARE(fileRadius(plan), 7.5);
    // The mode the file had at the save is kept; its other name keeps the old drawing.
    QCOMPARE(int(QFileInfo(plan).permissions() & 0x0777), change == QLatin1String("mode") ? 0x0664 : 0x0644);
    // The owner it was given is kept, and said nowhere to be lost.
    if (change == QLatin1String("owner")) {
        QCOMPARE(QFileInfo(plan).ownerId(), uint(testUsers().daemon));
        QVERIFY2(!output().contains(QStringLiteral("not all it was is kept")), qPrintable(output()));
    }
    if (change == QLatin1String("hard link"))
        QCOMPARE(readAll(plan + ".bak"), opening);
    // What this save wrote is the drawing's file now: the next qsave asks nothing.
    setRadius(drawing, 8.0);
    console()->executeCommand(QStringLiteral("qsave"), true);
    QCOMPARE(m_questions.size(), differs.isEmpty() ? 0 : 1);
    QCOMPARE(fileRadius(plan), 8.0);
}

void ConsoleSavingTest::qsaveWhileAnotherProgramWrites_data()
{
    // "plan.dxf" is open and changed; qsave writes it, and at the `moment`
    // ("before": between the write and the rename, "question": while the
    // question is open, "renamed": right after the rename, before the save
    // takes the state of what it named, "after": right after that) another
    // program does `act`: "replaced" (renames its own file over the name),
    // "copied back" (the same bytes under a new inode), "rewritten" (other
    // bytes in place), "rewritten, times put back" (other bytes of the same
    // size in place). The questions are answered `answers` in turn (NoButton:
    // nobody can answer). Afterwards the name holds the drawing (`saved`), or
    // the other program's bytes, and the next qsave in a run without a person
    // is refused (`refusedNext`) or saves.
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("act");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("shown");
    const int yes = QMessageBox::Yes;
    const int none = QMessageBox::NoButton;
    const QString nobody = QStringLiteral("Cannot save \"<dir>/plan.dxf\": \"plan.dxf\" was changed by another program "
                                          "since it was opened or last saved (another file is at its name), and nobody "
                                          "can answer whether to replace it.");
    const QString saved = QStringLiteral("Saved \"<dir>/plan.dxf\".");
    QTest::newRow("replaced before the rename, nobody to answer") << "before" << "replaced" << QList<int>{none} << 1
                                                                  << false << nobody;
    QTest::newRow("replaced before the rename, answered Yes") << "before" << "replaced" << QList<int>{yes} << 1 << true
                                                              << saved;
    QTest::newRow("the same bytes put back before the rename") << "before" << "copied back" << QList<int>{none} << 0
                                                               << true << saved;
    QTest::newRow("rewritten before the rename, times put back")
        << "before" << "rewritten, times put back" << QList<int>{none} << 1 << false
        << "Cannot save \"<dir>/plan.dxf\": \"plan.dxf\" was changed by another program since it was opened or last "
           "saved (its content was rewritten), and nobody can answer whether to replace it.";
    // Yes was about the file shown; the one put there meanwhile is asked about.
    QTest::newRow("replaced while the question is open, then No")
        << "question" << "replaced" << QList<int>{yes, int(QMessageBox::No)} << 2 << false
        << "\"plan.dxf\" was kept; the drawing was not saved.";
    QTest::newRow("replaced while the question is open, then Yes")
        << "question" << "replaced" << QList<int>{yes, yes} << 2 << true << saved;
    QTest::newRow("rewritten right after the rename, times put back")
        << "after" << "rewritten, times put back" << QList<int>{none} << 0 << true
        << "\"<dir>/plan.dxf\" was changed by another program right after it was saved; the next save asks before "
           "replacing it.";
    QTest::newRow("replaced right after the rename")
        << "after" << "replaced" << QList<int>{none} << 0 << true
        << "Another program put another file at \"<dir>/plan.dxf\" right after it was saved; the next save asks "
           "before replacing it.";
    // Its size and modification time are no longer those of the file written.
    QTest::newRow("rewritten at the rename, before its state is taken")
        << "renamed" << "rewritten" << QList<int>{none} << 0 << true
        << "\"<dir>/plan.dxf\" was changed by another program right after it was saved; the next save asks before "
           "replacing it.";
}

void ConsoleSavingTest::qsaveWhileAnotherProgramWrites()
{
    QFETCH(QString, moment);
    QFETCH(QString, act);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, saved);
    QFETCH(QString, shown);
    openCopies({"plan.dxf"});
    const QString plan = m_dir.filePath("plan.dxf");
    OdRxObject *drawing = console()->currentDatabase();
    setRadius(drawing, 7.5);
    QByteArray others;
    const auto actNow = [&](const QString &path) {
        QCOMPARE(path, plan);
        QVERIFY(changeFile(act, plan));
        others = readAll(plan);
    };
    if (moment == QLatin1String("question")) {
        // A question about a file another program wrote before the save.
        QVERIFY(replaceByAnotherFile(plan, "first other program\n"));
        vesk_qt_ui_core::setNonInteractive(false);
        vesk_qt_ui_core::setModalHandler([&](const vesk_qt_ui_core::ModalRequest &request) {
            m_questions << request.text;
            if (m_questions.size() == 1)
                actNow(plan);
            return vesk_qt_ui_core::ModalAnswer::button(QMessageBox::StandardButton(answers.value(m_questions.size() - 1)));
        });
    } else {
        answerQuestions(QMessageBox::StandardButton(answers.first()));
        actOnceAtPublish(moment == QLatin1String("before")    ? OdPublishMoment::BeforeCheck
                         : moment == QLatin1String("renamed") ? OdPublishMoment::Renamed
                                                              : OdPublishMoment::AfterNaming,
                         actNow);
    }
    markOutput();

    console()->executeCommand(QStringLiteral("qsave"), true);

    QCOMPARE(m_questions.size(), questions);
    QVERIFY2(output().contains(QString(shown).replace("<dir>", m_dir.path()) + '\n'), qPrintable(output()));
    QVERIFY(!others.isEmpty());
    const bool afterRename = moment == QLatin1String("after") || moment == QLatin1String("renamed");
    QCOMPARE(OdDbDatabase::cast(drawing)->isModified(), !saved && !afterRename);
    if (afterRename || !saved)
        QCOMPARE(readAll(plan), others);
    else
        QCOMPARE(fileRadius(plan), 7.5);
    if (!afterRename)
        return;
    // The other program's file is not taken for the save's own: the next
    // save in a run without a person refuses and keeps it.
    answerQuestions(QMessageBox::NoButton);
    setRadius(drawing, 8.0);
    markOutput();
    console()->executeCommand(QStringLiteral("qsave"), true);
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(output().contains(QStringLiteral("nobody can answer whether to replace it.")), qPrintable(output()));
    QCOMPARE(readAll(plan), others);
}

void ConsoleSavingTest::closingWhenTheSaveFails_data()
{
    // A changed "plan.dxf" is closed with `command`, whose save fails: the
    // disk is full ("full disk", a file-size limit below the drawing), or its
    // file was replaced by another program and nobody can answer whether to
    // replace it ("refused").
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown"); // the reason shown
    for (const char *command : {"close Y", "quit Y"}) {
        QTest::addRow("%s, full disk", command) << QString(command) << "full disk"
                                                << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::addRow("%s, refused", command) << QString(command) << "refused"
                                              << "nobody can answer whether to replace it.";
    }
}

void ConsoleSavingTest::closingWhenTheSaveFails()
{
    QFETCH(QString, command);
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    openCopies({"plan.dxf"});
    const QString plan = m_dir.filePath("plan.dxf");
    OdRxObject *drawing = console()->currentDatabase();
    setRadius(drawing, 7.5);
    if (failure == QLatin1String("refused")) {
        QVERIFY(replaceByAnotherFile(plan, kPrecious));
        answerQuestions(QMessageBox::NoButton);
    }
    const QByteArray before = readAll(plan);
    markOutput();
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == QLatin1String("full disk"))
            limit.reset(new FileSizeLimit(1000));
        QVERIFY(!limit || limit->isSet());
        console()->executeCommand(command, true);
    }
    runQueuedCalls();

    QVERIFY2(output().contains(shown), qPrintable(output()));
    QVERIFY2(output().contains(QStringLiteral("\"plan.dxf\" stays open.")), qPrintable(output()));
    QCOMPARE(console()->openDatabases(), QList<OdRxObject *>{drawing});
    QVERIFY(OdDbDatabase::cast(drawing)->isModified());
    QCOMPARE(drawingRadius(drawing), 7.5);
    QVERIFY(m_window->isVisible());
    QCOMPARE(readAll(plan), before);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.dxf"});
}

// Beside the file saved to stand another program's hidden files with names like
// a save's own (a backup's, a sync tool's temporary file): qsave and saveas
// leave each as it was.
void ConsoleSavingTest::othersHiddenFilesStay_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file"); // the file saved to
    // How the questions are answered: saveas asks before it replaces the drawing's own file.
    QTest::addColumn<int>("answer");
    QTest::newRow("qsave") << "qsave" << "plan.dxf" << int(QMessageBox::NoButton);
    QTest::newRow("saveas onto its own file, agreed") << "saveas \"plan.dxf\"" << "plan.dxf" << int(QMessageBox::Yes);
    QTest::newRow("saveas to a new name") << "saveas \"new.dxf\"" << "new.dxf" << int(QMessageBox::NoButton);
}

void ConsoleSavingTest::othersHiddenFilesStay()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(int, answer);
    openCopies({"plan.dxf"});
    QStringList expected{"new.dxf", "plan.dxf"};
    expected = expected.mid(file == "new.dxf" ? 0 : 1);
    for (const QString suffix : {"backup", "before", "2026v1", "A6sTVV"}) {
        const QString name = QStringLiteral(".%1.%2").arg(file, suffix);
        QVERIFY(writeAll(m_dir.filePath(name), kPrecious));
        expected << name;
    }
    expected.sort();
    setRadius(console()->currentDatabase(), 7.5);
    answerQuestions(QMessageBox::StandardButton(answer));
    console()->executeCommand(command, true);

    QCOMPARE(fileRadius(m_dir.filePath(file)), 7.5);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name),
             expected);
    for (const QString &name : expected.filter(QStringLiteral(".%1.").arg(file)))
        QCOMPARE(readAll(m_dir.filePath(name)), kPrecious);
}

// The hidden names a save writes under before the rename, ".plan.dxf.~quadrel-<uid>-0"
// to "-15": what stands there and a qsave's outcome, where the file system
// makes unnamed files and where it does not. `places` fills them: "held" (this
// user's files, each held by a running save), "left 7 15" (left by killed
// saves at places 7 and 15), "pipe 0" / "folder 3" (this user's pipe or folder
// there), "others" (another user's files at all 16), "others, random left"
// (and a hidden file of the unpredictable kind a killed save left), "others,
// no other name" (and no such name can be made). Afterwards the folder holds
// `left` beside plan.dxf, and the output says `shown`; a save that failed is
// never called saved and leaves plan.dxf as it was.
void ConsoleSavingTest::hiddenPlacesOfASave_data()
{
    QTest::addColumn<QString>("places");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("left"); // <n>: hidden place n
    QTest::addColumn<QString>("shown");
    QStringList all;
    for (int place = 0; place < 16; ++place)
        all << QStringLiteral("<%1>").arg(place);
    const QString saved = QStringLiteral("Saved \"<dir>/plan.dxf\".");
    for (bool unnamed : {true, false}) {
        const char *kind = unnamed ? "" : ", hidden name";
        QTest::addRow("all 16 held by running saves%s", kind)
            << "held" << unnamed << false << all
            << "(all 16 hidden names a save of it is written under (\"<dir>/.plan.dxf.~quadrel-<uid>-0\" to \"-15\") "
               "are taken, by other saves of it that still run or by other files of this user; the file is left as "
               "it was)";
        QTest::addRow("left at places 7 and 15%s", kind) << "left 7 15" << unnamed << true << QStringList() << saved;
        QTest::addRow("this user's pipe at place 0%s", kind) << "pipe 0" << unnamed << true << QStringList{"<0>"}
                                                              << saved;
        QTest::addRow("this user's folder at place 3%s", kind) << "folder 3" << unnamed << true << QStringList{"<3>"}
                                                                << saved;
        QTest::addRow("another user's files at all 16%s", kind) << "others" << unnamed << true << all << saved;
        QTest::addRow("another user's files, a random name left%s", kind) << "others, random left" << unnamed << true
                                                                          << all << saved;
        QTest::addRow("another user's files, no other name%s", kind)
            << "others, no other name" << unnamed << false << all
            << "another user (daemon) has put files at the hidden names a save of it is written under, such as "
               "\"<dir>/.plan.dxf.~quadrel-<uid>-0\", and no other hidden name could be made beside it";
    }
}

void ConsoleSavingTest::hiddenPlacesOfASave()
{
    QFETCH(QString, places);
    QFETCH(bool, unnamed);
    QFETCH(bool, saved);
    QFETCH(QStringList, left);
    QFETCH(QString, shown);
    const TestUsers users = testUsers();
    if (places.startsWith(QLatin1String("others")) && (::geteuid() != 0 || !users.found))
        QSKIP("another user's files need root and the user daemon");
    openCopies({"plan.dxf"});
    const QString plan = m_dir.filePath("plan.dxf");
    const auto placePath = [this](int place) { return m_dir.filePath(hiddenPlace(place)); };
    std::unique_ptr<TakenHiddenPlaces> taken;
    if (places == QLatin1String("held") || places.startsWith(QLatin1String("others"))) {
        taken.reset(new TakenHiddenPlaces(m_dir.path(), QStringLiteral("plan.dxf"),
                                          places == QLatin1String("held") ? ::geteuid() : users.daemon,
                                          "not the save's\n"));
        QVERIFY(taken->isSet());
    } else if (places == QLatin1String("left 7 15")) {
        QVERIFY(writeAll(placePath(7), "left\n"));
        QVERIFY(writeAll(placePath(15), "left\n"));
    } else if (places == QLatin1String("pipe 0")) {
        QCOMPARE(::mkfifo(QFile::encodeName(placePath(0)), 0600), 0);
    } else if (places == QLatin1String("folder 3")) {
        QVERIFY(QDir(m_dir.path()).mkdir(hiddenPlace(3)));
    }
    if (places == QLatin1String("others, random left"))
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral(".plan.dxf.~quadrel-%1-r0123456789abcdef").arg(::geteuid())),
                         "left\n"));
    OdFileFaults faults;
    if (!unnamed)
        faults.unnamedFile = EOPNOTSUPP;
    if (places == QLatin1String("others, no other name"))
        faults.randomName = EACCES;
    FileFaults faulty(faults);
    OdRxObject *drawing = console()->currentDatabase();
    setRadius(drawing, 7.5);
    const QByteArray before = readAll(plan);
    answerQuestions(QMessageBox::NoButton);
    markOutput();

    console()->executeCommand(QStringLiteral("qsave"), true);

    const QString expanded = QString(shown).replace("<dir>", m_dir.path()).replace("<uid>", QString::number(::geteuid()));
    QVERIFY2(output().contains(expanded), qPrintable(output()));
    QCOMPARE(output().contains(QStringLiteral("Saved \"")), saved);
    QCOMPARE(OdDbDatabase::cast(drawing)->isModified(), !saved);
    if (saved)
        QCOMPARE(fileRadius(plan), 7.5);
    else
        QCOMPARE(readAll(plan), before);
    QStringList expected{"plan.dxf"};
    for (QString name : left)
        expected << hiddenPlace(name.mid(1, name.size() - 2).toInt());
    expected.sort();
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name),
             expected);
    // What is not the save's is as it was.
    if (places == QLatin1String("held") || places.startsWith(QLatin1String("others")))
        for (int place = 0; place < 16; ++place)
            QCOMPARE(readAll(placePath(place)), QByteArray("not the save's\n"));
}

// A save reads nothing of the file it wrote, and a file at the name is read
// only when it may be the drawing's content (a regular file of its size): the
// bytes this process reads meanwhile stay far below the drawing's size. The
// drawing is made about 2 MB large; `act` is what the save meets: "qsave" its
// own unchanged file, "saveas onto a sparse file" a 4 GiB file, asked about
// and refused by nobody, "qsave over a larger file" its file replaced by a
// larger one, asked about.
void ConsoleSavingTest::noFileIsReadWhole_data()
{
    QTest::addColumn<QString>("act");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("reads"); // how often the drawing's size may be read
    QTest::newRow("qsave") << "qsave" << 0 << 0;
    // Its times changed: its content is compared once with what was saved.
    QTest::newRow("qsave, its file touched") << "qsave, touched" << 0 << 1;
    QTest::newRow("saveas onto a 4 GiB sparse file") << "saveas onto a sparse file" << 1 << 0;
    QTest::newRow("qsave over a 4 GiB sparse file") << "qsave over a sparse file" << 1 << 0;
}

void ConsoleSavingTest::noFileIsReadWhole()
{
    QFETCH(QString, act);
    QFETCH(int, questions);
    QFETCH(int, reads);
    QVERIFY(bytesReadByThisProcess() >= 0);
    // A large drawing: the sample's entities many times over.
    QByteArray bytes = readAll(samplePath());
    const int entities = bytes.indexOf("  0\r\nENDSEC", bytes.indexOf("ENTITIES"));
    const int first = bytes.indexOf("  0\r\n", bytes.indexOf("ENTITIES"));
    QVERIFY(entities > first && first > 0);
    const QByteArray block = bytes.mid(first, entities - first);
    bytes.insert(entities, block.repeated(std::max(1, int(2000000 / block.size()))));
    QVERIFY(writeAll(m_dir.filePath("plan.dxf"), bytes));
    openCopies({"plan.dxf"});
    const QString plan = m_dir.filePath("plan.dxf");
    const QString sparse = m_dir.filePath("sparse.dxf");
    if (act.contains(QLatin1String("sparse"))) {
        QFile file(act.startsWith(QLatin1String("qsave")) ? plan : sparse);
        if (act.startsWith(QLatin1String("qsave")))
            QVERIFY(QFile::remove(plan));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(4) << 30));
    }
    if (act == QLatin1String("qsave, touched"))
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(plan), nullptr, 0), 0);
    setRadius(console()->currentDatabase(), 7.5);
    answerQuestions(QMessageBox::NoButton);
    const qint64 size = QFileInfo(plan).size();
    const qint64 before = bytesReadByThisProcess();

    console()->executeCommand(act.startsWith(QLatin1String("saveas")) ? QStringLiteral("saveas \"%1\"").arg(sparse)
                                                                      : QStringLiteral("qsave"),
                              true);

    const qint64 read = bytesReadByThisProcess() - before;
    QCOMPARE(m_questions.size(), questions);
    const qint64 drawingSize = std::min<qint64>(size, 2000000);
    QVERIFY2(read < reads * drawingSize + drawingSize / 4, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    if (questions == 0)
        QCOMPARE(fileRadius(plan), 7.5);
    else
        QCOMPARE(QFileInfo(act.startsWith(QLatin1String("saveas")) ? sparse : plan).size(), qint64(4) << 30);
}

// The open drawing whose file a name leads to, as the plot asks for it: "a.dxf"
// and "b.dxf" are open; `name` leads to the file `title` of one (answered by its
// full name) or to none ("").
void ConsoleSavingTest::openDrawingOfAFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("its name") << "a.dxf" << "a.dxf";
    QTest::newRow("a symbolic link") << "link.pdf" << "a.dxf";
    QTest::newRow("a hard link") << "hard.pdf" << "a.dxf";
    QTest::newRow("the other drawing's") << "b.dxf" << "b.dxf";
    QTest::newRow("a file of no drawing") << "other.pdf" << "";
    QTest::newRow("nothing at the name") << "new.pdf" << "";
}

void ConsoleSavingTest::openDrawingOfAFile()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    openCopies({"a.dxf", "b.dxf"});
    QVERIFY(QFile::link(m_dir.filePath("a.dxf"), m_dir.filePath("link.pdf")));
    QCOMPARE(::link(QFile::encodeName(m_dir.filePath("a.dxf")), QFile::encodeName(m_dir.filePath("hard.pdf"))), 0);
    QVERIFY(writeAll(m_dir.filePath("other.pdf"), kPrecious));
    const QVariantMap request{{QStringLiteral("request"), QStringLiteral("drawingOfFile")},
                              {QStringLiteral("file"), m_dir.filePath(name)}};
    QCOMPARE(console()->servicesRequest(request).toString(), title.isEmpty() ? title : m_dir.filePath(title));
}

// What stands at the name saved to is no file: a pipe put where the drawing's
// file was, or a folder named as the file saveas is given, or a pipe chosen
// in the file dialog, or ("pipe, during
// the question") a pipe that another program reads put in the place of the
// file other.dxf while saveas asks whether to replace it, and Yes answered. It
// is named, nothing (more) is asked, and it is left as it was: never opened.
void ConsoleSavingTest::noFileAtTheName_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind"); // "pipe", "folder", "pipe, chosen" (at other.dxf) or "pipe, during the question"
    QTest::addColumn<QString>("shown");
    QTest::newRow("qsave, a pipe at its name")
        << "qsave" << "pipe"
        << "Cannot save \"<dir>/plan.dxf\": a pipe (FIFO) is at its name, not a file; it was left as it was.";
    QTest::newRow("saveas, a folder at the name")
        << "saveas \"<dir>/other.dxf\"" << "folder"
        << "Cannot save as \"<dir>/other.dxf\": a folder is at its name, not a file; it was left as it was.";
    // The file dialog asked whether to replace what it showed: no more is asked.
    QTest::newRow("saveas, a pipe chosen in the file dialog")
        << "saveas" << "pipe, chosen"
        << "Cannot save as \"<dir>/other.dxf\": a pipe (FIFO) is at its name, not a file; it was left as it was.";
    QTest::newRow("saveas, a pipe put at the name while the question is open")
        << "saveas \"<dir>/other.dxf\"" << "pipe, during the question"
        << "Cannot save as \"<dir>/other.dxf\": a pipe (FIFO) is at its name, not a file; it was left as it was.";
}

void ConsoleSavingTest::noFileAtTheName()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    openCopies({"plan.dxf"});
    OdRxObject *drawing = console()->currentDatabase();
    setRadius(drawing, 7.5);
    const QString plan = m_dir.filePath("plan.dxf");
    const QString other = m_dir.filePath("other.dxf");
    const bool during = kind == QLatin1String("pipe, during the question");
    int reader = -1;
    const auto closeReader = qScopeGuard([&reader] {
        if (reader >= 0)
            ::close(reader);
    });
    if (kind == QLatin1String("pipe")) {
        QVERIFY(QFile::remove(plan));
        QCOMPARE(::mkfifo(QFile::encodeName(plan), 0644), 0);
    } else if (during) {
        QVERIFY(writeAll(other, kPrecious));
    } else if (kind == QLatin1String("pipe, chosen")) {
        QCOMPARE(::mkfifo(QFile::encodeName(other), 0644), 0);
        m_services.chosen = other;
    } else {
        QVERIFY(QDir(m_dir.path()).mkdir("other.dxf"));
    }
    answerQuestions(QMessageBox::Yes);
    if (during) {
        vesk_qt_ui_core::setModalHandler([&](const vesk_qt_ui_core::ModalRequest &request) {
            m_questions << request.text;
            if (reader < 0 && QFile::remove(other) && ::mkfifo(QFile::encodeName(other), 0644) == 0)
                reader = ::open(QFile::encodeName(other), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            return vesk_qt_ui_core::ModalAnswer::button(QMessageBox::Yes);
        });
    }
    markOutput();

    console()->executeCommand(QString(command).replace("<dir>", m_dir.path()), true);

    QVERIFY2(output().contains(QString(shown).replace("<dir>", m_dir.path())), qPrintable(output()));
    QCOMPARE(m_questions.size(), during ? 1 : 0);
    QVERIFY(OdDbDatabase::cast(drawing)->isModified());
    struct stat status;
    QCOMPARE(::lstat(QFile::encodeName(kind == QLatin1String("pipe") ? plan : other), &status), 0);
    QVERIFY(kind == QLatin1String("folder") ? S_ISDIR(status.st_mode) : S_ISFIFO(status.st_mode));
    if (during) {
        // A writer that came and went would show as a hang-up to its reader.
        QVERIFY(reader >= 0);
        pollfd waiting = {reader, POLLIN, 0};
        QCOMPARE(::poll(&waiting, 1, 0), 0);
    }
}

void ConsoleSavingTest::cleanupTestCase()
{
    QVERIFY(odrxDynamicLinker()->unloadModule(OdString(kConsoleFile)));
    delete m_window;
}

int main(int argc, char *argv[])
{
    TestApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ConsoleSavingTest test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_consolesaving.moc"
