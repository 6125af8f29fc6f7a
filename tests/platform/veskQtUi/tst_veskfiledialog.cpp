// The file dialog stand-in: its set-up from the initial data, its run through
// the modal seam, and the questions of its accept asked through the seam too.
#include <QVeskFileDialog.h>
#include <QVeskModal.h>

#include <QtTest>

using vesk_qt_ui::QVeskFileDialog;
using namespace vesk_qt_ui_core;

// Each test installs its own handler on the process-wide seam, and cleanup puts an empty one back
// so no handler outlives the test that set it.
class VeskFileDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void initialData_data();
    void initialData();
    void runsThroughTheSeam();
    void accept_data();
    void accept();

private:
    // One folder for the whole run, holding there.dxf as the file that exists; the accept rows use
    // "missing.dxf" and "new.dxf" as names that never exist in it.
    QTemporaryDir m_dir;
};

void VeskFileDialogTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile existing(m_dir.filePath(QStringLiteral("there.dxf")));
    // Opening for writing creates the empty file, and the QFile closes it at the end of the scope;
    // no case deletes it, which accept checks after every row.
    QVERIFY(existing.open(QIODevice::WriteOnly));
}

void VeskFileDialogTest::cleanup()
{
    // A default-constructed ModalHandler is empty, so the seam goes back to having no handler.
    setModalHandler(ModalHandler());
}

void VeskFileDialogTest::initialData_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QFileDialog::AcceptMode>("acceptMode");
    QTest::addColumn<QFileDialog::FileMode>("fileMode");
    QTest::addColumn<QString>("typed");  // the name in the dialog's edit
    // Open mode expects an ExistingFile dialog and Save an AnyFile one; typed is the name the edit
    // shows after set-up.
    QTest::newRow("open") << int(QVeskFileDialog::Open) << "there.dxf" << QFileDialog::AcceptOpen
                          << QFileDialog::ExistingFile << "there.dxf";
    // The selected filter is DXF while the file is new.dwg, yet the edit still shows "new.dwg":
    // choosing a filter does not rewrite the given suffix to .dxf.
    QTest::newRow("save keeps the preselected suffix")
        << int(QVeskFileDialog::Save) << "new.dwg" << QFileDialog::AcceptSave << QFileDialog::AnyFile << "new.dwg";
}

void VeskFileDialogTest::initialData()
{
    QFETCH(int, mode);
    QFETCH(QString, fileName);
    QFETCH(QFileDialog::AcceptMode, acceptMode);
    QFETCH(QFileDialog::FileMode, fileMode);
    QFETCH(QString, typed);
    QVeskFileDialog dialog(nullptr, QStringLiteral("Caption"));
    QVeskFileDialog::InitialData data;
    data.folder = m_dir.path();
    data.fileName = fileName;
    data.filters = QStringList{QStringLiteral("Drawing (*.dwg)"), QStringLiteral("DXF (*.dxf)")};
    data.selectedFilter = QStringLiteral("DXF (*.dxf)");
    data.mode = mode;
    dialog.replaceAndInit(data);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Caption"));
    QCOMPARE(dialog.acceptMode(), acceptMode);
    QCOMPARE(dialog.fileMode(), fileMode);
    QCOMPARE(dialog.nameFilters(), data.filters);
    QCOMPARE(dialog.selectedNameFilter(), data.selectedFilter);
    // Both sides are made canonical, so a temporary path reached through a symbolic link still
    // compares equal.
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(m_dir.path()).canonicalPath());
    // selectedFiles holds full paths; only the file name part is compared with the typed name.
    QCOMPARE(QFileInfo(dialog.selectedFiles().value(0)).fileName(), typed);
    QCOMPARE(dialog.initialData().selectedFilter, data.selectedFilter);
}

void VeskFileDialogTest::runsThroughTheSeam()
{
    QVeskFileDialog dialog;
    QDialog *seen = nullptr;
    // The handler records the dialog of a Dialog request and answers Accepted without showing
    // anything, so the dialog's own exec() must go through the seam for seen to be set.
    setModalHandler([&](const ModalRequest &request) {
        if (request.kind == ModalKind::Dialog)
            seen = request.dialog;
        ModalAnswer answer;
        answer.result = QDialog::Accepted;
        return answer;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, static_cast<QDialog *>(&dialog));
    // Without a handler and with nobody to ask, the dialog is rejected.
    setModalHandler(ModalHandler());
    // With neither a handler nor interaction, the seam answers Rejected itself.
    setNonInteractive(true);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    setNonInteractive(false);
}

// What accept does with the file chosen, and which question it asks first.
void VeskFileDialogTest::accept_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("reply");       // the button the question is answered with
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("accepted");
    const int open = QVeskFileDialog::Open, save = QVeskFileDialog::Save;
    QTest::newRow("open existing") << open << "there.dxf" << 0 << false << true;
    // A missing file in Open mode raises one warning, answered Ok, and the dialog stays
    // unaccepted; reply 0 marks rows where no question is expected.
    QTest::newRow("open missing warns") << open << "missing.dxf" << int(QMessageBox::Ok) << true << false;
    QTest::newRow("save new") << save << "new.dxf" << 0 << false << true;
    // Saving over there.dxf asks first; Yes accepts and No refuses.
    QTest::newRow("save over existing, yes") << save << "there.dxf" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("save over existing, no") << save << "there.dxf" << int(QMessageBox::No) << true << false;
}

void VeskFileDialogTest::accept()
{
    QFETCH(int, mode);
    QFETCH(QString, file);
    QFETCH(int, reply);
    QFETCH(bool, asked);
    QFETCH(bool, accepted);
    QStringList questions;
    // Every request's text is collected and answered with the row's button, so the test can tell
    // whether accept asked at all and what it asked about.
    setModalHandler([&](const ModalRequest &request) {
        questions << request.text;
        return ModalAnswer::button(QMessageBox::StandardButton(reply));
    });
    QVeskFileDialog dialog;
    QVeskFileDialog::InitialData data;
    data.folder = m_dir.path();
    data.fileName = file;
    data.mode = mode;
    dialog.replaceAndInit(data);
    // accept() is called directly, without exec; a refused accept leaves result() at a new
    // dialog's 0, which is Rejected.
    dialog.accept();
    QCOMPARE(!questions.isEmpty(), asked);
    if (asked)
        QVERIFY(questions.first().contains(file));
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    // accept only decides: the existing file is still there after every row, so later rows still
    // find it.
    QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("there.dxf"))));
}

QTEST_MAIN(VeskFileDialogTest)
#include "tst_veskfiledialog.moc"
