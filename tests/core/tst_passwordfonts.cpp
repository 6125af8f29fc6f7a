// Passwords of protected drawings and the TrueType font look-up of the
// application services, with copies of installed fonts in folders of the test's own.
#include "OdqPasswordDialog.h"
#include "OdqServices.h"
#include "OdqServicesFonts.h"

#include <FontServices.h>
#include <KVSupport.h>
#include <OdHooks.h>
#include <QVeskModal.h>
#include <RxSystemServices.h>

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QtTest>

#include <cstdarg>
#include "EventWait.h"

using namespace vesk_qt_ui_core;

namespace {

QString toQ(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

OdString toOd(const QString &text)
{
    return OdString(text.toStdWString());
}

// Describes a font file from its own name table, read by Qt.
class RawFontServices : public OdFontServices
{
public:
    // Each call is counted, then the file is opened with QRawFont at 12 pixels. False is returned
    // for files Qt cannot read as a font.
    bool getTtfDescriptor(const OdString &path, OdTtfDescriptor &descriptor) override
    {
        ++calls;
        const QRawFont font(toQ(path), 12);
        if (!font.isValid())
            return false;
        // The fonts of `ownFolder` are described under a face of their own, so that a test
        // can hold a family with only some of its styles.
        const QString family = !ownFolder.isEmpty() && toQ(path).startsWith(ownFolder) ? ownFace : font.familyName();
        // Bold means a weight of at least QFont::Bold (700). Italic means any style other than
        // normal, so oblique counts too.
        descriptor = OdTtfDescriptor(toOd(family), path, font.weight() >= QFont::Bold, font.style() != QFont::StyleNormal);
        return true;
    }
    // Read by foldersScannedOnce to count how many font files the services had described.
    int calls = 0;
    // A path prefix, set with a trailing '/' so that a sibling folder sharing the prefix does not
    // match. Empty means no file gets ownFace.
    QString ownFolder;
    QString ownFace;
};

// Style index: 0 regular, 1 bold, 2 italic, 3 bold italic.
int styleOf(const QString &path)
{
    // Only regular (400) and bold (700) weights get an index, so a light or medium file never
    // takes a style slot. Bold italic is 1 + 2 = 3.
    const QRawFont font(path, 12);
    if (!font.isValid())
        return -1;
    if (font.weight() != QFont::Normal && font.weight() != QFont::Bold)
        return -1;
    return (font.weight() == QFont::Bold ? 1 : 0) + (font.style() != QFont::StyleNormal ? 2 : 0);
}

// Collects everything written through the trace, console and Qt message hooks while
// passwordNotLeaked runs.
QString g_captured;
void captureTrace(const OdChar *text)
{
    g_captured += QString::fromWCharArray(text);
}
int captureConsole(const OdChar *format, va_list args)
{
    // Formats into a fixed buffer of 1024 wide characters before appending.
    wchar_t buffer[1024];
    const int n = vswprintf(buffer, 1024, format, args);
    g_captured += QString::fromWCharArray(buffer);
    return n;
}
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_captured += text;
}

} // namespace

class PasswordFontsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void passwordButtons();
    void getPassword_data();
    void getPassword();
    void passwordNotLeaked();
    void passwordByKeys_data();
    void passwordByKeys();
    void drawingPathFitsTheScreen_data();
    void drawingPathFitsTheScreen();
    void fontCacheKeys();
    void fontLookup_data();
    void fontLookup();
    void foldersScannedOnce();
    void boldFromRegularAndBoldItalic();

private:
    // Family with all four styles: style index -> installed file.
    QString m_family;
    // After initTestCase() these are the paths of the copies in m_fonts, not of the installed
    // files.
    QMap<int, QString> m_files;
    // Folder of the copied family. fontLookup() "opens" its drawing here.
    QTemporaryDir m_fonts;
    // Holds a copy of the regular file under another name, for the row whose file name points
    // outside the drawing's folder.
    QTemporaryDir m_outside;
    // Static object, so the system registry's reference counting does not delete a member.
    OdStaticRxObject<RawFontServices> m_fontServices;
};

void PasswordFontsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Registered under this name so the services describe fonts through RawFontServices.
    odrxSysRegistry()->putAt(OdString(L"OdDbFontServices"), &m_fontServices);

    QMap<QString, QMap<int, QString>> families;
    // Recursively collects every ".ttf" under the two usual font roots.
    for (const QString &root : {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts")}) {
        QDirIterator it(root, {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const int style = styleOf(path);
            if (style >= 0)
                families[QRawFont(path, 12).familyName()].insert(style, path);
        }
    }
    // Takes the first family in name order that has all four styles.
    for (auto family = families.cbegin(); family != families.cend(); ++family)
        if (family.value().size() == 4) {
            m_family = family.key();
            m_files = family.value();
            break;
        }
    // Without such a family m_family stays empty, and the font tests skip themselves.
    if (m_family.isEmpty())
        return;
    for (auto file = m_files.begin(); file != m_files.end(); ++file) {
        const QString copy = m_fonts.filePath(QFileInfo(file.value()).fileName());
        QVERIFY(QFile::copy(file.value(), copy));
        // From here on m_files points at the copies, which the look-ups are expected to answer
        // with.
        file.value() = QFileInfo(copy).absoluteFilePath();
    }
    QVERIFY(QFile::copy(m_files.value(0), m_outside.filePath(QStringLiteral("Outside Font.ttf"))));
}

void PasswordFontsTest::cleanupTestCase()
{
    odrxSysRegistry()->remove(OdString(L"OdDbFontServices"));
}

void PasswordFontsTest::cleanup()
{
    // Resets the modal handler and the drawing name so that neither carries into the next test.
    setModalHandler(ModalHandler());
    OdqServices::readingFileName = OdString();
}

void PasswordFontsTest::passwordButtons()
{
    OdqPasswordDialog dialog(nullptr, QStringLiteral("plan.dwg"));
    QPushButton *ok = dialog.button(EV_MB_RET);
    QPushButton *cancel = dialog.button(EV_MB_CANCEL);
    QVERIFY(ok && cancel);
    // With nothing typed, OK is disabled and Cancel is the default button.
    QVERIFY(!ok->isEnabled());
    QVERIFY(cancel->isDefault());
    dialog.passwordEdit()->setText(QStringLiteral("x"));
    QVERIFY(ok->isEnabled());
    // Typing moves the default to OK, and clearing the text moves it back.
    QVERIFY(ok->isDefault() && !cancel->isDefault());
    dialog.passwordEdit()->clear();
    QVERIFY(!ok->isEnabled());
    QVERIFY(cancel->isDefault() && !ok->isDefault());
    QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QVERIFY(dialog.minimumSize() == dialog.maximumSize());
}

void PasswordFontsTest::getPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("password");
    // The password is upper-cased, and the blank inside it is kept.
    QTest::newRow("lower case upper-cased") << "se cret1" << true << true << "SE CRET1";
    // Rejecting returns false and leaves the caller's string as it was.
    QTest::newRow("cancelled") << "secret" << false << false << "kept";
    // Accepting with an empty edit also counts as no password.
    QTest::newRow("accepted empty") << "" << true << false << "kept";
}

void PasswordFontsTest::getPassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(bool, answer);
    QFETCH(QString, password);
    QString label;
    // The handler answers the dialog in place of a real modal run. It gathers the labels' text so
    // the test can check that the drawing's name is shown. Requests of any other kind are
    // cancelled.
    setModalHandler([&](const ModalRequest &request) {
        auto *dialog = qobject_cast<OdqPasswordDialog *>(request.dialog);
        if (request.kind != ModalKind::Dialog || !dialog)
            return ModalAnswer::cancelled();
        for (QLabel *each : dialog->findChildren<QLabel *>())
            label += each->text();
        dialog->passwordEdit()->setText(typed);
        ModalAnswer result;
        result.result = accept ? QDialog::Accepted : QDialog::Rejected;
        return result;
    });
    OdStaticRxObject<OdqServices> services;
    OdString result(L"kept");
    QCOMPARE(services.getPassword(OdString(L"plan.dwg"), false, result), answer);
    QCOMPARE(toQ(result), password);
    QVERIFY(label.contains(QStringLiteral("plan.dwg")));
}

