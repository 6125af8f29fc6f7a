// The plotting library's dialogs, driven through the modal seam: page setup
// written back or left alone, plots to PDF, the page setup manager, renaming
// layouts and undoing it, publishing, the preview and the plot style manager.
#include "BytesRead.h"
#include "DbTestDrawings.h"
#include "FileFaults.h"
#include "FileSizeLimit.h"
#include "LineMeasures.h"
#include "PdfPages.h"
#include "TakenHiddenPlaces.h"
#include "TestUsers.h"

#include <EdCommand.h>
#include <OdPendingFile.h>
#include <OdPublishWatch.h>
#include <QVeskModal.h>
#include <veskPlot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk_qt_ui_core;

namespace {

// Answers prompts from a list (cancelling once it is used up) and keeps what is printed.
class ScriptedAnswers : public OdEdUserIO
{
public:
    QStringList answers;
    QStringList prompts;
    QStringList printed;

    OdString getString(const OdString &prompt, int, const OdString &) override
    {
        prompts << qs(prompt);
        if (answers.isEmpty())
            throw OdEdCancel();
        return od(answers.takeFirst());
    }
    void putString(const OdString &text) override { printed << qs(text); }
};
using ScriptedIO = OdStaticRxObject<ScriptedAnswers>;

class ContextOf : public OdEdCommandContext
{
public:
    OdEdUserIO *io = nullptr;
    OdRxObject *database = nullptr;
    OdEdUserIO *userIO() override { return io; }
    OdRxObject *baseDatabase() override { return database; }
};
using Context = OdStaticRxObject<ContextOf>;

// Runs the dialogs of a test through `onDialog` (which answers exec's result)
// and keeps the message boxes; restores the previous handler when it ends.
class SeamScript
{
public:
    std::function<int(QDialog *)> onDialog = [](QDialog *dialog) {
        dialog->reject();
        return int(QDialog::Rejected);
    };
    QStringList dialogTitles;
    QStringList messages;
    // What message boxes answer; NoButton: they are cancelled.
    QMessageBox::StandardButton messageAnswer = QMessageBox::NoButton;

    SeamScript()
    {
        m_previous = setModalHandler([this](const ModalRequest &request) {
            if (request.kind == ModalKind::Dialog) {
                dialogTitles << request.dialog->windowTitle();
                ModalAnswer answer;
                answer.result = onDialog(request.dialog);
                return answer;
            }
            if (request.kind == ModalKind::MessageBox) {
                messages << request.title + QLatin1Char(':') + request.text;
                if (messageAnswer != QMessageBox::NoButton)
                    return ModalAnswer::button(messageAnswer);
            }
            return ModalAnswer::cancelled();
        });
    }
    ~SeamScript() { setModalHandler(m_previous); }

private:
    ModalHandler m_previous;
};

template <class T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

int accept(QDialog *dialog)
{
    dialog->accept();
    return dialog->result();
}

OdDbLayoutPtr modelLayout(OdDbDatabase *database)
{
    return vesk_plot::activeLayout(database);
}

int pdfPages(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    // Page objects; the page tree is "/Type /Pages".
    return bytes.count("/Type /Page") - bytes.count("/Type /Pages");
}

QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

} // namespace

class VeskPlotTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pageSetupWritesBack_data();
    void pageSetupWritesBack();
    void pageSetupRefusesOtherRecords();
    void pageSetupAcceptedAsShownKeepsTheBytes();
    void plotFromPageSetup_data();
    void plotFromPageSetup();
    void failedPlotKeepsExistingFile();
    void plotFileNames_data();
    void plotFileNames();
    void existingFileIsAskedFor_data();
    void existingFileIsAskedFor();
    void plotReplacesOnlyTheFileAskedFor_data();
    void plotReplacesOnlyTheFileAskedFor();
    void plotFilePermissions_data();
    void plotFilePermissions();
    void openDrawingsFileIsRefused_data();
    void openDrawingsFileIsRefused();
    void largeFileAtTheNameIsNotRead();
    void fullDiskKeepsOldFile();
    void interruptedPlotLeavesNothing_data();
    void interruptedPlotLeavesNothing();
    void takenHiddenNamesAreNamed_data();
    void takenHiddenNamesAreNamed();
    void pageSetupManager();
    void pageSetupManagerNeedsDrawing();
    void pageSetupManagerShowsItsEntries();
    void layoutsManagerRenameAndRestore();
    void modelLayoutCannotBeRenamed();
    void restoreSwappedNames();
    void updateViewCallsHandler();
    void publishWritesChosenSheets();
    void publishWithoutDrawing();
    void plotTellsItsProgress();
    void plotTransform_data();
    void plotTransform();
    void storedSetupPlotted_data();
    void storedSetupPlotted();
    void storedAreaCutsThePlot_data();
    void storedAreaCutsThePlot();
    void plotPens_data();
    void plotPens();
    void unitBoxLeavesPlotAlone_data();
    void unitBoxLeavesPlotAlone();
    void outsideDrawingPlotted();
    void previewUsesThePaper();
    void previewOfNothing();
    void previewShowsThePlot();
    void plotStyleManager();
    void realExecDoesNotRecurse();
    void nonInteractiveRunsReject();

private:
    OdDbDatabasePtr drawing(const QString &fileName = QStringLiteral("plan.dxf"));
    // A fresh folder for each test function.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void VeskPlotTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    vesk_plot::setCurrentDrawingProvider(nullptr);
    vesk_plot::setViewUpdateHandler(nullptr);
    vesk_plot::setPlotProgressHandler(nullptr);
    setNonInteractive(false);
}

OdDbDatabasePtr VeskPlotTest::drawing(const QString &fileName)
{
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    database->setFilename(od(m_folder->filePath(fileName)));
    return database;
}

void VeskPlotTest::pageSetupWritesBack_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("upsideDown");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expectedPaper");
    QTest::addColumn<double>("expectedWidth");
    QTest::addColumn<int>("expectedRotation");
    const QString a3 = QStringLiteral("ISO_A3_(297.00_x_420.00_MM)");
    QTest::newRow("A3 landscape") << a3 << true << false << true << a3 << 297.0 << 1;
    QTest::newRow("A3 upside-down portrait") << a3 << false << true << true << a3 << 297.0 << 2;
    QTest::newRow("Tabloid landscape upside-down")
        << QStringLiteral("Tabloid_(11.00_x_17.00_Inches)") << true << true << true
        << QStringLiteral("Tabloid_(11.00_x_17.00_Inches)") << 279.4 << 3;
    QTest::newRow("cancelled") << a3 << true << false << false << QStringLiteral("Letter") << 215.9 << 0;
}

