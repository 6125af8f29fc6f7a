// The per-user profile: values survive the application object, only what the user set is
// written, and a profile file that cannot be used is never lost.

#include "KVFileFixtures.h"
#include "FileSizeLimit.h"
#include "kvicore.h"
#include "veskdocman.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Clears the global before calling Release, so it never points at an object being released; a
// second call finds null and does nothing, which lets cleanup call it after tests that already
// dropped the object.
void dropTheOnlyIApp()
{
    if (IApp *app = theOnlyIApp) {
        theOnlyIApp = nullptr;
        app->Release();
    }
}

// With create 1 the section is made if absent; with 0 it is only looked up and comes back empty
// when absent, as sectionLookup checks. An empty pointer also comes back when the application
// object offers no IProfile.
KVPtr<IParam> sectionOf(const char *name, int create)
{
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    return profile ? KVPtr<IParam>(profile->section(name, create)) : KVPtr<IParam>();
}

// A file that cannot be opened reads as a marker that equals no expected content, so comparisons
// against a missing profile fail, and QVERIFY2 messages show the marker.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The profile lives in a subfolder of the fresh config home that does not exist yet, so the
    // folders are made before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a variant of a kind from a QVariant value.
CKVVariant makeValue(int kind, const QVariant &value)
{
    // Text, double and long go through the variant's assignments. The other integer kinds set vt
    // by hand and then fill the matching member, cutting the value to its width. For example,
    // 0xC2ADADAD arrives as 3265113517 and stays 0xC2ADADAD as unsigned int. KVT_EMPTY keeps the
    // default-built variant.
    CKVVariant v;
    switch (kind) {
    case KVT_STR: v = value.toString().toUtf8().constData(); break;
    case KVT_WSTR: v = value.toString().toStdWString().c_str(); break;
    case KVT_R8: v = value.toDouble(); break;
    case KVT_LONG: v = long(value.toLongLong()); break;
    case KVT_EMPTY: break;
    default: {
        const long long n = value.toLongLong();
        v.vt = static_cast<unsigned short>(kind);
        switch (kind) {
        case KVT_I1: v.cVal = static_cast<signed char>(n); break;
        case KVT_UI1: v.bVal = static_cast<unsigned char>(n); break;
        case KVT_I2: v.iVal = static_cast<short>(n); break;
        case KVT_UI2: v.uiVal = static_cast<unsigned short>(n); break;
        case KVT_I4: v.intVal = static_cast<int>(n); break;
        case KVT_UI4: v.uintVal = static_cast<unsigned int>(n); break;
        default: break;
        }
    }
    }
    return v;
}

// Zeta comes before Alpha on purpose. An enumeration in this order shows that the world file's
// order is kept and that names are not sorted.
const char worldWithPlugins[] = R"(<world version="1"><profile>
  <section name="Plugins">
    <value name="Zeta">z notice</value>
    <value name="Alpha">a notice</value>
  </section>
</profile></world>)";

} // namespace

// Each test runs against its own empty config home, and cleanup releases whatever application
// object the test left.
class KVProfileTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void valuesSurviveTheApplicationObject_data();
    void valuesSurviveTheApplicationObject();
    void sectionLookup();
    void writtenOnlyWhenSomethingChanged();
    void flushWritesAtOnce();
    void worldDefaultsAreNotWritten();
    void profileHeldLongerThanTheApplication();
    void unusableFileIsKept_data();
    void unusableFileIsKept();
    void whatStandsThereIsMovedAside_data();
    void whatStandsThereIsMovedAside();
    void notWrittenWhileTheFileCannotBeKept();
    void fullDiskKeepsTheProfile_data();
    void fullDiskKeepsTheProfile();

private:
    // The path comes from the code under test; init checks that it lies in the temporary config
    // home.
    QString profilePath() const { return QString::fromStdWString(Supp_ProfilePath().str()); }
    // Replaced in init, which deletes the previous test's folder together with any profile, .bad
    // files or folders left in it.
    QScopedPointer<QTemporaryDir> m_dir;
};

