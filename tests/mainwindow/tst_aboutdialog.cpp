// The About box: logo size per screen resolution, the product page's texts, the legal
// information page, Save through the file chooser seam, and the licence link.
#include "AboutDialog.h"
#include "AboutInfoBuilder.h"
#include "AboutTestSupport.h"
#include "OdqCommands.h"
#include "OdqMainWindow.h"
#include "UrlRecorder.h"

#include <FileNameBytes.h>

#include <QVeskModal.h>

#include <QApplication>
#include <QDomDocument>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScreen>
#include <QtTest>

#include <memory>
#include "EventWait.h"

using namespace vesk_qt_ui_core;

namespace {

// Dots per inch that the About box reads through testDpi. init sets it back to 96 before each
// test, and logoWidth sets it once per row.
int g_dpi = 96;
// Given to AboutDialog::setScreenDpiSource in initTestCase, so each dialog sizes its logo from
// g_dpi instead of from the real screen.
int testDpi()
{
    return g_dpi;
}

// A document as the builder writes it, with the given texts.
QString productXml(const QString &appName, const QString &visibleName, const QString &version,
                   const QStringList &notices = {}, const QString &licenseFile = QString())
{
    // Builds a Product root with AppName, Version, BrandInfo/VisibleAppName, LicenseFile and
    // Plugins, in that order. saveRoundTrip relies on AppName being the first child of Product.
    QDomDocument document;
    QDomElement root = document.createElement("Product");
    document.appendChild(root);
    // Returns the new element so that children can be nested in it. An empty text still adds an
    // empty text node, so BrandInfo and Plugins hold one.
    auto add = [&document](QDomElement parent, const QString &name, const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(text));
        parent.appendChild(e);
        return e;
    };
    add(root, "AppName", appName);
    add(root, "Version", version);
    QDomElement brand = add(root, "BrandInfo", QString());
    add(brand, "VisibleAppName", visibleName);
    add(root, "LicenseFile", licenseFile);
    QDomElement plugins = add(root, "Plugins", QString());
    // One element per notice, named Plugin0, Plugin1 and so on, in the order given;
    // legalInformation expects them shown in that order.
    for (int i = 0; i < notices.size(); ++i)
        add(plugins, QStringLiteral("Plugin%1").arg(i), notices[i]);
    // Indents one blank per level. saveRoundTrip passes both documents through toString(1), so the
    // saved file's own two-blank indentation does not affect that comparison.
    return document.toString(1);
}

} // namespace

// Qt Test runs each private slot as a test, calling init before it and cleanup after it;
// initTestCase runs once before all of them.
class AboutDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void logoWidth_data();
    void logoWidth();
    void cardTexts_data();
    void cardTexts();
    void legalInformation();
    void doubleClickSelectsValue();
    void saveRoundTrip();
    void saveCancelled();
    void saveFailureKeepsFile();
    void licenseLink_data();
    void licenseLink();
    void shippedLicense();
    void unsafeDocumentShowsLiterally();
    void showWithoutMainWindow();
    void fitsTheScreen();
    void openedDialogsKeepTheirColours_data();
    void openedDialogsKeepTheirColours();

private:
    // Every request the handler set in init received during the current test, in order; tests
    // count these requests and read their kinds.
    QList<ModalRequest> m_requests;
    // An empty value makes the handler cancel the Save file chooser; any other value is returned
    // as the chosen path.
    QString m_saveAnswer;
    // Created once in initTestCase and kept until the test object goes away; its destructor takes
    // the application back out of theOnlyIApp.
    std::unique_ptr<PlatformApp> m_platform;
};

void AboutDialogTest::initTestCase()
{
    // Folders are named by their bytes, as the program names them.
    installFileNameCodec();
    // The platform application must exist before licenseLink and unsafeDocumentShowsLiterally read
    // its profile and configuration.
    m_platform = std::make_unique<PlatformApp>();
    QVERIFY(m_platform->app());
    // Set before any dialog is built, so that every logo is sized from g_dpi.
    AboutDialog::setScreenDpiSource(&testDpi);
}

