// Module loading of the application services: synonyms, the module search
// folders, the "_kvd" fallbacks, and the scan for database modules on disk.
#include "OdqServices.h"

#include <DbDatabaseModule.h>
#include <RxDynamicLinker.h>

#include <QtTest>

// One map type serves two uses: the module synonyms given to the services, and in the data rows a
// map from a path in the tree to the kind of fixture placed there. QMap keeps its keys sorted, so
// files are placed in key order, "app/..." before "extra/...".
typedef QMap<QString, QString> Synonyms;

namespace {

// The fixture module files, by the name the tests give them.
QString fixture(const QString &kind)
{
    // The "text" kind has no fixture file, and any kind not listed here also gives an empty name.
    static const QMap<QString, QString> files{{"plain", "fixA_kvd.tx"},
                                             {"database", "TD_FixDb_kvd.tx"},
                                             {"invalid", "TD_BadDb_kvd.tx"},
                                             {"text", QString()}};
    // FIX_MODULE_DIR is joined to the string literal at compile time. An empty entry gives an
    // empty path, so only "plain", "database" and "invalid" can be copied.
    return files.value(kind).isEmpty() ? QString() : QStringLiteral(FIX_MODULE_DIR "/") + files.value(kind);
}

// Puts a copy of the fixture `kind` at `path` ("text" writes a file that is no module).
bool place(const QDir &root, const QString &path, const QString &kind = QStringLiteral("plain"))
{
    // The path may contain folders, as in "app/sub/fixA_kvd.tx". mkpath creates them first because
    // QFile::copy does not.
    const QString target = root.filePath(path);
    if (!root.mkpath(QFileInfo(target).path()))
        return false;
    // Writes a file under a module's name that cannot load as a module. The tests use it to show
    // that such a file is skipped rather than ending the search.
    if (kind == QLatin1String("text")) {
        QFile file(target);
        return file.open(QIODevice::WriteOnly) && file.write("not a module\n") > 0;
    }
    // QFile::copy does not overwrite, so placing two fixtures at one path makes the second call
    // fail.
    return QFile::copy(fixture(kind), target);
}

QString toQ(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

OdString toOd(const QString &text)
{
    return OdString(text.toStdWString());
}

QStringList toList(const OdArray<OdString> &array)
{
    // Keeps the order of the array, so tests can compare index by index with another list.
    QStringList list;
    for (const OdString &item : array)
        list << toQ(item);
    return list;
}

} // namespace

class ModuleLoadingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadModule_data();
    void loadModule();
    void scanFindsValidDatabaseModules();
    void loadedModuleDoesNotStopScan();
    void scanRepeatedUntilItFinds();

private:
    // Held by pointer so that init() can make a new temporary tree for each test and cleanup() can
    // delete it.
    QScopedPointer<QTemporaryDir> m_tree;
    QDir m_root;
    QString m_previousDir;
};

void ModuleLoadingTest::initTestCase()
{
    // Makes QStandardPaths use test locations, so nothing the services look up comes from the
    // user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    // "text" is left out because it has no fixture file to check.
    for (const QString &kind : {"plain", "database", "invalid"})
        QVERIFY2(QFileInfo(fixture(kind)).isFile(), qPrintable(fixture(kind)));
}

// A fresh tree per test: "app" is the application folder, "app" and "extra"
// the module search folders, "support" a "/s" folder, "work" the working folder.
void ModuleLoadingTest::init()
{
    m_tree.reset(new QTemporaryDir);
    QVERIFY(m_tree->isValid());
    m_root = QDir(m_tree->path());
    for (const QString &folder : {"app", "extra", "support", "work"})
        QVERIFY(m_root.mkpath(folder));
    // These are static members of OdqServices, so every services object a test creates reads the
    // tree set here. cleanup() clears them again.
    OdqServices::applicationDir = m_root.filePath(QStringLiteral("app"));
    OdqServices::moduleSearchPaths = QStringList{OdqServices::applicationDir, m_root.filePath(QStringLiteral("extra"))};
    OdqServices::supportPaths = QStringList{m_root.filePath(QStringLiteral("support"))};
    m_previousDir = QDir::currentPath();
    // The working folder is made part of the tree so that the "never from the working folder" row
    // can put modules there.
    QVERIFY(QDir::setCurrent(m_root.filePath(QStringLiteral("work"))));
}

