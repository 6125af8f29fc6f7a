// The file streams: opening rules and share modes (within the process and
// with another process), mapped and unmapped reads, seeks, copies, the write
// buffer, failed writes, rewriting a file through a temporary file, and a
// writer that gives up completing nothing.
#include "ExSystemServices.h"
#include "FileSizeLimit.h"
#include "TestUsers.h"
#include "OdRdFileBuf.h"
#include "OdWrFileBuf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "EventWait.h"

namespace {

// Access bits for the streams; rows combine them with | to ask for reading and writing together.
const OdUInt32 kRead = OdFile::kFileRead;
const OdUInt32 kWrite = OdFile::kFileWrite;
// Length of the file "f" that openPatternFile writes; the read, seek and copy rows are built
// around it, e.g. position 990 plus 10 bytes ends exactly at 1000.
const int kPatternSize = 1000;

// Goes through std::wstring, so paths with non-ASCII characters reach OdString as wide characters.
OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// Inside a void helper, a failing QVERIFY or QCOMPARE returns from the helper and marks the test
// failed; the calling test goes on running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened yields the marker "<unreadable>" rather than an empty array, so a
// missing file never compares equal to an expected empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Bytes that differ from their neighbours and repeat only every 251 bytes.
QByteArray pattern(int size, int seed = 0)
{
    // Each byte is (index + seed) mod 251, e.g. seed 3 gives 3, 4, … at the start and 0 at index
    // 248. Since 8192 mod 251 is 160, bytes one buffer length apart differ, so a block written at
    // the wrong place shows.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i + seed) % 251);
    return bytes;
}

// Writes the script `writes` to `stream`: n > 0 is one putBytes of n bytes,
// n < 0 is -n calls of putByte. Answers the bytes written.
QByteArray writeScript(OdStreamBuf *stream, const QList<int> &writes)
{
    // Each part is seeded with the count already written, so the parts join into one unbroken
    // pattern: {-5, 10000} answers exactly pattern(10005).
    QByteArray written;
    for (int n : writes) {
        const QByteArray part = pattern(qAbs(n), written.size());
        if (n > 0) {
            // A positive n goes out as one block; a zero n takes the other branch and writes
            // nothing.
            stream->putBytes(part.constData(), OdUInt32(n));
        } else {
            for (char byte : part)
                stream->putByte(OdUInt8(byte));
        }
        written += part;
    }
    return written;
}

// The result code `work` raises, 0 when it raises nothing.
int codeOf(const std::function<void()> &work)
{
    // Only OdError is caught; any other exception leaves codeOf and reaches the test itself.
    try {
        work();
    } catch (const OdError &error) {
        return error.code();
    }
    return 0;
}

// The text of the error `work` raises, empty when it raises nothing.
QString descriptionOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const OdError &error) {
        // The description is a wide string, so it is converted with fromStdWString.
        return QString::fromStdWString(error.description().c_str());
    }
    return QString();
}

// A stream that keeps what is written to it.
class MemorySink : public OdStreamBuf
{
public:
    // Only putBytes is overridden, so any other call reaches OdStreamBuf's own versions; the tests
    // compare bytes with the copied range of the pattern.
    void putBytes(const void *buffer, OdUInt32 count) override
    {
        bytes.append(static_cast<const char *>(buffer), int(count));
    }
    // Grows with each putBytes call, in call order, and is never cleared.
    QByteArray bytes;
};

// Run as "<test> --hold <file>": holds the file open for reading, denying
// reading and writing to others, until its standard input ends.
int holdFile(const char *path)
{
    // Runs in a child process started by sharingWithAnotherProcess; the stream lives until the
    // function returns, so the file stays held for the whole wait below.
    OdSmartPtr<OdRdFileBuf> stream = OdRxObjectImpl<OdRdFileBuf>::createObject();
    try {
        // A missing or refused file prints "failed" with the code and exits with 1, which the
        // parent sees as a wrong first line of output.
        stream->open(OdString(path), OdFile::kShareDenyReadWrite, kRead, OdFile::kOpenExisting);
    } catch (const OdError &error) {
        std::printf("failed %d\n", int(error.code()));
        return 1;
    }
    // Printed and flushed only after the open succeeded; the parent waits for this line before its
    // own opens, so it never tries them before the child holds the file.
    std::printf("held\n");
    std::fflush(stdout);
    // Reads until the parent closes the child's standard input; only then does the function return
    // and the stream close.
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

// Run as "<test> --rewrite <file>": writes the file anew ("fresh") through a
// stream that replaces it, as a save does; what the save tells goes to standard error.
int rewriteFile(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    OdSmartPtr<OdWrFileBuf> stream = OdRxObjectImpl<OdWrFileBuf>::createObject();
    try {
        // kCreateAlways over the existing file, as a save does; the parent then checks owner,
        // group, mode, inode flags and extended attributes of the result.
        stream->open(OdString(argv[2]), OdFile::kShareDenyReadWrite, kWrite, OdFile::kCreateAlways);
        stream->putBytes("fresh", 5);
        stream->close();
    } catch (const OdError &error) {
        // %ls prints the wide description; a save that succeeds but keeps less also writes its
        // message to standard error, which the parent searches.
        std::fprintf(stderr, "failed: %ls\n", error.description().c_str());
        return 1;
    }
    return 0;
}

// Every extended attribute of the file at `path`, by name.
QMap<QByteArray, QByteArray> extendedAttributes(const QString &path)
{
    // listxattr fills `names` with NUL-terminated names; a failure (-1) is clamped to 0 and
    // answers an empty map. Values longer than 64 KiB are not expected here.
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray file = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(file.constData(), names.data(), size_t(names.size()));
    // The list ends with a NUL, so split leaves a trailing empty piece, which the check below
    // skips.
    for (const QByteArray &name : names.left(int(qMax<ssize_t>(size, 0))).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        // A getxattr failure is clamped to 0 and stores an empty value under the name, so the name
        // still counts in the comparison.
        const ssize_t length = ::getxattr(file.constData(), name.constData(), value.data(), size_t(value.size()));
        attributes.insert(name, value.left(int(qMax<ssize_t>(length, 0))));
    }
    return attributes;
}

// The bytes of an access control list as the system keeps it in
// system.posix_acl_access: the owner rw-, the user `reader` r--, the group rw-,
// the mask rw-, others r-- (the mode 0664 with one named reader).
QByteArray aclWithReader(uid_t reader)
{
    // Two 16-bit fields and one 32-bit field: eight bytes with no padding, appended raw in the
    // machine's byte order, entry after entry.
    struct Entry
    {
        quint16 tag;
        quint16 permissions;
        quint32 id;
    };
    // The id of entries that name no user.
    const quint32 none = 0xffffffffu;
    const Entry entries[] = {{0x01, 6, none}, {0x02, 4, quint32(reader)}, {0x04, 6, none}, {0x10, 6, none}, {0x20, 4, none}};
    QByteArray bytes;
    // The list starts with a 32-bit version header ahead of the entries, so the first entry begins
    // at byte 4.
    const quint32 version = 2;
    bytes.append(reinterpret_cast<const char *>(&version), sizeof version);
    for (const Entry &entry : entries)
        bytes.append(reinterpret_cast<const char *>(&entry), sizeof entry);
    return bytes;
}

} // namespace

