// The start-up settings reader: sections, keys, comments, includes and the
// decoding of the file's bytes.
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

// Maps a file path relative to the test folder to its raw bytes; Q_DECLARE_METATYPE lets it serve
// as a QTest data column.
typedef QMap<QString, QByteArray> FileMap;
Q_DECLARE_METATYPE(FileMap)

namespace {

// Parent folders are created first, so keys such as "sub/c.ini" can be written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Keeps the order and every header occurrence, so a repeated header shows up more than once.
QStringList sectionNames(const IniFile &ini)
{
    QStringList names;
    for (const std::wstring &name : ini.sectionNames())
        names << QString::fromStdWString(name);
    return names;
}

} // namespace

class IniFileTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();
    void values_data();
    void values();
    void repeatedHeadersShareTheFirstSection();
    void includes_data();
    void includes();
    void includeKeepsCurrentSection();
    void includeDepthIsLimited();
    void repeatedIncludesDoNotMultiply();
    void eachLoadReadsItsFilesAgain();
    void wideStreamAndLocale();
    void missingFileAddsNothing();

private:
    // Holds the files under test; a new folder is made for each test.
    QScopedPointer<QTemporaryDir> m_dir;
    // Becomes the working folder, holding decoy b.ini and sub/c.ini whose "[WRONG]" section shows
    // up only if an include resolves against the working folder.
    QScopedPointer<QTemporaryDir> m_elsewhere;
    QString m_previousCurrent;
};

void IniFileTest::init()
{
    m_dir.reset(new QTemporaryDir);
    m_elsewhere.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid() && m_elsewhere->isValid());
    // Decoys in the working folder: an include must not find these.
    writeFile(m_elsewhere->filePath("b.ini"), "[WRONG]\n");
    writeFile(m_elsewhere->filePath("sub/c.ini"), "[WRONG]\n");
    m_previousCurrent = QDir::currentPath();
    // The working folder changes for each test and cleanup restores it.
    QDir::setCurrent(m_elsewhere->path());
}

void IniFileTest::cleanup()
{
    QDir::setCurrent(m_previousCurrent);
}

void IniFileTest::values_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("path prefix") << QByteArray("[Starter]\nPathPrefix = a;b\n") << "Starter" << "PathPrefix" << true << "a;b";
    QTest::newRow("second value wins") << QByteArray("[X]\nk=1\nk=2\n") << "X" << "k" << true << "2";
    QTest::newRow("repeated header joins the first")
        << QByteArray("[X]\na=1\n[Y]\nb=2\n[X]\nc=3\n") << "X" << "c" << true << "3";
    // A header followed by a comment is not taken as a header, so b=2 lands in the earlier section
    // X and no section Y exists, as the next row shows.
    QTest::newRow("header with comment is ignored")
        << QByteArray("[X]\na=1\n[Y] ; note\nb=2\n") << "X" << "b" << true << "2";
    QTest::newRow("ignored header makes no section")
        << QByteArray("[X]\na=1\n[Y] ; note\nb=2\n") << "Y" << "b" << false << "";
    // Only whole lines are comments; a ";" after a value stays part of the value.
    QTest::newRow("trailing comment stays in value") << QByteArray("[X]\nk = v ; c\n") << "X" << "k" << true << "v ; c";
    // A line without "=" becomes a key with an empty value.
    QTest::newRow("key without separator") << QByteArray("[LoadModules]\nmodule.tx\n") << "LoadModules" << "module.tx" << true << "";
    QTest::newRow("section names are case-sensitive") << QByteArray("[starter]\nPathPrefix=a\n") << "Starter" << "PathPrefix" << false << "";
    QTest::newRow("keys are case-sensitive") << QByteArray("[Starter]\npathprefix=a\n") << "Starter" << "PathPrefix" << false << "";
    // A line starting with ";" is skipped, so ";k" is never a key.
    QTest::newRow("comment line") << QByteArray("[X]\n;k=1\n") << "X" << ";k" << false << "";
    // An empty key is not stored.
    QTest::newRow("line starting with separator") << QByteArray("[X]\n=v\n") << "X" << "" << false << "";
    // Keys before the first header belong to no section and are dropped.
    QTest::newRow("key before any section") << QByteArray("k=1\n[X]\n") << "X" << "k" << false << "";
    // Header, key and value are trimmed of blanks, tabs and the CR of a CRLF ending.
    QTest::newRow("blanks, tabs and CRLF") << QByteArray("  [X]  \r\n\tk\t=\t v \r\n") << "X" << "k" << true << "v";
    QTest::newRow("quotes stay") << QByteArray("[X]\nk=\"q\"\n") << "X" << "k" << true << "\"q\"";
    // Only the first "=" splits key from value.
    QTest::newRow("cut at first separator") << QByteArray("[X]\nk=a=b\n") << "X" << "k" << true << "a=b";
    QTest::newRow("empty section name") << QByteArray("[]\nk=1\n") << "" << "k" << true << "1";
    // The line is trimmed, but the text between the brackets is kept as written.
    QTest::newRow("section name not trimmed") << QByteArray("[ X ]\nk=1\n") << " X " << "k" << true << "1";
    QTest::newRow("windows-1251 text")
        << QByteArray("[\xD0\xE0\xE7\xE4\xE5\xEB]\nk=\xCF\xF0\xE8\xE2\xE5\xF2 \xB9\x31\n")
        << QString::fromUtf8("Раздел") << "k" << true << QString::fromUtf8("Привет №1");
    // The UTF-8 byte-order mark is skipped before the first header.
    QTest::newRow("UTF-8 byte-order mark skipped")
        << QByteArray("\xEF\xBB\xBF[Starter]\nk=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n")
        << "Starter" << "k" << true << QString::fromUtf8("Привет");
}