void ModuleLoadingTest::cleanup()
{
    // Unloads modules before the tree is deleted. Otherwise a module loaded in one test would
    // already be in the linker in the next one.
    odrxDynamicLinker()->unloadAll();
    QDir::setCurrent(m_previousDir);
    OdqServices::applicationDir.clear();
    OdqServices::moduleSearchPaths.clear();
    OdqServices::supportPaths.clear();
    m_tree.reset();
}

// `files` maps a path in the tree to the fixture copied there; `loaded` is the
// file whose module is answered, empty for none.
void ModuleLoadingTest::loadModule_data()
{
    QTest::addColumn<Synonyms>("synonyms");
    QTest::addColumn<Synonyms>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("loaded");
    const Synonyms none;
    // The same file is in both search folders, and the one in "app" wins because it comes first in
    // moduleSearchPaths.
    QTest::newRow("first search folder") << none << Synonyms{{"extra/fixA_kvd.tx", "plain"}, {"app/fixA_kvd.tx", "plain"}}
                                         << "fixA_kvd.tx" << "app/fixA_kvd.tx";
    QTest::newRow("later search folder") << none << Synonyms{{"extra/fixA_kvd.tx", "plain"}} << "fixA_kvd.tx"
                                         << "extra/fixA_kvd.tx";
    QTest::newRow("a file that is no module, then the next folder")
        << none << Synonyms{{"app/fixA_kvd.tx", "text"}, {"extra/fixA_kvd.tx", "plain"}} << "fixA_kvd.tx"
        << "extra/fixA_kvd.tx";
    // "fixA_kvd.tx" is nowhere, so the name with "_kvd" dropped, "fixA.tx", is tried and found in
    // "extra".
    QTest::newRow("suffix dropped when missing") << none << Synonyms{{"extra/fixA.tx", "plain"}} << "fixA_kvd.tx"
                                                 << "extra/fixA.tx";
    // "fixA.tx" has no "_kvd" to drop, so the fallback drops the extension and loads "app/fixA".
    // The file "app/fixA_kvd.tx" beside it is never tried.
    QTest::newRow("extension dropped when there is no suffix")
        << none << Synonyms{{"app/fixA", "plain"}, {"app/fixA_kvd.tx", "plain"}} << "fixA.tx" << "app/fixA";
    // The synonym's target is tried in every folder before the given name. So "extra/fixA_kvd.tx"
    // is loaded although "app/fixA.tx" exists.
    QTest::newRow("synonym before the name") << Synonyms{{"fixA.tx", "fixA_kvd.tx"}}
                                             << Synonyms{{"app/fixA.tx", "plain"}, {"extra/fixA_kvd.tx", "plain"}}
                                             << "fixA.tx" << "extra/fixA_kvd.tx";
    QTest::newRow("missing synonym target, then the name")
        << Synonyms{{"fixA.tx", "gone_kvd.tx"}} << Synonyms{{"extra/fixA.tx", "plain"}} << "fixA.tx"
        << "extra/fixA.tx";
    // "FIXA.tx" does not match "fixA.tx", so only "fixA.tx" and "fixA" are tried. Neither exists,
    // and nothing loads although "app/fixA_kvd.tx" is there.
    QTest::newRow("synonym keys are case-sensitive")
        << Synonyms{{"FIXA.tx", "fixA_kvd.tx"}} << Synonyms{{"app/fixA_kvd.tx", "plain"}} << "fixA.tx" << "";
    // "sub/../sub" is resolved against "app", not against "work", and the expected name is the
    // canonical path.
    QTest::newRow("folder part resolved against the application folder")
        << none << Synonyms{{"app/sub/fixA_kvd.tx", "plain"}, {"work/sub/fixA_kvd.tx", "plain"}}
        << "sub/../sub/fixA_kvd.tx" << "app/sub/fixA_kvd.tx";
    QTest::newRow("backslash folder part") << none << Synonyms{{"app/sub/fixA_kvd.tx", "plain"}} << "sub\\fixA_kvd.tx"
                                           << "app/sub/fixA_kvd.tx";
    // A name with a folder part is tried as given only, so "sub/fixA.tx" is not tried as a
    // fallback.
    QTest::newRow("folder part gets no fallback") << none << Synonyms{{"app/sub/fixA.tx", "plain"}}
                                                  << "sub/fixA_kvd.tx" << "";
    // Neither the working folder nor the support folder is searched for a bare name.
    QTest::newRow("never from the working folder")
        << none << Synonyms{{"work/fixA_kvd.tx", "plain"}, {"work/fixA.tx", "plain"}, {"support/fixA_kvd.tx", "plain"}}
        << "fixA_kvd.tx" << "";
    // '@' is replaced by the tree's root in loadModule(), which makes this an absolute path. Only
    // that file is tried, not the copy in "app".
    QTest::newRow("absolute path") << none << Synonyms{{"support/fixA_kvd.tx", "plain"}, {"app/fixA_kvd.tx", "plain"}}
                                   << "@/support/fixA_kvd.tx" << "support/fixA_kvd.tx";
    QTest::newRow("absolute path that is missing") << none << Synonyms{{"app/fixA_kvd.tx", "plain"}}
                                                   << "@/support/fixA_kvd.tx" << "";
}