// Each test function gets its own empty temporary folder from init; files are named relative to it
// through path().
class FileStreamsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt's test mode points QStandardPaths at test locations, so code under test does not touch
    // the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void openErrors_data();
    void openErrors();
    void sharing_data();
    void sharing();
    void sharingWithAnotherProcess();
    void notRegularFiles_data();
    void notRegularFiles();
    void reads_data();
    void reads();
    void seeks_data();
    void seeks();
    void copyDataTo_data();
    void copyDataTo();
    void writeBuffer_data();
    void writeBuffer();
    void roundTrip();
    void emptyFile();
    void failedWrite_data();
    void failedWrite();
    void shortenedMappedFile();
    void rewrite_data();
    void rewrite();
    void exceptionAbandonsTheFile_data();
    void exceptionAbandonsTheFile();
    void rewriteKeepsWhatTheFileWas_data();
    void rewriteKeepsWhatTheFileWas();

private:
    // Takes the share mode and disposition as plain ints so data rows can carry raw numbers; it
    // raises whatever createFile raises.
    OdStreamBufPtr open(const QString &name, OdUInt32 access, int share, int disposition);
    // The file "f" of kPatternSize pattern bytes, open in a mapped read stream
    // or in a read/write stream that reads through system calls.
    OdStreamBufPtr openPatternFile(bool mapped);
    // Valid only after init has set m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Held as a static object, so reference counting never deletes it; all createFile calls in
    // these tests go through it.
    OdStaticRxObject<ExSystemServices> m_services;
    // Replaced on each init; deleting the previous QTemporaryDir removes the previous test's
    // folder with everything left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void FileStreamsTest::init()
{
    // A fresh folder per test function, so entry-list checks see only what that test and the
    // streams made.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

OdStreamBufPtr FileStreamsTest::open(const QString &name, OdUInt32 access, int share, int disposition)
{
    return m_services.createFile(od(path(name)), access, OdFile::FileShareMode(share),
                                 OdFile::FileCreationDisposition(disposition));
}

OdStreamBufPtr FileStreamsTest::openPatternFile(bool mapped)
{
    writeFile(path("f"), pattern(kPatternSize));
    // A mapped stream is opened for reading only; adding the write bit gives the stream that reads
    // through system calls.
    OdStreamBufPtr stream = open("f", mapped ? kRead : kRead | kWrite, 0x40, 3);
    // dynamic_cast gives null when the stream is not an OdRdFileBuf, which the next line counts as
    // not mapped.
    const OdRdFileBuf *reader = dynamic_cast<OdRdFileBuf *>(stream.get());
    // A stream of the wrong kind answers null, so the caller's QVERIFY(stream) fails instead of
    // testing the other read path.
    return (reader && reader->isMapped()) == mapped ? stream : OdStreamBufPtr();
}

void FileStreamsTest::openErrors_data()
{
    QTest::addColumn<QString>("target"); // "file" (holding "old"), "missing", "folder" or "" (no name)
    QTest::addColumn<QString>("stream"); // "any" (createFile), "read" or "write" made directly
    QTest::addColumn<uint>("access");
    QTest::addColumn<int>("disposition");
    QTest::addColumn<int>("code");
    // The disposition numbers go by the row names: 1 create new, 2 create always, 3 open existing,
    // 4 open or create, 5 truncate existing.
    QTest::newRow("missing file") << "missing" << "any" << kRead << 3 << int(eFileNotFound);
    QTest::newRow("missing file, truncate") << "missing" << "any" << kWrite << 5 << int(eFileNotFound);
    QTest::newRow("create new over a file") << "file" << "any" << kWrite << 1 << int(eCantOpenFile);
    QTest::newRow("read only, create always") << "file" << "any" << kRead << 2 << int(eFileAccessErr);
    QTest::newRow("read only, truncate existing") << "file" << "any" << kRead << 5 << int(eFileAccessErr);
    QTest::newRow("read stream with the write bit") << "file" << "read" << (kRead | kWrite) << 3 << int(eCantOpenFile);
    QTest::newRow("write stream for reading only") << "file" << "write" << kRead << 3 << int(eCantOpenFile);
    QTest::newRow("unknown disposition") << "file" << "any" << kWrite << 6 << int(eCantOpenFile);
    QTest::newRow("folder") << "folder" << "any" << kRead << 3 << int(eFileAccessErr);
    QTest::newRow("folder, write") << "folder" << "any" << kWrite << 4 << int(eFileAccessErr);
    QTest::newRow("no name") << "" << "any" << kRead << 3 << int(eNoFileName);
}

void FileStreamsTest::openErrors()
{
    QFETCH(QString, target);
    QFETCH(QString, stream);
    QFETCH(uint, access);
    QFETCH(int, disposition);
    QFETCH(int, code);
    // Each row runs against a folder holding exactly the file "file" and the folder "folder".
    writeFile(path("file"), "old");
    QDir(m_dir->path()).mkdir("folder");
    // An empty target gives a null OdString, the case that must raise eNoFileName.
    const OdString name = target.isEmpty() ? OdString() : od(path(target));
    const auto share = OdFile::kShareDenyNo;
    const auto how = OdFile::FileCreationDisposition(disposition);
    // The returned stream, if any, is discarded at once; only the raised code counts.
    const int raised = codeOf([&] {
        if (stream == "read")
            OdRxObjectImpl<OdRdFileBuf>::createObject()->open(name, share, access, how);
        else if (stream == "write")
            OdRxObjectImpl<OdWrFileBuf>::createObject()->open(name, share, access, how);
        else
            m_services.createFile(name, access, share, how);
    });
    QCOMPARE(raised, code);
    // Whatever failed, "file" keeps its content, "missing" is not created, and no temporary or
    // other entry is left behind.
    QCOMPARE(readFile(path("file")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("missing")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"file", "folder"}));
}