void AboutDialogTest::init()
{
    g_dpi = 96;
    m_requests.clear();
    m_saveAnswer.clear();
    // Records each request and then answers it: Save gets m_saveAnswer when one is set, message
    // boxes get Ok, and everything else is cancelled. Some tests install their own handler
    // instead.
    setModalHandler([this](const ModalRequest &request) {
        m_requests << request;
        if (request.kind == ModalKind::SaveFile && !m_saveAnswer.isEmpty())
            return ModalAnswer::accepted(m_saveAnswer);
        if (request.kind == ModalKind::MessageBox)
            return ModalAnswer::button(QMessageBox::Ok);
        return ModalAnswer::cancelled();
    });
}

void AboutDialogTest::cleanup()
{
    // An empty handler here keeps one test's lambda, which captures locals or this, from answering
    // requests that come after the test.
    setModalHandler(ModalHandler());
    // Clears the Plugins section and the licence keyword, so that what one test wrote does not
    // reach the next test's builder.
    m_platform->removePlugins();
    m_platform->setLicenseKeyword(QVariant());
}

void AboutDialogTest::logoWidth_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qreal>("ratio");
    // The logo picture is 300 x 84.
    QTest::newRow("96 dpi") << 96 << 150 << 42 << 1.0;
    QTest::newRow("120 dpi") << 120 << 187 << 52 << 1.25;
    QTest::newRow("144 dpi") << 144 << 225 << 63 << 1.5;
}

void AboutDialogTest::logoWidth()
{
    QFETCH(int, dpi);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qreal, ratio);
    g_dpi = dpi;
    // The texts do not matter here; only the logo's pixmap is measured.
    AboutDialog dialog(productXml("Quadrel", "", "1.0"), nullptr);
    const QLabel *logo = dialog.findChild<QLabel *>("logoLabel");
    QVERIFY(logo);
    const QPixmap pixmap = logo->pixmap(Qt::ReturnByValue);
    QCOMPARE(pixmap.width(), width);
    QCOMPARE(pixmap.height(), height);
    // The ratio is a qreal, so it is compared fuzzily rather than with ==.
    QVERIFY(qFuzzyCompare(pixmap.devicePixelRatio(), ratio));
}

void AboutDialogTest::cardTexts_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    // A visible name takes the place of AppName. With no names the name is empty, and an empty
    // version is shown as "-".
    QTest::newRow("visible name") << productXml("Quadrel", "Quadrel Pro", "2.1") << "Quadrel Pro" << "2.1";
    QTest::newRow("no visible name") << productXml("Quadrel", "", "2.1") << "Quadrel" << "2.1";
    QTest::newRow("no names, no version") << productXml("", "", "") << "" << "-";
    // This document is cut off, so it cannot be parsed; the dialog shows the same empty name and
    // "-" as it does for an empty document.
    QTest::newRow("not a document") << "<Product><AppName>x" << "" << "-";
    // The markup must come back character for character, not rendered.
    QTest::newRow("markup in texts") << productXml("<b>Q</b>", "", "<i>1</i>") << "<b>Q</b>" << "<i>1</i>";
}