void ModuleLoadingTest::loadModule()
{
    QFETCH(Synonyms, synonyms);
    QFETCH(Synonyms, files);
    QFETCH(QString, name);
    QFETCH(QString, loaded);
    // Puts each fixture named in the row into the tree before the lookup.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(place(m_root, it.key(), it.value()), qPrintable(it.key()));

    // OdStaticRxObject lets the services live on the stack without reference counting deleting it.
    OdStaticRxObject<OdqServices> services;
    services.moduleSynonyms = synonyms;
    // replace() changes the fetched copy of `name` in place, turning "@" into the temporary root.
    OdRxModule *module = services.loadModule(toOd(name.replace(QLatin1Char('@'), m_root.path())), false);
    if (loaded.isEmpty()) {
        // On failure, the message names the module that was loaded.
        QVERIFY2(!module, module ? qPrintable(toQ(module->moduleName())) : "");
        return;
    }
    QVERIFY(module);
    // The module's name is expected to be the canonical path of its file, so "sub/../sub" and
    // links compare as the plain path.
    QCOMPARE(toQ(module->moduleName()), QFileInfo(m_root.filePath(loaded)).canonicalFilePath());
}

// Valid database modules of the application and support folders are found
// once each; invalid ones, plain modules and other names are not kept loaded.
void ModuleLoadingTest::scanFindsValidDatabaseModules()
{
    // A "_kvd.tx" database module in the application folder, expected in the result under
    // "TD_FixDb.tx".
    QVERIFY(place(m_root, "app/TD_FixDb_kvd.tx", "database"));
    // Same name with another extension, which is not expected in the result.
    QVERIFY(place(m_root, "app/TD_FixDb_kvd.dll", "database"));
    // A second "TD_FixDb" in the support folder. Only the one in "app" is expected, and this one
    // must not stay loaded.
    QVERIFY(place(m_root, "support/TD_FixDb_kvd.tx", "database"));
    QVERIFY(place(m_root, "support/TD_AltDb_kvd.tx", "database"));
    // "TD_Db_kvd.tx" is a valid database module that is not among the two names expected.
    QVERIFY(place(m_root, "app/TD_Db_kvd.tx", "database"));
    QVERIFY(place(m_root, "app/TD_BadDb_kvd.tx", "invalid"));
    QVERIFY(place(m_root, "support/TD_PlainDb_kvd.tx", "plain"));
    QVERIFY(place(m_root, "support/TD_TextDb_kvd.tx", "text"));
    // The "extra" search folder is not among the folders scanned.
    QVERIFY(place(m_root, "extra/TD_ExtraDb_kvd.tx", "database"));
    // A link to a found module, which is not expected as a third entry.
    QVERIFY(QFile::link(m_root.filePath("app/TD_FixDb_kvd.tx"), m_root.filePath("app/TD_LinkDb_kvd.tx")));

    OdStaticRxObject<OdqServices> services;
    // With true the list holds names with "_kvd" dropped, and with false it holds paths. The two
    // lists are read as parallel by index.
    const QStringList names = toList(services.findDatabaseModules(true));
    const QStringList paths = toList(services.findDatabaseModules(false));
    QCOMPARE(names.size(), 2);
    QCOMPARE(paths.size(), 2);
    const int fix = names.indexOf(QStringLiteral("TD_FixDb.tx"));
    const int alt = names.indexOf(QStringLiteral("TD_AltDb.tx"));
    QVERIFY2(fix >= 0 && alt >= 0, qPrintable(names.join(QLatin1Char(' '))));
    // Paths are compared to the uncanonical tree path here, unlike the linker look-up below.
    QCOMPARE(paths.at(fix), m_root.filePath("app/TD_FixDb_kvd.tx"));
    QCOMPARE(paths.at(alt), m_root.filePath("support/TD_AltDb_kvd.tx"));

    OdRxDynamicLinker *linker = odrxDynamicLinker();
    // The found module stays loaded under its canonical path.
    QVERIFY(!linker->getModule(toOd(QFileInfo(paths.at(fix)).canonicalFilePath())).isNull());
    // Modules tried and not kept must be absent from the linker.
    for (const char *gone : {"app/TD_BadDb_kvd.tx", "support/TD_PlainDb_kvd.tx", "support/TD_FixDb_kvd.tx"})
        QVERIFY2(linker->getModule(toOd(QFileInfo(m_root.filePath(gone)).canonicalFilePath())).isNull(), gone);
}