void PasswordFontsTest::passwordNotLeaked()
{
    // A distinctive string, so that finding it in the captured output cannot happen by chance.
    const QString typed = QStringLiteral("zqxv8secretword");
    setModalHandler([&](const ModalRequest &request) {
        auto *dialog = qobject_cast<OdqPasswordDialog *>(request.dialog);
        if (!dialog)
            return ModalAnswer::cancelled();
        dialog->passwordEdit()->setText(typed);
        ModalAnswer result;
        result.result = QDialog::Accepted;
        return result;
    });
    g_captured.clear();
    // The old hooks are kept and put back right after getPassword(), before any check can end the
    // test.
    const OdTraceFunc oldTrace = odSetTraceFunc(captureTrace);
    const OdPrintConsoleFunc oldConsole = odExSetPrintConsoleInsideFunc(captureConsole);
    const QtMessageHandler oldMessages = qInstallMessageHandler(captureMessage);
    OdStaticRxObject<OdqServices> services;
    OdString password;
    const bool answered = services.getPassword(OdString(L"plan.dwg"), false, password);
    qInstallMessageHandler(oldMessages);
    odExSetPrintConsoleInsideFunc(oldConsole);
    odSetTraceFunc(oldTrace);
    QVERIFY(answered);
    QCOMPARE(toQ(password), typed.toUpper());
    // Adds the application's journal messages to what was captured.
    for (const CXStringW &line : Supp_ApJournalMessages(-1))
        g_captured += QString::fromStdWString(line.str());
    // Compared without case because the dialog returns the password upper-cased.
    QVERIFY(!g_captured.contains(typed, Qt::CaseInsensitive));
}

void PasswordFontsTest::passwordByKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("password");
    QTest::newRow("typed, Return") << "se cret1" << int(Qt::Key_Return) << true << "SE CRET1";
    // The keypad's Enter key arrives with KeypadModifier, which is passed at the key click below.
    QTest::newRow("typed, keypad Enter") << "pw" << int(Qt::Key_Enter) << true << "PW";
    QTest::newRow("typed, Escape") << "pw" << int(Qt::Key_Escape) << false << "kept";
    // With nothing typed Cancel is the default button.
    QTest::newRow("nothing typed, Return") << "" << int(Qt::Key_Return) << false << "kept";
}

// The dialog opens with the focus in the password edit: what a person types goes there and
// Return accepts it.
void PasswordFontsTest::passwordByKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, answer);
    QFETCH(QString, password);
    // Set inside the handler and checked after getPassword() returns, because the checks cannot
    // run inside the handler itself.
    bool active = false;
    bool focused = false;
    bool ended = false;
    setModalHandler([&](const ModalRequest &request) {
        auto *dialog = qobject_cast<OdqPasswordDialog *>(request.dialog);
        if (request.kind != ModalKind::Dialog || !dialog)
            return ModalAnswer::cancelled();
        // The dialog is really shown here, so key presses go through focus handling as a person's
        // would.
        dialog->show();
        active = QTest::qWaitForWindowActive(dialog, kEventWait);
        focused = QApplication::focusWidget() == dialog->passwordEdit();
        // Falls back to the dialog when nothing has focus, so the keys are still sent and the
        // failure shows up in `focused`.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClicks(focus, typed);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The dialog is closed only if the key ended it. In that case its own result is the
        // answer, and otherwise it counts as rejected.
        ended = !dialog->isVisible();
        ModalAnswer reply;
        reply.result = ended ? dialog->result() : int(QDialog::Rejected);
        dialog->hide();
        return reply;
    });
    OdStaticRxObject<OdqServices> services;
    OdString result(L"kept");
    QCOMPARE(services.getPassword(OdString(L"plan.dwg"), false, result), answer);
    QVERIFY(active);
    QVERIFY(focused);
    QVERIFY(ended);
    QCOMPARE(toQ(result), password);
}

void PasswordFontsTest::drawingPathFitsTheScreen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("short") << "/home/ann/plan.dwg" << false;
    // "/srv/projects/" is 14 characters, the repeated part 8 × 27 = 216 and "plan.dwg" 8, which
    // gives 238.
    QTest::newRow("deep folders, 238 characters") << "/srv/projects/" + QString("building-a-west-wing-level-").repeated(8)
                                           + "plan.dwg" << true;
    QTest::newRow("1000 characters") << "/" + QString(987, QLatin1Char('x')) + "/plan.dwg" << true;
}