// The world file is registered once for the whole run, so every test sees the Plugins defaults.
void KVProfileTest::initTestCase()
{
    QTemporaryDir worldDir;
    // The process id in the name keeps two runs at once from sharing the file.
    const QString world = QDir::tempPath() + QStringLiteral("/tst_kvprofile-%1.wld").arg(QCoreApplication::applicationPid());
    writeFile(world, worldWithPlugins);
    QCOMPARE(Supp_AddWld(world.toStdWString()), 1);
    QFile::remove(world); // read once at registration
}

void KVProfileTest::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // XDG_CONFIG_HOME is set before any application object exists, so each test reads and writes
    // only in its own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    // Checks the folder and file name the profile path is built from. Without this check, a test
    // could write one place while the code under test reads another.
    QCOMPARE(profilePath(), m_dir->path() + QStringLiteral("/Mereton/Quadrel-profile.ini"));
}

void KVProfileTest::cleanup()
{
    // Runs after each test function, also after a failed check, so a leftover application object
    // never carries into the next test.
    dropTheOnlyIApp();
}

// The rows cover every kind makeValue builds, at edge values such as the lowest 16-bit value, 255
// in 8 bits and a 32-bit value with the top bit set. They also cover text with escape characters,
// line breaks and characters outside the BMP, and section and key names holding INI signs or
// leading blanks.
void KVProfileTest::valuesSurviveTheApplicationObject_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("int") << QByteArray("sysvars") << QByteArray("OSMODE") << int(KVT_I4) << QVariant(4133);
    QTest::newRow("negative int") << QByteArray("sysvars") << QByteArray("SILHWIDTH") << int(KVT_I4) << QVariant(-4);
    QTest::newRow("long") << QByteArray("sysvars") << QByteArray("MAXHATCHDENSITY") << int(KVT_LONG)
                          << QVariant(qlonglong(-5));
    QTest::newRow("unsigned 32-bit") << QByteArray("sysvars") << QByteArray("TableIndicatorColor") << int(KVT_UI4)
                                     << QVariant(qlonglong(0xC2ADADADu));
    QTest::newRow("8-bit") << QByteArray("sysvars") << QByteArray("OLEQUALITY") << int(KVT_UI1) << QVariant(255);
    QTest::newRow("16-bit") << QByteArray("sysvars") << QByteArray("PICKBOX") << int(KVT_I2) << QVariant(-32768);
    QTest::newRow("double") << QByteArray("sysvars") << QByteArray("LWDISPSCALE") << int(KVT_R8) << QVariant(0.55);
    QTest::newRow("double 1.0") << QByteArray("sysvars") << QByteArray("DGNIMPORTMAX") << int(KVT_R8) << QVariant(1.0);
    QTest::newRow("text") << QByteArray("sysvars") << QByteArray("FONTALT") << int(KVT_STR) << QVariant("txt.shx");
    QTest::newRow("empty text") << QByteArray("sysvars") << QByteArray("LOCALROOTPREFIX") << int(KVT_STR) << QVariant("");
    QTest::newRow("text with line breaks and signs")
        << QByteArray("Drawing") << QByteArray("note") << int(KVT_STR)
        << QVariant(QStringLiteral("a=b;[c]\\n #x\tTab\r\nnext line\\"));
    QTest::newRow("text outside the BMP") << QByteArray("sysvars") << QByteArray("clef") << int(KVT_STR)
                                          << QVariant(QString::fromUcs4(U"\U0001D11E Чертёж"));
    QTest::newRow("wide text") << QByteArray("sysvars") << QByteArray("w") << int(KVT_WSTR)
                               << QVariant(QString::fromUcs4(U"Grüße \U0001F600"));
    QTest::newRow("awkward names") << QByteArray("[odd]=;#\\ section") << QByteArray("[a]=b;#c\\d\n") << int(KVT_I4)
                                   << QVariant(1);
    QTest::newRow("leading blanks") << QByteArray("  sp") << QByteArray("  k ") << int(KVT_STR) << QVariant("  v  ");
    QTest::newRow("empty value") << QByteArray("sysvars") << QByteArray("nothing") << int(KVT_EMPTY) << QVariant();
}

