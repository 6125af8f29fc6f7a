// The system services: code pages, message texts, environment variables, file
// facts and the choice of stream, and the platform forgetting them as they go.
#include "ExSystemServices.h"
#include "OdRdFileBuf.h"
#include "OdWrFileBuf.h"

#include <DbDatabase.h>
#include <OdMemoryStream.h>
#include <ResBuf.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

OdString od(const QString &text)
{
    // Converts through std::wstring, so characters outside ASCII survive the trip into OdString.
    return OdString(text.toStdWString());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY2 records it and returns from this helper only; the calling test carries
    // on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// LC_ALL, LC_CTYPE and LANG as given (null: unset) while it lives; restored after.
class LocaleEnvironment
{
public:
    LocaleEnvironment(const QByteArray &lcAll, const QByteArray &lcCtype, const QByteArray &lang)
    {
        // The order LC_ALL, LC_CTYPE, LANG matches kNames by index.
        const QByteArray values[] = {lcAll, lcCtype, lang};
        for (int i = 0; i < 3; ++i) {
            // qgetenv gives a null QByteArray for an unset variable, so the destructor unsets it
            // again, while a variable set to empty is restored as empty.
            m_saved[i] = qgetenv(kNames[i]);
            set(i, values[i]);
        }
    }
    // Restores all three variables, each to its saved value or to unset if it was unset.
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i)
            set(i, m_saved[i]);
    }

private:
    static void set(int i, const QByteArray &value)
    {
        // Only a null value unsets; an empty but non-null value sets the variable to "", which the
        // "empty LC_ALL is not set" row relies on.
        if (value.isNull())
            qunsetenv(kNames[i]);
        else
            qputenv(kNames[i], value);
    }
    static constexpr const char *kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    QByteArray m_saved[3];
};

} // namespace

class SystemServicesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void codePageOfAnsi_data();
    void codePageOfAnsi();
    void ansiCodePageOfCodeset_data();
    void ansiCodePageOfCodeset();
    void environmentCodePage();
    void localeCodePage_data();
    void localeCodePage();
    void oldDrawingReadInTheLocalesCodePage();
    void formatMessage_data();
    void formatMessage();
    void environment();
    void fileFacts();
    void accessFile_data();
    void accessFile();
    void createFileKind();
    void platformForgetsServices();

private:
    // One services object kept for the whole run, used by the message, environment, file and
    // stream tests.
    OdStaticRxObject<ExSystemServices> m_services;
};

void SystemServicesTest::codePageOfAnsi_data()
{
    QTest::addColumn<uint>("windows");
    QTest::addColumn<int>("codePage");
    // Each row pairs a Windows code page with the number codePageOfAnsi must return for it; pages
    // not covered, such as 437, 1258, 65001 and 0, give 0.
    const struct { uint windows; int codePage; } rows[] = {
        {874, 37}, {932, 38}, {936, 39}, {949, 40}, {950, 41}, {1200, 43}, {1250, 28},
        {1251, 29}, {1252, 30}, {1253, 32}, {1254, 33}, {1255, 34}, {1256, 35}, {1257, 36},
        {437, 0}, {1258, 0}, {65001, 0}, {0, 0},
    };
    for (const auto &row : rows)
        QTest::addRow("%u", row.windows) << row.windows << row.codePage;
}

void SystemServicesTest::codePageOfAnsi()
{
    QFETCH(uint, windows);
    QFETCH(int, codePage);
    // A static function, so no services object is needed.
    QCOMPARE(int(RxSystemServicesImpl::codePageOfAnsi(windows)), codePage);
}