void VeskPlotTest::pageSetupWritesBack()
{
    QFETCH(QString, paper);
    QFETCH(bool, landscape);
    QFETCH(bool, upsideDown);
    QFETCH(bool, ok);
    QFETCH(QString, expectedPaper);
    QFETCH(double, expectedWidth);
    QFETCH(int, expectedRotation);
    OdDbDatabasePtr database = drawing();
    OdDbLayoutPtr layout = modelLayout(database);
    const QByteArray before = writeBytes(database);

    SeamScript seam;
    seam.onDialog = [&](QDialog *dialog) {
        choose(child<QComboBox>(dialog, "paperCombo"), vesk_plot::paperDisplayName(paper));
        child<QRadioButton>(dialog, landscape ? "landscapeRadio" : "portraitRadio")->setChecked(true);
        child<QCheckBox>(dialog, "upsideDownCheck")->setChecked(upsideDown);
        child<QCheckBox>(dialog, "fitCheck")->setChecked(false);
        choose(child<QComboBox>(dialog, "scaleCombo"), QStringLiteral("1:50"));
        if (ok)
            return accept(dialog);
        dialog->reject();
        return int(QDialog::Rejected);
    };
    ScriptedIO io;
    QPageSetupDlg dialog(layout->objectId(), &io, QPageSetupDlg::kFromPageSetupManager);
    QCOMPARE(dialog.exec(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Page Setup - Model")});

    QCOMPARE(qs(layout->getCanonicalMediaName()), expectedPaper);
    double width = 0, height = 0;
    layout->getPlotPaperSize(width, height);
    QCOMPARE(width, expectedWidth);
    QCOMPARE(int(layout->plotRotation()), expectedRotation);
    QCOMPARE(layout->isScaleToFit(), ok ? false : true);
    if (ok) {
        double numerator = 0, denominator = 0;
        layout->getCustomPrintScale(numerator, denominator);
        QCOMPARE(denominator / numerator, 50.0);
    } else {
        QCOMPARE(writeBytes(database), before);
    }
    // The page setup manager's OK plots nothing.
    QVERIFY(io.prompts.isEmpty());
    QVERIFY(dialog.plottedFile().isEmpty());
}

// The page setup dialog accepted as it shows a layout of another program's
// drawing (names with escapes, a line end among them; numbers as that program
// wrote them) leaves the drawing's bytes as they were.
void VeskPlotTest::pageSetupAcceptedAsShownKeepsTheBytes()
{
    QByteArray bytes = drawingWithLayouts("ANSI_1252");
    bytes.replace("\n7\nmono.ctb\n", "\n7\nmono\\U+000A\\U+00e9.ctb\n").replace("\n44\n297\n", "\n44\n297.00\n")
        .replace("\n73\n1\n", "\n73\n+1\n");
    OdDbDatabasePtr database = readBytes(bytes);
    OdDbLayoutPtr layout2 = OdDbLayout::cast(database->layoutIds()[2].openObject());
    QCOMPARE(qs(layout2->getCurrentStyleSheet()), QString::fromUtf8("mono\né.ctb"));
    SeamScript seam;
    seam.onDialog = [](QDialog *dialog) { return accept(dialog); };
    ScriptedIO io;
    QPageSetupDlg dialog(layout2->objectId(), &io, QPageSetupDlg::kFromPageSetupManager);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(writeBytes(database).split('\n'), bytes.split('\n'));
}

void VeskPlotTest::pageSetupRefusesOtherRecords()
{
    OdDbDatabasePtr database = drawing();
    QVERIFY_EXCEPTION_THROWN(QPageSetupDlg(database->getActiveLayoutBTRId(), nullptr, QPageSetupDlg::kFromPlot),
                             OdError_NotThatKindOfClass);
    QVERIFY_EXCEPTION_THROWN(QPageSetupDlg(OdDbObjectId(), nullptr, QPageSetupDlg::kFromPlot),
                             OdError_NotThatKindOfClass);
}

void VeskPlotTest::plotFromPageSetup_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("expectedFile"); // relative to the folder; empty: nothing plotted
    QTest::newRow("PDF to a named file") << "PDF" << QStringList{QStringLiteral("%1/out.pdf")} << "out.pdf";
    QTest::newRow("PDF, suffix added") << "PDF" << QStringList{QStringLiteral("%1/sheet")} << "sheet.pdf";
    QTest::newRow("PDF to the default file") << "PDF" << QStringList{QString()} << "plan.pdf";
    QTest::newRow("prompt cancelled") << "PDF" << QStringList() << "";
    QTest::newRow("no device") << "None" << QStringList{QStringLiteral("%1/out.pdf")} << "";
}

void VeskPlotTest::plotFromPageSetup()
{
    QFETCH(QString, device);
    QFETCH(QStringList, answers);
    QFETCH(QString, expectedFile);
    QTemporaryDir folder(m_folder->filePath(QStringLiteral("plotXXXXXX")));
    OdDbDatabasePtr database = readBytes(drawingWithLayouts());
    database->setFilename(od(folder.filePath(QStringLiteral("plan.dxf"))));

    SeamScript seam;
    seam.onDialog = [&](QDialog *dialog) {
        choose(child<QComboBox>(dialog, "deviceCombo"), device);
        return accept(dialog);
    };
    ScriptedIO io;
    for (const QString &answer : answers)
        io.answers << (answer.contains(QLatin1String("%1")) ? answer.arg(folder.path()) : answer);
    QPageSetupDlg dialog(modelLayout(database)->objectId(), &io, QPageSetupDlg::kFromPlot);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(qs(modelLayout(database)->getPlotCfgName()), device);

    const QStringList written = QDir(folder.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.part")});
    if (expectedFile.isEmpty()) {
        QVERIFY(written.isEmpty());
        QVERIFY(dialog.plottedFile().isEmpty());
        return;
    }
    QCOMPARE(written, QStringList{expectedFile});
    QCOMPARE(dialog.plottedFile(), folder.filePath(expectedFile));
    QCOMPARE(pdfPages(folder.filePath(expectedFile)), 1);
    QVERIFY(io.printed.last().startsWith(QLatin1String("Plotted to")));
    QVERIFY(io.prompts.first().contains(folder.filePath(QStringLiteral("plan.pdf"))));
}

void VeskPlotTest::failedPlotKeepsExistingFile()
{
    OdDbDatabasePtr database = drawing();
    OdDbLayoutPtr layout = modelLayout(database);
    const QString target = m_folder->filePath(QStringLiteral("kept.pdf"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier plot");
    }
    QString error;
    QVERIFY(!vesk_plot::plotToPdf({layout.get()}, m_folder->filePath(QStringLiteral("missing/kept.pdf")), &error));
    QVERIFY(error.contains(QLatin1String("does not exist")));
    QVERIFY(!vesk_plot::plotToPdf({}, target, &error));
    QVERIFY(!vesk_plot::plotToPdf({layout.get()}, m_folder->path(), &error));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier plot"));
    file.close();

    // A plot that works replaces the file.
    QVERIFY2(vesk_plot::plotToPdf({layout.get()}, target, &error), qPrintable(error));
    QCOMPARE(pdfPages(target), 1);

    // From the dialog the failure is said in a message box and on the command line.
    SeamScript seam;
    seam.onDialog = [&](QDialog *dialog) {
        choose(child<QComboBox>(dialog, "deviceCombo"), QStringLiteral("PDF"));
        return accept(dialog);
    };
    ScriptedIO io;
    io.answers << m_folder->filePath(QStringLiteral("missing/out.pdf"));
    QPageSetupDlg dialog(layout->objectId(), &io, QPageSetupDlg::kFromPlot);
    dialog.exec();
    QCOMPARE(seam.messages.size(), 1);
    QVERIFY(seam.messages.first().startsWith(QLatin1String("Plot:")));
    QVERIFY(io.printed.last().contains(QLatin1String("does not exist")));
}

// The name typed for a plot: ".pdf" only where no suffix is given; other
// suffixes in any case, the drawing itself and what is no file are refused.
void VeskPlotTest::plotFileNames_data()
{
    QTest::addColumn<QString>("typed");    // relative to the folder
    QTest::addColumn<QString>("expected"); // relative to the folder; empty: refused
    QTest::addColumn<QString>("reason");   // a part of the refusal
    QTest::newRow("bare name") << "sheet" << "sheet.pdf" << "";
    QTest::newRow("pdf") << "sheet.pdf" << "sheet.pdf" << "";
    QTest::newRow("PDF") << "sheet.PDF" << "sheet.PDF" << "";
    // Blanks at either end belong to the name, as for open.
    QTest::newRow("blanks kept") << " sheet " << " sheet .pdf" << "";
    QTest::newRow("Pdf, blank after") << "Sheet.Pdf " << "" << "no PDF file name";
    QTest::newRow("the drawing") << "plan.dxf" << "" << "no PDF file name";
    QTest::newRow("DXF") << "other.DXF" << "" << "no PDF file name";
    QTest::newRow("text file") << "notes.txt" << "" << "no PDF file name";
    QTest::newRow("trailing dot") << "sheet." << "" << "no PDF file name";
    QTest::newRow("link to the drawing") << "link.pdf" << "" << "drawing's own file";
    QTest::newRow("folder") << "folder.pdf" << "" << "no regular file";
    QTest::newRow("empty") << "" << "" << "No file name";
    QTest::newRow("a folder's name, no file name") << "folder.pdf/" << "" << "names a folder, not a file";
}

void VeskPlotTest::plotFileNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, reason);
    OdDbDatabasePtr database = drawing();
    writeFile(m_folder->filePath("plan.dxf"), writeBytes(database));
    QVERIFY(QFile::link(m_folder->filePath("plan.dxf"), m_folder->filePath("link.pdf")));
    QVERIFY(QDir(m_folder->path()).mkdir("folder.pdf"));

    QString error;
    const QString path = typed.isEmpty() ? typed : m_folder->filePath(typed);
    const QString answer = vesk_plot::plotFileName(path, database, &error);
    if (expected.isEmpty()) {
        QVERIFY(answer.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    } else {
        QCOMPARE(answer, m_folder->filePath(expected));
    }
}

// Plot and publish over an existing file ask first; No and a run without a
// person keep it, and say so where the name was given. Another program's hidden
// files beside it stay whatever the answer.
void VeskPlotTest::existingFileIsAskedFor_data()
{
    QTest::addColumn<bool>("publish");
    QTest::addColumn<int>("answer"); // QMessageBox::Yes or No; 0: nobody to ask
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("link"); // the name is a symbolic link to the file in another folder
    QTest::newRow("plot, yes") << false << int(QMessageBox::Yes) << true << "Plotted to" << false;
    QTest::newRow("plot, no") << false << int(QMessageBox::No) << false << "exists and was kept" << false;
    QTest::newRow("plot, nobody to ask") << false << 0 << false << "without a person" << false;
    QTest::newRow("publish, yes") << true << int(QMessageBox::Yes) << true << "Published" << false;
    QTest::newRow("publish, no") << true << int(QMessageBox::No) << false << "exists and was kept" << false;
    QTest::newRow("publish, nobody to ask") << true << 0 << false << "without a person" << false;
    // Written through the link, as a drawing is saved: the link stays.
    QTest::newRow("plot through a link, yes") << false << int(QMessageBox::Yes) << true << "Plotted to" << true;
    QTest::newRow("publish through a link, yes") << true << int(QMessageBox::Yes) << true << "Published" << true;
    QTest::newRow("plot through a link, no") << false << int(QMessageBox::No) << false << "exists and was kept" << true;
}

void VeskPlotTest::existingFileIsAskedFor()
{
    QFETCH(bool, publish);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(QString, said);
    QFETCH(bool, link);
    OdDbDatabasePtr database = drawing();
    vesk_plot::setCurrentDrawingProvider([&] { return database.get(); });
    const QString target = m_folder->filePath(QStringLiteral("plan.pdf"));
    const QString linked = m_folder->filePath(QStringLiteral("sheets/plan.pdf"));
    if (link) {
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("sheets")));
        writeFile(linked, "earlier plot");
        QVERIFY(QFile::link(QStringLiteral("sheets/plan.pdf"), target));
    } else {
        writeFile(target, "earlier plot");
    }
    // Another program's hidden files beside the plot, named as a save's own might be.
    const QStringList others{".plan.pdf.backup", ".plan.pdf.before", ".plan.pdf.2026v1", ".plan.pdf.A6sTVV"};
    for (const QString &name : others)
        writeFile(m_folder->filePath(name), "another program's");

    QStringList questions;
    QString status;
    const ModalHandler previous = setModalHandler([&](const ModalRequest &request) {
        if (request.kind == ModalKind::MessageBox) {
            if (answer == 0)
                return defaultModalAnswer(request);
            questions << request.text;
            return ModalAnswer::button(QMessageBox::StandardButton(answer));
        }
        QDialog *dialog = request.dialog;
        ModalAnswer result;
        dialog->show();
        if (qobject_cast<QPublishDlg *>(dialog)) {
            QTest::mouseClick(child<QPushButton>(dialog, "publishButton"), Qt::LeftButton);
            status = child<QLabel>(dialog, "statusLabel")->text();
            result.result = dialog->result();
            return result;
        }
        choose(child<QComboBox>(dialog, "deviceCombo"), QStringLiteral("PDF"));
        result.result = accept(dialog);
        return result;
    });
    setNonInteractive(answer == 0);
    ScriptedIO io;
    io.answers << QString(); // the default name, beside the drawing
    if (publish) {
        QPublishDlg dialog(&io);
        dialog.exec();
    } else {
        QPageSetupDlg dialog(modelLayout(database)->objectId(), &io, QPageSetupDlg::kFromPlot);
        dialog.exec();
    }
    setNonInteractive(false);
    setModalHandler(previous);

    // A question about a link names where it leads.
    const QString asked = link ? QStringLiteral("%1 exists already (a link to %2).\nDo you want to replace it?").arg(target, linked)
                               : QStringLiteral("%1 exists already.\nDo you want to replace it?").arg(target);
    if (answer != 0)
        QCOMPARE(questions, QStringList{asked});
    QCOMPARE(contentOf(target).startsWith("%PDF"), replaced);
    if (!replaced)
        QCOMPARE(contentOf(target), QByteArray("earlier plot"));
    const QString shown = publish && !replaced ? status : io.printed.value(io.printed.size() - 1);
    QVERIFY2(shown.contains(said), qPrintable(shown));
    QVERIFY(QDir(m_folder->path()).entryList({QStringLiteral("*.part")}).isEmpty());
    QCOMPARE(QFileInfo(target).isSymLink(), link);
    for (const QString &name : others)
        QCOMPARE(contentOf(m_folder->filePath(name)), QByteArray("another program's"));
    if (link)
        QCOMPARE(QDir(m_folder->filePath("sheets")).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.pdf"});
}

// The plot replaces the file the user agreed to replace, checked once more
// right before the plot takes its name: at the `moment` ("question": while
// the question is open, "between": between the question and the plot,
// "rename": between the write and the rename) another program does `act`:
// "replaced" (renames its own file over it), "made" (at a name where nothing
// stood), "copied back" (the same bytes under a new inode), "mode" (chmod),
// "rewritten" (other bytes of the same size in place), "rewritten, times put
// back" (the same, its times set back as they were), "link" (a link to a
// file elsewhere put at the name, so that the name leads there).
// The file at the name is never read for it: its inode, size, modification and
// change time tell whether it is the file agreed to.
void VeskPlotTest::plotReplacesOnlyTheFileAskedFor_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("refusal"); // a part of the error; "" when plotted
    const QString changed = QStringLiteral("was changed by another program while the plot was written");
    QTest::newRow("replaced while the question is open") << "question" << "replaced" << changed;
    QTest::newRow("replaced before the rename") << "rename" << "replaced" << changed;
    QTest::newRow("made at a free name after the question") << "between" << "made" << changed;
    QTest::newRow("made at a free name before the rename") << "rename" << "made" << "(File exists)";
    QTest::newRow("the same bytes under a new inode") << "rename" << "copied back" << changed;
    // Unread, the file cannot be told from one rewritten with its times put back (below).
    QTest::newRow("mode changed while the question is open") << "question" << "mode" << changed;
    // The same inode and size: its modification time tells.
    QTest::newRow("rewritten in place while the question is open") << "question" << "rewritten" << changed;
    // The same inode, size and modification time: its change time tells.
    QTest::newRow("rewritten in place, times put back, while the question is open")
        << "question" << "rewritten, times put back" << changed;
    // The answer was about the file the name led to: the one a link leads to now is nobody's choice.
    const QString elsewhere = QStringLiteral("leads elsewhere since it was asked about");
    QTest::newRow("a link put at the name while the question is open") << "question" << "link" << elsewhere;
    QTest::newRow("a link put at the name after the question") << "between" << "link" << elsewhere;
    QTest::newRow("a link put at the name before the rename") << "rename" << "link" << changed;
}

