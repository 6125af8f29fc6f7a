// The modal seam: handlers see every kind of request with its fields, answers
// travel back to the caller, and without a person nothing is shown.
#include <QVeskDialog.h>
#include <QVeskMessageBox.h>
#include <QVeskModal.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace vesk_qt_ui_core;

// ModalKind serves as a data column and in QCOMPARE; initTestCase registers it as well.
Q_DECLARE_METATYPE(vesk_qt_ui_core::ModalKind)

namespace {

// Records every dialog that is shown and rejects it from its own event loop,
// so that a dialog shown by mistake fails the test instead of waiting for a person.
class ShowWatcher : public QObject
{
public:
    // A filter on the whole application sees the Show event of every widget, whatever its parent.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QDialog *>(object)) {
                shown << QString::fromLatin1(dialog->metaObject()->className());
                // Queued, so the reject is delivered by the event loop the dialog's exec started,
                // which then returns instead of waiting for input.
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        // Returning false lets the Show event go on to the widget; the watcher only records and
        // rejects.
        return false;
    }
};

// A request of each kind made through the public functions, answered by
// whatever handler is installed; its outcome written as one text.
QString ask(ModalKind kind, QWidget *parent, QDialog *dialog = nullptr)
{
    // Each branch passes fixed texts; handlerSeesRequest_data lists them as the fields the handler
    // must see for that kind.
    switch (kind) {
    case ModalKind::MessageBox: {
        MessageBoxRequest box;
        box.icon = QMessageBox::Question;
        box.parent = parent;
        box.title = QStringLiteral("Save changes");
        box.text = QStringLiteral("Save the drawing?\nIt was changed.");
        // Three buttons with No as the default; with nobody there the box answers No, as
        // nonInteractive_data expects.
        box.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        box.defaultButton = QMessageBox::No;
        return QString::number(showMessageBox(box));
    }
    case ModalKind::OpenFile: {
        // filter is read and written: it starts as the second filter, so the request's
        // selectedFilter is "All files (*)", and a cancelled open leaves it so, giving "|All files
        // (*)".
        QString filter = QStringLiteral("All files (*)");
        const QString name = getOpenFileName(parent, QStringLiteral("Open"), QStringLiteral("/data"),
                                             QStringLiteral("Drawings (*.dwg);;All files (*)"), &filter);
        return name + QLatin1Char('|') + filter;
    }
    case ModalKind::SaveFile: {
        // The filter starts empty, so the handler sees an empty selectedFilter and a cancelled
        // save gives "|".
        QString filter;
        const QString name = getSaveFileName(parent, QStringLiteral("Save As"), QStringLiteral("/data/a.dwg"),
                                             QStringLiteral("Drawings (*.dwg)"), &filter,
                                             QFileDialog::DontConfirmOverwrite);
        return name + QLatin1Char('|') + filter;
    }
    case ModalKind::ChooseFolder:
        // No options are passed here, yet the "folder" row expects "options 1",
        // QFileDialog::ShowDirsOnly, on the request.
        return getExistingDirectory(parent, QStringLiteral("Plot folder"), QStringLiteral("/plots"));
    case ModalKind::Password: {
        bool ok = false;
        const QString password = getPassword(parent, QStringLiteral("Protected drawing"), QStringLiteral("Password:"),
                                             &ok);
        // The outcome is the password and "ok", or an empty password and "cancelled".
        return password + QLatin1Char('|') + (ok ? QLatin1String("ok") : QLatin1String("cancelled"));
    }
    case ModalKind::Colour: {
        // ShowAlphaChannel is 1 in QColorDialog's options; an invalid colour is how a cancel comes
        // back.
        const QColor colour = getColour(QColor(Qt::red), parent, QStringLiteral("Select Color"),
                                        QColorDialog::ShowAlphaChannel);
        return colour.isValid() ? colour.name() : QStringLiteral("invalid");
    }
    case ModalKind::Dialog:
        // Only the Dialog kind uses the dialog argument; the other kinds leave it null.
        return QString::number(execDialog(dialog));
    }
    return QString();
}

} // namespace

// Each test sets a handler or non-interactive mode; cleanup resets both and the two environment
// variables, since either variable alone makes isNonInteractive true.
class ModalSeamTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void handlerSeesRequest_data();
    void handlerSeesRequest();
    void cancelledAnswers_data();
    void cancelledAnswers();
    void nonInteractive_data();
    void nonInteractive();
    void messageLog();
    void nobodyOnOtherThread();
    void dialogDrivenByHandler();
    void messageBoxHandler();
    void dialogRunsForRealOnce();

private:
    // Never shown; passed as the parent so the test can check the request carries the caller's
    // widget.
    QWidget m_parent;
};

