// The file dialog of the application services, driven through the modal seam:
// the filters offered and chosen, what is remembered per caption, and the answers.
#include "OdqApplication.h"
#include "OdqServices.h"

#include <FileNameBytes.h>
#include <QVeskFileDialog.h>
#include <QVeskModal.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileSystemModel>
#include <QtTest>

using vesk_qt_ui::QVeskFileDialog;
using namespace vesk_qt_ui_core;

namespace {

// fileDialog's flags: the checks in filters treat any nonzero value as a save dialog.
const int kOpen = 0;
const int kSave = 1;

// Both conversions use the program's own file-name functions, so names are converted here as the
// services convert them.
QString toQ(const OdString &text)
{
    return fileNameFromOd(text);
}

OdString toOd(const QString &text)
{
    return fileNameToOd(text);
}

// What a person does in the dialog.
struct Answer
{
    // AcceptNothing: the dialog answers "accepted" with no file chosen.
    enum Action { Cancel, Choose, ChooseThenRemove, AcceptNothing } action = Cancel;
    QString file;    // chosen: a path, or a name in the folder the dialog shows
    QString filter;  // the filter switched to first; empty: the one in force
    // A filter picked by hand must appear in the type list; otherwise run cancels, and the case
    // fails on that cancel.
    bool filterByHand = false;  // the filter is picked in the dialog's list with the keyboard
};

// What the dialog showed when it opened.
struct Seen
{
    bool shown = false;
    QString title;
    // The starting values the services passed in: mode, folder, file name, selected filter and
    // recent-files key.
    QVeskFileDialog::InitialData data;
    QStringList filters;
    QString selectedFilter;
    QString defaultSuffix;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    // DontUseNativeDialog must be set for findChild to reach the type list and the file views,
    // since a native dialog has no Qt widgets.
    bool widgetDialog = false;
    // The file made current in the file views once the dialog had settled.
    QString currentFile;
    // The texts of the message boxes shown meanwhile.
    QStringList messages;
};

// The caller owns the returned object; the group "24.8/recent" is where the remembered folders,
// files and filters live.
QSettings *recentSettings()
{
    auto *settings = new QSettings(QStringLiteral("Mereton"),
                                   QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    settings->beginGroup(QStringLiteral("24.8/recent"));
    return settings;
}

// A fresh settings object per call: it syncs on destruction, so values written here are seen by
// the services' own settings, and the reverse.
QString remembered(const QString &key)
{
    QScopedPointer<QSettings> settings(recentSettings());
    return settings->value(key).toString();
}

void remember(const QString &key, const QString &value)
{
    QScopedPointer<QSettings> settings(recentSettings());
    settings->setValue(key, value);
}

// The path of the current item of the first file view, once there is one.
QString currentFileOf(QFileDialog *dialog)
{
    // Returns the path from the first view with a file-system model and a valid current index. The
    // model loads in the background, so this stays empty until loading sets the current item.
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
        auto *model = qobject_cast<QFileSystemModel *>(view->model());
        if (model && view->currentIndex().isValid())
            return model->filePath(view->currentIndex());
    }
    return QString();
}

} // namespace

// Each case runs the services' fileDialog through run, which answers the dialog through the modal
// handler and records what it showed.
class FileDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void noFilterToOffer();
    void cancelRemembersNothing();
    void rememberedAfterARun();
    void lastFileMadeCurrent();
    void captionKey_data();
    void captionKey();
    void defaultFileName_data();
    void defaultFileName();
    void saveFolderOfDefaultedFilter_data();
    void saveFolderOfDefaultedFilter();
    void saveAnswers_data();
    void saveAnswers();
    void vanishedFileFails();
    void nameNotUtf8Refused_data();
    void nameNotUtf8Refused();
    void nonLatinTexts();

