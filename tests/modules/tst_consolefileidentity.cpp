// How the console compares the record of a drawing's file with the file at
// its name now: which differences are a conflict, which are the content kept
// under other metadata, and how each is worded.
#include "ConsoleFileIdentity.h"

#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

class ConsoleFileIdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
};

void ConsoleFileIdentityTest::compare_data()
{
    // The file now differs from the record by `change`.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same");      // sameFile
    QTest::addColumn<bool>("unchanged"); // unchangedFile
    QTest::addColumn<bool>("content");   // sameContent
    QTest::addColumn<QString>("differs");
    QTest::addColumn<QString>("metadata");
    const QString content = QStringLiteral("its content was rewritten");
    const QString other = QStringLiteral("another file is at its name");
    QTest::newRow("nothing") << "nothing" << true << true << true << content << "";
    QTest::newRow("one inode number on another device") << "device" << false << false << true << other << "";
    QTest::newRow("another inode, the same bytes") << "inode" << false << false << true << other << "";
    QTest::newRow("the change time alone") << "ctime" << true << false << true << content << "";
    QTest::newRow("other bytes of the same size") << "checksum" << true << true << false << content << "";
    QTest::newRow("another size") << "size" << true << false << false << content << "";
    QTest::newRow("the mode") << "mode" << true << true << true << content << "its mode is 0664 (it was 0644)";
    QTest::newRow("the owner and group") << "owner" << true << true << true << content
                                         << "its owner is 4000001 (it was <me>), its group is 4000002 (it was <group>)";
    QTest::newRow("nothing there") << "missing" << false << false << false << "nothing is at its name" << "";
    // What stands at the name is said whatever its inode number (a freed one is handed on).
    QTest::newRow("a pipe under the file's inode number") << "fifo" << true << false << false
                                                          << "a pipe (FIFO) is at its name" << "";
    QTest::newRow("a folder") << "folder" << false << false << false << "a folder is at its name" << "";
}

void ConsoleFileIdentityTest::compare()
{
    QFETCH(QString, change);
    QFETCH(bool, same);
    QFETCH(bool, unchanged);
    QFETCH(bool, content);
    QFETCH(QString, differs);
    QFETCH(QString, metadata);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.dxf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("drawing\n") == 8);
    file.close();
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const FileIdentity recorded = fileIdentityAt(QFile::encodeName(path).toStdString(), 8);
    QVERIFY(recorded.exists && !recorded.checksum.empty());
    FileIdentity now = recorded;
    if (change == "device")
        ++now.device;
    else if (change == "inode")
        ++now.inode;
    else if (change == "ctime")
        ++now.changed.tv_nsec;
    else if (change == "checksum")
        now.checksum[0] = now.checksum[0] == '0' ? '1' : '0';
    else if (change == "size")
        ++now.size;
    else if (change == "mode")
        now.mode = (now.mode & ~07777) | 0664;
    else if (change == "owner") {
        now.owner = 4000001;
        now.group = 4000002;
    } else if (change == "missing") {
        now = FileIdentity();
    } else if (change == "fifo") {
        now.mode = S_IFIFO | 0644;
        now.size = 0;
        now.checksum.clear();
    } else if (change == "folder") {
        now.mode = S_IFDIR | (now.mode & 07777);
        ++now.inode;
        now.size = 4096;
        now.checksum.clear();
    }
    // Another owner is named only where this process may give the saved file to it.
    if (change == "owner" && ::geteuid() != 0)
        QSKIP("the owner and group a save keeps need root");
    QCOMPARE(sameFile(recorded, now), same);
    QCOMPARE(unchangedFile(recorded, now), unchanged);
    QCOMPARE(sameContent(recorded, now), content);
    QCOMPARE(describeChange(recorded, now), differs);
    // Names as the system gives them; numbers for ids without one.
    const struct passwd *user = ::getpwuid(recorded.owner);
    const struct group *group = ::getgrgid(recorded.group);
    const QString me = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(recorded.owner);
    const QString ours = group ? QString::fromLocal8Bit(group->gr_name) : QString::number(recorded.group);
    QCOMPARE(describeMetadataChange(recorded, now),
             QString(metadata).replace(QStringLiteral("<me>"), me).replace(QStringLiteral("<group>"), ours));
}

QTEST_GUILESS_MAIN(ConsoleFileIdentityTest)
#include "tst_consolefileidentity.moc"