void ModalSeamTest::initTestCase()
{
    // Test mode points the standard locations at test folders, so nothing touched during the run
    // is in the user's own.
    QStandardPaths::setTestModeEnabled(true);
    qRegisterMetaType<ModalKind>();
    // Cleared before the first test, since a value inherited from the environment would make every
    // test non-interactive.
    qunsetenv("QD_MESSAGE_LOG");
    qunsetenv("QD_NONINTERACTIVE");
}

void ModalSeamTest::cleanup()
{
    setModalHandler(ModalHandler());
    setNonInteractive(false);
    qunsetenv("QD_MESSAGE_LOG");
    qunsetenv("QD_NONINTERACTIVE");
}

void ModalSeamTest::handlerSeesRequest_data()
{
    // `fields` lists the fields of the request the handler saw; `outcome` is
    // what the caller got back from the handler's answer.
    QTest::addColumn<ModalKind>("kind");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("outcome");
    // The handler answers Cancel to boxes, so the caller gets Cancel's number; "icon 4" is
    // QMessageBox::Question's value.
    QTest::newRow("message box") << ModalKind::MessageBox
                                 << QStringList{"Save changes", "Save the drawing?\nIt was changed.", "icon 4",
                                                QStringLiteral("buttons %1").arg(int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)),
                                                QStringLiteral("default %1").arg(int(QMessageBox::No))}
                                 << QString::number(QMessageBox::Cancel);
    // For the file kinds the handler's path and filter come back through the return value and the
    // filter argument.
    QTest::newRow("open file") << ModalKind::OpenFile
                               << QStringList{"Open", "/data", "Drawings (*.dwg);;All files (*)", "All files (*)",
                                              "options 0"}
                               << "/data/plan.dwg|Drawings (*.dwg)";
    QTest::newRow("save file") << ModalKind::SaveFile
                               << QStringList{"Save As", "/data/a.dwg", "Drawings (*.dwg)", "", "options 4"}
                               << "/data/plan.dwg|Drawings (*.dwg)";
    // A folder request returns only the path, so the filter in the answer is dropped.
    QTest::newRow("folder") << ModalKind::ChooseFolder << QStringList{"Plot folder", "/plots", "", "", "options 1"}
                            << "/data/plan.dwg";
    QTest::newRow("password") << ModalKind::Password << QStringList{"Protected drawing", "Password:"}
                              << "s3cret|ok";
    // Red goes in as "#ff0000", and the handler's green comes back as "#00ff00".
    QTest::newRow("colour") << ModalKind::Colour << QStringList{"Select Color", "#ff0000", "options 1"}
                            << "#00ff00";
}

void ModalSeamTest::handlerSeesRequest()
{
    QFETCH(ModalKind, kind);
    QFETCH(QStringList, fields);
    QFETCH(QString, outcome);
    QList<ModalRequest> seen;
    // One handler for every kind: each answer is shaped for what that kind's caller reads back.
    setModalHandler([&seen](const ModalRequest &r) {
        seen << r;
        switch (r.kind) {
        case ModalKind::MessageBox:
            return ModalAnswer::button(QMessageBox::Cancel);
        case ModalKind::Password:
            return ModalAnswer::accepted(QStringLiteral("s3cret"));
        case ModalKind::Colour:
            return ModalAnswer::chosenColour(Qt::green);
        default:
            return ModalAnswer::accepted(QStringLiteral("/data/plan.dwg"), QStringLiteral("Drawings (*.dwg)"));
        }
    });
    // Created after the handler; it must stay empty, since an answered request shows no widget.
    ShowWatcher watcher;

    QCOMPARE(ask(kind, &m_parent), outcome);

    // Exactly one request per call; a second would mean the seam asked twice.
    QCOMPARE(seen.size(), 1);
    const ModalRequest &r = seen.first();
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.parent, &m_parent);
    QStringList actual;
    // The Dialog kind has no row in the data, so it has no fields to compare.
    switch (kind) {
    case ModalKind::MessageBox:
        actual << r.title << r.text << QStringLiteral("icon %1").arg(r.icon)
               << QStringLiteral("buttons %1").arg(int(r.buttons)) << QStringLiteral("default %1").arg(r.defaultButton);
        break;
    case ModalKind::OpenFile:
    case ModalKind::SaveFile:
    case ModalKind::ChooseFolder:
        actual << r.title << r.folder << r.filter << r.selectedFilter
               << QStringLiteral("options %1").arg(int(r.fileOptions));
        break;
    case ModalKind::Password:
        actual << r.title << r.text;
        break;
    case ModalKind::Colour:
        actual << r.title << r.colour.name() << QStringLiteral("options %1").arg(int(r.colourOptions));
        break;
    case ModalKind::Dialog:
        break;
    }
    QCOMPARE(actual, fields);
    QVERIFY(watcher.shown.isEmpty());
}