private:
    // Runs the services' file dialog, answering it as `answer` says.
    QString run(int flags, const QString &caption, const QString &defExt, const QString &fileName,
                const QString &filter, const Answer &answer, Seen *seen = nullptr, bool waitForCurrent = false);
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // An existing file `name` in the folder `folder` below the test's folder.
    QString makeFile(const QString &folder, const QString &name);

    OdStaticRxObject<OdqServices> m_services;
    QTemporaryDir m_dir;
};

void FileDialogTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Names keep their bytes, as in the program.
    installFileNameCodec();
    QVERIFY(m_dir.isValid());
}

void FileDialogTest::init()
{
    QScopedPointer<QSettings> settings(recentSettings());
    // remove with an empty key inside a group clears the whole group, so no remembered folder or
    // filter leaks between cases.
    settings->remove(QString());
}

void FileDialogTest::cleanup()
{
    // The handler captures run's locals by reference, so it is reset after each case and never
    // calls into a finished frame.
    setModalHandler(ModalHandler());
}

QString FileDialogTest::makeFile(const QString &folder, const QString &name)
{
    // The file is given "0\nEOF\n" as content, and its canonical path is returned, so comparisons
    // use the resolved path the dialog reports.
    QDir().mkpath(file(folder));
    QFile made(file(folder + QLatin1Char('/') + name));
    made.open(QIODevice::WriteOnly);
    made.write("0\nEOF\n");
    return QFileInfo(made.fileName()).canonicalFilePath();
}

QString FileDialogTest::run(int flags, const QString &caption, const QString &defExt, const QString &fileName,
                            const QString &filter, const Answer &answer, Seen *seen, bool waitForCurrent)
{
    Seen local;
    // The handler writes into the caller's Seen, or into a local one when the caller passed none.
    Seen &what = seen ? *seen : local;
    setModalHandler([&](const ModalRequest &request) {
        // Message boxes are answered Ok and their texts collected; any other modal that is not the
        // file dialog is cancelled.
        if (request.kind == ModalKind::MessageBox) {
            what.messages << request.text;
            return ModalAnswer::button(QMessageBox::Ok);
        }
        auto *dialog = qobject_cast<QVeskFileDialog *>(request.dialog);
        if (request.kind != ModalKind::Dialog || !dialog)
            return ModalAnswer::cancelled();
        what.shown = true;
        what.title = dialog->windowTitle();
        what.data = dialog->initialData();
        what.filters = dialog->nameFilters();
        what.selectedFilter = dialog->selectedNameFilter();
        what.defaultSuffix = dialog->defaultSuffix();
        what.acceptMode = dialog->acceptMode();
        what.widgetDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        if (waitForCurrent) {
            // Waits up to 5000 ms for a current item; on timeout currentFile stays empty and the
            // comparison in lastFileMadeCurrent fails.
            const bool settled = QTest::qWaitFor([&] { return !currentFileOf(dialog).isEmpty(); }, 5000);
            Q_UNUSED(settled)
            what.currentFile = currentFileOf(dialog);
        }
        ModalAnswer result;
        // The dialog is answered as accepted without any file being selected, so the services get
        // an accepted result with no file.
        if (answer.action == Answer::AcceptNothing) {
            result.result = QDialog::Accepted;
            return result;
        }
        if (answer.action == Answer::Cancel) {
            // A rejected dialog makes fileDialog throw OdEdCancel, which the cases expect from
            // every default Answer.
            dialog->reject();
        } else {
            if (answer.filterByHand) {
                auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                if (!types || types->findText(answer.filter) < 0)
                    return ModalAnswer::cancelled(); // the test fails on the cancel
                // Moves the type list through key presses, so the dialog reacts as to a person's
                // choice and not to a selectNameFilter call.
                while (types->currentText() != answer.filter)
                    QTest::keyClick(types, Qt::Key_Down);
            } else if (!answer.filter.isEmpty()) {
                dialog->selectNameFilter(answer.filter);
            }
            dialog->selectFile(answer.file);
            dialog->accept();
            // The file is removed after acceptance but before the services inspect the answer, so
            // they see a chosen file that no longer exists.
            if (answer.action == Answer::ChooseThenRemove)
                QFile::remove(dialog->selectedFiles().value(0));
        }
        result.result = dialog->result();
        return result;
    });
    // The filter is a bar-separated text of label|pattern pairs, and the result is converted back
    // to QString for comparison.
    return toQ(m_services.fileDialog(flags, toOd(caption), toOd(defExt), toOd(fileName), toOd(filter)));
}