void SystemServicesTest::ansiCodePageOfCodeset_data()
{
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<uint>("windows");
    QTest::newRow("CP1251") << QByteArray("CP1251") << 1251u;
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << 1251u;
    // The codeset is matched without regard to case: lower-case koi8-u gives the same page as
    // KOI8-R.
    QTest::newRow("koi8-u lower case") << QByteArray("koi8-u") << 1251u;
    QTest::newRow("ISO-8859-5") << QByteArray("ISO-8859-5") << 1251u;
    QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << 1252u;
    QTest::newRow("ISO-8859-15") << QByteArray("ISO-8859-15") << 1252u;
    QTest::newRow("ISO-8859-2") << QByteArray("ISO-8859-2") << 1250u;
    QTest::newRow("ISO-8859-7") << QByteArray("ISO-8859-7") << 1253u;
    QTest::newRow("ISO-8859-13") << QByteArray("ISO-8859-13") << 1257u;
    QTest::newRow("EUC-JP") << QByteArray("EUC-JP") << 932u;
    QTest::newRow("GB18030") << QByteArray("GB18030") << 936u;
    QTest::newRow("EUC-KR") << QByteArray("EUC-KR") << 949u;
    QTest::newRow("BIG5-HKSCS") << QByteArray("BIG5-HKSCS") << 950u;
    QTest::newRow("TIS-620") << QByteArray("TIS-620") << 874u;
    // Codesets that name no single Windows page give 0.
    QTest::newRow("UTF-8 is undefined") << QByteArray("UTF-8") << 0u;
    QTest::newRow("ASCII of the C locale") << QByteArray("ANSI_X3.4-1968") << 0u;
    QTest::newRow("empty") << QByteArray("") << 0u;
}

void SystemServicesTest::ansiCodePageOfCodeset()
{
    QFETCH(QByteArray, codeset);
    QFETCH(uint, windows);
    QCOMPARE(RxSystemServicesImpl::ansiCodePageOfCodeset(codeset.constData()), windows);
}

void SystemServicesTest::environmentCodePage()
{
    // Run under a Cyrillic 8-bit locale (see the CMake file), the services
    // take the code page of that locale; otherwise under UTF-8 they have none.
    const QByteArray locale = qgetenv("QD_TEST_LOCALE");
    if (locale.endsWith("CP1251") || locale.endsWith("KOI8-R")) {
        OdStaticRxObject<RxSystemServicesImpl> services;
        QCOMPARE(int(services.systemCodePage()), int(CP_ANSI_1251));
    } else {
        // LC_ALL is forced to C.UTF-8 only while the services are built; the code page is taken
        // then, and the variable is restored before the checks.
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C.UTF-8");
        OdStaticRxObject<RxSystemServicesImpl> services;
        if (saved.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", saved);
        QCOMPARE(int(services.systemCodePage()), int(CP_UNDEFINED));
        // An explicit setting replaces the undefined page taken from the locale.
        services.setSystemCodePage(CP_ANSI_1251);
        QCOMPARE(int(services.systemCodePage()), int(CP_ANSI_1251));
    }
}

// The code page Windows would take for the system locale the environment
// names, whether that locale is installed or not.
void SystemServicesTest::localeCodePage_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcCtype");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("codePage");
    // A null QByteArray, which LocaleEnvironment takes to mean unset.
    const QByteArray none;
    const struct
    {
        const char *locale;
        OdCodePageId codePage;
    } rows[] = {
        {"en_US.UTF-8", CP_ANSI_1252},  {"de_DE.utf8", CP_ANSI_1252},  {"fr_CA.UTF-8", CP_ANSI_1252},
        {"es_ES", CP_ANSI_1252},        {"it_IT.UTF-8", CP_ANSI_1252}, {"nl_BE.UTF-8", CP_ANSI_1252},
        {"pt_BR.UTF-8", CP_ANSI_1252},  {"sv_SE.UTF-8", CP_ANSI_1252}, {"de_DE.UTF-8@euro", CP_ANSI_1252},
        {"ru_RU.UTF-8", CP_ANSI_1251},  {"uk_UA.UTF-8", CP_ANSI_1251}, {"be_BY.UTF-8", CP_ANSI_1251},
        {"bg_BG.UTF-8", CP_ANSI_1251},  {"sr_RS.UTF-8", CP_ANSI_1251}, {"sr_RS.UTF-8@latin", CP_ANSI_1250},
        {"pl_PL.UTF-8", CP_ANSI_1250},  {"cs_CZ.UTF-8", CP_ANSI_1250}, {"sk_SK.UTF-8", CP_ANSI_1250},
        {"hu_HU.UTF-8", CP_ANSI_1250},  {"hr_HR.UTF-8", CP_ANSI_1250}, {"sl_SI.UTF-8", CP_ANSI_1250},
        {"ro_RO.UTF-8", CP_ANSI_1250},  {"el_GR.UTF-8", CP_ANSI_1253}, {"tr_TR.UTF-8", CP_ANSI_1254},
        {"he_IL.UTF-8", CP_ANSI_1255},  {"ar_EG.UTF-8", CP_ANSI_1256}, {"fa_IR.UTF-8", CP_ANSI_1256},
        {"lt_LT.UTF-8", CP_ANSI_1257},  {"lv_LV.UTF-8", CP_ANSI_1257}, {"et_EE.UTF-8", CP_ANSI_1257},
        {"th_TH.UTF-8", CP_ANSI_874},   {"ja_JP.UTF-8", CP_ANSI_932},  {"zh_CN.UTF-8", CP_ANSI_936},
        {"zh_SG.UTF-8", CP_ANSI_936},   {"ko_KR.UTF-8", CP_ANSI_949},  {"zh_TW.UTF-8", CP_ANSI_950},
        {"zh_HK.UTF-8", CP_ANSI_950},
        // A single-byte character set the locale names keeps its own page.
        {"ru_RU.KOI8-R", CP_ANSI_1251}, {"en_US.ISO-8859-5", CP_ANSI_1251}, {"pl_PL.ISO-8859-2", CP_ANSI_1250},
        {"C", CP_UNDEFINED},            {"POSIX", CP_UNDEFINED},       {"C.UTF-8", CP_UNDEFINED},
        {"hi_IN.UTF-8", CP_UNDEFINED},
    };
    for (const auto &row : rows)
        QTest::newRow(row.locale) << none << none << QByteArray(row.locale) << int(row.codePage);
    // LC_ALL wins over LC_CTYPE and LANG: ja_JP gives 932, not the 1251 of ru_RU or the 1252 of
    // de_DE.
    QTest::newRow("LC_ALL first") << QByteArray("ja_JP.UTF-8") << QByteArray("ru_RU.UTF-8")
                                  << QByteArray("de_DE.UTF-8") << int(CP_ANSI_932);
    QTest::newRow("LC_CTYPE before LANG") << none << QByteArray("ru_RU.UTF-8") << QByteArray("de_DE.UTF-8")
                                          << int(CP_ANSI_1251);
    // An empty LC_ALL counts as unset, so LANG decides: el_GR gives 1253.
    QTest::newRow("empty LC_ALL is not set") << QByteArray("") << none << QByteArray("el_GR.UTF-8")
                                             << int(CP_ANSI_1253);
    // LC_ALL=C wins and gives no page, even though LANG names a Western locale.
    QTest::newRow("LC_ALL=C over LANG") << QByteArray("C") << none << QByteArray("de_DE.UTF-8") << int(CP_UNDEFINED);
    QTest::newRow("nothing set") << none << none << none << int(CP_UNDEFINED);
}