void KVProfileTest::valuesSurviveTheApplicationObject()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, name);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    const CKVVariant written = makeValue(kind, value);

    new_IApp(1);
    {
        KVPtr<IParam> s = sectionOf(section.constData(), 1);
        QVERIFY(s);
        QCOMPARE(s->setValue(name.constData(), &written), 1);
    }
    dropTheOnlyIApp(); // written when the application object goes
    QVERIFY(QFileInfo::exists(profilePath()));

    // A new application object has to read the values back from the file; only the written profile
    // links the two objects.
    new_IApp(1);
    KVPtr<IParam> s = sectionOf(section.constData(), 0);
    QVERIFY2(s, readFile(profilePath()).constData());
    CKVVariant read;
    QCOMPARE(s->getValue(name.constData(), &read), 1);
    // The kind must survive as well as the value, so an i2 does not come back as an i4.
    QCOMPARE(int(read.kind()), kind);
    QVERIFY2(read == written, readFile(profilePath()).constData());
}

void KVProfileTest::sectionLookup()
{
    new_IApp(1);
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    // Looking up without create does not make the section; the second lookup below finds the one
    // just made.
    QVERIFY(!profile->section("sysvars", 0));
    KVPtr<IParam> made(profile->section("sysvars", 1));
    QVERIFY(made);
    QVERIFY(KVPtr<IParam>(profile->section("sysvars", 0)));
    // An empty name is refused even with create set.
    QVERIFY(!profile->section("", 1));
    QVERIFY(!made->child("nested", 1)); // sections hold values only
    CKVVariant v;
    // A missing value answers 0 and is not an error.
    QCOMPARE(made->getValue("OSMODE", &v), 0);
}

void KVProfileTest::writtenOnlyWhenSomethingChanged()
{
    new_IApp(1);
    // Only made, not given a value, so releasing writes nothing and no file appears.
    sectionOf("sysvars", 1); // making a section is no content
    dropTheOnlyIApp();
    QVERIFY(!QFileInfo::exists(profilePath()));

    new_IApp(1);
    CKVVariant v;
    v = 37;
    sectionOf("sysvars", 1)->setValue("OSMODE", &v);
    dropTheOnlyIApp();
    const QByteArray first = readFile(profilePath());
    // Each value is written as name=kind:value under its section.
    QVERIFY(first.contains("OSMODE=i4:37"));

    // Reading, and writing back the value it already holds, leaves the file alone.
    new_IApp(1);
    QFile::remove(profilePath()); // any write from here on would make it again
    // setValue still answers 1 when the value is unchanged; the missing file afterwards shows that
    // nothing was written.
    QCOMPARE(sectionOf("sysvars", 1)->setValue("OSMODE", &v), 1);
    dropTheOnlyIApp();
    QVERIFY(!QFileInfo::exists(profilePath()));
}

void KVProfileTest::flushWritesAtOnce()
{
    new_IApp(1);
    CKVVariant v;
    v = "x";
    KVPtr<IParam> s = sectionOf("sysvars", 1);
    s->setValue("FONTALT", &v);
    // Both the section's flush and the profile's flush write at once and answer 1, without waiting
    // for the application object to go.
    QCOMPARE(s->flush(), 1);
    QVERIFY(readFile(profilePath()).contains("FONTALT=text:x"));
    v = "y";
    s->setValue("FONTALT", &v);
    QCOMPARE(theOnlyIApp.query<IProfile>()->flush(), 1);
    QVERIFY(readFile(profilePath()).contains("FONTALT=text:y"));
}