// The rows show how the filter in force is chosen. Open takes the last offered filter and save the
// first. A default extension picks the first filter whose patterns hold it, ahead of the filter
// stored for the caption, which in turn beats the plain default. Commas in labels become blanks,
// and trailing bars add nothing.
void FileDialogTest::filters_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("defExt");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("stored");  // the filter remembered for the caption
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("suffix");
    const QString twoKinds = QStringLiteral("Drawing (*.dwg)|*.dwg|DXF (*.dxf)|*.dxf");
    const QStringList twoShown{"Drawing (*.dwg)", "DXF (*.dxf)"};
    QTest::newRow("open without filter") << kOpen << "" << "" << "" << QStringList{"All files (*.*)"}
                                         << "All files (*.*)" << "";
    QTest::newRow("open takes the last") << kOpen << "" << twoKinds << "" << twoShown << "DXF (*.dxf)" << "dxf";
    QTest::newRow("save takes the first") << kSave << "" << twoKinds << "" << twoShown << "Drawing (*.dwg)" << "dwg";
    QTest::newRow("save takes the default extension's") << kSave << "dxf" << twoKinds << "" << twoShown
                                                        << "DXF (*.dxf)" << "dxf";
    // "*.dxf export" holds the extension only in its label, so it is skipped and "Exchange
    // (*.dxf)" is chosen.
    QTest::newRow("default extension at the start does not count")
        << kSave << "dxf" << "*.dxf export|*.dxf|Drawing (*.dwg)|*.dwg|Exchange (*.dxf)|*.dxf" << ""
        << QStringList{"*.dxf export", "Drawing (*.dwg)", "Exchange (*.dxf)"} << "Exchange (*.dxf)" << "dxf";
    QTest::newRow("default extension before the stored filter")
        << kSave << "dxf" << twoKinds << "Drawing (*.dwg)" << twoShown << "DXF (*.dxf)" << "dxf";
    QTest::newRow("stored filter before the default") << kSave << "" << twoKinds << "DXF (*.dxf)" << twoShown
                                                      << "DXF (*.dxf)" << "dxf";
    QTest::newRow("stored filter no longer offered") << kSave << "" << "Drawing (*.dwg)|*.dwg" << "Old (*.old)"
                                                     << QStringList{"Drawing (*.dwg)"} << "Drawing (*.dwg)" << "dwg";
    // A save dialog shows the two patterns of a label in the reverse order, without the blank, and
    // takes its suffix from the first one shown: dxf.
    QTest::newRow("save lists two patterns reversed")
        << kSave << "" << "Drawings (*.dwg; *.dxf)|*.dwg;*.dxf" << "" << QStringList{"Drawings (*.dxf;*.dwg)"}
        << "Drawings (*.dxf;*.dwg)" << "dxf";
    QTest::newRow("open keeps the patterns") << kOpen << "" << "Drawings (*.dwg; *.dxf)|*.dwg;*.dxf" << ""
                                             << QStringList{"Drawings (*.dwg; *.dxf)"} << "Drawings (*.dwg; *.dxf)"
                                             << "dwg";
    QTest::newRow("commas read as blanks") << kOpen << "" << "Plans, sections (*.dwg)|*.dwg" << ""
                                           << QStringList{"Plans sections (*.dwg)"} << "Plans sections (*.dwg)"
                                           << "dwg";
    QTest::newRow("closing bars dropped") << kOpen << "" << "A (*.a)|*.a|B (*.b)|*.b||" << ""
                                          << QStringList{"A (*.a)", "B (*.b)"} << "B (*.b)" << "b";
}