void FileStreamsTest::sharing_data()
{
    QTest::addColumn<uint>("firstAccess");
    QTest::addColumn<int>("firstShare");
    QTest::addColumn<uint>("secondAccess");
    QTest::addColumn<int>("secondShare");
    QTest::addColumn<int>("secondDisposition");
    QTest::addColumn<int>("code");
    const uint r = kRead, w = kWrite, rw = kRead | kWrite;
    // Each row keeps the first stream open while the second open is tried, then tries again once
    // the first is gone.
    QTest::newRow("deny all, then read") << r << 0x10 << r << 0x40 << 3 << int(eSharingViolation);
    QTest::newRow("deny all, then write") << r << 0x10 << w << 0x40 << 3 << int(eSharingViolation);
    QTest::newRow("deny write, then read") << r << 0x20 << r << 0x20 << 3 << 0;
    QTest::newRow("deny write, then write") << r << 0x20 << w << 0x40 << 3 << int(eSharingViolation);
    QTest::newRow("deny write, then rewrite") << r << 0x20 << w << 0x40 << 2 << int(eSharingViolation);
    QTest::newRow("deny write, then truncate") << r << 0x20 << w << 0x40 << 5 << int(eSharingViolation);
    QTest::newRow("deny read, then read") << r << 0x30 << r << 0x40 << 3 << int(eSharingViolation);
    QTest::newRow("deny read, then write") << r << 0x30 << w << 0x40 << 3 << 0;
    QTest::newRow("reading, then deny read") << r << 0x40 << r << 0x30 << 3 << int(eSharingViolation);
    QTest::newRow("writing, then deny write") << w << 0x40 << r << 0x20 << 3 << int(eSharingViolation);
    QTest::newRow("two writers sharing") << w << 0x40 << w << 0x40 << 3 << 0;
    QTest::newRow("writer, then writer denying write") << w << 0x40 << w << 0x20 << 3 << int(eSharingViolation);
    QTest::newRow("two readers and writers sharing") << rw << 0x40 << rw << 0x40 << 3 << 0;
}

void FileStreamsTest::sharing()
{
    QFETCH(uint, firstAccess);
    QFETCH(int, firstShare);
    QFETCH(uint, secondAccess);
    QFETCH(int, secondShare);
    QFETCH(int, secondDisposition);
    QFETCH(int, code);
    writeFile(path("f"), "old");
    OdStreamBufPtr first = open("f", firstAccess, firstShare, 3);
    QCOMPARE(codeOf([&] { open("f", secondAccess, secondShare, secondDisposition); }), code);
    // Even the refused rewrite and truncate dispositions must leave the content untouched.
    QCOMPARE(readFile(path("f")), QByteArray("old"));
    // The first stream gone, the second opens.
    first.release();
    // With the first stream released the same open succeeds, so a violation above came from the
    // first stream alone.
    QCOMPARE(codeOf([&] { open("f", secondAccess, secondShare, secondDisposition); }), 0);
}

void FileStreamsTest::sharingWithAnotherProcess()
{
    writeFile(path("f"), "old");
    QProcess holder;
    // The child is this same binary; main sees "--hold" and runs holdFile instead of the tests.
    holder.start(QCoreApplication::applicationFilePath(), {"--hold", path("f")});
    QVERIFY(holder.waitForStarted(kEventWait));
    // Waits for the child's "held" line, so the opens below run only while the file is held.
    QVERIFY(holder.waitForReadyRead(kEventWait));
    QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));
    QCOMPARE(codeOf([&] { open("f", kRead, 0x40, 3); }), int(eSharingViolation));
    // Create always, the disposition a save uses, is refused as well while another process holds
    // the file.
    QCOMPARE(codeOf([&] { open("f", kWrite, 0x40, 2); }), int(eSharingViolation));
    QVERIFY2(descriptionOf([&] { open("f", kRead, 0x40, 3); })
                 .endsWith(QStringLiteral("(The process cannot access the file because it is being used by another process.)")),
             qPrintable(descriptionOf([&] { open("f", kRead, 0x40, 3); })));
    QCOMPARE(readFile(path("f")), QByteArray("old"));
    // Ends the child's standard input, so its read loop sees EOF, its stream closes and it exits
    // with 0.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kEventWait));
    QCOMPARE(holder.exitCode(), 0);
    // Once the child has exited, the same open succeeds.
    QCOMPARE(codeOf([&] { open("f", kRead, 0x40, 3); }), 0);
}

// A pipe or a device named as a drawing is refused at once, for reading and for writing,
// and left as it is; opening a pipe never waits for the other end.
void FileStreamsTest::notRegularFiles_data()
{
    QTest::addColumn<QString>("kind"); // "pipe" or "device"
    QTest::addColumn<uint>("access");
    QTest::addColumn<int>("disposition");
    const uint r = kRead, w = kWrite, rw = kRead | kWrite;
    // Each kind gets the same six rows of access and disposition.
    for (const QString kind : {"pipe", "device"}) {
        QTest::addRow("%s, read", qPrintable(kind)) << kind << r << 3;
        QTest::addRow("%s, read or create", qPrintable(kind)) << kind << r << 4;
        QTest::addRow("%s, write in place", qPrintable(kind)) << kind << w << 3;
        QTest::addRow("%s, read and write", qPrintable(kind)) << kind << rw << 4;
        QTest::addRow("%s, rewrite", qPrintable(kind)) << kind << w << 2;
        QTest::addRow("%s, truncate", qPrintable(kind)) << kind << w << 5;
    }
}

