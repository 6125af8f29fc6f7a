// The console's saves where a file is in the way: another name for an open
// drawing's file (links, hard links, other spellings), a file that exists
// already under the name saved to, a file replaced under an open drawing, and
// a save that fails while the drawings close. The console module is loaded
// through the platform's dynamic linker, as the application loads it.
#include "FileSizeLimit.h"
#include "SampleDrawing.h"
#include "TestApplication.h"

#include <IqConsole.h>

#include <QVeskModal.h>
#include <RxDynamicLinker.h>

#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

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
    void closingWhenTheSaveFails_data();
    void closingWhenTheSaveFails();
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
        QVERIFY2(output().contains(QStringLiteral("\"%1\" is open already").arg(alias)), qPrintable(output()));
        QCOMPARE(console()->currentDatabase(), open.first());
        // The views show it.
        QCOMPARE(m_app->refreshes, QStringList{"<event-refresh:database_changed> current"});
    } else {
        QVERIFY2(output().contains(QStringLiteral("the drawing \"a.dxf\" is open from that file.")), qPrintable(output()));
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
    const QString exists = QStringLiteral("\"other.dxf\" exists already. Do you want to replace it?");
    const QString existsInDir = QStringLiteral("\"<dir>/other.dxf\" exists already. Do you want to replace it?");
    const QString kept = QStringLiteral("\"other.dxf\" was kept; the drawing was not saved.");
    const QString keptInDir = QStringLiteral("\"<dir>/other.dxf\" was kept; the drawing was not saved.");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    const int nobody = QMessageBox::NoButton;
    QTest::newRow("answered Yes") << "saveas \"other.dxf\"" << "" << yes << exists << "other.dxf" << true
                                  << "Saved \"<dir>/other.dxf\".";
    QTest::newRow("answered No") << "saveas \"other.dxf\"" << "" << no << exists << "other.dxf" << false << kept;
    QTest::newRow("nobody to answer")
        << "saveas \"other.dxf\"" << "" << nobody << exists << "other.dxf" << false
        << "Cannot save as \"<dir>/other.dxf\": \"other.dxf\" exists already, and nobody can answer whether to "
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
        << "saveas \"copy.dxf\"" << "" << yes << "\"copy.dxf\" exists already. Do you want to replace it?"
        << "copy.dxf" << true << "Saved \"<dir>/copy.dxf\".";
    QTest::newRow("its own file, nobody to answer")
        << "saveas \"copy\"" << "" << nobody << "\"copy.dxf\" exists already. Do you want to replace it?"
        << "copy.dxf" << false << ownFile.arg("copy.dxf");
    QTest::newRow("its own file through a hard link, nobody to answer")
        << "saveas \"hard.dxf\"" << "" << nobody << "\"hard.dxf\" exists already. Do you want to replace it?"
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
    // After "plan.dxf" was opened and changed, `change` happens to its file:
    // "replaced" by another program's file (saved through a temporary file),
    // "rewritten" in place (the same inode), "re-created" (deleted and written
    // anew, as git checkout does), "link" (a link to victim.dxf in its place)
    // or "deleted". Then qsave, with `answer` for the question (NoButton:
    // nobody can answer); the drawing's file holds the drawing or its other
    // bytes (`saved`).
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("shown");
    const QString nobody = QStringLiteral("Cannot save \"<dir>/plan.dxf\": \"plan.dxf\" was changed by another program "
                                          "since it was opened or last saved, and nobody can answer whether to "
                                          "replace it.");
    QTest::newRow("replaced, answered Yes") << "replaced" << int(QMessageBox::Yes) << true << true
                                            << "Saved \"<dir>/plan.dxf\".";
    QTest::newRow("replaced, answered No") << "replaced" << int(QMessageBox::No) << true << false
                                           << "\"plan.dxf\" was kept; the drawing was not saved.";
    QTest::newRow("replaced, nobody to answer") << "replaced" << int(QMessageBox::NoButton) << true << false << nobody;
    QTest::newRow("rewritten in place, answered Yes") << "rewritten" << int(QMessageBox::Yes) << true << true
                                                     << "Saved \"<dir>/plan.dxf\".";
    QTest::newRow("rewritten in place, nobody to answer") << "rewritten" << int(QMessageBox::NoButton) << true << false
                                                          << nobody;
    QTest::newRow("re-created, answered Yes") << "re-created" << int(QMessageBox::Yes) << true << true
                                              << "Saved \"<dir>/plan.dxf\".";
    QTest::newRow("re-created, nobody to answer") << "re-created" << int(QMessageBox::NoButton) << true << false
                                                  << nobody;
    QTest::newRow("link swapped in, nobody to answer") << "link" << int(QMessageBox::NoButton) << true << false
                                                       << nobody;
    QTest::newRow("deleted: written anew") << "deleted" << int(QMessageBox::NoButton) << false << true
                                           << "Saved \"<dir>/plan.dxf\".";
}

void ConsoleSavingTest::qsaveAfterTheFileChanged()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, saved);
    QFETCH(QString, shown);
    QVERIFY(QFile::copy(samplePath(), m_dir.filePath("plan.dxf")));
    m_app->services = &m_services;
    // Opened by its absolute name, as the file dialog gives it.
    const QString plan = m_dir.filePath("plan.dxf");
    console()->executeCommand(QStringLiteral("open \"%1\"").arg(plan), false);
    OdRxObject *drawing = console()->currentDatabase();
    QVERIFY(drawing);
    setRadius(drawing, 7.5);
    // The old file stays open, so that no file made later gets its inode
    // number (ext4 hands a freed one back) and only a record of the right
    // file can pass; a re-created file is to be told apart even with that number.
    QFile old(plan);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QString victim = m_dir.filePath("victim.dxf");
    QVERIFY(writeAll(victim, kPrecious));
    if (change == QLatin1String("replaced"))
        QVERIFY(replaceByAnotherFile(plan, "other program\n"));
    else if (change == QLatin1String("rewritten"))
        QVERIFY(writeAll(plan, "other program\n"));
    else
        QVERIFY(QFile::remove(plan));
    if (change == QLatin1String("re-created")) {
        old.close();
        QVERIFY(writeAll(plan, "other program\n"));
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

    const QString question = QStringLiteral("\"plan.dxf\" was changed by another program since it was opened or "
                                            "last saved. Do you want to replace it?");
    QCOMPARE(m_questions, asked ? QStringList{question} : QStringList());
    QVERIFY2(output().contains(QString(shown).replace("<dir>", m_dir.path()) + '\n'), qPrintable(output()));
    QCOMPARE(readAll(victim), kPrecious);
    QCOMPARE(OdDbDatabase::cast(drawing)->isModified(), !saved);
    if (!saved) {
        QCOMPARE(readAll(plan), before);
        return;
    }
    QCOMPARE(fileRadius(plan), 7.5);
    // What this save wrote is the drawing's file now: the next qsave asks nothing.
    setRadius(drawing, 8.0);
    console()->executeCommand(QStringLiteral("qsave"), true);
    QCOMPARE(m_questions.size(), asked ? 1 : 0);
    QCOMPARE(fileRadius(plan), 8.0);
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