void FileDialogTest::filters()
{
    QFETCH(int, flags);
    QFETCH(QString, defExt);
    QFETCH(QString, filter);
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    QFETCH(QString, selected);
    QFETCH(QString, suffix);
    if (!stored.isEmpty())
        remember(QStringLiteral("filter+Files"), stored);
    Seen seen;
    // Answer() cancels, so each run throws OdEdCancel after the dialog has been recorded.
    QVERIFY_EXCEPTION_THROWN(run(flags, "Files", defExt, "", filter, Answer(), &seen), OdEdCancel);
    QVERIFY(seen.shown);
    QVERIFY(seen.widgetDialog);
    QCOMPARE(seen.acceptMode, flags ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(seen.data.mode, flags ? int(QVeskFileDialog::Save) : int(QVeskFileDialog::Open));
    // Only open dialogs carry the recent-files key.
    QCOMPARE(seen.data.recentFilesKey, flags ? QString() : QStringLiteral("OpenFileDialog/RecentFiles"));
    QCOMPARE(seen.filters, shown);
    QCOMPARE(seen.data.selectedFilter, selected);
    QCOMPARE(seen.selectedFilter, selected);
    QCOMPARE(seen.defaultSuffix, suffix);
}

void FileDialogTest::noFilterToOffer()
{
    Seen seen;
    try {
        // "||||" holds only empty parts, so there is no filter to offer; error code 4 is thrown
        // before any dialog is shown.
        run(kOpen, "Files", "", "", "||||", Answer(), &seen);
        QFAIL("a dialog without filters answered");
    } catch (const OdError &error) {
        QCOMPARE(int(error.code()), 4);
    }
    QVERIFY(!seen.shown);
}

void FileDialogTest::cancelRemembersNothing()
{
    QVERIFY_EXCEPTION_THROWN(run(kOpen, "Open", "", "", "", Answer()), OdEdCancel);
    QScopedPointer<QSettings> settings(recentSettings());
    QVERIFY(settings->allKeys().isEmpty());
    // Accepted without a file is no answer either.
    Answer nothing;
    nothing.action = Answer::AcceptNothing;
    // Accepting with no file is treated like a cancel: it throws OdEdCancel and writes no key.
    QVERIFY_EXCEPTION_THROWN(run(kSave, "Open", "", "", "", nothing), OdEdCancel);
    QVERIFY(settings->allKeys().isEmpty());
}

void FileDialogTest::rememberedAfterARun()
{
    const QString chosen = makeFile("plans", "site.dxf");
    const QString folder = QFileInfo(chosen).absolutePath();
    Answer answer;
    answer.action = Answer::Choose;
    answer.file = chosen;
    // The comma turns into a blank, which the dialog shows as one.
    answer.filter = "DXF exchange (*.dxf)";
    const QString filter = "Drawing (*.dwg)|*.dwg|DXF, exchange (*.dxf)|*.dxf|All (*.*)|*.*";
    // The answer uses native separators. The keys follow the caption with blanks removed: "Open
    // drawing" → "Opendrawing", giving "filter+Opendrawing", "dlgOpendrawingdxf/path",
    // "dlgOpendrawinglastpath" and "dlgOpendrawinglastFile".
    QCOMPARE(run(kOpen, "Open drawing", "", "", filter, answer), QDir::toNativeSeparators(chosen));
    QCOMPARE(remembered("filter+Opendrawing"), QStringLiteral("DXF exchange (*.dxf)"));
    QCOMPARE(remembered("dlgOpendrawingdxf/path"), folder);
    QCOMPARE(remembered("dlgOpendrawinglastpath"), folder);
    QCOMPARE(remembered("dlgOpendrawinglastFile"), chosen);

    // The next dialog of that caption starts there, with that filter.
    Seen seen;
    // The second run of the caption starts with the stored filter, the last file and its folder.
    QVERIFY_EXCEPTION_THROWN(run(kOpen, "Open drawing", "", "", filter, Answer(), &seen), OdEdCancel);
    QCOMPARE(seen.data.selectedFilter, QStringLiteral("DXF exchange (*.dxf)"));
    QCOMPARE(seen.data.fileName, chosen);
    QCOMPARE(seen.data.folder, folder);

    // A file of the "all" filter is remembered under "all".
    const QString other = makeFile("other", "notes.txt");
    answer.file = other;
    answer.filter = "All (*.*)";
    run(kOpen, "Open drawing", "", "", filter, answer);
    // The "*.*" filter keeps its folder under "all", apart from the dxf folder, while the filter
    // and last file are replaced.
    QCOMPARE(remembered("dlgOpendrawingall/path"), QFileInfo(other).absolutePath());
    QCOMPARE(remembered("dlgOpendrawingdxf/path"), folder);
    QCOMPARE(remembered("filter+Opendrawing"), QStringLiteral("All (*.*)"));
}

void FileDialogTest::lastFileMadeCurrent()
{
    const QString chosen = makeFile("current", "b.dxf");
    remember("dlgShowlastFile", chosen);
    Seen seen;
    // Passing true makes run wait until the remembered last file becomes the current item of a
    // file view.
    QVERIFY_EXCEPTION_THROWN(run(kOpen, "Show", "", "", "", Answer(), &seen, true), OdEdCancel);
    QCOMPARE(seen.currentFile, chosen);
}

void FileDialogTest::captionKey_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("shared");
    // Blanks, colons, square and angle brackets, quotes, slashes and backslashes are dropped from
    // the caption key, while case is kept: "Open: drawing" and "Open drawing" both give
    // "Opendrawing".
    QTest::newRow("blanks") << "Open drawing" << "Opendrawing" << true;
    QTest::newRow("colon") << "Open: drawing" << "Open drawing" << true;
    QTest::newRow("square brackets") << "Open [drawing]" << "Open drawing" << true;
    QTest::newRow("angle brackets") << "<Open> drawing" << "Open drawing" << true;
    QTest::newRow("quotes") << "Open \"drawing\" 'now'" << "Open drawing now" << true;
    QTest::newRow("slashes") << "Open/save \\ drawing" << "Opensave drawing" << true;
    QTest::newRow("other words") << "Open drawing" << "Open drawings" << false;
    QTest::newRow("case counts") << "Open drawing" << "open drawing" << false;
}