void ModalSeamTest::cancelledAnswers_data()
{
    QTest::addColumn<ModalKind>("kind");
    QTest::addColumn<QString>("outcome");
    // A cancelled file chooser leaves the caller's filter as it was.
    QTest::newRow("open file") << ModalKind::OpenFile << "|All files (*)";
    QTest::newRow("save file") << ModalKind::SaveFile << "|";
    QTest::newRow("folder") << ModalKind::ChooseFolder << "";
    QTest::newRow("password") << ModalKind::Password << "|cancelled";
    QTest::newRow("colour") << ModalKind::Colour << "invalid";
}

void ModalSeamTest::cancelledAnswers()
{
    QFETCH(ModalKind, kind);
    QFETCH(QString, outcome);
    int calls = 0;
    // Every kind is cancelled; exactly one call shows that a cancel is final and nothing else is
    // asked after it.
    setModalHandler([&calls](const ModalRequest &) {
        ++calls;
        return ModalAnswer::cancelled();
    });
    QCOMPARE(ask(kind, nullptr), outcome);
    QCOMPARE(calls, 1);
}

void ModalSeamTest::nonInteractive_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<ModalKind>("kind");
    QTest::addColumn<QString>("outcome");
    // Three ways to turn interaction off, each tried on all seven kinds, for 21 rows.
    const QStringList ways{"function", "QD_NONINTERACTIVE", "QD_MESSAGE_LOG"};
    for (const QString &how : ways) {
        // Latin-1 bytes, so the row names can be built by concatenation.
        const QByteArray w = how.toLatin1();
        // The message box answers its default button.
        QTest::newRow(w + ", message box") << how << ModalKind::MessageBox << QString::number(QMessageBox::No);
        QTest::newRow(w + ", open file") << how << ModalKind::OpenFile << "|All files (*)";
        QTest::newRow(w + ", save file") << how << ModalKind::SaveFile << "|";
        QTest::newRow(w + ", folder") << how << ModalKind::ChooseFolder << "";
        QTest::newRow(w + ", password") << how << ModalKind::Password << "|cancelled";
        QTest::newRow(w + ", colour") << how << ModalKind::Colour << "invalid";
        QTest::newRow(w + ", dialog") << how << ModalKind::Dialog << QString::number(QDialog::Rejected);
    }
}

void ModalSeamTest::nonInteractive()
{
    QFETCH(QString, how);
    QFETCH(ModalKind, kind);
    QFETCH(QString, outcome);
    QTemporaryDir temp;
    // Holds only because cleanup reset the previous row's setting and variables.
    QVERIFY(!isNonInteractive());
    if (how == QLatin1String("function"))
        setNonInteractive(true);
    else if (how == QLatin1String("QD_NONINTERACTIVE"))
        qputenv("QD_NONINTERACTIVE", "1");
    else
        qputenv("QD_MESSAGE_LOG", QFile::encodeName(temp.filePath(QStringLiteral("messages.log"))));
    QVERIFY(isNonInteractive());

    // The parent is shown so a dialog started by the seam would really appear and be caught by the
    // watcher.
    QWidget parent;
    parent.show();
    QDialog dialog(&parent);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    ShowWatcher watcher;
    // Without a log the box is written as a warning "title<TAB>text" with its line break as
    // backslash-n; with QD_MESSAGE_LOG the line goes to the file and no warning is printed.
    if (kind == ModalKind::MessageBox && how != QLatin1String("QD_MESSAGE_LOG"))
        QTest::ignoreMessage(QtWarningMsg, "Save changes\tSave the drawing?\\nIt was changed.");

    QCOMPARE(ask(kind, &parent, &dialog), outcome);
    QCOMPARE(watcher.shown, QStringList());
    // A dialog is rejected as by Esc, so its own clean-up runs.
    QCOMPARE(rejected.count(), kind == ModalKind::Dialog ? 1 : 0);
}

void ModalSeamTest::messageLog()
{
    // The log's form is what the start-up tests read: one line per box,
    // "title<TAB>text", line breaks written as "\n", appended in UTF-8.
    QTemporaryDir temp;
    const QString log = temp.filePath(QStringLiteral("messages.log"));
    // Only the environment variable is set here; the log path alone switches interaction off.
    qputenv("QD_MESSAGE_LOG", QFile::encodeName(log));
    // Buttons 0 on the warning still answers Ok, and the question answers Yes.
    QCOMPARE(QVeskMessageBox::warning(nullptr, QStringLiteral("Caf\u00e9"), QStringLiteral("one\ntwo"), 0),
             int(QMessageBox::Ok));
    QCOMPARE(QVeskMessageBox::question(nullptr, QStringLiteral("Q"), QStringLiteral("Go on?")),
             int(QMessageBox::Yes));
    // Other kinds leave no line.
    QVERIFY(getOpenFileName(nullptr, QStringLiteral("Open"), QString(), QString()).isEmpty());
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The é takes two bytes in UTF-8, the line break inside "one\ntwo" is written as backslash-n,
    // and each box ends with a real newline.
    QCOMPARE(file.readAll(), QByteArray("Caf\xC3\xA9\tone\\ntwo\nQ\tGo on?\n"));
}