void FileStreamsTest::notRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(uint, access);
    QFETCH(int, disposition);
    // The name ends in .dxf, as a drawing would, yet is no regular file.
    const QString name = path("x.dxf");
    // The device case is a symbolic link to /dev/zero, so the name resolves to a character device.
    if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", name));
    // A blocking open of a pipe with no writer would hang here rather than fail.
    const QString text = descriptionOf([&] { open("x.dxf", access, 0x40, disposition); });
    QCOMPARE(codeOf([&] { open("x.dxf", access, 0x40, disposition); }), int(eCantOpenFile));
    // arg(kind) gives "(it is a pipe, not a file)" or "(it is a device, not a file)".
    QVERIFY2(text.endsWith(QStringLiteral("(it is a %1, not a file)").arg(kind)), qPrintable(text));
    QVERIFY2(text.contains(name), qPrintable(text));
    // stat follows the link, so for the device it checks /dev/zero; the pipe must still be a pipe,
    // not replaced by a regular file.
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
    QVERIFY(kind == "pipe" ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
    // QDir::System makes special files such as the pipe appear; the listing shows that no
    // temporary or replacement was made beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"x.dxf"});
}

void FileStreamsTest::reads_data()
{
    QTest::addColumn<bool>("mapped"); // false: a read/write stream reading through system calls
    QTest::addColumn<qint64>("position");
    QTest::addColumn<uint>("count");
    QTest::addColumn<int>("code");
    for (bool mapped : {true, false}) {
        const char *kind = mapped ? "mapped" : "unmapped";
        // 990 + 10 reaches the end exactly and succeeds; 991 + 10 would need byte 1000 and fails;
        // zero bytes at 1000 succeed.
        QTest::addRow("%s, start", kind) << mapped << qint64(0) << 10u << 0;
        QTest::addRow("%s, to the end", kind) << mapped << qint64(990) << 10u << 0;
        QTest::addRow("%s, one past the end", kind) << mapped << qint64(991) << 10u << int(eEndOfFile);
        QTest::addRow("%s, nothing at the end", kind) << mapped << qint64(1000) << 0u << 0;
        QTest::addRow("%s, past the end", kind) << mapped << qint64(1010) << 1u << int(eEndOfFile);
        // 10 + 0xffffffff is far beyond 1000, testing the largest count a caller can pass.
        QTest::addRow("%s, largest count", kind) << mapped << qint64(10) << 0xffffffffu << int(eEndOfFile);
    }
    // Position plus count beyond 2^63 must not wrap into the file.
    QTest::newRow("mapped, hostile position") << true << qint64(INT64_MAX - 7) << 16u << int(eEndOfFile);
}

void FileStreamsTest::reads()
{
    QFETCH(bool, mapped);
    QFETCH(qint64, position);
    QFETCH(uint, count);
    QFETCH(int, code);
    const QByteArray content = pattern(kPatternSize);
    OdStreamBufPtr stream = openPatternFile(mapped);
    QVERIFY(stream);
    // seek itself accepts positions past the end, e.g. 1010; only the read fails.
    QCOMPARE(stream->seek(position, OdDb::kSeekFromStart), OdUInt64(position));
    // A failing read may still fill what the file holds: room for all of it.
    QByteArray bytes(code ? content.size() : int(count), '\0');
    QCOMPARE(codeOf([&] { stream->getBytes(bytes.data(), count); }), code);
    if (code == 0) {
        // Success copies bytes position to position + count of the pattern and advances the
        // position by count, e.g. 990 → 1000.
        QCOMPARE(bytes, content.mid(int(position), int(count)));
        QCOMPARE(stream->tell(), OdUInt64(position) + count);
    }
}

void FileStreamsTest::seeks_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<int>("from");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("expected"); // the new position; -1: raises eFileInternalErr
    for (bool mapped : {true, false}) {
        const char *kind = mapped ? "mapped" : "unmapped";
        // Every seek starts from position 100: from position +5 gives 105, from end −10 gives 990,
        // from position −101 would give −1 and fails.
        QTest::addRow("%s, from start", kind) << mapped << 0 << qint64(5) << qint64(5);
        QTest::addRow("%s, from position", kind) << mapped << 1 << qint64(5) << qint64(105);
        QTest::addRow("%s, back from end", kind) << mapped << 2 << qint64(-10) << qint64(990);
        QTest::addRow("%s, past the end", kind) << mapped << 2 << qint64(10) << qint64(1010);
        QTest::addRow("%s, before the start", kind) << mapped << 1 << qint64(-101) << qint64(-1);
        QTest::addRow("%s, negative from start", kind) << mapped << 0 << qint64(-1) << qint64(-1);
    }
    // Only the mapped stream has rows at the int64 limit: INT64_MAX from start is kept as is,
    // while the end (1000) plus INT64_MAX overflows and fails.
    QTest::newRow("mapped, largest position") << true << 0 << qint64(INT64_MAX) << qint64(INT64_MAX);
    QTest::newRow("mapped, beyond the largest") << true << 2 << qint64(INT64_MAX) << qint64(-1);
    // An unknown origin: the mapped stream stays, the unmapped one counts from the start.
    QTest::newRow("mapped, unknown origin") << true << 7 << qint64(5) << qint64(100);
    QTest::newRow("unmapped, unknown origin") << false << 7 << qint64(5) << qint64(5);
}