void SystemServicesTest::localeCodePage()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcCtype);
    QFETCH(QByteArray, lang);
    QFETCH(int, codePage);
    // Held through unique_ptr so reset() can restore the environment right after the services are
    // built, which shows the page is taken at construction and not at each call.
    std::unique_ptr<LocaleEnvironment> environment(new LocaleEnvironment(lcAll, lcCtype, lang));
    OdStaticRxObject<RxSystemServicesImpl> services;
    environment.reset();
    QCOMPARE(int(services.systemCodePage()), codePage);
}

// A drawing of R2000 that names no code page, read with the services made
// under LANG=en_US.UTF-8, as a Western system would read it: windows-1252
// texts, and an edit written back in it with an escape for what it lacks.
void SystemServicesTest::oldDrawingReadInTheLocalesCodePage()
{
    std::unique_ptr<LocaleEnvironment> environment(new LocaleEnvironment(QByteArray(), QByteArray(), "en_US.UTF-8"));
    OdStaticRxObject<RxSystemServicesImpl> services;
    environment.reset();
    // A header that gives the version and no code page, then one TEXT entity whose string holds a
    // single non-ASCII byte, which must come out as é.
    const std::string drawing = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
                                "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n20\n8\n0\n1\nCaf\xE9\n0\nENDSEC\n0\nEOF\n";
    odInitialize(&services);
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    OdStreamBufPtr in = OdRxObjectImpl<OdMemoryStream>::createObject(drawing);
    // The platform is started with these services only around the read; the database and its
    // entities are still used after odUninitialize().
    db->readFile(in.get());
    odUninitialize();
    OdDbEntityPtr text = db->entityAt(0);
    QCOMPARE(QString::fromStdWString(OdDbText::cast(text.get())->textString().str()), QString::fromUtf8("Café"));
    // oddbEntGet returns a chain of result buffers; the loop walks it to group code 1, the
    // entity's text.
    const OdResBufPtr list = oddbEntGet(text.get());
    OdResBufPtr value = list;
    while (!value.isNull() && value->restype() != 1)
        value = value->next();
    QVERIFY(!value.isNull());
    // Adds a Cyrillic letter, which windows-1252 cannot hold.
    value->setString(od(QString::fromUtf8("Café Ж")));
    QCOMPARE(int(oddbEntMod(text.get(), list.get())), int(eOk));
    OdSmartPtr<OdMemoryStream> out = OdRxObjectImpl<OdMemoryStream>::createObject();
    db->writeFile(out.get());
    // The written drawing equals the input apart from the text line: é stays a single byte and the
    // Cyrillic letter is written as the escape \U+0416.
    QCOMPARE(QByteArray::fromStdString(out->bytes()),
             QByteArray::fromStdString(drawing).replace("Caf\xE9\n", "Caf\xE9 \\U+0416\n"));
}