void FileDialogTest::captionKey()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, shared);
    const QString chosen = makeFile("caption", "c.dxf");
    Answer answer;
    answer.action = Answer::Choose;
    answer.file = chosen;
    run(kOpen, first, "", "", "", answer);
    Seen seen;
    QVERIFY_EXCEPTION_THROWN(run(kOpen, second, "", "", "", Answer(), &seen), OdEdCancel);
    // The second dialog starts at the first one's file only when both captions give the same key.
    QCOMPARE(seen.data.fileName, shared ? chosen : QString());
    QCOMPARE(seen.data.folder, shared ? QFileInfo(chosen).absolutePath() : QString());
}

// Where the dialog starts for a default file name, with a folder and a last
// file remembered for the caption.
void FileDialogTest::defaultFileName_data()
{
    QTest::addColumn<QString>("name");      // "<dir>" stands for the test's folder
    QTest::addColumn<bool>("lastFile");     // a last file is remembered
    QTest::addColumn<QString>("fileName");  // "<last>": the last file
    QTest::addColumn<QString>("folder");    // "<folder>": the folder remembered for the filter; "<last>": the last file's
    // With no name, the dialog starts at the last file and its folder. A plain name keeps the
    // folder remembered for the dxf filter. A name with a folder starts there, and backslashes
    // turn into slashes.
    QTest::newRow("nothing remembered, no name") << "" << false << "" << "";
    QTest::newRow("last file, no name") << "" << true << "<last>" << "<last>";
    QTest::newRow("plain name") << "plan.dxf" << true << "plan.dxf" << "<folder>";
    QTest::newRow("name with a folder") << "<dir>/x/plan.dxf" << true << "<dir>/x/plan.dxf" << "<dir>/x";
    QTest::newRow("backslashes") << "<dir>\\y\\plan.dxf" << false << "<dir>/y/plan.dxf" << "<dir>/y";
}

