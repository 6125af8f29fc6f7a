// File search of the application services: the "/s" support folders, the
// folders and extensions tried per kind of file, the module-name synonyms and
// the names of database-module files.
#include "OdqServices.h"
#include "OdqServicesSearch.h"

#include <QtTest>

typedef QMap<QString, QString> Synonyms;

// Each data slot fills rows for the slot of the same name, which QtTest then runs once per row;
// initTestCase runs once before any of them.
class FileSearchTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void supportPaths_data();
    void supportPaths();
    void findFile_data();
    void findFile();
    void findFileEmptyName();
    void drawingFolder_data();
    void drawingFolder();
    void synonymsRead_data();
    void synonymsRead();
    void shippedSynonyms();
    void moduleSynonym_data();
    void moduleSynonym();
    void databaseModuleFile_data();
    void databaseModuleFile();
};

void FileSearchTest::initTestCase()
{
    // Test mode makes QStandardPaths resolve standard locations to test-only folders, so lookups
    // made during these tests do not touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void FileSearchTest::supportPaths_data()
{
    // Each args list starts with the program path, as a real argument list does, and paths is the
    // list expected back, in order.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("paths");
    const QString prog = QStringLiteral("/opt/quadrel/quadrel");
    QTest::newRow("none") << QStringList{prog, QStringLiteral("a.dwg")} << QStringList{};
    // A quoted value is unquoted and split on ';', and the space inside "/one dir" is kept.
    QTest::newRow("quoted list") << QStringList{prog, QStringLiteral("/s"), QStringLiteral("\"/one dir;/two\"")}
                                 << QStringList{QStringLiteral("/one dir"), QStringLiteral("/two")};
    // The option letter matches in either case.
    QTest::newRow("upper slash") << QStringList{prog, QStringLiteral("/S"), QStringLiteral("/a")}
                                 << QStringList{QStringLiteral("/a")};
    // A leading '-' works as well as '/'.
    QTest::newRow("dash") << QStringList{prog, QStringLiteral("-S"), QStringLiteral("/a")}
                          << QStringList{QStringLiteral("/a")};
    // A "/s" with no value after it adds nothing and does not fail.
    QTest::newRow("last argument") << QStringList{prog, QStringLiteral("a.dwg"), QStringLiteral("/s")} << QStringList{};
    // Each occurrence appends its parts and the arguments between occurrences are skipped; "/a" is
    // given twice, so three entries come back with no merging of duplicates.
    QTest::newRow("several, in order, duplicates kept")
        << QStringList{prog, QStringLiteral("/s"), QStringLiteral("/b;/a"), QStringLiteral("x.dwg"),
                       QStringLiteral("-s"), QStringLiteral("/a")}
        << QStringList{QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/a")};
    // Quotes come off each part, and empty parts are dropped: those between ";;", the quoted ""
    // and the one after the trailing ';'.
    QTest::newRow("quoted parts, empty parts dropped")
        << QStringList{prog, QStringLiteral("/s"), QStringLiteral("\"/a\";;\"\";/b;")}
        << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
    // A relative value is not resolved against any folder, and its backslash is left as written.
    QTest::newRow("relative kept as given") << QStringList{prog, QStringLiteral("/s"), QStringLiteral("fonts\\shx")}
                                            << QStringList{QStringLiteral("fonts\\shx")};
    // Neither "/sx" nor a bare "s" is the option, so "/a" and "/b" are not taken as values.
    QTest::newRow("only the exact option") << QStringList{prog, QStringLiteral("/sx"), QStringLiteral("/a"),
                                                          QStringLiteral("s"), QStringLiteral("/b")}
                                           << QStringList{};
}

void FileSearchTest::supportPaths()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, paths);
    QCOMPARE(supportPathsFromArguments(args), paths);
}