void KVProfileTest::worldDefaultsAreNotWritten()
{
    new_IApp(1);
    KVPtr<IParam> plugins = sectionOf("Plugins", 0);
    QVERIFY(plugins);
    KVPtr<IKVEnumNames> names(plugins->values());
    CXString a, b, c;
    // Next hands out one name at a time, answering 1 while names remain and 0 after the last.
    QCOMPARE(names->Next(1, &a, nullptr), 1);
    QCOMPARE(names->Next(1, &b, nullptr), 1);
    QCOMPARE(names->Next(1, &c, nullptr), 0);
    QCOMPARE(QByteArray(a.c_str()) + " " + b.c_str(), QByteArray("Zeta Alpha")); // the world file's order

    CKVVariant v;
    v = "user notice";
    plugins->setValue("Alpha", &v); // a user value overrides the default
    dropTheOnlyIApp();
    const QByteArray file = readFile(profilePath());
    QVERIFY(file.contains("Alpha=text:user notice"));
    // Zeta was never set by the user, so it stays out of the file; after the reload it still comes
    // from the world file.
    QVERIFY(!file.contains("Zeta"));

    new_IApp(1);
    plugins = sectionOf("Plugins", 0);
    CKVVariant read;
    QCOMPARE(plugins->getValue("Zeta", &read), 1);
    QCOMPARE(QByteArray(read.pszVal), QByteArray("z notice"));
    QCOMPARE(plugins->getValue("Alpha", &read), 1);
    QCOMPARE(QByteArray(read.pszVal), QByteArray("user notice"));
}

void KVProfileTest::profileHeldLongerThanTheApplication()
{
    new_IApp(1);
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    dropTheOnlyIApp();
    CKVVariant v;
    v = 8;
    KVPtr<IParam>(profile->section("sysvars", 1))->setValue("R12SaveAccuracy", &v);
    // The application object is already gone, so the write happens only when this last profile
    // holder is released.
    profile.reset(); // the last holder writes what changed
    QVERIFY(readFile(profilePath()).contains("R12SaveAccuracy=i4:8"));
}

void KVProfileTest::unusableFileIsKept_data()
{
    // Each row must make the whole file unusable. A bad line anywhere, an unknown kind, a u1 of
    // 300, a comma decimal, a value before any section, a bad escape, a non-UTF-8 byte or a
    // cut-off last line all reject the valid lines around them too.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("stray line") << QByteArray("[sysvars]\nOSMODE=i4:37\nthis is not a profile line\n");
    QTest::newRow("unknown kind") << QByteArray("[sysvars]\nOSMODE=int:37\n");
    QTest::newRow("out of range") << QByteArray("[sysvars]\nOLEQUALITY=u1:300\n");
    QTest::newRow("not a number") << QByteArray("[sysvars]\nLWDISPSCALE=double:0,55\n");
    QTest::newRow("value before a section") << QByteArray("OSMODE=i4:37\n[sysvars]\n");
    QTest::newRow("broken escape") << QByteArray("[sysvars]\nFONTALT=text:a\\qb\n");
    QTest::newRow("unclosed section") << QByteArray("[sysvars\nOSMODE=i4:37\n");
    QTest::newRow("not UTF-8") << QByteArray("[sysvars]\nFONTALT=text:\xff\xfe\n");
    QTest::newRow("half-written") << QByteArray("[sysvars]\nOSMODE=i4:37\nFONTALT=te");
}