void FileDialogTest::defaultFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, lastFile);
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    const QString last = makeFile("last", "last.dxf");
    const QString filterFolder = file("kept");
    // Caption "Start" with the dxf filter gives the key "dlgStartdxf/path".
    remember("dlgStartdxf/path", filterFolder);
    if (lastFile)
        remember("dlgStartlastFile", last);
    const QString dir = QDir(m_dir.path()).absolutePath();
    name.replace("<dir>", dir);
    fileName.replace("<dir>", dir).replace("<last>", last);
    folder.replace("<dir>", dir).replace("<folder>", filterFolder).replace("<last>", QFileInfo(last).absolutePath());
    Seen seen;
    QVERIFY_EXCEPTION_THROWN(run(kOpen, "Start", "", name, "DXF (*.dxf)|*.dxf", Answer(), &seen), OdEdCancel);
    QCOMPARE(seen.data.fileName, fileName);
    QCOMPARE(seen.data.folder, folder);
}

// A save dialog whose filter was defaulted, with no folder kept for that filter,
// starts in the folder kept for the filter chosen last (the last one offered when none).
void FileDialogTest::saveFolderOfDefaultedFilter_data()
{
    QTest::addColumn<QString>("stored");      // the filter remembered for the caption; empty: none
    QTest::addColumn<QStringList>("folders");  // remembered: "key=folder name"
    QTest::addColumn<QString>("expected");    // the folder name the dialog starts in
    // "Old (*.old)" is no longer offered, so the filter defaults to Drawing; with no dwg folder,
    // the old filter's folder "old" is used.
    QTest::newRow("stored filter no longer offered") << "Old (*.old)"
                                                     << QStringList{"dlgSaveplanold/path=old", "dlgSaveplandxf/path=dxf",
                                                                    "dlgSaveplanlastpath=last"}
                                                     << "old";
    // Nothing stored: the last offered filter, DXF, supplies the folder.
    QTest::newRow("nothing stored: the last filter's folder")
        << "" << QStringList{"dlgSaveplandxf/path=dxf", "dlgSaveplanlastpath=last"} << "dxf";
    QTest::newRow("the defaulted filter's own folder first")
        << "" << QStringList{"dlgSaveplandwg/path=dwg", "dlgSaveplandxf/path=dxf"} << "dwg";
    // With no folder kept for any filter, the caption's last path is used.
    QTest::newRow("else the last folder") << "Old (*.old)" << QStringList{"dlgSaveplanlastpath=last"} << "last";
}

void FileDialogTest::saveFolderOfDefaultedFilter()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    if (!stored.isEmpty())
        remember("filter+Saveplan", stored);
    for (const QString &entry : folders)
        remember(entry.section(QLatin1Char('='), 0, 0), file(entry.section(QLatin1Char('='), 1)));
    Seen seen;
    QVERIFY_EXCEPTION_THROWN(
        run(kSave, "Save plan", "", "plan.dwg", "Drawing (*.dwg)|*.dwg|DXF (*.dxf)|*.dxf", Answer(), &seen),
        OdEdCancel);
    // The save dialog defaults to the first filter whatever was stored, which is why the folder
    // falls back as the rows describe.
    QCOMPARE(seen.data.selectedFilter, QStringLiteral("Drawing (*.dwg)"));
    QCOMPARE(seen.data.folder, file(expected));
}