void FileStreamsTest::seeks()
{
    QFETCH(bool, mapped);
    QFETCH(int, from);
    QFETCH(qint64, offset);
    QFETCH(qint64, expected);
    OdStreamBufPtr stream = openPatternFile(mapped);
    QVERIFY(stream);
    // A known base for the relative rows and for checking that a failing seek leaves the position
    // where it was.
    stream->seek(100, OdDb::kSeekFromStart);
    OdUInt64 position = 0;
    const int code = codeOf([&] { position = stream->seek(offset, OdDb::FilerSeekType(from)); });
    if (expected < 0) {
        QCOMPARE(code, int(eFileInternalErr));
        QCOMPARE(stream->tell(), OdUInt64(100));
        return;
    }
    QCOMPARE(code, 0);
    QCOMPARE(position, OdUInt64(expected));
    QCOMPARE(stream->tell(), OdUInt64(expected));
    // At or beyond 1000 the stream reports end of file, and a single-byte read then raises
    // eEndOfFile.
    QCOMPARE(stream->isEof(), expected >= kPatternSize);
    if (expected >= kPatternSize)
        QCOMPARE(codeOf([&] { stream->getByte(); }), int(eEndOfFile));
}

void FileStreamsTest::copyDataTo_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<qulonglong>("from");
    QTest::addColumn<qulonglong>("to");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("copiedFrom"); // the copied range of the content
    QTest::addColumn<int>("copiedTo");
    for (bool mapped : {true, false}) {
        const char *kind = mapped ? "mapped" : "unmapped";
        // From and to both 0 copy from the current position, 900, to the end: bytes 900..1000.
        QTest::addRow("%s, position to end", kind) << mapped << 0ull << 0ull << 0 << 900 << 1000;
        QTest::addRow("%s, range", kind) << mapped << 10ull << 20ull << 0 << 10 << 20;
        QTest::addRow("%s, whole file", kind) << mapped << 0ull << 1000ull << 0 << 0 << 1000;
        // A reversed range copies nothing and raises nothing.
        QTest::addRow("%s, reversed", kind) << mapped << 20ull << 10ull << 0 << 0 << 0;
        // An end of 1001 lies one past the 1000 bytes and raises eEndOfFile; so does the largest
        // end, with nothing delivered to the sink.
        QTest::addRow("%s, past the end", kind) << mapped << 10ull << 1001ull << int(eEndOfFile) << 0 << 0;
        QTest::addRow("%s, hostile end", kind) << mapped << 10ull << ~0ull << int(eEndOfFile) << 0 << 0;
    }
}

void FileStreamsTest::copyDataTo()
{
    QFETCH(bool, mapped);
    QFETCH(qulonglong, from);
    QFETCH(qulonglong, to);
    QFETCH(int, code);
    QFETCH(int, copiedFrom);
    QFETCH(int, copiedTo);
    const QByteArray content = pattern(kPatternSize);
    OdStreamBufPtr stream = openPatternFile(mapped);
    QVERIFY(stream);
    // The position before the copy is 900, which the rows and the checks below rely on.
    stream->seek(900, OdDb::kSeekFromStart);
    OdStaticRxObject<MemorySink> sink;
    QCOMPARE(codeOf([&] { stream->copyDataTo(&sink, from, to); }), code);
    QCOMPARE(sink.bytes, content.mid(copiedFrom, copiedTo - copiedFrom));
    // The mapped stream copies without moving; the other reads up to the end of the range.
    if (mapped || copiedTo == copiedFrom)
        QCOMPARE(stream->tell(), OdUInt64(900));
    else
        QCOMPARE(stream->tell(), OdUInt64(copiedTo));
    // A null target raises eNullObjectPointer, even for a range that lies inside the file.
    QCOMPARE(codeOf([&] { stream->copyDataTo(nullptr, 0, 10); }), int(eNullObjectPointer));
}

void FileStreamsTest::writeBuffer_data()
{
    QTest::addColumn<QList<int>>("writes"); // see writeScript
    QTest::addColumn<qint64>("onDisk");     // the file's size before close
    QTest::addColumn<qint64>("position");
    // The rows show a buffer of 8192 bytes: 8192 single bytes stay off the disk, and the 8193rd
    // byte flushes them.
    QTest::newRow("8192 single bytes stay buffered") << QList<int>{-8192} << qint64(0) << qint64(8192);
    QTest::newRow("the next byte writes them") << QList<int>{-8193} << qint64(8192) << qint64(8193);
    QTest::newRow("100 buffered bytes count in the position") << QList<int>{-100} << qint64(0) << qint64(100);
    QTest::newRow("a full block stays buffered") << QList<int>{8192} << qint64(0) << qint64(8192);
    QTest::newRow("blocks filling the buffer") << QList<int>{8000, 192} << qint64(0) << qint64(8192);
    // 8000 + 193 = 8193 does not fit, so the 8000 buffered bytes go to the file and the 193 stay
    // buffered: 8000 on disk, position 8193.
    QTest::newRow("a block overflowing the buffer") << QList<int>{8000, 193} << qint64(8000) << qint64(8193);
    QTest::newRow("a large block goes straight through") << QList<int>{8193} << qint64(8193) << qint64(8193);
    // The 10000-byte block exceeds the buffer, so the 5 buffered bytes are written first, then the
    // block: 10005 on disk.
    QTest::newRow("after the buffered bytes") << QList<int>{-5, 10000} << qint64(10005) << qint64(10005);
}

void FileStreamsTest::writeBuffer()
{
    QFETCH(QList<int>, writes);
    QFETCH(qint64, onDisk);
    QFETCH(qint64, position);
    // Made in place (open always), so that what reached the file shows in its size.
    OdStreamBufPtr stream = open("f", kWrite, 0x20, 4);
    const QByteArray expected = writeScript(stream.get(), writes);
    // The file's size before close shows only what left the buffer.
    QCOMPARE(QFileInfo(path("f")).size(), onDisk);
    QCOMPARE(stream->tell(), OdUInt64(position));
    // tell and length count the buffered bytes too, which are not yet in the file.
    QCOMPARE(stream->length(), OdUInt64(position));
    // createFile with the write bit gives an OdWrFileBuf here; close must flush the rest without
    // error.
    QCOMPARE(codeOf([&] { static_cast<OdWrFileBuf *>(stream.get())->close(); }), 0);
    QCOMPARE(readFile(path("f")), expected);
}