void VeskPlotTest::plotReplacesOnlyTheFileAskedFor()
{
    QFETCH(QString, moment);
    QFETCH(QString, act);
    QFETCH(QString, refusal);
    OdDbDatabasePtr database = drawing();
    const QString target = m_folder->filePath(QStringLiteral("plan.pdf"));
    if (act != QLatin1String("made"))
        writeFile(target, "earlier plot");
    QByteArray others;
    const auto actNow = [&] {
        const QString made = target + QStringLiteral(".new");
        if (act == QLatin1String("mode")) {
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        } else if (act == QLatin1String("rewritten")) {
            writeFile(target, "other bytes!"); // as long as "earlier plot"
        } else if (act == QLatin1String("rewritten, times put back")) {
            struct stat before;
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
            writeFile(target, "other bytes!");
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
        } else if (act == QLatin1String("link")) {
            QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("elsewhere")));
            const QString victim = m_folder->filePath(QStringLiteral("elsewhere/notes.txt"));
            writeFile(victim, "another program's");
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::link(victim, target));
        } else {
            writeFile(made, act == QLatin1String("copied back") ? contentOf(target) : QByteArray("another program's"));
            QCOMPARE(::rename(QFile::encodeName(made).constData(), QFile::encodeName(target).constData()), 0);
        }
        others = contentOf(target);
    };
    const ModalHandler previous = setModalHandler([&](const ModalRequest &) {
        if (moment == QLatin1String("question"))
            actNow();
        return ModalAnswer::button(QMessageBox::Yes);
    });
    if (moment == QLatin1String("rename"))
        odSetPublishSeamsForTests(
            [&](const std::string &) {
                odSetPublishSeamsForTests(nullptr, nullptr);
                actNow();
            },
            nullptr);
    QString error;
    const bool agreed = vesk_plot::mayReplace(target, nullptr, QStringLiteral("Plot"), &error);
    if (moment == QLatin1String("between"))
        actNow();
    const bool plotted = agreed && vesk_plot::plotToPdf({modelLayout(database).get()}, target, &error);
    odSetPublishSeamsForTests(nullptr, nullptr);
    setModalHandler(previous);

    QVERIFY(!others.isEmpty());
    QCOMPARE(plotted, refusal.isEmpty());
    if (plotted) {
        QVERIFY(contentOf(target).startsWith("%PDF"));
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(contentOf(target), others);
    }
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.pdf"});
    if (act == QLatin1String("link")) {
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(QDir(m_folder->filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"notes.txt"});
    }
}

// A plot file is readable as other new files of the user are, not private
// as the temporary file it was written under.
// Another open drawing's file is never plotted over, however the name reaches
// it: the application's finder names the drawing (as saveas finds it), and both
// the name check and the plot itself refuse. `name` is a link "sheet.pdf" to
// other.dxf, or other.dxf's hard link "hard.pdf"; `step` the call refused.
void VeskPlotTest::openDrawingsFileIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("step"); // "name" (plotFileName) or "plot" (plotToPdf)
    for (const char *step : {"name", "plot"}) {
        QTest::addRow("a link to it, %s", step) << "sheet.pdf" << step;
        QTest::addRow("a hard link, %s", step) << "hard.pdf" << step;
    }
}

void VeskPlotTest::openDrawingsFileIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, step);
    OdDbDatabasePtr database = drawing();
    const QString other = m_folder->filePath(QStringLiteral("other.dxf"));
    writeFile(other, writeBytes(database));
    QVERIFY(QFile::link(other, m_folder->filePath(QStringLiteral("sheet.pdf"))));
    QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(m_folder->filePath("hard.pdf")).constData()), 0);
    const QByteArray before = contentOf(other);
    QStringList asked;
    vesk_plot::setOpenDrawingOfFile([&](const QString &fileName) {
        asked << fileName;
        struct stat named;
        struct stat open;
        return ::stat(QFile::encodeName(fileName).constData(), &named) == 0
                       && ::stat(QFile::encodeName(other).constData(), &open) == 0 && named.st_ino == open.st_ino
                   ? QStringLiteral("other.dxf")
                   : QString();
    });
    const auto unset = qScopeGuard([] { vesk_plot::setOpenDrawingOfFile(nullptr); });
    const QString path = m_folder->filePath(name);
    QString error;
    if (step == QLatin1String("name"))
        QVERIFY(vesk_plot::plotFileName(path, database, &error).isEmpty());
    else
        QVERIFY(!vesk_plot::plotToPdf({modelLayout(database).get()}, path, &error));
    QVERIFY2(error.contains(QStringLiteral("is the file of the open drawing \"other.dxf\"; a plot never replaces it.")),
             qPrintable(error));
    QVERIFY(!asked.isEmpty());
    QCOMPARE(contentOf(other), before);
    QVERIFY(QFileInfo(m_folder->filePath(QStringLiteral("sheet.pdf"))).isSymLink());
}

// A 4 GiB file (sparse) at the plot's name is asked about and replaced
// without a read of it: the bytes this process reads stay far below its size.
void VeskPlotTest::largeFileAtTheNameIsNotRead()
{
    OdDbDatabasePtr database = drawing();
    const QString target = m_folder->filePath(QStringLiteral("plan.pdf"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(4) << 30));
    }
    int questions = 0;
    const ModalHandler previous = setModalHandler([&](const ModalRequest &) {
        ++questions;
        return ModalAnswer::button(QMessageBox::Yes);
    });
    const qint64 before = bytesReadByThisProcess();
    QVERIFY(before >= 0);
    QString error;
    const bool plotted = vesk_plot::mayReplace(target, nullptr, QStringLiteral("Plot"), &error)
                         && vesk_plot::plotToPdf({modelLayout(database).get()}, target, &error);
    const qint64 read = bytesReadByThisProcess() - before;
    setModalHandler(previous);
    QVERIFY2(plotted, qPrintable(error));
    QCOMPARE(questions, 1);
    QVERIFY2(read < (qint64(64) << 20), qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    QVERIFY(contentOf(target).startsWith("%PDF"));
}

void VeskPlotTest::plotFilePermissions_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("umask 022") << 022 << 0644;
    QTest::newRow("umask 027") << 027 << 0640;
    QTest::newRow("umask 002") << 002 << 0664;
}

void VeskPlotTest::plotFilePermissions()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    OdDbDatabasePtr database = drawing();
    const QString target = m_folder->filePath(QStringLiteral("shared.pdf"));
    const mode_t saved = ::umask(mode_t(mask));
    QString error;
    const bool plotted = vesk_plot::plotToPdf({modelLayout(database).get()}, target, &error);
    ::umask(saved);
    QVERIFY2(plotted, qPrintable(error));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), mode);
}