void IniFileTest::values()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);

    const QString path = m_dir->filePath("quadrel.ini");
    writeFile(path, content);
    IniFile ini;
    ini.loadFile(path.toStdWString());
    // The sentinel shows that value() leaves its output alone when the key is not found.
    std::wstring text = L"untouched";
    QCOMPARE(ini.value(section.toStdWString(), key.toStdWString(), text), found);
    QCOMPARE(QString::fromStdWString(text), found ? value : QStringLiteral("untouched"));
}

void IniFileTest::repeatedHeadersShareTheFirstSection()
{
    const QString path = m_dir->filePath("quadrel.ini");
    writeFile(path, "[X]\na=1\n[Y]\nb=2\n[X]\nc=3\na=4\n");
    IniFile ini;
    ini.loadFile(path.toStdWString());

    IniFile::Entries entries;
    QVERIFY(ini.section(L"X", entries));
    // Keys under both X headers go into one section, and a=4 under the second replaces a=1.
    const IniFile::Entries expected = {{L"a", L"4"}, {L"c", L"3"}};
    QVERIFY(entries == expected);
    // Section names list each header occurrence even though lookups go to the first X.
    QCOMPARE(sectionNames(ini), QStringList({"X", "Y", "X"}));
    QVERIFY(!ini.section(L"Z", entries));
}

