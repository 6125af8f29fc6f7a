// The names and the folder of the console's recovery copies: names fit into
// the file systems' 255 bytes without cutting a character, the stamp is the
// local time, and the folder is made for its user alone.
#include "RecoveryCopy.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Returns the permission bits (07777) of what path leads to, following a symbolic link as stat
// does, or -1 when stat fails; for the link row this is the mode of the folder the link points at.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class ConsoleRescueTest : public QObject
{
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void longName_data();
    void longName();
    void stamp();
    void folder_data();
    void folder();
};

// The stamp, and -n for copies after the first, go before the last suffix only; the name always
// ends in .dxf, and a leading dot is no suffix, so .hidden stays whole.
void ConsoleRescueTest::fileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("first copy") << "plan.dxf" << 1 << QByteArray("plan-20250101-120000.dxf");
    QTest::newRow("second copy") << "plan.dxf" << 2 << QByteArray("plan-20250101-120000-2.dxf");
    QTest::newRow("only the last suffix goes") << "a.b.dxf" << 1 << QByteArray("a.b-20250101-120000.dxf");
    QTest::newRow("no suffix") << "notes" << 1 << QByteArray("notes-20250101-120000.dxf");
    QTest::newRow("leading dot kept") << ".hidden" << 1 << QByteArray(".hidden-20250101-120000.dxf");
    QTest::newRow("UTF-8") << QStringLiteral("план.dxf") << 1 << QStringLiteral("план-20250101-120000.dxf").toUtf8();
}

void ConsoleRescueTest::fileName()
{
    QFETCH(QString, title);
    QFETCH(int, number);
    QFETCH(QByteArray, name);
    QCOMPARE(recoveryFileName(title, "20250101-120000", number), name);
}

// The fixed stamp with its dash and .dxf make a 20-byte tail, so 235 ASCII characters give exactly
// 255 bytes and 236 must be cut; 120 two-byte characters (240 bytes), 83 three-byte ones (249) and
// 63 four-byte ones (252) overflow too, and -12 or -999 lengthens the tail.
void ConsoleRescueTest::longName_data()
{
    // A base name of `count` characters `c` (1 to 4 bytes in UTF-8), copy `number`.
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("number");
    QTest::newRow("ASCII, fits exactly") << "a" << 235 << 1;
    QTest::newRow("ASCII, one byte over") << "a" << 236 << 1;
    QTest::newRow("ASCII, 251 bytes") << "a" << 251 << 1;
    QTest::newRow("two-byte, 240 bytes") << QStringLiteral("ж") << 120 << 1;
    QTest::newRow("two-byte, numbered") << QStringLiteral("ж") << 120 << 12;
    QTest::newRow("three-byte, 249 bytes") << QStringLiteral("€") << 83 << 1;
    QTest::newRow("three-byte, numbered") << QStringLiteral("€") << 83 << 999;
    QTest::newRow("four-byte, 252 bytes") << QString::fromUcs4(U"\U0001F600") << 63 << 1;
}

void ConsoleRescueTest::longName()
{
    QFETCH(QString, character);
    QFETCH(int, count);
    QFETCH(int, number);
    const QString base = character.repeated(count);
    // Copy 1 carries no number; later copies add -n before .dxf.
    const QByteArray tail = "-20250101-120000" + (number > 1 ? '-' + QByteArray::number(number) : QByteArray()) + ".dxf";
    const QByteArray name = recoveryFileName(base + ".dxf", "20250101-120000", number);
    QVERIFY2(name.size() <= kMaxFileNameBytes, name.constData());
    QVERIFY(name.endsWith(tail));
    const QByteArray kept = name.chopped(tail.size());
    // Whole characters only: the bytes decode and encode back unchanged.
    QCOMPARE(QString::fromUtf8(kept).toUtf8(), kept);
    QVERIFY(base.toUtf8().startsWith(kept));
    const int characterBytes = character.toUtf8().size();
    // If base and tail fit, nothing is cut; otherwise the cut must leave less than one more
    // character's room: 120 ж keep 117 (234 bytes), so the name is 254 bytes, above 255 minus 2.
    if (base.toUtf8().size() + tail.size() <= kMaxFileNameBytes)
        QCOMPARE(kept, base.toUtf8());
    else
        QVERIFY2(name.size() > kMaxFileNameBytes - characterBytes, name.constData());
}

// The stamp is the local time, as the system's time zone says.
void ConsoleRescueTest::stamp()
{
    // TZ is switched and tzset called so the conversion sees each zone; XST-3 is a POSIX zone
    // three hours east of UTC, so the same instant stamps three hours later.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    ::tzset();
    const QByteArray utc = recoveryStamp(1735732800);
    qputenv("TZ", "XST-3");
    ::tzset();
    const QByteArray east = recoveryStamp(1735732800);
    // TZ is restored before any comparison, since a failing QCOMPARE returns at once and would
    // leave the zone changed for later tests.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    ::tzset();
    QCOMPARE(utc, QByteArray("20250101-120000"));
    QCOMPARE(east, QByteArray("20250101-150000"));
}

void ConsoleRescueTest::folder_data()
{
    // What is at the folder's place ("" nothing, its parent missing too); the
    // answer; the folder's mode afterwards (-1: not looked at).
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("mode");
    // With nothing at the place, the missing parent data is made too, and the folder gets 0700.
    QTest::newRow("made with its parent") << "" << 0 << 0700;
    // A folder already there, or one a symbolic link leads to, is accepted as it is; its mode is
    // not tightened.
    QTest::newRow("a folder: left as it is") << "folder 0755" << 0 << 0755;
    QTest::newRow("a link to a folder") << "link to a folder" << 0 << 0750;
    // The answer is an errno value, 0 on success: a regular file gives ENOTDIR, a link to nothing
    // ENOENT.
    QTest::newRow("a file") << "file" << int(ENOTDIR) << -1;
    QTest::newRow("a dangling link") << "dangling link" << int(ENOENT) << -1;
}

void ConsoleRescueTest::folder()
{
    QFETCH(QString, occupant);
    QFETCH(int, error);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data/recovery"));
    // Only the row with nothing at the place leaves the parent missing.
    if (!occupant.isEmpty())
        QVERIFY(QDir().mkpath(dir.filePath("data")));
    if (occupant == "folder 0755")
        QVERIFY(QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0755) == 0);
    if (occupant == "link to a folder")
        QVERIFY(QDir().mkdir(dir.filePath("elsewhere")) && ::chmod(QFile::encodeName(dir.filePath("elsewhere")).constData(), 0750) == 0
                && QFile::link(dir.filePath("elsewhere"), path));
    if (occupant == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (occupant == "dangling link")
        QVERIFY(QFile::link(dir.filePath("nowhere"), path));
    // umask is pinned to 022 so the checked modes do not depend on the runner's umask, then put
    // back.
    const mode_t mask = ::umask(022);
    const int answer = makeRecoveryFolder(QFile::encodeName(path));
    ::umask(mask);
    QCOMPARE(answer, error);
    if (mode >= 0)
        QCOMPARE(modeOf(path), mode);
    // The dangling link's target is never made, in any row.
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
}

QTEST_GUILESS_MAIN(ConsoleRescueTest)
#include "tst_consolerescue.moc"