// A long drawing path is shown with its middle elided and whole in the tool tip; the dialog
// with its OK and Cancel buttons stays within the screen.
void PasswordFontsTest::drawingPathFitsTheScreen()
{
    QFETCH(QString, path);
    QFETCH(bool, shortened);
    OdqPasswordDialog dialog(nullptr, path);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // The prompt label is found by this heading, and the path shown follows it.
    const QString heading = QStringLiteral("Enter password to open drawing:\n  ");
    QLabel *prompt = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().startsWith(heading))
            prompt = label;
    QVERIFY(prompt);
    const QString shown = prompt->text().mid(heading.size());
    if (shortened) {
        // The ellipsis character (U+2026) marks the elided middle, while the first character and
        // the file name are kept.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.endsWith(QLatin1String("plan.dwg")));
        QCOMPARE(shown.at(0), path.at(0));
        QCOMPARE(prompt->toolTip(), path);
    } else {
        QCOMPARE(shown, path);
        // A path shown in full gets no tool tip.
        QVERIFY(prompt->toolTip().isEmpty());
    }
    // availableGeometry excludes parts such as task bars, so the dialog must fit in what is left.
    const QRect screen = dialog.screen()->availableGeometry();
    QVERIFY2(dialog.frameGeometry().width() <= screen.width(),
             qPrintable(QStringLiteral("%1 > %2").arg(dialog.frameGeometry().width()).arg(screen.width())));
    QVERIFY(dialog.button(EV_MB_RET)->isVisibleTo(&dialog));
    // The Cancel button's geometry is relative to the button box, so it is moved into the dialog's
    // coordinates before the check.
    QVERIFY(dialog.rect().contains(dialog.button(EV_MB_CANCEL)->geometry().translated(
        dialog.buttonBox()->mapTo(&dialog, QPoint(0, 0)))));
}

void PasswordFontsTest::fontCacheKeys()
{
    // The four style combinations of one face must give four different keys.
    const QSet<QString> keys{fontCacheKey(QStringLiteral("Face"), false, false),
                             fontCacheKey(QStringLiteral("Face"), true, false),
                             fontCacheKey(QStringLiteral("Face"), false, true),
                             fontCacheKey(QStringLiteral("Face"), true, true)};
    QCOMPARE(keys.size(), 4);
    // The face's case does not change the key.
    QCOMPARE(fontCacheKey(QStringLiteral("FACE"), true, false), fontCacheKey(QStringLiteral("face"), true, false));
    // An empty face gives an empty key.
    QVERIFY(fontCacheKey(QString(), true, true).isEmpty());
}

void PasswordFontsTest::fontLookup_data()
{
    QTest::addColumn<QString>("fileName");  // "<n>" stands for the file name of style n
    QTest::addColumn<QString>("face");      // "*" stands for the family
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("expected");      // style index of the answer; -1: not found
    QTest::newRow("regular") << "" << "*" << false << false << 0;
    QTest::newRow("bold") << "" << "*" << true << false << 1;
    QTest::newRow("italic") << "" << "*" << false << true << 2;
    QTest::newRow("bold italic") << "" << "*" << true << true << 3;
    // A matching file name wins over the styles asked for, so the bold file answers a request for
    // regular.
    QTest::newRow("file name before face") << "<1>" << "*" << false << false << 1;
    // The bold italic file's name with two blanks put after its second character is still expected
    // to find that file.
    QTest::newRow("file name with blanks") << "<3 blanks>" << "" << false << false << 3;
    // The file named lies in another folder. It is not expected as the answer, and the face and
    // italic style pick file 2.
    QTest::newRow("folder outside ignored") << "<outside>" << "*" << false << true << 2;
    QTest::newRow("unknown face") << "Nothing Here.ttf" << "No Such Face" << false << false << -1;
}