// A folder tree: "app" is the application folder, "drawing" holds the drawing
// being read, "support1" and "support2" are the "/s" folders, "acad" the ACAD
// folders, "styles" the plot-style folders and "work" the working folder.
// Each row creates `files` (relative to the tree) and names the file found.
void FileSearchTest::findFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("hint");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    // Hints are stored as int so they fit an int column; findFile turns them back into
    // FindFileHint.
    const int kDefault = OdDbBaseHostAppServices::kDefault;
    const int kFont = OdDbBaseHostAppServices::kFontFile;
    const int kShape = OdDbBaseHostAppServices::kCompiledShapeFile;
    const int kTrueType = OdDbBaseHostAppServices::kTrueTypeFontFile;
    const int kDrawing = OdDbBaseHostAppServices::kReferencedDrawing;
    const int kPattern = OdDbBaseHostAppServices::kHatchPatternFile;
    const int kModule = OdDbBaseHostAppServices::kPlatformModule;
    const int kTexture = OdDbBaseHostAppServices::kTextureMap;
    // The folders run from lowest to highest priority, so mid(0, n) removes the winners from the
    // end: all six give drawing, five give app, four give support1, two give acad, and one leaves
    // only work, which yields nothing.
    const QStringList everywhereFont{"work/simplex.shx", "acad/simplex.shx", "support2/simplex.shx",
                                     "support1/simplex.shx", "app/simplex.shx", "drawing/simplex.shx"};

    QTest::newRow("font: drawing folder first") << "simplex" << kFont << everywhereFont << "drawing/simplex.shx";
    QTest::newRow("font: application folder second") << "simplex" << kFont << QStringList(everywhereFont.mid(0, 5))
                                                     << "app/simplex.shx";
    // A compiled shape file is searched the same way as a font.
    QTest::newRow("font: support folders in order") << "simplex" << kShape << QStringList(everywhereFont.mid(0, 4))
                                                    << "support1/simplex.shx";
    QTest::newRow("font: then ACAD") << "simplex" << kFont << QStringList(everywhereFont.mid(0, 2)) << "acad/simplex.shx";
    QTest::newRow("font: never the working folder") << "simplex" << kFont << QStringList(everywhereFont.mid(0, 1)) << "";
    // When both "simplex" and "simplex.shx" exist, the bare name wins.
    QTest::newRow("font: exact name before the extension")
        << "simplex" << kFont << QStringList{"app/simplex.shx", "app/simplex"} << "app/simplex";
    // The trailing '/' makes findFile create app/simplex as a directory; the search passes over it
    // and goes on to support1.
    QTest::newRow("font: a folder of that name is no file")
        << "simplex" << kFont << QStringList{"app/simplex/", "support1/simplex.shx"} << "support1/simplex.shx";
    // The row expects the lower-case file to be found and reported for a name whose extension is
    // upper case.
    QTest::newRow("font: extension of the name, lower-cased")
        << "simplex.SHX" << kFont << QStringList{"app/simplex.shx"} << "app/simplex.shx";
    // The .ttc file is found although the .otf file is in the same folder, so .ttc is tried first.
    QTest::newRow("TrueType: extensions in order")
        << "arial" << kTrueType << QStringList{"app/arial.otf", "app/arial.ttc"} << "app/arial.ttc";
    QTest::newRow("TrueType: ACAD folders") << "arial" << kTrueType << QStringList{"acad/arial.ttf"}
                                            << "acad/arial.ttf";
    QTest::newRow("pattern: ACAD folders") << "brick" << kPattern << QStringList{"acad/brick.pat"} << "acad/brick.pat";
    // A referenced drawing is not looked for in the ACAD folders, so this row finds nothing.
    QTest::newRow("drawing: no ACAD folders") << "plan" << kDrawing << QStringList{"acad/plan.dwg"} << "";
    // ".dwg" is appended to the bare name, and the support folder wins over the working folder.
    QTest::newRow("drawing: extension added")
        << "plan" << kDrawing << QStringList{"support2/plan.dwg", "work/plan.dwg"} << "support2/plan.dwg";
    // Only the part after the last separator is searched for; the given folder is not searched.
    QTest::newRow("folder part of the name not used")
        << "elsewhere/sub/plan.dwg" << kDrawing << QStringList{"support1/plan.dwg"} << "support1/plan.dwg";
    QTest::newRow("backslash folder part not used")
        << "C:\\elsewhere\\plan.dwg" << kDrawing << QStringList{"support1/plan.dwg"} << "support1/plan.dwg";
    // No extension is added for a texture, so a bare "brick" misses brick.png.
    QTest::newRow("texture: no extensions") << "brick" << kTexture << QStringList{"app/brick.png"} << "";
    QTest::newRow("texture: named extension") << "brick.png" << kTexture << QStringList{"app/brick.png"}
                                              << "app/brick.png";
    // A default search for a .ctb name looks in the DDPLOTSTYLEPATHS folder.
    QTest::newRow("plot style: style folders") << "mono.ctb" << kDefault << QStringList{"styles/mono.ctb"}
                                               << "styles/mono.ctb";
    QTest::newRow("plot style: not for a drawing search") << "mono.ctb" << kDrawing
                                                          << QStringList{"styles/mono.ctb"} << "";
    // The drawing folder comes before the support folders.
    QTest::newRow("default: drawing folder, support folders")
        << "notes.txt" << kDefault << QStringList{"support1/notes.txt", "drawing/notes.txt"} << "drawing/notes.txt";
    // Module copies beside the drawing, in a support folder or in the working folder are all
    // ignored.
    QTest::newRow("module: never beside the drawing, in support or working folder")
        << "fixA" << kModule << QStringList{"drawing/fixA.tx", "support1/fixA.tx", "work/fixA.tx"} << "";
    // The suffixed .tx form is found even though fixA.dll is in the same folder.
    QTest::newRow("module: suffixed file in the application folder")
        << "fixA" << kModule << QStringList{"drawing/fixA.tx", "app/fixA.dll", "app/fixA_kvd.tx"}
        << "app/fixA_kvd.tx";
    // A .dll name is treated as a module even with the default hint, so the copy beside the
    // drawing is skipped, and fixA.tx beats both .dll forms.
    QTest::newRow("module: .dll name tried as a module, .tx before .dll")
        << "fixA.dll" << kDefault << QStringList{"drawing/fixA.dll", "app/fixA.dll", "app/fixA_kvd.dll", "app/fixA.tx"}
        << "app/fixA.tx";
    // When only .dll forms exist, the suffixed one wins over the bare one, whatever the case of
    // the given extension.
    QTest::newRow("module: .dll name, the suffixed forms before .dll")
        << "fixA.DLL" << kDefault << QStringList{"app/fixA.dll", "app/fixA_kvd.dll"} << "app/fixA_kvd.dll";
    // With a folder part, the "lib" prefix is dropped as well, so fixA_kvd.tx wins over
    // libfixA.tx.
    QTest::newRow("module: folder and lib prefix dropped from a .so")
        << "/nowhere/libfixA.so" << kModule << QStringList{"app/libfixA.tx", "app/fixA_kvd.tx"} << "app/fixA_kvd.tx";
    // Without a folder part, "lib" stays, so libfixA.tx wins over fixA.tx.
    QTest::newRow("module: a bare libname keeps its lib")
        << "libfixA.so" << kModule << QStringList{"app/fixA.tx", "app/libfixA.tx"} << "app/libfixA.tx";
    // A name that ends in the suffix is searched as a module, so the copy beside the drawing is
    // skipped.
    QTest::newRow("module: a name ending in the suffix")
        << "fixA_kvd" << kDefault << QStringList{"drawing/fixA_kvd.tx", "app/fixA_kvd.tx"} << "app/fixA_kvd.tx";
    // findFile turns '@' into the tree path; the file at that absolute path is returned although
    // it sits in a support folder and a copy exists in app.
    QTest::newRow("module: absolute path taken as it is")
        << "@/support2/fixA_kvd.tx" << kModule << QStringList{"support2/fixA_kvd.tx", "app/fixA_kvd.tx"}
        << "support2/fixA_kvd.tx";
}