void IniFileTest::includes_data()
{
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<QStringList>("sections");

    // A missing include is skipped and the rest of the file is still read.
    QTest::newRow("missing file is skipped")
        << FileMap{{"main.ini", "[A]\n#include \"nothere.ini\"\nk=1\n"}} << QStringList{"A"};
    QTest::newRow("included sections follow")
        << FileMap{{"main.ini", "[A]\n#include \"b.ini\"\nk=1\n"}, {"b.ini", "[B]\nx=2\n"}} << QStringList{"A", "B"};
    // A file already read during this load is not read again, so a self-include adds nothing.
    QTest::newRow("file including itself is read once")
        << FileMap{{"main.ini", "[A]\n#include \"main.ini\"\n"}} << QStringList{"A"};
    QTest::newRow("file including itself three times is read once")
        << FileMap{{"main.ini", "[A]\n#include \"main.ini\"\n#include \"main.ini\"\n#include \"main.ini\"\n"}}
        << QStringList{"A"};
    QTest::newRow("cycle of two files")
        << FileMap{{"main.ini", "[A]\n#include \"b.ini\"\n"}, {"b.ini", "[B]\n#include \"main.ini\"\n"}}
        << QStringList{"A", "B"};
    QTest::newRow("same file twice is read once")
        << FileMap{{"main.ini", "#include \"b.ini\"\n#include \"b.ini\"\n"}, {"b.ini", "[B]\n"}} << QStringList{"B"};
    // Paths are normalised, so "sub/../b.ini" is b.ini; sub/x.ini exists only so the "sub" folder
    // exists.
    QTest::newRow("same file by another name is read once")
        << FileMap{{"main.ini", "#include \"b.ini\"\n#include \"sub/../b.ini\"\n"}, {"b.ini", "[B]\n"}, {"sub/x.ini", ""}}
        << QStringList{"B"};
    // Included sections come in at the point of the include, so D follows B, and C's include of D
    // adds nothing.
    QTest::newRow("file included from two others is read once")
        << FileMap{{"main.ini", "[A]\n#include \"b.ini\"\n#include \"c.ini\"\n"},
                   {"b.ini", "[B]\n#include \"d.ini\"\n"}, {"c.ini", "[C]\n#include \"d.ini\"\n"}, {"d.ini", "[D]\n"}}
        << QStringList{"A", "B", "D", "C"};
    // The nested include is resolved from sub, the including file's folder, so sub/d.ini is found
    // and the working folder's decoys are not.
    QTest::newRow("relative to the including file's folder")
        << FileMap{{"main.ini", "#include \"sub/c.ini\"\n"}, {"sub/c.ini", "[C]\n#include \"d.ini\"\n"}, {"sub/d.ini", "[D]\n"}}
        << QStringList{"C", "D"};
    QTest::newRow("backslash separators")
        << FileMap{{"main.ini", "#include \"sub\\c.ini\"\n"}, {"sub/c.ini", "[C]\n"}} << QStringList{"C"};
    QTest::newRow("absolute path")
        << FileMap{{"main.ini", "#include \"$DIR/other/e.ini\"\n"}, {"other/e.ini", "[E]\n"}} << QStringList{"E"};
    QTest::newRow("blanks before the quoted path")
        << FileMap{{"main.ini", "#include \t \"b.ini\"  \n"}, {"b.ini", "[B]\n"}} << QStringList{"B"};
    // Ignored in turn: an unquoted path, no blank after the directive, another directive, an
    // unclosed quote and an empty path.
    QTest::newRow("malformed directives are ignored")
        << FileMap{{"main.ini", "[A]\n#include b.ini\n#includeb \"b.ini\"\n#define \"b.ini\"\n#include \"b.ini\n#include \"\"\n"},
                   {"b.ini", "[B]\n"}}
        << QStringList{"A"};
    // Neither the device /dev/zero nor the folder /dev is read, and the file goes on to section A.
    QTest::newRow("a device is not read")
        << FileMap{{"main.ini", "#include \"/dev/zero\"\n#include \"/dev\"\n[A]\n"}} << QStringList{"A"};
}

void IniFileTest::includes()
{
    QFETCH(FileMap, files);
    QFETCH(QStringList, sections);

    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QByteArray content = it.value();
        // "$DIR" is expanded to the test folder so the absolute-path row can name a real file.
        content.replace("$DIR", m_dir->path().toUtf8());
        writeFile(m_dir->filePath(it.key()), content);
    }
    IniFile ini;
    ini.loadFile(m_dir->filePath("main.ini").toStdWString());
    QCOMPARE(sectionNames(ini), sections);
}

void IniFileTest::includeKeepsCurrentSection()
{
    writeFile(m_dir->filePath("main.ini"), "[A]\n#include \"b.ini\"\nk=1\n");
    writeFile(m_dir->filePath("b.ini"), "[B]\nx=2\n");
    IniFile ini;
    ini.loadFile(m_dir->filePath("main.ini").toStdWString());
    std::wstring value;
    QVERIFY(ini.value(L"A", L"k", value));
    QVERIFY(ini.value(L"B", L"x", value));
    // After the include returns, k=1 belongs to A again, not to B.
    QVERIFY(!ini.value(L"B", L"k", value));
}

void IniFileTest::includeDepthIsLimited()
{
    // f0 includes f1, which includes f2 ... up to f11: files at depths 0 to 9 are read.
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        writeFile(m_dir->filePath(QStringLiteral("f%1.ini").arg(i)),
                  QStringLiteral("[F%1]\n#include \"f%2.ini\"\n").arg(i).arg(i + 1).toUtf8());
        // f0 is read at depth 0, so the expected list stops before the file whose depth equals
        // maxIncludeDepth.
        if (i < IniFile::maxIncludeDepth)
            expected << QStringLiteral("F%1").arg(i);
    }
    IniFile ini;
    ini.loadFile(m_dir->filePath("f0.ini").toStdWString());
    QCOMPARE(sectionNames(ini), expected);
}