// A disk that fills up during the plot: the old file stays whole, nothing
// half-written is left, and the plot is not reported as done.
void VeskPlotTest::fullDiskKeepsOldFile()
{
    OdDbDatabasePtr database = drawing();
    OdDbLayoutPtr layout = modelLayout(database);
    const QString probe = m_folder->filePath(QStringLiteral("probe.pdf"));
    QString error;
    QVERIFY2(vesk_plot::plotToPdf({layout.get()}, probe, &error), qPrintable(error));
    const qint64 whole = QFileInfo(probe).size();
    QVERIFY(whole > 1000);

    const QString target = m_folder->filePath(QStringLiteral("plan.pdf"));
    writeFile(target, "earlier plot");
    bool plotted = true;
    {
        FileSizeLimit limit(rlim_t(whole / 2));
        plotted = vesk_plot::plotToPdf({layout.get()}, target, &error);
    }
    QVERIFY(!plotted);
    QVERIFY2(error.contains(QLatin1String("could not be written")), qPrintable(error));
    QCOMPARE(contentOf(target), QByteArray("earlier plot"));
    QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.part")}), QStringList());

    // From the plot command: the failure is said, never "Plotted to".
    SeamScript seam;
    seam.onDialog = [&](QDialog *dialog) {
        choose(child<QComboBox>(dialog, "deviceCombo"), QStringLiteral("PDF"));
        return accept(dialog);
    };
    seam.messageAnswer = QMessageBox::Yes; // replace the earlier plot
    ScriptedIO io;
    io.answers << target;
    {
        FileSizeLimit limit(rlim_t(whole / 2));
        QPageSetupDlg dialog(layout->objectId(), &io, QPageSetupDlg::kFromPlot);
        dialog.exec();
        QVERIFY(dialog.plottedFile().isEmpty());
    }
    QCOMPARE(contentOf(target), QByteArray("earlier plot"));
    QVERIFY(!io.printed.join('\n').contains(QLatin1String("Plotted to")));
    QVERIFY(io.printed.last().contains(QLatin1String("could not be written")));
}

// A plot killed while it writes, or whose flush to the disk fails: the name
// holds the earlier plot or nothing, and nothing else is left in the folder.
void VeskPlotTest::interruptedPlotLeavesNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("killed"); // else the flush fails
    for (bool existing : {true, false}) {
        const char *kind = existing ? "over a plot" : "new file";
        QTest::addRow("%s, killed", kind) << existing << true;
        QTest::addRow("%s, flush fails", kind) << existing << false;
    }
}

void VeskPlotTest::interruptedPlotLeavesNothing()
{
    QFETCH(bool, existing);
    QFETCH(bool, killed);
    OdDbDatabasePtr database = drawing();
    OdDbLayoutPtr layout = modelLayout(database);
    const QString target = m_folder->filePath(QStringLiteral("plan.pdf"));
    if (existing)
        writeFile(target, "earlier plot");
    const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QString error;
    if (killed) {
        if (!makesUnnamedFiles(QFile::encodeName(m_folder->path()).constData()))
            QSKIP("This file system makes no unnamed files: a killed plot leaves its hidden file.");
        // The plot in a child killed at its first write past 1000 bytes.
        const int status = runKilledPastFileSize(1000, [&] { vesk_plot::plotToPdf({layout.get()}, target, &error); });
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, qPrintable(QString::number(status)));
    } else {
        OdFileFaults faults;
        faults.sync = EIO;
        odSetFileFaultsForTests(faults);
        const bool plotted = vesk_plot::plotToPdf({layout.get()}, target, &error);
        odSetFileFaultsForTests(OdFileFaults());
        QVERIFY(!plotted);
        QVERIFY2(error.contains(QLatin1String("(Input/output error); nothing was replaced")), qPrintable(error));
    }
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    if (existing)
        QCOMPARE(contentOf(target), QByteArray("earlier plot"));
}

// Every hidden name a plot over "plan.pdf" could be written under is taken:
// `places` "held" (this user's files, each held by a running writer) or
// "others" (another user's files, and no other hidden name can be made). The
// refusal says so, not only the system's word for it, and nothing is replaced.
void VeskPlotTest::takenHiddenNamesAreNamed_data()
{
    QTest::addColumn<QString>("places");
    QTest::addColumn<bool>("unnamed"); // the file system makes unnamed files
    QTest::addColumn<QString>("said");
    for (bool unnamed : {true, false}) {
        const char *kind = unnamed ? "" : ", hidden name";
        QTest::addRow("all 16 held by running writers%s", kind)
            << "held" << unnamed << "all 16 hidden names a save of it is written under";
        QTest::addRow("another user's files at all 16, no other name%s", kind)
            << "others" << unnamed << "another user (daemon) has put files at the hidden names";
    }
}

void VeskPlotTest::takenHiddenNamesAreNamed()
{
    QFETCH(QString, places);
    QFETCH(bool, unnamed);
    QFETCH(QString, said);
    const TestUsers users = testUsers();
    if (places == QLatin1String("others") && (::geteuid() != 0 || !users.found))
        QSKIP("another user's files need root and the user daemon");
    OdDbDatabasePtr database = drawing();
    const QString target = m_folder->filePath(QStringLiteral("plan.pdf"));
    writeFile(target, "earlier plot");
    const TakenHiddenPlaces taken(m_folder->path(), QStringLiteral("plan.pdf"),
                                  places == QLatin1String("held") ? ::geteuid() : users.daemon, "not the plot's");
    QVERIFY(taken.isSet());
    OdFileFaults faults;
    if (!unnamed)
        faults.unnamedFile = EOPNOTSUPP;
    if (places == QLatin1String("others"))
        faults.randomName = EACCES;
    QString error;
    bool plotted = true;
    {
        FileFaults faulty(faults);
        plotted = vesk_plot::plotToPdf({modelLayout(database).get()}, target, &error);
    }
    QVERIFY(!plotted);
    QVERIFY2(error.contains(said), qPrintable(error));
    QCOMPARE(contentOf(target), QByteArray("earlier plot"));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 1 + TakenHiddenPlaces::kPlaces);
}