void FileStreamsTest::roundTrip()
{
    // 5 MiB, so writes and reads cross many buffer lengths.
    const int size = 5 << 20;
    const QByteArray content = pattern(size, 7);
    OdSmartPtr<OdWrFileBuf> out = OdRxObjectImpl<OdWrFileBuf>::createObject();
    out->open(od(path("big")), OdFile::kShareDenyReadWrite, kWrite, OdFile::kCreateAlways);
    // Single bytes mixed with blocks below, at and above 8192 and above 64 KiB, so each flushing
    // path is crossed many times.
    const int steps[] = {1, 7, 8191, 8192, 8193, 65536, 3, 100000};
    for (int at = 0, i = 0; at < size; ++i) {
        // The steps cycle with i mod 8, and the last is cut to what is left, so exactly `size`
        // bytes are written.
        const int n = qMin(steps[i % 8], size - at);
        if (n == 1)
            out->putByte(OdUInt8(content[at]));
        else
            out->putBytes(content.constData() + at, OdUInt32(n));
        at += n;
    }
    out->close();
    QCOMPARE(QFileInfo(path("big")).size(), qint64(size));

    OdStreamBufPtr in = open("big", kRead, 0x20, 3);
    // A file of this size opened for reading only is mapped.
    QVERIFY(static_cast<OdRdFileBuf *>(in.get())->isMapped());
    QByteArray back(size, '\0');
    // One call reads all 5 MiB, then the stream is at its end.
    in->getBytes(back.data(), OdUInt32(size));
    QVERIFY(back == content);
    QVERIFY(in->isEof());
    OdStaticRxObject<MemorySink> sink;
    // The copy covers the whole file even though the position is at the end.
    in->copyDataTo(&sink, 0, OdUInt64(size));
    QVERIFY(sink.bytes == content);
}

void FileStreamsTest::emptyFile()
{
    writeFile(path("empty"), QByteArray());
    OdStreamBufPtr stream = open("empty", kRead, 0x20, 3);
    // An empty file is not mapped; its length is 0 and it reports end of file at once.
    QVERIFY(!static_cast<OdRdFileBuf *>(stream.get())->isMapped());
    QCOMPARE(stream->length(), OdUInt64(0));
    QVERIFY(stream->isEof());
    QCOMPARE(codeOf([&] { stream->getByte(); }), int(eEndOfFile));
}

void FileStreamsTest::failedWrite_data()
{
    QTest::addColumn<QList<int>>("writes"); // see writeScript
    QTest::addColumn<int>("writeCode");     // raised by the writes
    // The block exceeds the buffer and fails as it is written; the 10 buffered bytes and the 3
    // single bytes stay buffered and raise nothing; after 10 buffered bytes the large block fails
    // as it goes out.
    QTest::newRow("a block") << QList<int>{10000} << int(eFileWriteError);
    QTest::newRow("buffered bytes") << QList<int>{10} << 0;
    QTest::newRow("single bytes") << QList<int>{-3} << 0;
    QTest::newRow("buffered, then a block") << QList<int>{10, 10000} << int(eFileWriteError);
}

void FileStreamsTest::failedWrite()
{
    QFETCH(QList<int>, writes);
    QFETCH(int, writeCode);
    // Every write into the file fails, as on a full disk.
    writeFile(path("f"), QByteArray());
    FileSizeLimit limit(0);
    OdSmartPtr<OdWrFileBuf> stream = OdRxObjectImpl<OdWrFileBuf>::createObject();
    // The file already exists, created empty before the limit was set, so only writes are refused,
    // not the open.
    stream->open(od(path("f")), OdFile::kShareDenyNo, kWrite, OdFile::kOpenExisting);
    QCOMPARE(codeOf([&] { writeScript(stream.get(), writes); }), writeCode);
    // However the failure came, closing reports it, and only once.
    QCOMPARE(codeOf([&] { stream->close(); }), int(eFileWriteError));
    QCOMPARE(codeOf([&] { stream->close(); }), 0);
}

void FileStreamsTest::shortenedMappedFile()
{
    // 1 MiB, large enough to be mapped.
    const QByteArray content = pattern(1 << 20);
    writeFile(path("f"), content);
    OdStreamBufPtr stream = open("f", kRead, 0x40, 3);
    QVERIFY(static_cast<OdRdFileBuf *>(stream.get())->isMapped());
    // Another program cuts the file short while it is mapped.
    QCOMPARE(::truncate(QFile::encodeName(path("f")).constData(), 4096), 0);
    QByteArray bytes(4096, '\0');
    // Position 8192 lies beyond the new end at 4096.
    stream->seek(8192, OdDb::kSeekFromStart);
    // Block reads, single-byte reads and copies past the new end must each raise eEndOfFile rather
    // than touch the pages that are gone.
    QCOMPARE(codeOf([&] { stream->getBytes(bytes.data(), 4096); }), int(eEndOfFile));
    QCOMPARE(codeOf([&] { stream->getByte(); }), int(eEndOfFile));
    QByteArray block(int(OdRdFileBuf::kDirectRead) * 2, '\0'); // a block read with one system call
    QCOMPARE(codeOf([&] { stream->getBytes(block.data(), OdUInt32(block.size())); }), int(eEndOfFile));
    OdStaticRxObject<MemorySink> sink;
    // The copy starts at 0 but its range runs past the cut, so it fails as a whole.
    QCOMPARE(codeOf([&] { stream->copyDataTo(&sink, 0, OdUInt64(content.size())); }), int(eEndOfFile));
    // What is left of the file still reads.
    stream->seek(0, OdDb::kSeekFromStart);
    stream->getBytes(bytes.data(), 4096);
    QCOMPARE(bytes, content.left(4096));
}

void FileStreamsTest::rewrite_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("deleteOnClose");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<bool>("explicitClose");
    QTest::newRow("new file") << false << false << false << false << true;
    QTest::newRow("existing file") << true << false << false << false << true;
    QTest::newRow("closed by release") << true << false << false << false << false;
    QTest::newRow("through a symbolic link") << true << true << false << false << true;
    QTest::newRow("deleted on close") << true << false << true << false << true;
    QTest::newRow("full disk") << true << false << false << true << true;
    QTest::newRow("full disk, closed by release") << true << false << false << true << false;
    QTest::newRow("full disk, through a symbolic link") << true << true << false << true << true;
}