void KVProfileTest::unusableFileIsKept()
{
    QFETCH(QByteArray, content);
    writeFile(profilePath(), content);

    // ignoreMessage must come before the call that warns, here loading the profile in new_IApp.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the defaults are used")));
    new_IApp(1);
    CKVVariant v;
    QVERIFY(!sectionOf("sysvars", 0)); // nothing of the broken file is used
    dropTheOnlyIApp();
    // The file is unchanged because nothing new was set, so the broken file is not rewritten as an
    // empty profile.
    QCOMPARE(readFile(profilePath()), content); // not rewritten without new content

    // New content replaces it; the unusable file is kept beside it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the defaults are used")));
    new_IApp(1);
    v = 4133;
    sectionOf("sysvars", 1)->setValue("OSMODE", &v);
    // The move aside happens during the write on release, so its warning is expected before
    // dropTheOnlyIApp.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as .*\\.bad$")));
    dropTheOnlyIApp();
    QCOMPARE(readFile(profilePath() + QStringLiteral(".bad")), content);
    new_IApp(1);
    CKVVariant read;
    QCOMPARE(sectionOf("sysvars", 0)->getValue("OSMODE", &read), 1);
    QCOMPARE(read.asInt(), 4133);
}

void KVProfileTest::whatStandsThereIsMovedAside_data()
{
    using namespace kvfixtures;
    // reason is the part of the warning that names why the occupant was not used. For a malformed
    // file it names the first bad line.
    QTest::addColumn<int>("occupant");
    QTest::addColumn<bool>("badNameTaken");
    QTest::addColumn<QString>("reason");
    QTest::newRow("malformed, \".bad\" is a folder") << int(Malformed) << true << QStringLiteral("line 1: ");
    QTest::newRow("unreadable") << int(Unreadable) << false << QStringLiteral("cannot be read");
    QTest::newRow("folder") << int(Folder) << false << QStringLiteral("is a folder");
    QTest::newRow("pipe") << int(Pipe) << false << QStringLiteral("is a pipe");
    QTest::newRow("pipe, \".bad\" is a folder") << int(Pipe) << true << QStringLiteral("is a pipe");
    QTest::newRow("link to /dev/zero") << int(LinkToZero) << false << QStringLiteral("is a device");
    QTest::newRow("larger than 16 MiB") << int(Oversized) << false << QStringLiteral("is larger than 16 MiB");
}