void VeskPlotTest::pageSetupManager()
{
    OdDbDatabasePtr database = drawing();
    Context context;
    ScriptedIO io;
    context.io = &io;
    context.database = database.get();

    SeamScript seam;
    int innerFrom = -1;
    seam.onDialog = [&](QDialog *dialog) {
        if (auto *manager = qobject_cast<QPlotSetManagerDlg *>(dialog)) {
            QStringList rows;
            for (int i = 0; i < manager->setupList()->count(); ++i)
                rows << manager->setupList()->item(i)->text();
            [&] {
                QCOMPARE(rows.size(), 2);
                QVERIFY(rows[0].startsWith(QLatin1String("*Model*")));
                QVERIFY(rows[1].startsWith(QLatin1String("Setup1")));
            }();
            manager->setupList()->setCurrentRow(0);
            child<QPushButton>(manager, "modifyButton")->click();
            dialog->reject();
            return int(QDialog::Rejected);
        }
        auto *pageSetup = qobject_cast<QPageSetupDlg *>(dialog);
        innerFrom = pageSetup ? int(pageSetup->callFrom()) : -2;
        choose(child<QComboBox>(dialog, "paperCombo"), vesk_plot::paperDisplayName(QStringLiteral("ISO_A2_(420.00_x_594.00_MM)")));
        choose(child<QComboBox>(dialog, "deviceCombo"), QStringLiteral("PDF"));
        return accept(dialog);
    };
    QPlotSetManagerDlg manager(&context);
    manager.exec();
    QCOMPARE(seam.dialogTitles, (QStringList{"Page Setup Manager", "Page Setup - Model"}));
    QCOMPARE(innerFrom, int(QPageSetupDlg::kFromPageSetupManager));
    QCOMPARE(qs(modelLayout(database)->getCanonicalMediaName()), QStringLiteral("ISO_A2_(420.00_x_594.00_MM)"));
    // Changing a setup plots nothing.
    QVERIFY(io.prompts.isEmpty());
    QVERIFY(QDir(m_folder->path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

// However small the manager is made, its entries show whole: none hides
// behind a scroll bar.
void VeskPlotTest::pageSetupManagerShowsItsEntries()
{
    OdDbDatabasePtr database = drawing();
    Context context;
    context.database = database.get();
    SeamScript seam;
    QStringList cut;
    seam.onDialog = [&](QDialog *dialog) {
        auto *manager = qobject_cast<QPlotSetManagerDlg *>(dialog);
        dialog->show();
        dialog->resize(120, 90); // dragged small, or placed so by a saved size
        QApplication::processEvents();
        QListWidget *list = manager->setupList();
        if (list->horizontalScrollBar()->isVisible())
            cut << QStringLiteral("horizontal scroll bar");
        for (int i = 0; i < list->count(); ++i) {
            const QRect item = list->visualItemRect(list->item(i));
            const int textWidth = list->fontMetrics().horizontalAdvance(list->item(i)->text());
            if (!list->viewport()->rect().contains(item) || list->viewport()->width() < textWidth)
                cut << list->item(i)->text();
        }
        dialog->reject();
        return int(QDialog::Rejected);
    };
    QPlotSetManagerDlg manager(&context);
    manager.exec();
    QCOMPARE(cut, QStringList());
}

void VeskPlotTest::pageSetupManagerNeedsDrawing()
{
    Context context;
    try {
        QPlotSetManagerDlg manager(&context);
        QFAIL("a manager without a drawing was made");
    } catch (const OdError &e) {
        QCOMPARE(int(e.code()), 122);
    }
}

void VeskPlotTest::layoutsManagerRenameAndRestore()
{
    OdDbDatabasePtr database = drawing();
    PaperLayoutLogic logic(database, nullptr);
    QCOMPARE(logic.layoutCount(), 3);
    QCOMPARE(logic.layoutName(0), QStringLiteral("Model"));

    SeamScript seam;
    QString shownAfterRename;
    seam.onDialog = [&](QDialog *dialog) {
        auto *list = qobject_cast<QLayoutsManDlg *>(dialog)->layoutList();
        list->item(1)->setText(QStringLiteral("Ground floor"));
        shownAfterRename = list->item(1)->text();
        dialog->reject();
        return int(QDialog::Rejected);
    };
    QLayoutsManDlg dialog(&logic);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Layouts")});
    QCOMPARE(shownAfterRename, QStringLiteral("Ground floor"));
    QCOMPARE(logic.layoutName(1), QStringLiteral("Ground floor"));
    QVERIFY(logic.hasChanges());

    logic.RestoreChanges();
    QCOMPARE(logic.layoutName(1), QStringLiteral("Layout1"));
    QVERIFY(!logic.hasChanges());
    QVERIFY(!OdDbLayout::cast(logic.layoutAt(1).openObject()).isNull());
}

void VeskPlotTest::modelLayoutCannotBeRenamed()
{
    OdDbDatabasePtr database = drawing();
    PaperLayoutLogic logic(database, nullptr);
    QString error;
    QVERIFY(!logic.renameLayout(0, QStringLiteral("Renamed"), &error));
    QVERIFY(!error.isEmpty());
    // A refused name in the list goes back to the layout's name.
    SeamScript seam;
    QString shown;
    QString reason;
    Qt::ItemFlags modelFlags;
    seam.onDialog = [&](QDialog *dialog) {
        auto *manager = qobject_cast<QLayoutsManDlg *>(dialog);
        modelFlags = manager->layoutList()->item(0)->flags();
        manager->layoutList()->item(0)->setText(QStringLiteral("Renamed"));
        shown = manager->layoutList()->item(0)->text();
        reason = manager->lastError();
        manager->layoutList()->item(2)->setText(QStringLiteral("Layout1"));
        return accept(dialog);
    };
    QLayoutsManDlg dialog(&logic);
    dialog.exec();
    QVERIFY(!(modelFlags & Qt::ItemIsEditable));
    QCOMPARE(shown, QStringLiteral("Model"));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(logic.layoutName(0), QStringLiteral("Model"));
    QCOMPARE(logic.layoutName(2), QStringLiteral("Layout2"));
    QVERIFY(!logic.hasChanges());
}

void VeskPlotTest::restoreSwappedNames()
{
    OdDbDatabasePtr database = drawing();
    PaperLayoutLogic logic(database, nullptr);
    QVERIFY(logic.renameLayout(1, QStringLiteral("Spare")));
    QVERIFY(logic.renameLayout(2, QStringLiteral("Layout1")));
    QVERIFY(logic.renameLayout(1, QStringLiteral("Layout2")));
    QCOMPARE(logic.layoutName(1), QStringLiteral("Layout2"));
    logic.RestoreChanges();
    QCOMPARE(logic.layoutName(1), QStringLiteral("Layout1"));
    QCOMPARE(logic.layoutName(2), QStringLiteral("Layout2"));
}

void VeskPlotTest::updateViewCallsHandler()
{
    OdDbDatabasePtr database = drawing();
    PaperLayoutLogic logic(database, nullptr);
    logic.UpdateView(); // without a handler nothing happens
    QList<OdDbDatabase *> refreshed;
    vesk_plot::setViewUpdateHandler([&](OdDbDatabase *db) { refreshed << db; });
    logic.UpdateView();
    QCOMPARE(refreshed, QList<OdDbDatabase *>{database.get()});
}

void VeskPlotTest::publishWritesChosenSheets()
{
    OdDbDatabasePtr database = drawing();
    vesk_plot::setCurrentDrawingProvider([&] { return database.get(); });
    ScriptedIO io;
    SeamScript seam;
    const QString target = m_folder->filePath(QStringLiteral("set.pdf"));
    QStringList sheets;
    seam.onDialog = [&](QDialog *dialog) {
        auto *publish = qobject_cast<QPublishDlg *>(dialog);
        for (int i = 0; i < publish->sheetList()->count(); ++i)
            sheets << publish->sheetList()->item(i)->text();
        [&] { QCOMPARE(publish->fileEdit()->text(), QDir::toNativeSeparators(m_folder->filePath("plan.pdf"))); }();
        publish->sheetList()->item(1)->setCheckState(Qt::Unchecked);
        publish->fileEdit()->setText(target);
        child<QPushButton>(publish, "publishButton")->click();
        return dialog->result();
    };
    QPublishDlg dialog(&io);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Publish")});
    QCOMPARE(sheets, (QStringList{"Model", "Layout1", "Layout2"}));
    QCOMPARE(pdfPages(target), 2);
    QVERIFY(io.printed.last().contains(target));
}

void VeskPlotTest::publishWithoutDrawing()
{
    SeamScript seam;
    bool publishEnabled = true;
    seam.onDialog = [&](QDialog *dialog) {
        publishEnabled = child<QPushButton>(dialog, "publishButton")->isEnabled();
        dialog->reject();
        return int(QDialog::Rejected);
    };
    QPublishDlg dialog(nullptr);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(!publishEnabled);
    QCOMPARE(dialog.sheetList()->count(), 0);
}

// The progress of a plot, for the application's meter: start, each sheet,
// end; the end also when the plot fails.
void VeskPlotTest::plotTellsItsProgress()
{
    OdDbDatabasePtr database = drawing();
    QVector<const OdDbPlotSettings *> sheets;
    QVector<OdDbLayoutPtr> held;
    const OdArray<OdDbObjectId> ids = database->layoutIds();
    for (int i = 0; i < ids.size(); ++i) {
        held << OdDbLayout::cast(ids[i].openObject());
        sheets << held.last().get();
    }
    QList<QPoint> told;
    vesk_plot::setPlotProgressHandler([&](int done, int total) { told << QPoint(done, total); });
    QString error;
    QVERIFY2(vesk_plot::plotToPdf(sheets, m_folder->filePath("all.pdf"), &error), qPrintable(error));
    QCOMPARE(told, (QList<QPoint>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {-1, 3}}));
    told.clear();
    {
        FileSizeLimit limit(200);
        QVERIFY(!vesk_plot::plotToPdf(sheets, m_folder->filePath("cut.pdf"), &error));
    }
    QCOMPARE(told.last(), QPoint(-1, 3));
    vesk_plot::setPlotProgressHandler(nullptr);
}

void VeskPlotTest::plotTransform_data()
{
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPointF>("lowLeft");  // where the area's lower left corner lands
    QTest::addColumn<QPointF>("highRight"); // and its upper right corner
    QTest::addColumn<QPointF>("offset");    // the plot offset, millimetres along the unturned paper
    // Area 0..100 x 0..50 on a page of 1000 x 1000 pixels at 254 dpi (10 pixels a millimetre).
    // Fitted, the area keeps 5 mm off the paper's edges: 900 x 450 pixels, centred.
    const QPointF none(0, 0);
    QTest::newRow("fit, centred") << true << true << 0 << QPointF(50, 725) << QPointF(950, 275) << none;
    QTest::newRow("fit, upside-down") << true << true << 2 << QPointF(950, 275) << QPointF(50, 725) << none;
    QTest::newRow("1:1, centred") << false << true << 0 << QPointF(0, 750) << QPointF(1000, 250) << none;
    QTest::newRow("1:1, at the corner") << false << false << 0 << QPointF(0, 1000) << QPointF(1000, 500) << none;
    QTest::newRow("1:1, corner, upside-down") << false << false << 2 << QPointF(1000, 0) << QPointF(0, 500) << none;
    // A stored offset moves the plot as stored, even off the paper.
    QTest::newRow("1:1, offset") << false << false << 0 << QPointF(100, 800) << QPointF(1100, 300) << QPointF(10, 20);
    QTest::newRow("1:1, offset, turned") << false << false << 1 << QPointF(200, 900) << QPointF(1200, 400)
                                         << QPointF(10, 20);
    QTest::newRow("centred, offset left aside") << false << true << 0 << QPointF(0, 750) << QPointF(1000, 250)
                                                << QPointF(10, 20);
}

void VeskPlotTest::plotTransform()
{
    QFETCH(bool, fit);
    QFETCH(bool, centred);
    QFETCH(int, rotation);
    QFETCH(QPointF, lowLeft);
    QFETCH(QPointF, highRight);
    QFETCH(QPointF, offset);
    OdDbPlotSettingsPtr settings = OdDbPlotSettings::createObject();
    settings->setPlotOrigin(offset.x(), offset.y());
    settings->setUseStandardScale(fit);
    settings->setCustomPrintScale(1, 1);
    settings->setPlotPaperUnits(OdDbPlotSettings::kMillimeters);
    settings->setPlotCentered(centred);
    settings->setPlotRotation(OdDbPlotSettings::PlotRotation(rotation));
    const QTransform t = vesk_plot::plotTransform(*settings, QRectF(0, 0, 100, 50), QRectF(0, 0, 1000, 1000), 254.0);
    const QPointF a = t.map(QPointF(0, 0));
    const QPointF b = t.map(QPointF(100, 50));
    QVERIFY2(QLineF(a, lowLeft).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(a.x()).arg(a.y())));
    QVERIFY2(QLineF(b, highRight).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(b.x()).arg(b.y())));
}

// What a drawing's stored page setup plots: as stored where it can be, else
// the extents fitted to the paper and centred.
void VeskPlotTest::storedSetupPlotted_data()
{
    QTest::addColumn<bool>("model");       // the model layout, else a paper layout
    QTest::addColumn<bool>("limits");      // the drawing's header holds its limits, 0,0 to 420,297
    QTest::addColumn<QStringList>("setup"); // the settings' groups, as "code value"
    QTest::addColumn<bool>("asStored");
    QTest::addColumn<QRectF>("area");      // the world box plotted; the extents are 10,10 to 60,40

    const QRectF extents(QPointF(10, 10), QPointF(60, 40));
    const QRectF limits(0, 0, 420, 297);
    const QStringList a3{"4 A3", "44 420", "45 297"};
    QTest::newRow("model \"Layout\": its limits") << true << true << a3 + QStringList{"74 5"} << true << limits;
    QTest::newRow("model \"Limits\"") << true << true << a3 + QStringList{"74 2"} << true << limits;
    QTest::newRow("model \"Layout\" without limits") << true << false << a3 + QStringList{"74 5"} << false << extents;
    QTest::newRow("paper \"Layout\"") << false << true << a3 + QStringList{"74 5"} << true << extents;
    QTest::newRow("paper \"Limits\"") << false << true << a3 + QStringList{"74 2"} << false << extents;
    QTest::newRow("window") << true << true << a3 + QStringList{"74 4", "48 -5", "49 0", "140 500", "141 30"} << true
                            << QRectF(QPointF(-5, 0), QPointF(500, 30));
    QTest::newRow("window without an area") << true << true << a3 + QStringList{"74 4", "48 5", "49 0", "140 5", "141 30"}
                                            << false << extents;
    QTest::newRow("view without a name") << true << true << a3 + QStringList{"74 3"} << false << extents;
    QTest::newRow("extents") << true << true << a3 + QStringList{"74 1"} << true << extents;
    QTest::newRow("paper without a size") << true << true << QStringList{"4 A3", "74 5"} << false << extents;
    QTest::newRow("paper larger than a PDF page") << true << true << QStringList{"4 A3", "44 6000", "45 297", "74 5"}
                                                  << false << extents;
    QTest::newRow("listed paper without a size") << true << true << QStringList{"4 ISO_A3_(297.00_x_420.00_MM)", "74 5"}
                                                 << true << limits;
}