void FileDialogTest::saveAnswers_data()
{
    QTest::addColumn<QString>("defExt");
    QTest::addColumn<QString>("typed");   // the name typed in the folder shown
    QTest::addColumn<QString>("filter");  // the filter switched to; empty: the one in force
    QTest::addColumn<bool>("byHand");     // the filter is picked in the dialog's list
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("saved");   // the name answered; empty: the typed one, ".dwg" added when bare
    // A default extension written as a filter label followed by a bar appends "|label|patterns|"
    // of the accepted filter to the answer, in its original form: "*.dwg;*.dxf", not the reversed
    // list the dialog shows.
    const QString asked = "Drawing (*.dwg)|";
    QTest::newRow("new file") << "dwg" << "new.dwg" << "" << false << "" << "";
    QTest::newRow("default suffix added") << "dwg" << "bare" << "" << false << "" << "";
    QTest::newRow("asked, filter kept") << asked << "kept.dwg" << "" << false << "|Drawing (*.dwg)|*.dwg|" << "";
    QTest::newRow("asked, other filter chosen") << asked << "other.dxf" << "Drawings (*.dxf;*.dwg)" << false
                                                << "|Drawings (*.dwg; *.dxf)|*.dwg;*.dxf|" << "";
    // The suffix added to a bare name is the first of the filter picked.
    QTest::newRow("suffix of the filter picked") << "dwg" << "plan" << "Drawings (*.dxf;*.dwg)" << true << ""
                                                 << "plan.dxf";
    QTest::newRow("picked filter with a name typed whole") << "dwg" << "plan.dwg" << "Drawings (*.dxf;*.dwg)" << true
                                                           << "" << "plan.dwg";
}

void FileDialogTest::saveAnswers()
{
    QFETCH(QString, defExt);
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(bool, byHand);
    QFETCH(QString, appended);
    QFETCH(QString, saved);
    const QString folder = file("save");
    QVERIFY(QDir().mkpath(folder));
    Answer answer;
    answer.action = Answer::Choose;
    answer.file = folder + QLatin1Char('/') + typed;
    answer.filter = filter;
    answer.filterByHand = byHand;
    Seen seen;
    const QString result = run(kSave, "Save drawing", defExt, "",
                               "Drawing (*.dwg)|*.dwg|Drawings (*.dwg; *.dxf)|*.dwg;*.dxf", answer, &seen);
    QCOMPARE(seen.data.selectedFilter, QStringLiteral("Drawing (*.dwg)"));
    // An empty expectation means the typed name, with ".dwg" added when it has no suffix: "bare" →
    // "bare.dwg".
    if (saved.isEmpty())
        saved = QFileInfo(typed).suffix().isEmpty() ? typed + ".dwg" : typed;
    const QString expected = QDir(folder).absoluteFilePath(saved);
    // The answered file must not exist afterwards, since a save dialog only names the file.
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(result, QDir::toNativeSeparators(expected) + appended);
}

void FileDialogTest::vanishedFileFails()
{
    // Removing the file after acceptance must raise eFileNotFound naming it. The cancel is caught
    // before OdError, so that outcome fails with its own message, and no last file may be
    // remembered.
    const QString chosen = makeFile("vanish", "gone.dxf");
    Answer answer;
    answer.action = Answer::ChooseThenRemove;
    answer.file = chosen;
    try {
        run(kOpen, "Open gone", "", "", "", answer);
        QFAIL("a vanished file was answered");
    } catch (const OdEdCancel &) {
        QFAIL("a vanished file read as a cancel");
    } catch (const OdError &error) {
        QCOMPARE(error.code(), eFileNotFound);
        QVERIFY(toQ(error.description()).contains(QStringLiteral("gone.dxf")));
    }
    QVERIFY(remembered("dlgOpengonelastFile").isEmpty());
}

// A name whose bytes are not UTF-8 is refused and said to be, not answered as another
// file's name (its bytes read as U+FFFD), and nothing is remembered of it.
// A name whose bytes are not UTF-8, chosen or where the chosen one leads, is refused and
// never answered as its U+FFFD twin, which is there too; a new file through a link to such a
// folder is answered by the link's path, which names it.
void FileDialogTest::nameNotUtf8Refused_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("chosen");   // below the test's folder, "link" leads to "real\xE4"
    QTest::addColumn<QString>("answered"); // below the test's folder; empty: refused
    QTest::addColumn<QString>("refused");  // the name the refusal gives, below the test's folder
    const QString latin = QFile::decodeName("latin/Pl\xe4ne.dxf");
    const QString real = QFile::decodeName("real\xe4/plan.dxf");
    QTest::newRow("chosen") << kOpen << latin << "" << latin;
    QTest::newRow("through a linked folder") << kOpen << "link/plan.dxf" << "" << real;
    QTest::newRow("a new file through a linked folder") << kSave << "link/new.dxf" << "link/new.dxf" << "";
}