void FileSearchTest::findFile()
{
    QFETCH(QString, name);
    QFETCH(int, hint);
    QFETCH(QStringList, files);
    QFETCH(QString, found);

    // Each row gets a fresh tree, which is deleted when tree goes out of scope.
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QDir root(tree.path());
    // All seven folders exist even when a row puts nothing in them, so every search path set below
    // is a real folder.
    for (const char *folder : {"app", "drawing", "support1", "support2", "acad", "styles", "work"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    for (const QString &file : qAsConst(files)) {
        if (file.endsWith(QLatin1Char('/'))) {
            QVERIFY(root.mkpath(file));
            continue;
        }
        // Opening for writing creates an empty file; it closes when f is destroyed at the end of
        // the loop body.
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // These are static members shared by every OdqServices, so they are set before the search and
    // cleared afterwards so that no row leaks into the next.
    OdqServices::applicationDir = root.filePath(QStringLiteral("app"));
    OdqServices::supportPaths = QStringList{root.filePath(QStringLiteral("support1")),
                                            root.filePath(QStringLiteral("support2"))};
    OdqServices::readingFileName = OdString(root.filePath(QStringLiteral("drawing/plan.dwg")).toStdWString());
    // ACAD also holds an empty entry and a missing folder after the real one, and the search must
    // get past both.
    qputenv("ACAD", root.filePath(QStringLiteral("acad")).toLocal8Bit() + ";;/nowhere");
    qputenv("DDPLOTSTYLEPATHS", root.filePath(QStringLiteral("styles")).toLocal8Bit());
    const QString previous = QDir::currentPath();
    // Making "work" the current folder lets the rows show when the working folder is searched.
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("work"))));

    name.replace(QLatin1Char('@'), tree.path());
    OdStaticRxObject<OdqServices> services;
    // No database is passed, so the drawing folder comes from readingFileName, here the tree's
    // "drawing" folder.
    const OdString result = services.findFile(OdString(name.toStdWString()), nullptr,
                                              OdDbBaseHostAppServices::FindFileHint(hint));
    // The global state is restored before QCOMPARE, because a failed comparison returns from this
    // function at once.
    QDir::setCurrent(previous);
    OdqServices::readingFileName = OdString();
    OdqServices::applicationDir.clear();
    OdqServices::supportPaths.clear();
    qunsetenv("ACAD");
    qunsetenv("DDPLOTSTYLEPATHS");

    // The expected file is made absolute under the tree; an empty expectation means an empty
    // result.
    QCOMPARE(QString::fromStdWString(result.str()), found.isEmpty() ? QString() : root.filePath(found));
}