void AboutDialogTest::cardTexts()
{
    QFETCH(QString, xml);
    QFETCH(QString, name);
    QFETCH(QString, version);
    AboutDialog dialog(xml, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    const QLabel *nameLabel = dialog.findChild<QLabel *>("productNameLabel");
    const QLabel *versionLabel = dialog.findChild<QLabel *>("versionValueLabel");
    QVERIFY(nameLabel && versionLabel);
    QCOMPARE(nameLabel->text(), name);
    QCOMPARE(versionLabel->text(), version);
    // Document texts are never read as rich text.
    QCOMPARE(nameLabel->textFormat(), Qt::PlainText);
    QCOMPARE(versionLabel->textFormat(), Qt::PlainText);
    auto *tabs = dialog.findChild<QTabWidget *>("tabWidget");
    // The first tab is titled with the shown name, and the dialog opens on that tab.
    QCOMPARE(tabs->tabText(0), name);
    QCOMPARE(tabs->currentIndex(), 0);
}

void AboutDialogTest::legalInformation()
{
    AboutDialog dialog(productXml("Quadrel", "", "1.0", {"First notice", "Second", "Third"}), nullptr);
    auto *tabs = dialog.findChild<QTabWidget *>("tabWidget");
    auto *link = dialog.findChild<QLabel *>("showLegalInfoLabel");
    auto *hide = dialog.findChild<QPushButton *>("hideAdditionalTabButton");
    const QLabel *text = dialog.findChild<QLabel *>("additionalTabTextLabel");
    QVERIFY(tabs && link && hide && text);
    // Every notice is followed by a blank line, the last one included.
    QCOMPARE(text->text(), QStringLiteral("First notice\n\nSecond\n\nThird\n\n"));
    QCOMPARE(dialog.findChild<QLabel *>("additionalTabTitleLabel")->text(), QStringLiteral("Legal information"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 0);
    // The link toggles between the tabs: the first activation opens the legal tab, the second goes
    // back to the first tab, and a third opens the legal tab again.
    emit link->linkActivated(QStringLiteral("ref://Legal information"));
    QCOMPARE(tabs->currentIndex(), 1);
    emit link->linkActivated(QStringLiteral("ref://Legal information"));
    QCOMPARE(tabs->currentIndex(), 0);
    emit link->linkActivated(QStringLiteral("ref://Legal information"));
    QCOMPARE(tabs->currentIndex(), 1);
    // The hide button always returns to the first tab, and the link still works after it.
    hide->click();
    QCOMPARE(tabs->currentIndex(), 0);
    emit link->linkActivated(QStringLiteral("ref://Legal information"));
    QCOMPARE(tabs->currentIndex(), 1);
}

void AboutDialogTest::doubleClickSelectsValue()
{
    AboutDialog dialog(productXml("Quadrel", "", "12.345"), nullptr);
    // The label must be on screen before mouse events reach it.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    auto *value = dialog.findChild<QLabel *>("versionValueLabel");
    QVERIFY(value);
    QVERIFY(!value->hasSelectedText());
    // Double-clicks two pixels in from the left edge, halfway down, so the click lands on the
    // text.
    QTest::mouseDClick(value, Qt::LeftButton, Qt::NoModifier, QPoint(2, value->height() / 2));
    QCOMPARE(value->selectedText(), QStringLiteral("12.345"));
}

// Cyrillic and characters outside the BMP survive a save; the file is UTF-8 with a
// declaration and two blanks of indentation.
void AboutDialogTest::saveRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Mixes Cyrillic, two characters outside the BMP (each is a surrogate pair in QString), and
    // the characters & and < that XML must escape.
    const QString notice = QString::fromUtf8("Модуль \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E & <tag>");
    const QString xml = productXml(QString::fromUtf8("Квадрель"), "", "1.0", {notice}, "License.pdf");
    AboutDialog dialog(xml, nullptr);
    m_saveAnswer = dir.filePath("about.xml");
    // The click goes through the modal handler, which answers with m_saveAnswer; exactly one Save
    // request with the XML filter is expected.
    dialog.findChild<QPushButton *>("saveButton")->click();
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests[0].kind, ModalKind::SaveFile);
    QCOMPARE(m_requests[0].filter, QStringLiteral("XML File (*.xml)"));
    QFile file(m_saveAnswer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The exact opening: the declaration, a newline, the root element, then a child indented by
    // two blanks.
    QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Product>\n  <AppName>"), bytes.constData());
    QVERIFY(bytes.contains(QString::fromUtf8("Квадрель").toUtf8()));
    QVERIFY(bytes.contains("\xF0\x9F\x98\x80"));
    QDomDocument saved;
    QVERIFY(saved.setContent(bytes));
    // The declaration is removed before the comparison, because productXml writes none.
    QVERIFY(saved.firstChild().isProcessingInstruction());
    saved.removeChild(saved.firstChild());
    QDomDocument original;
    QVERIFY(original.setContent(xml));
    QCOMPARE(saved.toString(1), original.toString(1));
    // The notice reads back unchanged after XML escaping and decoding.
    QCOMPARE(saved.documentElement().firstChildElement("Plugins").firstChildElement().text(), notice);
}

void AboutDialogTest::saveCancelled()
{
    AboutDialog dialog(productXml("Quadrel", "", "1.0"), nullptr);
    dialog.findChild<QPushButton *>("saveButton")->click();
    // m_saveAnswer is empty, so the chooser is cancelled; a single request shows that no message
    // box follows a cancel.
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests[0].kind, ModalKind::SaveFile);
}