void FileDialogTest::nameNotUtf8Refused()
{
    QFETCH(int, flags);
    QFETCH(QString, chosen);
    QFETCH(QString, answered);
    QFETCH(QString, refused);
    makeFile("latin", QFile::decodeName("Pl\xe4ne.dxf"));
    // Each name is created together with its U+FFFD twin, so an answer through a lossy conversion
    // would point at an existing file instead of failing.
    makeFile("latin", QString::fromUtf8("Pl\xef\xbf\xbdne.dxf"));
    makeFile(QFile::decodeName("real\xe4"), "plan.dxf");
    makeFile(QString::fromUtf8("real\xef\xbf\xbd"), "plan.dxf");
    // "link" leads to the folder whose name is not UTF-8, so choosing "link/plan.dxf" resolves to
    // a refused name.
    QFile::link(file(QFile::decodeName("real\xe4")), file("link"));
    // Only the save row may choose a file that does not exist yet.
    QVERIFY(QFileInfo::exists(file(chosen)) || flags == kSave);
    Answer answer;
    answer.action = Answer::Choose;
    answer.file = file(chosen);
    Seen seen;
    QString result;
    bool cancelled = false;
    try {
        result = run(flags, "Names", "dxf", "", "DXF (*.dxf)|*.dxf", answer, &seen);
    } catch (const OdEdCancel &) {
        cancelled = true;
    }
    // A refusal cancels and shows exactly one message, naming the full path in printable form, and
    // leaves the last file unremembered.
    if (answered.isEmpty()) {
        QVERIFY(cancelled);
        const QStringList refusals = seen.messages.filter(QStringLiteral("is not valid UTF-8"));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(printableFileName(file(refused)) + QStringLiteral("\" is not valid UTF-8")),
                 qPrintable(refusals.first()));
        QVERIFY(remembered("dlgNameslastFile").isEmpty());
    } else {
        QVERIFY(!cancelled);
        QCOMPARE(result, file(answered));
        QVERIFY(seen.messages.isEmpty());
    }
}

void FileDialogTest::nonLatinTexts()
{
    const QString caption = QString::fromUtf8("Открыть чертёж: 図面");
    const QString filter = QString::fromUtf8("Чертежи (*.dwg)|*.dwg|図面 (*.dxf)|*.dxf");
    const QString chosen = makeFile(QString::fromUtf8("папка"), QString::fromUtf8("план.dxf"));
    Answer answer;
    answer.action = Answer::Choose;
    answer.file = chosen;
    Seen seen;
    QCOMPARE(run(kOpen, caption, "", "", filter, answer, &seen), QDir::toNativeSeparators(chosen));
    QCOMPARE(seen.title, caption);
    QCOMPARE(seen.filters, (QStringList{QString::fromUtf8("Чертежи (*.dwg)"), QString::fromUtf8("図面 (*.dxf)")}));
    // Only blanks and the colon leave the key: "Открыть чертёж: 図面" → "Открытьчертёж図面"; an open
    // dialog stores the last offered filter.
    QCOMPARE(remembered(QString::fromUtf8("dlgОткрытьчертёж図面lastFile")), chosen);
    QCOMPARE(remembered(QString::fromUtf8("filter+Открытьчертёж図面")), QString::fromUtf8("図面 (*.dxf)"));
}

int main(int argc, char *argv[])
{
    // The application object is built before the cases run, and fileDialog shows its dialogs
    // inside it.
    OdqApplication application(argc, argv);
    FileDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filedialog.moc"