void FileSearchTest::findFileEmptyName()
{
    OdStaticRxObject<OdqServices> services;
    // An empty name returns an empty result whatever the hint.
    QVERIFY(services.findFile(OdString(), nullptr, OdDbBaseHostAppServices::kFontFile).isEmpty());
}

// Without a console the folder comes from the drawing being written, else
// from the database's own file name (its OdDbBaseDatabasePE), else from the
// drawing being read.
void FileSearchTest::drawingFolder_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("writing");
    QTest::addColumn<QString>("database");  // a drawing database's file name; "-": no database; "*": not a database
    QTest::addColumn<QString>("folder");
    QTest::newRow("nothing") << "" << "" << "-" << "";
    QTest::newRow("reading") << "/r/plans/a.dwg" << "" << "-" << "/r/plans";
    QTest::newRow("writing before reading") << "/r/plans/a.dwg" << "/w/out/b.dwg" << "-" << "/w/out";
    // Backslashes in the name come back as '/' in the folder.
    QTest::newRow("backslashes") << "" << "C:\\w\\out\\b.dwg" << "-" << "C:/w/out";
    QTest::newRow("database's own name before reading") << "/r/plans/a.dwg" << "" << "/d/site/c.dxf" << "/d/site";
    QTest::newRow("writing before database") << "" << "/w/out/b.dwg" << "/d/site/c.dxf" << "/w/out";
    // A database whose file name is empty falls through to the drawing being read.
    QTest::newRow("database without a name") << "/r/plans/a.dwg" << "" << "" << "/r/plans";
    // The system registry is an object but not a database, so it falls through to the drawing
    // being read.
    QTest::newRow("object without the extension") << "/r/plans/a.dwg" << "" << "*" << "/r/plans";
}

void FileSearchTest::drawingFolder()
{
    QFETCH(QString, reading);
    QFETCH(QString, writing);
    QFETCH(QString, database);
    QFETCH(QString, folder);
    OdqServices::readingFileName = OdString(reading.toStdWString());
    OdqServices::writingFileName = OdString(writing.toStdWString());
    // A database is made for every row but is passed only when the database column names one.
    OdDbDatabasePtr drawing = OdRxObjectImpl<OdDbDatabase>::createObject();
    drawing->setFilename(OdString(database.toStdWString()));
    OdRxObject *given = database == QLatin1String("-") ? nullptr
                        : database == QLatin1String("*") ? static_cast<OdRxObject *>(odrxSysRegistry())
                                                          : drawing.get();
    const QString found = ::drawingFolder(given);
    OdqServices::readingFileName = OdString();
    OdqServices::writingFileName = OdString();
    // QFileInfo makes the expected folder absolute in the same way, so a path such as "C:/w/out",
    // which may be relative on the running system, still compares equal.
    QCOMPARE(found, folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath());
}