void VeskPlotTest::storedSetupPlotted()
{
    QFETCH(bool, model);
    QFETCH(bool, limits);
    QFETCH(QStringList, setup);
    QFETCH(bool, asStored);
    QFETCH(QRectF, area);
    QStringList header{"0 SECTION", "2 HEADER"};
    if (limits)
        header << QStringList{"9 $LIMMIN", "10 0", "20 0", "9 $LIMMAX", "10 420", "20 297"};
    header << "0 ENDSEC";
    OdDbDatabasePtr database = readBytes(dxf(header + QStringList{
        "0 SECTION", "2 ENTITIES", "0 LINE", "8 0", "10 10", "20 10", "30 0", "11 60", "21 40", "31 0",
        "0 ENDSEC", "0 EOF"}));
    // The settings hold nothing but the row's groups (and the model flag), scaled 1:1 from the corner.
    QStringList groups{"0 PLOTSETTINGS", "100 AcDbPlotSettings", "70 " + QString::number(model ? 1024 : 0),
                       "142 1", "143 1"};
    groups += setup;
    OdDbPlotSettingsPtr settings = OdDbPlotSettings::createObject();
    OdDxfTagList tags;
    for (const QString &pair : groups)
        tags.push_back(OdDxfTag{pair.section(' ', 0, 0).toInt(), pair.section(' ', 1).toStdString()});
    settings->setTags(tags);

    QCOMPARE(vesk_plot::plotsAsStored(*settings, database), asStored);
    QCOMPARE(vesk_plot::plotArea(*settings, database), area);
    // As stored: 1:1 from the page's lower left corner; else fitted and centred.
    const QRectF page(0, 0, 1000, 1000);
    const QTransform t = vesk_plot::plotTransform(*settings, area, page, 254.0, database);
    // The area's lower left corner: its smallest x and y.
    const QPointF low = t.map(QPointF(area.left(), area.top()));
    const QPointF expected = asStored ? QPointF(0, 1000) : fitTransform(area, page, 50).map(QPointF(area.left(), area.top()));
    QVERIFY2(QLineF(low, expected).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(low.x()).arg(low.y())));
}

// A Window or Limits plot shows its area only: what lies outside it is cut
// at its edges, in the plot and in the preview alike, however far the paper reaches.
void VeskPlotTest::storedAreaCutsThePlot_data()
{
    QTest::addColumn<QStringList>("setup"); // the settings' groups, as "code value"
    QTest::addColumn<bool>("cut");
    // A3 at 1:1 from the area's lower left corner: the area (-5,-5 to 50,45)
    // holds the left square; the right square and its label lie on the paper beside it.
    const QStringList a3{"4 A3", "44 420", "45 297", "142 1", "143 1", "70 1024"};
    QTest::newRow("window") << a3 + QStringList{"74 4", "48 -5", "49 -5", "140 50", "141 45"} << true;
    QTest::newRow("limits") << a3 + QStringList{"74 2"} << true;
    QTest::newRow("model \"Layout\", its limits") << a3 + QStringList{"74 5"} << true;
    QTest::newRow("extents, not cut") << a3 + QStringList{"74 1"} << false;
    // Some 4e9 device units across: beyond what a clip holds.
    QTest::newRow("window far beyond the paper") << a3 + QStringList{"74 4", "48 -5", "49 -5", "140 1e9", "141 1e9"}
                                                 << false;
}

void VeskPlotTest::storedAreaCutsThePlot()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, cut);
    OdDbDatabasePtr database = readBytes(dxf({
        "0 SECTION", "2 HEADER", "9 $LIMMIN", "10 -5", "20 -5", "9 $LIMMAX", "10 50", "20 45", "0 ENDSEC",
        "0 SECTION", "2 ENTITIES",
        "0 LWPOLYLINE", "8 0", "90 4", "70 1", "10 0", "20 0", "10 40", "20 0", "10 40", "20 40", "10 0", "20 40",
        "0 LWPOLYLINE", "8 0", "90 4", "70 1", "10 60", "20 0", "10 100", "20 0", "10 100", "20 40", "10 60", "20 40",
        "0 TEXT", "8 0", "10 60", "20 50", "30 0", "40 5", "1 OUTSIDE WINDOW",
        "0 ENDSEC", "0 EOF"}));
    OdDbPlotSettingsPtr settings = OdDbPlotSettings::createObject();
    OdDxfTagList tags{OdDxfTag{0, "PLOTSETTINGS"}, OdDxfTag{100, "AcDbPlotSettings"}};
    for (const QString &pair : setup)
        tags.push_back(OdDxfTag{pair.section(' ', 0, 0).toInt(), pair.section(' ', 1).toStdString()});
    settings->setTags(tags);
    QVERIFY(vesk_plot::plotsAsStored(*settings, database));

    const double dpi = 100;
    const QString plotted = m_folder->filePath(QStringLiteral("cut.pdf"));
    QString error;
    QVERIFY2(vesk_plot::plotToPdf({settings.get()}, plotted, &error, database), qPrintable(error));
    const QImage page = renderedPage(plotted, 0, dpi);
    QVERIFY(!page.isNull());
    // The preview paints the sheet the same way, on a device of its own.
    QImage preview(page.size(), QImage::Format_RGB32);
    preview.fill(Qt::magenta);
    {
        QPainter painter(&preview);
        vesk_plot::paintSheet(painter, QRectF(preview.rect()), dpi, *settings, database);
    }
    const QRectF area = vesk_plot::plotArea(*settings, database);
    for (const QImage &sheet : {page, preview}) {
        const QTransform toPage = vesk_plot::plotTransform(*settings, area, QRectF(QPointF(0, 0), QSizeF(sheet.size())),
                                                           dpi, database);
        auto at = [&toPage](double x, double y) { return toPage.map(QPointF(x, y)); };
        QVERIFY(inkNear(sheet, at(20, 0), 2));  // the left square
        QVERIFY(inkNear(sheet, at(40, 20), 2));
        // The right square, on the paper beside the area: white where it is cut.
        QCOMPARE(inkNear(sheet, at(80, 0), 2), !cut);
        QCOMPARE(inkNear(sheet, at(100, 20), 2), !cut);
        if (cut)
            QCOMPARE(sheet.pixelColor(at(80, 0).toPoint()), QColor(Qt::white));
    }
}

void VeskPlotTest::plotPens_data()
{
    QTest::addColumn<int>("flags");        // the settings' plot flags (group 70) for lineweights and plot styles
    QTest::addColumn<double>("plotScale"); // paper units per drawing unit
    QTest::addColumn<bool>("inches");      // paper units inches instead of millimetres
    QTest::addColumn<int>("weight");       // the line's lineweight, hundredths of a millimetre
    QTest::addColumn<bool>("dashed");      // the line's linetype dashes 2 and gaps 1 paper units
    QTest::addColumn<double>("width");     // millimetres on the paper
    QTest::addColumn<double>("dash");      // the first dash and gap on the paper, millimetres; 0: solid
    QTest::addColumn<double>("gap");

    const int print = OdDbPlotSettings::kPrintLineweights;
    const int scale = OdDbPlotSettings::kScaleLineweights;
    const int styles = OdDbPlotSettings::kPlotPlotStyles;
    QTest::newRow("lineweights not printed") << 0 << 1.0 << false << 50 << false << 0.18 << 0.0 << 0.0;
    QTest::newRow("default weight is fine") << print << 1.0 << false << -3 << false << 0.18 << 0.0 << 0.0;
    QTest::newRow("0.25 is fine") << print << 1.0 << false << 25 << false << 0.18 << 0.0 << 0.0;
    QTest::newRow("0.50 at its size") << print << 1.0 << false << 50 << false << 0.50 << 0.0 << 0.0;
    QTest::newRow("0.50 at 1:2, not scaled") << print << 0.5 << false << 50 << false << 0.50 << 0.0 << 0.0;
    QTest::newRow("0.50 scaled 2:1") << print + scale << 2.0 << false << 50 << false << 1.00 << 0.0 << 0.0;
    QTest::newRow("1.00 scaled 1:2") << print + scale << 0.5 << false << 100 << false << 0.50 << 0.0 << 0.0;
    QTest::newRow("1.00 scaled 1:2 in inches") << print + scale << 0.5 << true << 100 << false << 0.50 << 0.0 << 0.0;
    QTest::newRow("0.25 scaled 2:1 stays fine") << print + scale << 2.0 << false << 25 << false << 0.18 << 0.0 << 0.0;
    QTest::newRow("scaled, not printed") << scale << 2.0 << false << 50 << false << 0.18 << 0.0 << 0.0;
    QTest::newRow("plot styles print lineweights") << styles << 1.0 << false << 50 << false << 0.50 << 0.0 << 0.0;
    QTest::newRow("dashed, not printed") << 0 << 1.0 << false << 50 << true << 0.18 << 2.0 << 1.0;
    QTest::newRow("dashed default weight") << print << 1.0 << false << -3 << true << 0.18 << 2.0 << 1.0;
    QTest::newRow("dashed 0.50") << print << 1.0 << false << 50 << true << 0.50 << 2.0 << 1.0;
    QTest::newRow("dashed, scaled 2:1: dashes keep their size") << print + scale << 2.0 << false << 50 << true << 1.00
                                                                << 2.0 << 1.0;
    // The pattern's lengths are millimetres on the paper whatever the paper units.
    QTest::newRow("dashed in inches") << print << 1.0 << true << 50 << true << 0.50 << 2.0 << 1.0;
}