void FileStreamsTest::rewrite()
{
    QFETCH(bool, existing);
    QFETCH(bool, throughLink);
    QFETCH(bool, deleteOnClose);
    QFETCH(bool, diskFull);
    QFETCH(bool, explicitClose);
    // Two patterns with different seeds and lengths, so the final content tells old from fresh;
    // fresh exceeds the 65536 limit of the full-disk rows.
    const QByteArray old = pattern(1000, 3);
    const QByteArray fresh = pattern(200000, 5);
    QStringList entries{"target"};
    if (existing) {
        writeFile(path("target"), old);
        // A mode other than the default, to check that the save keeps it.
        QCOMPARE(::chmod(QFile::encodeName(path("target")).constData(), 0640), 0);
    }
    QString name = "target";
    if (throughLink) {
        // A relative link inside the folder; the save must write through it and leave the link a
        // link.
        QVERIFY(QFile::link("target", path("link")));
        name = "link";
        entries.prepend("link");
    }

    // The limit exists only for full-disk rows and lasts past the release, so the close done by
    // release also runs under it.
    std::unique_ptr<FileSizeLimit> limit(diskFull ? new FileSizeLimit(65536) : nullptr);
    // kFileDelete asks for the file to be removed when the stream closes.
    OdUInt32 access = kWrite | (deleteOnClose ? OdUInt32(OdFile::kFileDelete) : 0);
    OdSmartPtr<OdWrFileBuf> stream = OdRxObjectImpl<OdWrFileBuf>::createObject();
    stream->open(od(path(name)), OdFile::kShareDenyReadWrite, access, OdFile::kCreateAlways);
    // fileName answers the name as opened, the link's path in link rows, not the resolved target.
    QCOMPARE(QString::fromStdWString(stream->fileName().str()), path(name));
    if (existing && !deleteOnClose)
        QCOMPARE(readFile(path("target")), old); // the old content stays until the close
    const int writeCode = codeOf([&] { stream->putBytes(fresh.constData(), OdUInt32(fresh.size())); });
    // The 200000-byte block fails under the 65536 limit and raises at once.
    QCOMPARE(writeCode, diskFull ? int(eFileWriteError) : 0);
    // Rows without an explicit close leave it to the release below, which must finish or give up
    // the save without raising here.
    if (explicitClose)
        QCOMPARE(codeOf([&] { stream->close(); }), diskFull ? int(eFileWriteError) : 0);
    stream.release();
    limit.reset();

    if (deleteOnClose) {
        QVERIFY(!QFileInfo::exists(path("target")));
        entries.removeAll("target");
    } else {
        // A full disk keeps the old content; otherwise the fresh bytes replace it.
        QCOMPARE(readFile(path("target")), diskFull ? old : fresh);
    }
    struct stat st;
    if (existing && !deleteOnClose) {
        QCOMPARE(::stat(QFile::encodeName(path("target")).constData(), &st), 0);
        // The rewritten file keeps the mode 0640 set before the save.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }
    // The link still points at "target"; it was not replaced by a regular file.
    if (throughLink)
        QCOMPARE(QFileInfo(path("link")).symLinkTarget(), path("target"));
    // Sorted by name, so "link" comes before "target" as prepended; Hidden and System would show
    // any temporary left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name),
             entries);
}

// A writer that gives up with an exception while its stream is open: the
// stream, destroyed on the way out, completes nothing. A file keeps its old
// content, a new name stays free, and no temporary file is left.
void FileStreamsTest::exceptionAbandonsTheFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("disposition");
    // Create always over an existing file, create always on a new name, and create new.
    QTest::newRow("rewrite") << true << 2;
    QTest::newRow("new file") << false << 2;
    QTest::newRow("create new") << false << 1;
}

void FileStreamsTest::exceptionAbandonsTheFile()
{
    QFETCH(bool, existing);
    QFETCH(int, disposition);
    if (existing)
        writeFile(path("target"), "old");
    try {
        OdStreamBufPtr stream = open("target", kWrite, 0x10, disposition);
        // 100000 bytes in one block, larger than the buffer, then 10 single bytes that stay
        // buffered, so both written and buffered data are abandoned.
        writeScript(stream.get(), {100000, -10});
        // The stream's destructor runs while this exception unwinds the block.
        throw std::runtime_error("the writer gives up");
    } catch (const std::runtime_error &) {
    }
    // New-name rows leave the folder empty; the existing row leaves only "target".
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             existing ? QStringList{"target"} : QStringList());
    if (existing)
        QCOMPARE(readFile(path("target")), QByteArray("old"));
}

// A file saved over by root or by a member of its group keeps its owner where the
// saver may keep it, its group, mode, inode flags (chattr d and A) and extended
// attributes: exactly its access control list (none when it had none, in a folder
// whose default list a new file gets) and its user attributes, and its trusted
// attributes where the saver can read them. What is not kept is said, naming the
// owner and group the file has now.
void FileStreamsTest::rewriteKeepsWhatTheFileWas_data()
{
    QTest::addColumn<QString>("saver");  // "root", or "member": nobody, a member of the group users
    QTest::addColumn<QString>("folder"); // "plain", "default list" (a default access control list), "setgid" (group users)
    QTest::addColumn<bool>("acl");       // whether the file has an access control list
    QTest::addColumn<bool>("team");      // whether the file's group is users (else daemon's)
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("savedMode");
    QTest::addColumn<QString>("told"); // what the save says, after "is saved, but not all it was is kept: "
    QTest::newRow("saved by root") << "root" << "plain" << true << true << 0664 << 0664 << "";
    QTest::newRow("saved by a member of its group")
        << "member" << "plain" << true << true << 0664 << 0664 << "its owner was daemon, now it is nobody.";
    QTest::newRow("no list, in a folder with a default list, saved by root")
        << "root" << "default list" << false << true << 0660 << 0660 << "";
    QTest::newRow("no list, in a folder with a default list, saved by a member")
        << "member" << "default list" << false << true << 0660 << 0660 << "its owner was daemon, now it is nobody.";
    // The member is not the owner, so the set-ID bits are dropped: 06775 becomes 0775.
    QTest::newRow("set-ID file of another owner, saved by a member")
        << "member" << "plain" << false << true << 06775 << 0775
        << "its owner was daemon, now it is nobody; its set-ID bits are cleared.";
    // The file's group is daemon's and the member is not in it; in the set-group-ID folder the new
    // file takes the folder's group, users.
    QTest::newRow("in a set-group-ID folder, saved by a member outside its group")
        << "member" << "setgid" << false << false << 0666 << 0666
        << "its owner was daemon, now it is nobody; its group was daemon, now it is users.";
}