void ModalSeamTest::nobodyOnOtherThread()
{
    // Widgets live on the application's thread only: a request from a worker
    // without a handler is answered as if nobody were there.
    ShowWatcher watcher;
    QString file = QStringLiteral("unchanged");
    int button = 0;
    // The box asked from the worker goes out as this warning line.
    QTest::ignoreMessage(QtWarningMsg, "T\tfrom a worker");
    // No handler and no non-interactive setting: the worker thread alone makes the seam answer
    // without showing anything.
    std::thread worker([&] {
        file = getOpenFileName(nullptr, QStringLiteral("Open"), QString(), QString());
        button = QVeskMessageBox::information(nullptr, QStringLiteral("T"), QStringLiteral("from a worker"));
    });
    worker.join();
    QVERIFY(file.isEmpty());
    // The information box answers Ok with nobody there to press a button.
    QCOMPARE(button, int(QMessageBox::Ok));
    QCOMPARE(watcher.shown, QStringList());
}

void ModalSeamTest::dialogDrivenByHandler()
{
    QDialog dialog(&m_parent);
    auto *edit = new QLineEdit(&dialog);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Plays the person: types into the dialog's one line edit, presses OK, and returns the
    // dialog's own result.
    setModalHandler([](const ModalRequest &r) {
        ModalAnswer answer;
        if (r.kind != ModalKind::Dialog || !r.dialog)
            return answer;
        // As a person would: fill in the field, then press OK.
        r.dialog->findChild<QLineEdit *>()->setText(QStringLiteral("typed"));
        // accept() emits accepted, which the spy counts once.
        r.dialog->accept();
        answer.result = r.dialog->result();
        return answer;
    });
    ShowWatcher watcher;
    QCOMPARE(execDialog(&dialog), int(QDialog::Accepted));
    QCOMPARE(edit->text(), QStringLiteral("typed"));
    QCOMPARE(accepted.count(), 1);

    // Any code the handler answers reaches the caller, as from exec.
    setModalHandler([](const ModalRequest &r) {
        ModalAnswer answer;
        // Any code the handler returns, such as 7, reaches the caller; -1 would mean no dialog
        // came with the request.
        answer.result = r.dialog == nullptr ? -1 : 7;
        return answer;
    });
    QCOMPARE(execDialog(&dialog), 7);
    QCOMPARE(watcher.shown, QStringList());
}

// Without a handler a person runs the dialog: a dialog whose own exec() goes
// through the seam runs one event loop, not exec() again and again.
void ModalSeamTest::dialogRunsForRealOnce()
{
    // Its exec goes through the seam, and with no handler it runs for real.
    vesk_qt_ui_core::QVeskDialog dialog(&m_parent, 0);
    // Fires from inside the running loop; one done(5) ends one loop, so 5 comes back only if a
    // single loop was entered.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(5); });
    QCOMPARE(dialog.exec(), 5);
}

void ModalSeamTest::messageBoxHandler()
{
    // The message-box handler of older callers answers boxes only; other kinds
    // go on as without a handler.
    QStringList boxes;
    // Non-interactive, so the save request, which a message-box handler does not answer, returns
    // empty instead of showing a dialog.
    setNonInteractive(true);
    // A false return means no message-box handler had been set before.
    QVERIFY(!setMessageBoxHandler([&boxes](const MessageBoxRequest &r) {
        boxes << r.title + QLatin1Char(':') + r.text;
        return QMessageBox::Retry;
    }));
    QCOMPARE(QVeskMessageBox::critical(nullptr, QStringLiteral("Error"), QStringLiteral("Disk full")),
             int(QMessageBox::Retry));
    QCOMPARE(boxes, QStringList{"Error:Disk full"});
    QVERIFY(getSaveFileName(nullptr, QStringLiteral("Save"), QString(), QString()).isEmpty());

    // The previous handler comes back as a message-box handler that still works.
    const MessageBoxHandler previous = setMessageBoxHandler(MessageBoxHandler());
    QVERIFY(previous);
    MessageBoxRequest box;
    box.title = QStringLiteral("Again");
    QCOMPARE(previous(box), QMessageBox::Retry);
    QCOMPARE(boxes.last(), QStringLiteral("Again:"));
    // Clearing the message-box handler left no modal handler behind either, so the previous one
    // returned here is empty.
    QVERIFY(!setModalHandler(ModalHandler()));
}

QTEST_MAIN(ModalSeamTest)

#include "tst_modalseam.moc"