void VeskPlotTest::plotPens()
{
    QFETCH(int, flags);
    QFETCH(double, plotScale);
    QFETCH(bool, inches);
    QFETCH(int, weight);
    QFETCH(bool, dashed);
    QFETCH(double, width);
    QFETCH(double, dash);
    QFETCH(double, gap);
    // A line 180 mm long on the paper, centred on a page 200 by 30 mm at 10 pixels a millimetre.
    const double length = 180.0 / (plotScale * (inches ? 25.4 : 1.0));
    OdDbDatabasePtr database = readBytes(dxf({
        "0 SECTION", "2 TABLES", "0 TABLE", "2 LTYPE", "70 1",
        "0 LTYPE", "2 DASHED", "70 0", "73 2", "49 2", "74 0", "49 -1", "74 0", "0 ENDTAB",
        "0 TABLE", "2 LAYER", "70 1", "0 LAYER", "2 0", "70 0", "62 7", "6 CONTINUOUS", "0 ENDTAB", "0 ENDSEC",
        "0 SECTION", "2 ENTITIES",
        "0 LINE", "8 0", "6 " + QString(dashed ? "DASHED" : "CONTINUOUS"), "370 " + QString::number(weight),
        "10 0", "20 0", "30 0", "11 " + QString::number(length), "21 0", "31 0",
        "0 ENDSEC", "0 EOF"}));
    OdDbPlotSettingsPtr settings = OdDbPlotSettings::createObject();
    settings->setPlotPaperUnits(inches ? OdDbPlotSettings::kInches : OdDbPlotSettings::kMillimeters);
    settings->setUseStandardScale(false);
    settings->setCustomPrintScale(plotScale, 1);
    settings->setPrintLineweights(flags & OdDbPlotSettings::kPrintLineweights);
    settings->setScaleLineweights(flags & OdDbPlotSettings::kScaleLineweights);
    settings->setPlotPlotStyles(flags & OdDbPlotSettings::kPlotPlotStyles);

    QImage page(QSize(2000, 300), QImage::Format_RGB32);
    QPainter painter(&page);
    vesk_plot::paintSheet(painter, QRectF(0, 0, 2000, 300), 254.0, *settings, database);
    painter.end();

    const double found = widestAcross(page, QPointF(1000, 150), QPointF(1, 0), 20, 40) / 10;
    // Tight enough to tell a fine line (0.18 mm) from 0.25 mm.
    QVERIFY2(qAbs(found - width) <= 0.03, qPrintable(QString::number(found)));
    const QVector<double> runs = inkRuns(page, QLineF(101, 150, 1899, 150), 20, width * 5);
    if (dash == 0) {
        QCOMPARE(runs.size(), 1);
        return;
    }
    QVERIFY2(runs.size() >= 3, qPrintable(QString::number(runs.size())));
    QVERIFY2(qAbs(runs[0] / 10 - dash) <= 0.15, qPrintable(QString::number(runs[0] / 10)));
    QVERIFY2(qAbs(runs[1] / 10 - gap) <= 0.15, qPrintable(QString::number(runs[1] / 10)));
}

void VeskPlotTest::unitBoxLeavesPlotAlone_data()
{
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("scaleLineweights");
    QTest::newRow("fitted") << true << false;
    QTest::newRow("fitted, lineweights scaled") << true << true;
    QTest::newRow("1:1") << false << false;
}

// The sample plotted on A4 with the paper units in millimetres and in inches,
// at the same scale: the written pages are the same, and the doors are dashed
// by their linetype, 0.5 mm dashes and 0.25 mm gaps on the paper. (A custom
// scale's lineweights scale by the scale as typed, in the units shown.)
void VeskPlotTest::unitBoxLeavesPlotAlone()
{
    QFETCH(bool, fit);
    QFETCH(bool, scaleLineweights);
    const QByteArray sampleBytes = contentOf(qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf"));
    QVERIFY(!sampleBytes.isEmpty());
    OdDbDatabasePtr sample = readBytes(sampleBytes);
    const double dpi = 254.0; // 10 pixels a millimetre
    QImage pages[2];
    for (int inches = 0; inches < 2; ++inches) {
        OdDbPlotSettingsPtr settings = OdDbPlotSettings::createObject();
        settings->setCanonicalMediaName(OdString(L"ISO_A4_(210.00_x_297.00_MM)"));
        settings->setPlotPaperSize(210, 297);
        settings->setPlotPaperUnits(inches ? OdDbPlotSettings::kInches : OdDbPlotSettings::kMillimeters);
        settings->setUseStandardScale(fit);
        if (fit)
            settings->setStdScaleType(OdDbPlotSettings::kScaleToFit);
        // A millimetre of paper for a drawing unit.
        settings->setCustomPrintScale(1, inches ? 25.4 : 1);
        settings->setPrintLineweights(true);
        settings->setScaleLineweights(scaleLineweights);
        const QString plotted = m_folder->filePath(inches ? QStringLiteral("inches.pdf") : QStringLiteral("mm.pdf"));
        QString error;
        QVERIFY2(vesk_plot::plotToPdf({settings.get()}, plotted, &error, sample.get()), qPrintable(error));
        pages[inches] = renderedPage(plotted, 0, dpi);
        QVERIFY(!pages[inches].isNull());

        // A door leg, from (5, 5) to (15, 10) in the drawing.
        const QTransform toPage = vesk_plot::plotTransform(*settings, vesk_plot::plotArea(*settings, sample),
                                                           QRectF(QPointF(0, 0), QSizeF(pages[inches].size())), dpi);
        const QLineF leg(toPage.map(QPointF(5, 5)), toPage.map(QPointF(15, 10)));
        QVector<double> runs = inkRuns(pages[inches], QLineF(leg.pointAt(0.05), leg.pointAt(0.95)), 4, 0.9);
        // The first and last runs are cut by where the measure starts and ends.
        runs = runs.mid(1, runs.size() - 2);
        QVERIFY2(runs.size() >= 20, qPrintable(QString::number(runs.size())));
        std::vector<double> dashes, gaps;
        for (int i = 0; i < runs.size(); ++i)
            (i % 2 ? dashes : gaps).push_back(runs[i] / 10);
        std::sort(dashes.begin(), dashes.end());
        std::sort(gaps.begin(), gaps.end());
        const double dash = dashes[dashes.size() / 2], gap = gaps[gaps.size() / 2];
        QVERIFY2(qAbs(dash - 0.5) <= 0.1 && qAbs(gap - 0.25) <= 0.1,
                 qPrintable(QStringLiteral("dash %1 mm, gap %2 mm").arg(dash).arg(gap)));
    }
    QCOMPARE(pages[1].size(), pages[0].size());
    int differing = 0;
    for (int y = 0; y < pages[0].height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(pages[0].constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(pages[1].constScanLine(y));
        for (int x = 0; x < pages[0].width(); ++x)
            differing += qAbs(qGray(a[x]) - qGray(b[x])) > 64;
    }
    QVERIFY2(differing <= 50, qPrintable(QString::number(differing)));
}

// Whether the page shows red within `radius` pixels of `point`.
bool redNear(const QImage &page, const QPointF &point, int radius)
{
    for (int y = qRound(point.y()) - radius; y <= qRound(point.y()) + radius; ++y)
        for (int x = qRound(point.x()) - radius; x <= qRound(point.x()) + radius; ++x) {
            const QRgb pixel = page.valid(x, y) ? page.pixel(x, y) : qRgb(255, 255, 255);
            if (qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120)
                return true;
        }
    return false;
}

// A drawing another program wrote in the Windows-1251 code page (made by
// drawings/make_outside_drawing.py), plotted as its model layout stores it (its
// limits at 1:1 from the paper's corner, on A3): the layers
// named in the code page give their colour and state, the paper layout's line
// is neither drawn nor fitted to, arcs and circles seen from below are where
// the world has them, and aligned texts hang from their alignment points.
void VeskPlotTest::outsideDrawingPlotted()
{
    const QString fixture =
        qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/tests/platform/veskPlot/drawings/outside-1251.dxf");
    OdDbDatabasePtr drawing = readBytes(contentOf(fixture));
    QCOMPARE(drawing->numEntities(), 9);
    OdDbLayoutPtr layout = modelLayout(drawing);
    // The frame's lines and what lies within them; texts reach no further.
    const QRectF extents = drawingExtents(drawing);
    QVERIFY2(extents.left() > -1 && extents.top() > -1 && extents.right() < 201 && extents.bottom() < 121,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(extents.x()).arg(extents.y()).arg(extents.width()).arg(extents.height())));
    // The model layout's area "Layout" is the drawing's limits.
    const QRectF area = vesk_plot::plotArea(*layout, drawing);
    QCOMPARE(area, QRectF(0, 0, 420, 297));
    const QString plotted = m_folder->filePath(QStringLiteral("outside.pdf"));
    QString error;
    QVERIFY2(vesk_plot::plotToPdf({layout.get()}, plotted, &error), qPrintable(error));
    const double dpi = 200;
    const QImage page = renderedPage(plotted, 0, dpi);
    QVERIFY(!page.isNull());
    const QTransform toPage = vesk_plot::plotTransform(*layout, area, QRectF(QPointF(0, 0), QSizeF(page.size())), dpi);
    auto at = [&toPage](double x, double y) { return toPage.map(QPointF(x, y)); };
    // Whether the page shows ink within the drawing's box from (x0, y0) to (x1, y1).
    auto inkIn = [&](double x0, double y0, double x1, double y1) {
        const QRect box = toPage.mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1))).toAlignedRect() & page.rect();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (qGray(page.pixel(x, y)) < 200)
                    return true;
        return false;
    };

    QVERIFY(redNear(page, at(50, 0), 2));      // the red layer "Стены"
    QVERIFY(inkNear(page, at(50, 120), 2));    // the black frame
    QVERIFY(!inkNear(page, at(50, 100), 3));   // the layer switched off
    QVERIFY(!inkNear(page, at(50, 110), 3));   // the frozen layer
    QVERIFY(!inkNear(page, at(30, 30), 3));    // the paper layout's line would cross here
    const double d = 20 / std::sqrt(2.0);
    QVERIFY(inkNear(page, at(80 - d, 60 + d), 2));  // the arc, from 90 to 180 degrees in the world
    QVERIFY(!inkNear(page, at(80 + d, 60 + d), 3));
    QVERIFY(inkNear(page, at(140, 60), 2));         // the circle around (150, 60)
    QVERIFY(inkNear(page, at(160, 60), 2));
    // "ABC" 10 high, some 28 units long: centred on x = 100 and ending at x = 200.
    QVERIFY(inkIn(88, 21, 99, 29));
    QVERIFY(inkIn(101, 21, 112, 29));
    QVERIFY(!inkIn(116, 19, 140, 31));
    QVERIFY(inkIn(188, 41, 199, 49));
    QVERIFY(!inkIn(201, 39, 230, 51));
}