void FileStreamsTest::rewriteKeepsWhatTheFileWas()
{
    QFETCH(QString, saver);
    QFETCH(QString, folder);
    QFETCH(bool, acl);
    QFETCH(bool, team);
    QFETCH(int, mode);
    QFETCH(int, savedMode);
    QFETCH(QString, told);
    // chown and the trusted attributes below need root.
    if (::geteuid() != 0)
        QSKIP("the owners and users of this case need root (as in CI)");
    const TestUsers users = testUsers();
    const uid_t ownerId = users.daemon;
    const uid_t memberId = users.nobody;
    const gid_t memberGroup = users.nobodyGroup;
    const gid_t teamId = users.users;
    const struct passwd *daemon = ::getpwuid(ownerId);
    if (!users.found || !daemon)
        QSKIP("the users daemon and nobody and the group users are needed");
    // The file's group is users in "team" rows, otherwise daemon's own group.
    const gid_t fileGroup = team ? teamId : daemon->pw_gid;
    const QByteArray dir = QFile::encodeName(m_dir->path());
    const QString file = path("plan.dxf");
    const QByteArray native = QFile::encodeName(file);
    writeFile(file, "old");
    // World-writable, so the member saver can create files beside plan.dxf.
    QCOMPARE(::chmod(dir.constData(), 0777), 0);
    if (folder == "setgid") {
        // The folder's group becomes users and set-group-ID, so files created there get the group
        // users.
        QCOMPARE(::chown(dir.constData(), uid_t(-1), teamId), 0);
        QCOMPARE(::chmod(dir.constData(), 02777), 0);
    }
    QCOMPARE(::chown(native.constData(), ownerId, fileGroup), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
    // The folder's default list grants a user of no file here reading and writing.
    const QByteArray foldersList = aclWithReader(4242).replace(14, 2, QByteArray("\x06\x00", 2));
    // Any refusal skips the case, since the file system cannot carry what is to be kept.
    if (::setxattr(native.constData(), "user.project", "bridge", 6, 0) != 0
        || ::setxattr(native.constData(), "trusted.origin", "site", 4, 0) != 0
        || (acl && ::setxattr(native.constData(), "system.posix_acl_access", aclWithReader(ownerId).constData(),
                              size_t(aclWithReader(ownerId).size()), 0) != 0)
        || (folder == "default list"
            && ::setxattr(dir.constData(), "system.posix_acl_default", foldersList.constData(),
                          size_t(foldersList.size()), 0) != 0))
        QSKIP(qPrintable(QStringLiteral("the test folder's file system takes no extended attribute or access "
                                        "control list: %1").arg(qt_error_string(errno))));
    // The inode flags that chattr d and A set.
    const int flags = FS_NODUMP_FL | FS_NOATIME_FL;
    {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        int set = 0;
        // The comma expression ORs the flags into `set` before the second ioctl stores them.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &set) != 0 || (set |= flags, ::ioctl(fd, FS_IOC_SETFLAGS, &set)) != 0)
            QSKIP("the test folder's file system has no inode flags");
        ::close(fd);
    }
    // Snapshot of every extended attribute before the save, compared whole with the result
    // afterwards.
    QMap<QByteArray, QByteArray> before = extendedAttributes(file);
    QCOMPARE(before.value("user.project"), QByteArray("bridge"));

    QProcess child;
    QStringList arguments{"--rewrite", file};
    QString program = QCoreApplication::applicationFilePath();
    if (saver == "member") {
        // A member of the group only: nobody, with the group users beside its own.
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(memberId), QStringLiteral("--regid=%1").arg(memberGroup),
                                QStringLiteral("--groups=%1").arg(teamId), "--", program} + arguments;
        program = "setpriv";
        // Only root reads trusted attributes: the member cannot see them to keep them.
        before.remove("trusted.origin");
    }
    child.start(program, arguments);
    // The child saves the file; standard error holds what the save reported.
    QVERIFY2(child.waitForFinished(kEventWait), qPrintable(child.errorString()));
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));

    QCOMPARE(readFile(file), QByteArray("fresh"));
    struct stat st;
    QCOMPARE(::stat(native.constData(), &st), 0);
    // Root keeps daemon as owner; the member's save leaves nobody as owner.
    QCOMPARE(st.st_uid, saver == "root" ? ownerId : memberId);
    // Only the member's save in the set-group-ID folder takes the group users; otherwise the
    // file's group stays.
    QCOMPARE(st.st_gid, folder == "setgid" && saver == "member" ? teamId : fileGroup);
    QCOMPARE(st.st_mode & 07777, mode_t(savedMode));
    // The attribute maps must match exactly: no list added where there was none, none lost, values
    // unchanged.
    QCOMPARE(extendedAttributes(file), before);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    int kept = 0;
    QCOMPARE(::ioctl(fd, FS_IOC_GETFLAGS, &kept), 0);
    ::close(fd);
    // Both flags must survive the save.
    QCOMPARE(kept & flags, flags);
    // An empty expected message means the save must not report anything as lost.
    if (told.isEmpty())
        QVERIFY2(!said.contains("not all it was is kept"), qPrintable(said));
    else
        QVERIFY2(said.contains(QStringLiteral("\"%1\" is saved, but not all it was is kept: ").arg(file) + told),
                 qPrintable("standard error: " + said));
    // Only plan.dxf remains; no temporary is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"plan.dxf"});
}

int main(int argc, char **argv)
{
    // With exactly two arguments, the helper modes run before any Qt test setup; every other
    // command line runs the tests.
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0)
        return holdFile(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--rewrite") == 0)
        return rewriteFile(argc, argv);
    QCoreApplication app(argc, argv);
    FileStreamsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filestreams.moc"