// Whatever stands where the profile belongs is not read if it is no small regular file,
// not used, and kept whole under another name before the first write.
void KVProfileTest::whatStandsThereIsMovedAside()
{
    QFETCH(int, occupant);
    QFETCH(bool, badNameTaken);
    QFETCH(QString, reason);
    // Running as root would read the file anyway, and the row would then test something else.
    if (occupant == kvfixtures::Unreadable && ::geteuid() == 0)
        QSKIP("root reads files without read permission");
    QVERIFY(kvfixtures::putOccupant(profilePath(), kvfixtures::Occupant(occupant)));
    // The fingerprint taken now must match what is found at the kept name later, so the occupant
    // is moved whole and not copied or followed.
    const QString before = kvfixtures::fingerprint(profilePath());
    // A non-empty folder at .bad cannot be renamed over, so the occupant has to go to .bad.2.
    if (badNameTaken)
        QVERIFY(QDir().mkpath(profilePath() + QStringLiteral(".bad/inside")));
    const QString keptAs = profilePath() + (badNameTaken ? QStringLiteral(".bad.2") : QStringLiteral(".bad"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(reason + QStringLiteral(".*; the defaults are used")));
    new_IApp(1);
    QVERIFY(!sectionOf("sysvars", 0));
    CKVVariant v;
    v = 4133;
    sectionOf("sysvars", 1)->setValue("OSMODE", &v);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as ") + QRegularExpression::escape(keptAs)));
    dropTheOnlyIApp();

    QCOMPARE(kvfixtures::fingerprint(keptAs), before);
    if (badNameTaken)
        QVERIFY(QFileInfo(profilePath() + QStringLiteral(".bad/inside")).isDir());
    // The new profile is a plain regular file, not a link, even where a link to /dev/zero stood
    // before.
    QVERIFY(QFileInfo(profilePath()).isFile() && !QFileInfo(profilePath()).isSymLink());
    QVERIFY(readFile(profilePath()).contains("OSMODE=i4:4133"));
}

// When the unusable file cannot be moved aside, nothing is written over it, and the
// changes wait for the next write.
void KVProfileTest::notWrittenWhileTheFileCannotBeKept()
{
    const QByteArray content("[sysvars]\nOSMODE=i4:37\nnot a profile line\n");
    writeFile(profilePath(), content);
    // .bad and .bad.2 to .bad.100 are all taken, 100 names in all, so no name is left to keep the
    // file under.
    QVERIFY(QDir().mkdir(profilePath() + QStringLiteral(".bad")));
    for (int i = 2; i <= 100; ++i)
        QVERIFY(QDir().mkdir(profilePath() + QStringLiteral(".bad.%1").arg(i)));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the defaults are used")));
    new_IApp(1);
    CKVVariant v;
    v = 4133;
    sectionOf("sysvars", 1)->setValue("OSMODE", &v);
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not written: .* are all taken")));
    // The write answers 0 and the unusable file stays as it was; the changed value remains pending
    // for the next flush.
    QCOMPARE(profile->flush(), 0);
    QCOMPARE(readFile(profilePath()), content);

    // Freeing one name in the middle of the run shows that the search for a name goes through the
    // whole range.
    const QString freed = profilePath() + QStringLiteral(".bad.57");
    QVERIFY(QDir().rmdir(freed));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as ") + QRegularExpression::escape(freed)));
    QCOMPARE(profile->flush(), 1);
    QCOMPARE(readFile(freed), content);
    QVERIFY(readFile(profilePath()).contains("OSMODE=i4:4133"));
}

void KVProfileTest::fullDiskKeepsTheProfile_data()
{
    // -1 stands for the old profile's size plus 100 bytes, as the test works out below.
    QTest::addColumn<int>("limit"); // bytes any file may hold while the profile is written
    QTest::newRow("nothing fits") << 0;
    QTest::newRow("part of the profile fits") << 1024;
    QTest::newRow("all but the last bytes fit") << -1; // a little less than the new profile
}

// On a full disk the profile that was there stays whole, and the failure is told.
void KVProfileTest::fullDiskKeepsTheProfile()
{
    QFETCH(int, limit);
    new_IApp(1);
    KVPtr<IParam> section = sectionOf("sysvars", 1);
    // 200 values make the profile larger than 2048 bytes, so a limit of 1024 cuts the write part
    // way through.
    for (int i = 0; i < 200; ++i) {
        CKVVariant v;
        v = i;
        section->setValue(QStringLiteral("VARIABLE%1").arg(i).toLatin1().constData(), &v);
    }
    QCOMPARE(section->flush(), 1);
    const QByteArray old = readFile(profilePath());
    QVERIFY(old.size() > 2048);

    // resetvars: every value changes, and the new profile is as long as the old one.
    for (int i = 0; i < 200; ++i) {
        CKVVariant v;
        v = 1000 + i;
        section->setValue(QStringLiteral("VARIABLE%1").arg(i).toLatin1().constData(), &v);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write the profile .* the previous profile is kept")));
    int flushed = -1;
    {
        // The limit holds only inside this block; leaving it restores the limit, which the flush
        // at the end relies on.
        FileSizeLimit limited(rlim_t(limit >= 0 ? limit : old.size() + 100));
        QVERIFY(limited.isSet());
        flushed = section->flush();
    }
    QCOMPARE(flushed, 0);
    QCOMPARE(readFile(profilePath()), old);
    // A failed write leaves no temporary file beside the profile.
    QCOMPARE(QDir(QFileInfo(profilePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(profilePath()).fileName()});

    // Once there is room again the next write goes through.
    QCOMPARE(section->flush(), 1);
    QVERIFY(readFile(profilePath()).contains("VARIABLE7=i4:1007"));
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(KVProfileTest)
#include "tst_kvprofile.moc"