// A save that cannot be written keeps the old file and says so. The file's name leaves no
// room for the temporary file beside it, so the write fails for every user, root included.
void AboutDialogTest::saveFailureKeepsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name is 254 characters long: 250 letters plus ".xml".
    const QString path = dir.filePath(QString(250, QLatin1Char('a')) + QLatin1String(".xml"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    AboutDialog dialog(productXml("Quadrel", "", "1.0"), nullptr);
    m_saveAnswer = path;
    dialog.findChild<QPushButton *>("saveButton")->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old content"));
    // Two requests are expected: the Save chooser, then the warning.
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests[1].kind, ModalKind::MessageBox);
    QVERIFY2(m_requests[1].text.contains(QLatin1String("could not be saved")), qPrintable(m_requests[1].text));
    // Only the old file is left in the folder; the failed save leaves no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void AboutDialogTest::licenseLink_data()
{
    QTest::addColumn<QVariant>("keyword");  // invalid: no value in the configuration
    QTest::addColumn<QString>("opened");    // empty: nothing opened, a message instead
    QTest::addColumn<QByteArray>("program"); // the program folder's name, as bytes
    // The keyword names a file in the program folder. Quotes are stripped, and the first entry of
    // a comma list is taken.
    QTest::newRow("plain") << QVariant("License.pdf") << "License.pdf" << QByteArray("program");
    QTest::newRow("quoted") << QVariant("\"License.pdf\"") << "License.pdf" << QByteArray("program");
    QTest::newRow("list") << QVariant("a.pdf,b.pdf") << "a.pdf" << QByteArray("program");
    // An empty or missing keyword falls back to License.pdf.
    QTest::newRow("empty") << QVariant("") << "License.pdf" << QByteArray("program");
    QTest::newRow("missing") << QVariant() << "License.pdf" << QByteArray("program");
    // Every other row is refused: a file that is not there, a parent folder, an absolute path, a
    // web address, a bare "..", or a backslash path. Each refusal shows a message instead of
    // opening anything.
    QTest::newRow("file not there") << QVariant("Gone.pdf") << "" << QByteArray("program");
    QTest::newRow("parent folder") << QVariant("../x.pdf") << "" << QByteArray("program");
    QTest::newRow("absolute path") << QVariant("/etc/passwd") << "" << QByteArray("program");
    QTest::newRow("web address") << QVariant("https://x") << "" << QByteArray("program");
    QTest::newRow("dot dot") << QVariant("..") << "" << QByteArray("program");
    QTest::newRow("backslash") << QVariant("..\\x.pdf") << "" << QByteArray("program");
    // Folders of other names beside it hold a licence too (see licenseLink).
    QTest::newRow("a program folder whose name is not UTF-8") << QVariant("License.pdf") << "License.pdf"
                                                               << QByteArray("program\xe4");
}

void AboutDialogTest::licenseLink()
{
    QFETCH(QVariant, keyword);
    QFETCH(QString, opened);
    QFETCH(QByteArray, program);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folders whose names a name that is not UTF-8 could turn into: its U+FFFD twin, and
    // its odd byte as the UTF-8 of a lone surrogate.
    const QString folder = dir.filePath(QFile::decodeName(program));
    // Each of the three folders gets its own License.pdf, so opening a file in a twin folder would
    // still find a file.
    for (const QByteArray &name : {program, QByteArray("program\xef\xbf\xbd"), QByteArray("program\xed\xb3\xa4")}) {
        QVERIFY(QDir(dir.path()).mkpath(QFile::decodeName(name)));
        QFile file(dir.filePath(QFile::decodeName(name + "/License.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // x.pdf is written in the parent of the program folder, so the "../x.pdf" row is refused even
    // though that file exists.
    for (const QString &name : {folder + "/a.pdf", folder + "/b.pdf", dir.filePath("x.pdf")}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Stored in the configuration before the builder reads it.
    m_platform->setLicenseKeyword(keyword);
    QString xml;
    AboutInfoBuilder builder(m_platform->app());
    // The builder's document carries the keyword from the configuration; the dialog reads it from
    // there.
    QVERIFY(builder.build(xml));
    AboutDialog dialog(xml, nullptr);
    // The licence is looked up in this folder rather than in the folder the program runs from.
    dialog.setApplicationFolder(folder);

    UrlRecorder recorder;
    emit dialog.findChild<QLabel *>("showLicenseLabel")->linkActivated(QStringLiteral("ref://License agreement"));

    if (opened.isEmpty()) {
        // A refused keyword opens nothing and raises exactly one message box.
        QVERIFY(recorder.opened.isEmpty());
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, ModalKind::MessageBox);
    } else {
        // The address names the file by the bytes of its name, as the program that opens it
        // reads it.
        QCOMPARE(recorder.opened.size(), 1);
        const QUrl url = recorder.opened.first();
        // The address must point to a local file and have no host.
        QVERIFY2(url.isLocalFile() && url.host().isEmpty(), url.toEncoded().constData());
        // The percent-decoded path bytes must equal the encoded bytes of folder/opened, so a
        // folder whose name is not UTF-8 is reached by its own bytes and not by one of its twins.
        QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
                 QFile::encodeName(QDir(folder).filePath(opened)));
        // A successful open raises no message.
        QVERIFY(m_requests.isEmpty());
    }
}

// The build writes the licence agreement beside the program, where the link finds it.
void AboutDialogTest::shippedLicense()
{
    // QD_BIN_DIR names the folder that holds the built program; the test fails if it is not set.
    const QString folder = qEnvironmentVariable("QD_BIN_DIR");
    QVERIFY(!folder.isEmpty());
    QString problem;
    // problem receives the reason when no local file is found, and is shown if the check fails.
    const QUrl url = AboutDialog::licenseAgreementUrl(folder, QStringLiteral("License.pdf"), &problem);
    QVERIFY2(url.isLocalFile(), qPrintable(problem));
    QFile file(url.toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // The file must start with a PDF header, end with the PDF trailer, and contain the agreement's
    // title.
    QVERIFY(pdf.startsWith("%PDF-1."));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(pdf.contains("Licence Agreement"));
}

// One build with an invalid plug-in name, a control character in a branding text and a
// notice that looks like HTML: the dialog reads the document and shows the notice as it is.
void AboutDialogTest::unsafeDocumentShowsLiterally()
{
    // Contains a tag, an image element and an entity, none of which may be rendered or decoded.
    const QString html = QStringLiteral("<b>Bold</b> <img src=\"/tmp/picture.png\"> &amp;");
    // The notice named "not a name" must not reach the document; only the Html notice is expected
    // on the legal tab below.
    m_platform->setPlugins({{"not a name", "dropped"}, {"Html", html}});
    KVPtr<IBrandInfo> brand(new FakeBrandInfo);
    // The \x02 control character is expected to be gone from the shown name, while the markup
    // stays.
    static_cast<FakeBrandInfo *>(brand.get())->visibleName = L"Quad\x02rel <i>x</i>";
    AboutInfoBuilder builder(m_platform->app(), brand);
    QString xml;
    QVERIFY(builder.build(xml));
    QDomDocument document;
    // The built document must still parse even though a branding text held a control character.
    QVERIFY(document.setContent(xml));
    AboutDialog dialog(xml, nullptr);
    const QLabel *text = dialog.findChild<QLabel *>("additionalTabTextLabel");
    // Only the Html notice is shown, followed by its blank line, exactly as it was stored.
    QCOMPARE(text->text(), html + QLatin1String("\n\n"));
    QCOMPARE(text->textFormat(), Qt::PlainText);
    const QLabel *name = dialog.findChild<QLabel *>("productNameLabel");
    QCOMPARE(name->text(), QStringLiteral("Quadrel <i>x</i>"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
}

// Without a main window the "about" command shows the box without a parent.
// On a screen smaller than the box (the test screen is 800 x 600) the box keeps
// within the screen, and a person can still scroll to Close and click it.
void AboutDialogTest::fitsTheScreen()
{
    AboutDialog dialog(productXml("Quadrel", "", "1.0"), nullptr);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The check only means something when the screen is narrower than the box.
    QVERIFY2(available.width() < 890, "the test needs a screen narrower than the box");
    dialog.move(available.topLeft());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    QVERIFY(dialog.frameGeometry().width() <= available.width());
    QVERIFY(dialog.frameGeometry().height() <= available.height());
    auto *scroll = dialog.findChild<QScrollArea *>(QStringLiteral("aboutScrollArea"));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(scroll && close);
    // Scrolls the area until the Close button is inside the visible part.
    scroll->ensureWidgetVisible(close);
    // The button's rectangle, mapped to dialog coordinates, must lie wholly within the dialog.
    QVERIFY(QRect(QPoint(0, 0), dialog.size()).contains(QRect(close->mapTo(&dialog, QPoint(0, 0)), close->size())));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void AboutDialogTest::showWithoutMainWindow()
{
    QPointer<QDialog> shown;
    QString title;
    // The pointer starts as a non-null value, so the nullptr comparison below passes only if the
    // handler overwrote it.
    QWidget *parent = reinterpret_cast<QWidget *>(1);
    setModalHandler([&](const ModalRequest &request) {
        if (request.kind == ModalKind::Dialog) {
            shown = request.dialog;
            title = request.dialog->windowTitle();
            parent = request.dialog->parentWidget();
        }
        return ModalAnswer::cancelled();
    });
    // The dialog request reaches the handler, which cancels it; the handler records the title and
    // parent first.
    QVERIFY(showAboutDialog(nullptr));
    QCOMPARE(title, QStringLiteral("About"));
    QCOMPARE(parent, nullptr);
    // QPointer turns null once the dialog is deleted.
    QVERIFY(!shown); // deleted once the run is over

    title.clear();
    // Reset so that the second path, through the command, has to set both values again.
    parent = reinterpret_cast<QWidget *>(1);
    OdStaticRxObject<OdqCmd_About> command;
    // The About command is run directly, with no command context.
    command.execute(nullptr);
    QCOMPARE(title, QStringLiteral("About"));
    QCOMPARE(parent, nullptr);
    QVERIFY(!shown); // deleted once the run is over
}

void AboutDialogTest::openedDialogsKeepTheirColours_data()
{
    QTest::addColumn<int>("kind");
    // The kind is stored as an int and compared with int(request.kind) in the handler.
    QTest::newRow("Save dialog") << int(ModalKind::SaveFile);
    QTest::newRow("warning") << int(ModalKind::MessageBox);
}

// The About box is dark grey; the Save dialog and the warning it opens as its children keep the
// ordinary window colour under their black text.
void AboutDialogTest::openedDialogsKeepTheirColours()
{
    QFETCH(int, kind);
    // The About box's background colour, sampled at pixel (3, 3).
    const QColor dark(0x39, 0x39, 0x39);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file in a folder that does not exist: the save fails and warns.
    const QString unwritable = dir.filePath(QStringLiteral("missing/about.xml"));
    // Stays invalid unless the row's dialog was shown and exposed.
    QColor opened;
    setModalHandler([&](const ModalRequest &request) {
        m_requests << request;
        // Made as the seam makes them when a person answers: children of the About box.
        std::unique_ptr<QDialog> shown;
        // The unique_ptr deletes the dialog when the handler returns.
        if (request.kind == ModalKind::SaveFile)
            shown.reset(new QFileDialog(request.parent, request.title, request.folder, request.filter));
        else
            shown.reset(new QMessageBox(request.icon, request.title, request.text, QMessageBox::Ok, request.parent));
        // Only the row's kind is shown and sampled; the other kind is created and answered without
        // being shown.
        if (int(request.kind) == kind) {
            shown->show();
            if (QTest::qWaitForWindowExposed(shown.get(), kEventWait))
                opened = shown->grab().toImage().pixelColor(3, 3);
        }
        // The unwritable path makes the save fail, which opens the warning; the warning is then
        // answered with Ok.
        if (request.kind == ModalKind::SaveFile)
            return ModalAnswer::accepted(unwritable);
        return ModalAnswer::button(QMessageBox::Ok);
    });
    AboutDialog dialog(productXml("Quadrel", "", "1.0"), nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventWait));
    // Checks that the About box itself is dark before comparing the child dialog against it.
    QCOMPARE(dialog.grab().toImage().pixelColor(3, 3), dark);
    QTest::mouseClick(dialog.findChild<QPushButton *>("saveButton"), Qt::LeftButton);
    // One Save request and one warning.
    QCOMPARE(m_requests.size(), 2);
    QVERIFY(opened.isValid());
    QVERIFY2(opened != dark, qPrintable(opened.name()));
    // The child dialog must use the application's ordinary window colour, not the About box's
    // grey.
    QCOMPARE(opened, QApplication::palette().color(QPalette::Window));
}

// Creates the application object and runs the slots of AboutDialogTest.
QTEST_MAIN(AboutDialogTest)
#include "tst_aboutdialog.moc"