void IniFileTest::repeatedIncludesDoNotMultiply()
{
    // Ten files, each including the next four times: read once each, the
    // sections are those of the ten files in include order, and values of a
    // file read once stay as the file set them.
    QStringList expected;
    for (int i = 0; i < 10; ++i) {
        QByteArray content = QStringLiteral("[F%1]\nk=%1\n").arg(i).toUtf8();
        for (int n = 0; n < 4; ++n)
            content += QStringLiteral("#include \"f%1.ini\"\nafter%2=%3\n").arg(i + 1).arg(n).arg(i).toUtf8();
        writeFile(m_dir->filePath(QStringLiteral("f%1.ini").arg(i)), content);
        expected << QStringLiteral("F%1").arg(i);
    }
    IniFile ini;
    ini.loadFile(m_dir->filePath("f0.ini").toStdWString());
    QCOMPARE(sectionNames(ini), expected);
    IniFile::Entries entries;
    // F9 includes f10, which does not exist, so its section holds only its own five keys.
    QVERIFY(ini.section(L"F9", entries));
    const IniFile::Entries nine = {{L"k", L"9"}, {L"after0", L"9"}, {L"after1", L"9"}, {L"after2", L"9"}, {L"after3", L"9"}};
    QVERIFY(entries == nine);
}

void IniFileTest::eachLoadReadsItsFilesAgain()
{
    writeFile(m_dir->filePath("main.ini"), "[A]\n#include \"b.ini\"\n");
    writeFile(m_dir->filePath("b.ini"), "[B]\n");
    IniFile ini;
    ini.loadFile(m_dir->filePath("main.ini").toStdWString());
    ini.loadFile(m_dir->filePath("main.ini").toStdWString());
    ini.loadFile(m_dir->filePath("b.ini").toStdWString());
    // The record of files already read lasts one load call: the second load reads A and B again,
    // and loading b.ini alone adds another B.
    QCOMPARE(sectionNames(ini), QStringList({"A", "B", "A", "B", "B"}));
}

void IniFileTest::wideStreamAndLocale()
{
    IniFile ini;
    ini.setLocale(std::locale::classic());
    std::wistringstream stream(L"[X]\n  k  =  v  \n#include \"b.ini\"\n");
    // Reading a stream starts at depth 0, and it has no file whose folder the includes could be
    // resolved against.
    ini.load(stream, 0);
    std::wstring value;
    QVERIFY(ini.value(L"X", L"k", value));
    QCOMPARE(QString::fromStdWString(value), QStringLiteral("v"));
    // Without a file, an include resolves against the working folder.
    QCOMPARE(sectionNames(ini), QStringList({"X", "WRONG"}));

    IniFile tooDeep;
    std::wistringstream deep(L"[Y]\nk=1\n");
    // Starting at maxIncludeDepth reads nothing, not even the stream's own section.
    tooDeep.load(deep, IniFile::maxIncludeDepth);
    QVERIFY(tooDeep.sectionNames().empty());
}

void IniFileTest::missingFileAddsNothing()
{
    IniFile ini;
    ini.loadFile(m_dir->filePath("nothere.ini").toStdWString());
    QVERIFY(ini.sectionNames().empty());

    writeFile(m_dir->filePath("one.ini"), "[A]\nk=1\n");
    writeFile(m_dir->filePath("two.ini"), "[A]\nk=2\n[B]\n");
    ini.loadFile(m_dir->filePath("one.ini").toStdWString());
    // The second file's A header joins the first A, so k=2 replaces k=1, while the names list A
    // twice.
    ini.loadFile(m_dir->filePath("two.ini").toStdWString());
    std::wstring value;
    QVERIFY(ini.value(L"A", L"k", value));
    QCOMPARE(QString::fromStdWString(value), QStringLiteral("2"));
    QCOMPARE(sectionNames(ini), QStringList({"A", "A", "B"}));

    // A file far larger than any settings file is not read.
    QFile big(m_dir->filePath("big.ini"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write("[BIG]\n");
    // 17 * 1024 * 1024 = 17,825,792 bytes; the resize pads the header with zero bytes.
    QVERIFY(big.resize(17 * 1024 * 1024));
    big.close();
    IniFile bigIni;
    bigIni.loadFile(big.fileName().toStdWString());
    QVERIFY(bigIni.sectionNames().empty());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