void FileSearchTest::synonymsRead_data()
{
    QTest::addColumn<Synonyms>("before");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<Synonyms>("after");
    // A file element nested inside another element is read too; "in" becomes the key and "out" the
    // value, whichever comes first.
    QTest::newRow("pairs") << Synonyms{}
                           << QByteArray("<s><file out=\"a_kvd.tx\" in=\"a.tx\"/><g><file in=\"B\" out=\"c\"/></g></s>")
                           << Synonyms{{"a.tx", "a_kvd.tx"}, {"B", "c"}};
    // A repeated key keeps its first value.
    QTest::newRow("first entry wins") << Synonyms{}
                                      << QByteArray("<s><file in=\"a\" out=\"1\"/><file in=\"a\" out=\"2\"/></s>")
                                      << Synonyms{{"a", "1"}};
    // Keys already in the map keep their values, and new keys are added.
    QTest::newRow("names present before are kept")
        << Synonyms{{"a", "0"}} << QByteArray("<s><file in=\"a\" out=\"1\"/><file in=\"b\" out=\"2\"/></s>")
        << Synonyms{{"a", "0"}, {"b", "2"}};
    // The malformed attribute ends reading: "a", read before it, stays, and "c", after it, is
    // never read.
    QTest::newRow("stops at the first error")
        << Synonyms{} << QByteArray("<s><file in=\"a\" out=\"1\"/><file in=\"b\" out=></s><file in=\"c\" out=\"3\"/>")
        << Synonyms{{"a", "1"}};
    // Only elements named exactly "file", in that case and with both attributes, are taken.
    QTest::newRow("other elements and incomplete entries ignored")
        << Synonyms{} << QByteArray("<s><dll in=\"a\" out=\"1\"/><file in=\"b\"/><file out=\"2\"/><FILE in=\"c\" out=\"3\"/></s>")
        << Synonyms{};
    // Input that is not a document leaves the map unchanged.
    QTest::newRow("not a document") << Synonyms{} << QByteArray("\x01\x02garbage") << Synonyms{};
}

void FileSearchTest::synonymsRead()
{
    QFETCH(Synonyms, before);
    QFETCH(QByteArray, document);
    QFETCH(Synonyms, after);
    // readModuleSynonyms takes the scrambled form, so each plain document is scrambled first;
    // entries are added into before in place.
    readModuleSynonyms(scrambleModuleSynonyms(document), before);
    QCOMPARE(before, after);
}