void VeskPlotTest::previewUsesThePaper()
{
    OdDbDatabasePtr database = drawing();
    OdDbLayoutPtr layout = modelLayout(database);
    layout->setCanonicalMediaName(OdString(L"ISO_A3_(297.00_x_420.00_MM)"));
    layout->setPlotPaperSize(297, 420);
    layout->setPlotRotation(OdDbPlotSettings::k90degrees);

    SeamScript seam;
    QSizeF paper;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int painted = 0;
    int pages = 0;
    bool hasPlotButton = true;
    seam.onDialog = [&](QDialog *dialog) {
        auto *preview = qobject_cast<QPlotPreviewDlg *>(dialog);
        paper = preview->printer()->pageLayout().pageSize().size(QPageSize::Millimeter);
        orientation = preview->printer()->pageLayout().orientation();
        preview->previewWidget()->updatePreview();
        painted = preview->paintCount();
        pages = preview->previewWidget()->pageCount();
        hasPlotButton = dialog->findChild<QPushButton *>(QStringLiteral("plotButton")) != nullptr;
        dialog->reject();
        return int(QDialog::Rejected);
    };
    QCOMPARE(ShowPreviewModal(OdDbPlotSettingsPtr(layout.get()), 1, nullptr), int(QDialog::Rejected));
    QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Plot Preview")});
    QVERIFY(qAbs(paper.width() - 297.0) < 0.5 && qAbs(paper.height() - 420.0) < 0.5);
    QCOMPARE(orientation, QPageLayout::Landscape);
    QVERIFY(painted >= 1);
    QCOMPARE(pages, 1);
    QVERIFY(!hasPlotButton);

    // Mode 0 offers Plot, which closes the preview as accepted.
    seam.onDialog = [&](QDialog *dialog) {
        child<QPushButton>(dialog, "plotButton")->click();
        return dialog->result();
    };
    QCOMPARE(ShowPreviewModal(OdDbPlotSettingsPtr(layout.get()), 0, nullptr), int(QDialog::Accepted));
}

void VeskPlotTest::previewOfNothing()
{
    SeamScript seam;
    QCOMPARE(ShowPreviewModal(OdDbPlotSettingsPtr(), 1, nullptr), int(QDialog::Rejected));
    QVERIFY(seam.dialogTitles.isEmpty());
}

namespace {

// The bounds of the paper in a picture of the preview: the white pixels.
QRect paperIn(const QImage &shot)
{
    QRect paper;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 255, 255))
                paper |= QRect(x, y, 1, 1);
    return paper;
}

// What a person compares between two pictures of the sample's sheet: the widths, in pixels, of
// its bottom wall (0.50 mm), its left wall (1.00 mm) and a column (a fine line), and the gaps
// along the first leg of the dashed door path.
struct SampleLines
{
    double wall = 0;
    double heavyWall = 0;
    double column = 0;
    int doorGaps = 0;
};

SampleLines sampleLines(const QImage &picture, const QTransform &toPicture)
{
    SampleLines lines;
    lines.wall = inkAcross(picture, toPicture.map(QPointF(30, 0)), QPointF(1, 0), 12);
    lines.heavyWall = inkAcross(picture, toPicture.map(QPointF(0, 60)), QPointF(0, 1), 12);
    lines.column = inkAcross(picture, toPicture.map(QPointF(35, 40)), QPointF(0, 1), 6);
    const QLineF leg(QPointF(5, 5), QPointF(15, 10));
    const QVector<double> runs = inkRuns(picture, QLineF(toPicture.map(leg.pointAt(0.05)), toPicture.map(leg.pointAt(0.95))),
                                         4, 1.0);
    lines.doorGaps = dashGaps(runs, 2.0);
    return lines;
}

} // namespace

void VeskPlotTest::previewShowsThePlot()
{
    const QByteArray sampleBytes = contentOf(qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf"));
    QVERIFY(!sampleBytes.isEmpty());
    OdDbDatabasePtr sample = readBytes(sampleBytes);
    OdDbLayoutPtr layout = modelLayout(sample);
    const QString plotted = m_folder->filePath(QStringLiteral("sample.pdf"));
    QString error;
    QVERIFY2(vesk_plot::plotToPdf({layout.get()}, plotted, &error), qPrintable(error));

    // The preview, zoomed until a millimetre of paper is some 12 pixels.
    SeamScript seam;
    QImage shot;
    seam.onDialog = [&](QDialog *dialog) {
        auto *preview = qobject_cast<QPlotPreviewDlg *>(dialog);
        dialog->resize(2900, 4000);
        preview->previewWidget()->updatePreview();
        preview->previewWidget()->setZoomFactor(3.0);
        QCoreApplication::processEvents();
        shot = preview->previewWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        dialog->reject();
        return int(QDialog::Rejected);
    };
    ShowPreviewModal(OdDbPlotSettingsPtr(layout.get()), 1, nullptr);
    const QRect paper = paperIn(shot);
    QVERIFY(paper.width() > 1000);

    // The written plot rendered at the preview's scale.
    const double dpi = paper.width() / 210.0 * 25.4;
    const QImage page = renderedPage(plotted, 0, dpi);
    QVERIFY(!page.isNull());
    QVERIFY2(qAbs(page.width() - paper.width()) <= 2, qPrintable(QString::number(page.width())));

    const QRectF area = vesk_plot::plotArea(*layout, sample);
    const SampleLines previewed = sampleLines(
        shot, vesk_plot::plotTransform(*layout, area, QRectF(paper.topLeft(), QSizeF(page.size())), dpi));
    const SampleLines written =
        sampleLines(page, vesk_plot::plotTransform(*layout, area, QRectF(QPointF(0, 0), QSizeF(page.size())), dpi));
    const QString both = QStringLiteral("preview %1 %2 %3 %4, plot %5 %6 %7 %8")
                             .arg(previewed.wall).arg(previewed.heavyWall).arg(previewed.column).arg(previewed.doorGaps)
                             .arg(written.wall).arg(written.heavyWall).arg(written.column).arg(written.doorGaps);
    // Both draw the walls at their lineweights: 0.50 mm is some 6 pixels here.
    QVERIFY2(qAbs(written.wall - 0.50 * dpi / 25.4) <= 1.0, qPrintable(both));
    QVERIFY2(qAbs(previewed.wall - written.wall) <= 1.0, qPrintable(both));
    QVERIFY2(qAbs(previewed.heavyWall - written.heavyWall) <= 1.0, qPrintable(both));
    QVERIFY2(qAbs(previewed.column - written.column) <= 1.0, qPrintable(both));
    QVERIFY2(previewed.doorGaps >= 15 && written.doorGaps >= 15, qPrintable(both));
}

void VeskPlotTest::plotStyleManager()
{
    QTemporaryDir styles;
    for (const char *name : {"mono.ctb", "Screening.stb", "notes.txt"}) {
        QFile file(styles.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    qputenv("DDPLOTSTYLEPATHS", QFile::encodeName(styles.path() + QStringLiteral(";") + m_folder->filePath("none")));
    OdDbDatabasePtr database = drawing();
    modelLayout(database)->setCurrentStyleSheet(OdString(L"mono.ctb"));

    SeamScript seam;
    QStringList tables;
    seam.onDialog = [&](QDialog *dialog) {
        auto *manager = qobject_cast<QPlotStyleManagerDlg *>(dialog);
        for (int i = 0; i < manager->tableList()->count(); ++i)
            tables << manager->tableList()->item(i)->text();
        dialog->reject();
        return int(QDialog::Rejected);
    };
    plotStyleManagerCmd(database, nullptr);
    QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Plot Style Manager")});
    QCOMPARE(tables, (QStringList{"mono.ctb (in use)", "Screening.stb"}));
    QCOMPARE(vesk_plot::plotStyleFolders(database), QStringList{QDir::cleanPath(styles.path())});

    qunsetenv("DDPLOTSTYLEPATHS");
    tables.clear();
    plotStyleManagerCmd(nullptr, nullptr);
    QVERIFY(tables.isEmpty());
    QCOMPARE(seam.dialogTitles.size(), 2);
}

void VeskPlotTest::realExecDoesNotRecurse()
{
    // Without a handler the seam runs the dialog's own loop; the dialog is
    // closed from that loop once it shows.
    OdDbDatabasePtr database = drawing();
    QLayoutsManDlg *shown = nullptr;
    PaperLayoutLogic logic(database, nullptr);
    QLayoutsManDlg dialog(&logic);
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible() ? &dialog : nullptr;
        dialog.accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(shown, &dialog);
}

void VeskPlotTest::nonInteractiveRunsReject()
{
    setNonInteractive(true);
    OdDbDatabasePtr database = drawing();
    ScriptedIO io;
    QPageSetupDlg dialog(modelLayout(database)->objectId(), &io, QPageSetupDlg::kFromPlot);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(io.prompts.isEmpty());
    QCOMPARE(ShowPreviewModal(OdDbPlotSettingsPtr(modelLayout(database).get()), 1, nullptr), int(QDialog::Rejected));
    plotStyleManagerCmd(database, nullptr);
    setNonInteractive(false);
}

QTEST_MAIN(VeskPlotTest)
#include "tst_veskplot.moc"