void SystemServicesTest::formatMessage_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("no error") << 0u << "No error";
    QTest::newRow("end of file") << 46u << "Unexpected end of file";
    QTest::newRow("sharing violation") << 339u << "File sharing violation";
    // Code 911 is still inside the message table, and 912 is the first code past it.
    QTest::newRow("last of the table") << 911u << "Error 911";
    QTest::newRow("past the table") << 912u << "Unknown message (code: 912)";
    // uint(-1) is reported as -1, so the code is shown as a signed number.
    QTest::newRow("negative code") << uint(-1) << "Unknown message (code: -1)";
}

void SystemServicesTest::formatMessage()
{
    QFETCH(uint, code);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdWString(m_services.formatMessage(code).str()), text);
}

void SystemServicesTest::environment()
{
    const OdString name(L"QD_TEST_SYSTEM_SERVICES_VAR");
    OdString value(L"untouched");
    qunsetenv("QD_TEST_SYSTEM_SERVICES_VAR");
    QCOMPARE(m_services.getEnvVar(name, value), eKeyNotFound);
    // A value holding '=' and a non-ASCII character comes back unchanged.
    QCOMPARE(m_services.setEnvVar(name, OdString(L"a=b \x0436")), eOk);
    QCOMPARE(m_services.getEnvVar(name, value), eOk);
    QCOMPARE(value.str(), std::wstring(L"a=b \x0436"));
    // An empty value removes the variable, as "NAME=" does on Windows.
    QCOMPARE(m_services.setEnvVar(name, OdString()), eOk);
    QCOMPARE(m_services.getEnvVar(name, value), eKeyNotFound);
    // Names that are empty or hold '=' are refused with eCantSetEnvVar.
    QCOMPARE(m_services.setEnvVar(OdString(), OdString(L"x")), eCantSetEnvVar);
    QCOMPARE(m_services.setEnvVar(OdString(L"A=B"), OdString(L"x")), eCantSetEnvVar);
    // A variable named QD_TEST_SYSTEM_SERVICES_A with value "B=x" exists; asking for the name
    // "QD_TEST_SYSTEM_SERVICES_A=B" must not find it by splitting at '='.
    qputenv("QD_TEST_SYSTEM_SERVICES_A", "B=x");
    QCOMPARE(m_services.getEnvVar(OdString(L"QD_TEST_SYSTEM_SERVICES_A=B"), value), eKeyNotFound);
}

