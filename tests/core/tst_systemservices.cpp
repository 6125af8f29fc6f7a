// The system services: code pages, message texts, environment variables, file
// facts and the choice of stream, and the platform forgetting them as they go.
#include "ExSystemServices.h"
#include "OdRdFileBuf.h"
#include "OdWrFileBuf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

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
    void formatMessage_data();
    void formatMessage();
    void environment();
    void fileFacts();
    void accessFile_data();
    void accessFile();
    void createFileKind();
    void platformForgetsServices();

private:
    OdStaticRxObject<ExSystemServices> m_services;
};

void SystemServicesTest::codePageOfAnsi_data()
{
    QTest::addColumn<uint>("windows");
    QTest::addColumn<int>("codePage");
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
    QCOMPARE(int(RxSystemServicesImpl::codePageOfAnsi(windows)), codePage);
}

void SystemServicesTest::ansiCodePageOfCodeset_data()
{
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<uint>("windows");
    QTest::newRow("CP1251") << QByteArray("CP1251") << 1251u;
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << 1251u;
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
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C.UTF-8");
        OdStaticRxObject<RxSystemServicesImpl> services;
        if (saved.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", saved);
        QCOMPARE(int(services.systemCodePage()), int(CP_UNDEFINED));
        services.setSystemCodePage(CP_ANSI_1251);
        QCOMPARE(int(services.systemCodePage()), int(CP_ANSI_1251));
    }
}

void SystemServicesTest::formatMessage_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("no error") << 0u << "No error";
    QTest::newRow("end of file") << 46u << "Unexpected end of file";
    QTest::newRow("sharing violation") << 339u << "File sharing violation";
    QTest::newRow("last of the table") << 911u << "Error 911";
    QTest::newRow("past the table") << 912u << "Unknown message (code: 912)";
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
    QCOMPARE(m_services.setEnvVar(name, OdString(L"a=b \x0436")), eOk);
    QCOMPARE(m_services.getEnvVar(name, value), eOk);
    QCOMPARE(value.str(), std::wstring(L"a=b \x0436"));
    // An empty value removes the variable, as "NAME=" does on Windows.
    QCOMPARE(m_services.setEnvVar(name, OdString()), eOk);
    QCOMPARE(m_services.getEnvVar(name, value), eKeyNotFound);
    QCOMPARE(m_services.setEnvVar(OdString(), OdString(L"x")), eCantSetEnvVar);
    QCOMPARE(m_services.setEnvVar(OdString(L"A=B"), OdString(L"x")), eCantSetEnvVar);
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
    QCOMPARE(m_services.getFileSize(od(dir.filePath("missing"))), OdInt64(-1));
    QCOMPARE(m_services.getFileSize(od(dir.path())), OdInt64(0));
    QCOMPARE(m_services.getFileSize(od(dir.filePath("*.txt"))), OdInt64(10));
    QCOMPARE(m_services.getFileSize(od(dir.filePath("?.txt"))), OdInt64(10));
    QCOMPARE(m_services.getFileSize(od(dir.filePath("[x]*"))), OdInt64(5));
    QCOMPARE(m_services.getFileSize(od(dir.filePath("*.none"))), OdInt64(-1));

    const OdInt64 now = OdInt64(std::time(nullptr));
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
    const int read = int(OdFile::kFileRead), write = int(OdFile::kFileWrite);
    QTest::newRow("file, existence") << "file" << 0 << true;
    QTest::newRow("file, read") << "file" << read << true;
    QTest::newRow("file, read and write") << "file" << (read | write) << true;
    QTest::newRow("missing") << "missing" << read << false;
    QTest::newRow("folder") << "folder" << 0 << false;
    QTest::newRow("read-only file, write") << "readonly" << write << false;
}

void SystemServicesTest::accessFile()
{
    QFETCH(QString, name);
    QFETCH(int, access);
    QFETCH(bool, granted);
    if (name == "readonly" && ::geteuid() == 0)
        QSKIP("the super-user may write any file");
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
    writeFile(dir.filePath("readonly"), "x");
    QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner);
    QDir(dir.path()).mkdir("folder");
    QCOMPARE(m_services.accessFile(od(dir.filePath(name)), access), granted);
}

void SystemServicesTest::createFileKind()
{
    QTemporaryDir dir;
    const OdString path = od(dir.filePath("f.bin"));
    OdStreamBufPtr written = m_services.createFile(path, OdFile::kFileWrite, OdFile::kShareDenyNo, OdFile::kCreateAlways);
    QVERIFY(dynamic_cast<OdWrFileBuf *>(written.get()));
    written->putBytes("abc", 3);
    written.release();
    OdStreamBufPtr read = m_services.createFile(path, OdFile::kFileRead, OdFile::kShareDenyWrite, OdFile::kOpenExisting);
    QVERIFY(dynamic_cast<OdRdFileBuf *>(read.get()));
    QCOMPARE(read->length(), OdUInt64(3));
    try {
        m_services.createFile(OdString(), OdFile::kFileRead, OdFile::kShareDenyNo, OdFile::kOpenExisting);
        QFAIL("an empty name opened");
    } catch (const OdError &error) {
        QCOMPARE(error.code(), eNoFileName);
    }
}

void SystemServicesTest::platformForgetsServices()
{
    OdSmartPtr<ExSystemServices> services = OdRxObjectImpl<ExSystemServices>::createObject();
    odInitialize(services.get());
    QCOMPARE(odrxSystemServices(), static_cast<OdRxSystemServices *>(services.get()));
    services.release();
    QCOMPARE(odrxSystemServices(), static_cast<OdRxSystemServices *>(nullptr));
}

QTEST_GUILESS_MAIN(SystemServicesTest)
#include "tst_systemservices.moc"