// The shipped resource is the scrambled form of its source document and reads without error.
void FileSearchTest::shippedSynonyms()
{
    // QD_SOURCE_DIR names the source tree; if the file cannot be opened, the failure message shows
    // its path.
    QFile source(qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/resources/synonym/pxr_naming.xml"));
    QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
    // The ":/" prefix reads the copy compiled into the test binary.
    QFile resource(QStringLiteral(":/synonym/pxr_naming.scr"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray plain = source.readAll();
    // The shipped bytes must equal a fresh scramble of the source, so the resource is checked
    // against its source on every run.
    QCOMPARE(resource.readAll(), scrambleModuleSynonyms(plain));

    // The plain document is read to its end so that any XML error is caught.
    QXmlStreamReader reader(plain);
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));

    // The entry that was there before must survive loadModuleSynonyms, which returns true when the
    // shipped resource was read.
    Synonyms synonyms{{"kept", "k"}};
    QVERIFY(loadModuleSynonyms(synonyms));
    QCOMPARE(synonyms.value(QStringLiteral("kept")), QStringLiteral("k"));
}

void FileSearchTest::moduleSynonym_data()
{
    QTest::addColumn<Synonyms>("synonyms");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    // Keys are tried in a fixed order of forms, so the table holds one key per form the rows
    // reach.
    const Synonyms table{{"Mod_kvd.tx", "M"}, {"bare_kvd", "B"}, {"lib_kvd.so", "L"},  {"lib_kvd.dll", "D"},
                         {"view_kvd.txv", "V"}, {"a.b_kvd.tx", "AB"}, {"exact", "E"}};
    QTest::newRow("no synonyms") << Synonyms{} << "Mod" << "Mod";
    // An exact key is matched before any form is built.
    QTest::newRow("exact key") << table << "exact" << "E";
    // "Mod" becomes "Mod_kvd.tx", which is a key.
    QTest::newRow("suffix and extension added") << table << "Mod" << "M";
    QTest::newRow("keys are case-sensitive") << table << "mod" << "mod";
    // "bare_kvd", with no extension, is tried before any extension is added.
    QTest::newRow("suffix alone first") << table << "bare" << "B";
    // Both lib_kvd.dll and lib_kvd.so are keys, and D comes back, so .dll is tried before .so.
    QTest::newRow(".dll before .so") << table << "lib" << "D";
    QTest::newRow("last extension of the list") << table << "view" << "V";
    // The suffix goes in before the last dot, so "a.b.tx" becomes "a.b_kvd.tx".
    QTest::newRow("suffix before the last dot") << table << "a.b.tx" << "AB";
    // The name already has a dot, so no extension is added; "Mod_kvd." is not a key, and the name
    // comes back unchanged.
    QTest::newRow("a name with a dot gets no extension") << table << "Mod." << "Mod.";
    QTest::newRow("unknown") << table << "other.tx" << "other.tx";
}

void FileSearchTest::moduleSynonym()
{
    QFETCH(Synonyms, synonyms);
    QFETCH(QString, name);
    QFETCH(QString, result);
    OdStaticRxObject<OdqServices> services;
    // moduleSynonyms is a member of this instance, so each row sets its own table.
    services.moduleSynonyms = synonyms;
    QCOMPARE(services.moduleSynonym(name), result);
}

void FileSearchTest::databaseModuleFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // A match yields the file name without its folder and suffix, with ".tx" kept.
    QTest::newRow("module") << "/opt/q/TD_IfcDb_kvd.tx" << "TD_IfcDb.tx";
    // The extension matches in any case, and the name is given ".tx" in lower case.
    QTest::newRow("extension in any case") << "/opt/q/TD_DwfDb_kvd.TX" << "TD_DwfDb.tx";
    QTest::newRow("backslashes") << "C:\\q\\TD_DgnDb_kvd.tx" << "TD_DgnDb.tx";
    QTest::newRow("kind with an underscore") << "TD_Ifc_Db_kvd.tx" << "TD_Ifc_Db.tx";
    QTest::newRow("kind ending in Db") << "TD_DbDb_kvd.tx" << "TD_DbDb.tx";
    // An empty kind between "TD_" and "Db" is rejected.
    QTest::newRow("no kind") << "/opt/q/TD_Db_kvd.tx" << "";
    QTest::newRow("other extension") << "/opt/q/TD_DwfDb_kvd.dll" << "";
    QTest::newRow("no module suffix") << "/opt/q/TD_IfcDb.tx" << "";
    QTest::newRow("prefix is case-sensitive") << "/opt/q/td_IfcDb_kvd.tx" << "";
    // The suffix must end the base name, so "_kvdx" does not match.
    QTest::newRow("whole base name must match") << "/opt/q/TD_IfcDb_kvdx.tx" << "";
    QTest::newRow("two extensions") << "/opt/q/TD_IfcDb_kvd.x.tx" << "";
    QTest::newRow("no extension") << "/opt/q/TD_IfcDb_kvd" << "";
}

void FileSearchTest::databaseModuleFile()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    OdString moduleName, modulePath;
    // The result must be true exactly when a name is expected, and moduleName must stay empty on a
    // miss.
    QCOMPARE(isDatabaseModuleFile(path, moduleName, modulePath), !name.isEmpty());
    QCOMPARE(QString::fromStdWString(moduleName.str()), name);
    // modulePath is checked only on a match, where it must be the given path unchanged.
    if (!name.isEmpty())
        QCOMPARE(QString::fromStdWString(modulePath.str()), path);
}

// Runs the tests with a console-only application object, since no GUI is needed.
QTEST_GUILESS_MAIN(FileSearchTest)
#include "tst_filesearch.moc"