// A database module loaded at start-up is listed, and the formats on disk are
// still scanned for.
void ModuleLoadingTest::loadedModuleDoesNotStopScan()
{
    QVERIFY(place(m_root, "extra/TD_AltDb_kvd.tx", "database"));
    QVERIFY(place(m_root, "app/TD_FixDb_kvd.tx", "database"));
    OdStaticRxObject<OdqServices> services;
    // Loads the module from the "extra" search folder before any scan, with the second argument
    // true this time.
    QVERIFY(services.loadModule(OdString(L"TD_AltDb_kvd.tx"), true));
    // The module already loaded comes first, then the one from the scan, even though "extra" is
    // not a scanned folder.
    QCOMPARE(toList(services.findDatabaseModules(true)), (QStringList{"TD_AltDb.tx", "TD_FixDb.tx"}));
    // The loaded module is listed by its canonical path, the scanned one by the plain tree path.
    QCOMPARE(toList(services.findDatabaseModules(false)),
             (QStringList{QFileInfo(m_root.filePath("extra/TD_AltDb_kvd.tx")).canonicalFilePath(),
                          m_root.filePath("app/TD_FixDb_kvd.tx")}));
}

// A scan that finds nothing runs again at the next call; one that found a
// module does not.
void ModuleLoadingTest::scanRepeatedUntilItFinds()
{
    OdStaticRxObject<OdqServices> services;
    QVERIFY(place(m_root, "app/TD_BadDb_kvd.tx", "invalid"));
    // The only candidate is invalid, so the result is empty and the scan is not remembered.
    QCOMPARE(toList(services.findDatabaseModules(true)), QStringList{});
    QVERIFY(place(m_root, "support/TD_FixDb_kvd.tx", "database"));
    // The second call scans again and finds the new module.
    QCOMPARE(toList(services.findDatabaseModules(true)), QStringList{"TD_FixDb.tx"});
    QVERIFY(place(m_root, "app/TD_AltDb_kvd.tx", "database"));
    // A module added after a successful scan is not seen, because the earlier result is kept.
    QCOMPARE(toList(services.findDatabaseModules(true)), QStringList{"TD_FixDb.tx"});
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(ModuleLoadingTest)
#include "tst_moduleloading.moc"