void PasswordFontsTest::fontLookup()
{
    if (m_family.isEmpty())
        QSKIP("no TrueType family with four styles is installed");
    QFETCH(QString, fileName);
    QFETCH(QString, face);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(int, expected);
    // Replaces the row's placeholders. For example "<1>" takes mid(1, 1) = "1", so the file name
    // of style 1.
    if (fileName == QLatin1String("<outside>"))
        fileName = m_outside.filePath(QStringLiteral("Outside Font.ttf"));
    else if (fileName == QLatin1String("<3 blanks>"))
        fileName = QFileInfo(m_files.value(3)).completeBaseName().insert(2, QStringLiteral("  ")) + QStringLiteral(".ttf");
    else if (fileName.startsWith(QLatin1Char('<')))
        fileName = QFileInfo(m_files.value(fileName.mid(1, 1).toInt())).fileName();
    if (face == QLatin1String("*"))
        face = m_family;

    // The drawing is placed in m_fonts, and the answers are expected to be the copies there.
    OdqServices::readingFileName = toOd(m_fonts.filePath(QStringLiteral("plan.dwg")));
    OdStaticRxObject<OdqServices> services;
    OdString found;
    const bool answer = services.ttfFileNameByDescriptor(OdTtfDescriptor(toOd(face), toOd(fileName), bold, italic), found);
    QCOMPARE(answer, expected >= 0);
    if (expected >= 0)
        QCOMPARE(QFileInfo(toQ(found)).canonicalFilePath(), QFileInfo(m_files.value(expected)).canonicalFilePath());
}

// A family whose folder holds only the regular and the bold italic style: asked for bold,
// the bold italic file answers (the weight is kept before the slant).
void PasswordFontsTest::boldFromRegularAndBoldItalic()
{
    if (m_family.isEmpty())
        QSKIP("no TrueType family with four styles is installed");
    QTemporaryDir folder;
    const QString regular = folder.filePath(QStringLiteral("two-regular.ttf"));
    const QString boldItalic = folder.filePath(QStringLiteral("two-bolditalic.ttf"));
    QVERIFY(QFile::copy(m_files.value(0), regular));
    QVERIFY(QFile::copy(m_files.value(3), boldItalic));
    // Both copied files now describe themselves under "Two Styles Only", so this folder holds a
    // family with only those two styles.
    m_fontServices.ownFolder = QDir(folder.path()).absolutePath() + QLatin1Char('/');
    m_fontServices.ownFace = QStringLiteral("Two Styles Only");
    OdqServices::readingFileName = toOd(folder.filePath(QStringLiteral("plan.dwg")));
    OdStaticRxObject<OdqServices> services;
    OdString found;
    const bool answer =
        services.ttfFileNameByDescriptor(OdTtfDescriptor(OdString(L"Two Styles Only"), OdString(), true, false), found);
    // Cleared before the checks so that a failure does not leave other files under the made-up
    // face.
    m_fontServices.ownFolder.clear();
    QVERIFY(answer);
    // Bold italic is chosen over regular for a bold request.
    QCOMPARE(QFileInfo(toQ(found)).absoluteFilePath(), QFileInfo(boldItalic).absoluteFilePath());
}

void PasswordFontsTest::foldersScannedOnce()
{
    if (m_family.isEmpty())
        QSKIP("no TrueType family with four styles is installed");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(m_files.value(0), folder.filePath(QStringLiteral("one.ttf"))));
    OdqServices::readingFileName = toOd(folder.filePath(QStringLiteral("plan.dwg")));
    OdStaticRxObject<OdqServices> services;
    OdString found;
    const OdTtfDescriptor missing(OdString(L"No Such Face"), OdString());
    // The difference in calls shows how many font files the services had described.
    const int before = m_fontServices.calls;
    QVERIFY(!services.ttfFileNameByDescriptor(missing, found));
    const int afterFirst = m_fontServices.calls;
    // The first look-up describes exactly one file, the only one in the drawing's folder.
    QCOMPARE(afterFirst - before, 1);
    QVERIFY(!services.ttfFileNameByDescriptor(missing, found));
    // The second look-up describes no file, because the scan's result is kept.
    QCOMPARE(m_fontServices.calls, afterFirst);
}

// Needs a QApplication, since the tests create and show widgets.
QTEST_MAIN(PasswordFontsTest)
#include "tst_passwordfonts.moc"