void SystemServicesTest::fileFacts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath("b.txt"), "0123456789");
    writeFile(dir.filePath("c.txt"), "012");
    writeFile(dir.filePath("[x].dat"), "01234");
    QCOMPARE(m_services.getFileSize(od(dir.filePath("b.txt"))), OdInt64(10));
    // A missing file gives -1, and a folder gives 0.
    QCOMPARE(m_services.getFileSize(od(dir.filePath("missing"))), OdInt64(-1));
    QCOMPARE(m_services.getFileSize(od(dir.path())), OdInt64(0));
    // Both b.txt (10 bytes) and c.txt (3 bytes) match these patterns, and the size returned is
    // b.txt's 10.
    QCOMPARE(m_services.getFileSize(od(dir.filePath("*.txt"))), OdInt64(10));
    QCOMPARE(m_services.getFileSize(od(dir.filePath("?.txt"))), OdInt64(10));
    // Gives 5 because the brackets are taken literally and match "[x].dat"; read as a character
    // class, the pattern would match no file and give -1.
    QCOMPARE(m_services.getFileSize(od(dir.filePath("[x]*"))), OdInt64(5));
    QCOMPARE(m_services.getFileSize(od(dir.filePath("*.none"))), OdInt64(-1));

    const OdInt64 now = OdInt64(std::time(nullptr));
    // Times are seconds since the epoch; one minute of slack covers a slow run.
    QVERIFY(qAbs(m_services.getFileMTime(od(dir.filePath("b.txt"))) - now) < 60);
    QVERIFY(qAbs(m_services.getFileCTime(od(dir.filePath("b.txt"))) - now) < 60);
    QCOMPARE(m_services.getFileMTime(od(dir.filePath("missing"))), OdInt64(-1));
    QCOMPARE(m_services.getFileCTime(od(dir.filePath("missing"))), OdInt64(-1));
}

void SystemServicesTest::accessFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("granted");
    // An access of 0 asks only whether the file exists.
    const int read = int(OdFile::kFileRead), write = int(OdFile::kFileWrite);
    QTest::newRow("file, existence") << "file" << 0 << true;
    QTest::newRow("file, read") << "file" << read << true;
    QTest::newRow("file, read and write") << "file" << (read | write) << true;
    QTest::newRow("missing") << "missing" << read << false;
    // A folder is refused even when only its existence is asked.
    QTest::newRow("folder") << "folder" << 0 << false;
    QTest::newRow("read-only file, write") << "readonly" << write << false;
}

void SystemServicesTest::accessFile()
{
    QFETCH(QString, name);
    QFETCH(int, access);
    QFETCH(bool, granted);
    // The super-user can write past permission bits, so the read-only row would pass for the wrong
    // reason.
    if (name == "readonly" && ::geteuid() == 0)
        QSKIP("the super-user may write any file");
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
    writeFile(dir.filePath("readonly"), "x");
    // Owner read only, so a request to write must be refused.
    QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner);
    QDir(dir.path()).mkdir("folder");
    QCOMPARE(m_services.accessFile(od(dir.filePath(name)), access), granted);
}

void SystemServicesTest::createFileKind()
{
    QTemporaryDir dir;
    const OdString path = od(dir.filePath("f.bin"));
    // Asking for write access gives an OdWrFileBuf.
    OdStreamBufPtr written = m_services.createFile(path, OdFile::kFileWrite, OdFile::kShareDenyNo, OdFile::kCreateAlways);
    QVERIFY(dynamic_cast<OdWrFileBuf *>(written.get()));
    written->putBytes("abc", 3);
    // The writer's reference is dropped before the same path is opened again for reading.
    written.release();
    OdStreamBufPtr read = m_services.createFile(path, OdFile::kFileRead, OdFile::kShareDenyWrite, OdFile::kOpenExisting);
    QVERIFY(dynamic_cast<OdRdFileBuf *>(read.get()));
    // A length of 3 shows the three bytes were on disk by the time the file was opened for
    // reading.
    QCOMPARE(read->length(), OdUInt64(3));
    try {
        m_services.createFile(OdString(), OdFile::kFileRead, OdFile::kShareDenyNo, OdFile::kOpenExisting);
        QFAIL("an empty name opened");
    } catch (const OdError &error) {
        // An empty name throws an OdError with eNoFileName instead of returning a null stream.
        QCOMPARE(error.code(), eNoFileName);
    }
}

void SystemServicesTest::platformForgetsServices()
{
    OdSmartPtr<ExSystemServices> services = OdRxObjectImpl<ExSystemServices>::createObject();
    odInitialize(services.get());
    // After odInitialize the platform hands back these same services.
    QCOMPARE(odrxSystemServices(), static_cast<OdRxSystemServices *>(services.get()));
    services.release();
    // Dropping the test's last reference destroys the services, and the platform then returns null
    // instead of a pointer to the freed object.
    QCOMPARE(odrxSystemServices(), static_cast<OdRxSystemServices *>(nullptr));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(SystemServicesTest)
#include "tst_systemservices.moc"
