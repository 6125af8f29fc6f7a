// Start-up pieces of the help viewer within one process: the instance key and the
// per-user base name, the command-line options and the roles the instance guard hands out.

#include "helpinstanceguard.h"
#include "helpoptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSystemSemaphore>
#include <QTemporaryFile>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

namespace {

// Sets or unsets one environment variable for a scope; a null value unsets it.
class ScopedEnv
{
public:
    // Records whether the variable was set and its old value before changing it, so the destructor
    // can restore either.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        set(value);
    }
    // An unset variable is unset again through a null array; a set one, even to nothing, gets its
    // old value back.
    ~ScopedEnv() { set(m_wasSet ? m_old : QByteArray()); }

private:
    void set(const QByteArray &value)
    {
        // QByteArray() unsets while QByteArray("") sets an empty value; the baseName rows rely on
        // this to tell an empty USERNAME from a missing one.
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

    const char *m_name;
    // Kept beside m_old since qgetenv returns an empty array both for an unset variable and for
    // one set to nothing.
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

// Each slot ending in _data supplies the rows that its namesake test fetches with QFETCH.
class HelpStartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void instanceKey_data();
    void instanceKey();
    void baseName_data();
    void baseName();

    void options_data();
    void options();

    void catalogue_data();
    void catalogue();

    void guardRoles();
    void guardThatCannotMakeTheSegmentStillShows();

private:
    // Process id and tag keep test processes running at once, and the separate tests of one run,
    // from claiming the same instance objects.
    QString uniqueBase(const char *tag) const
    {
        return QStringLiteral("Quadrel Help startup-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(tag);
    }
};

// The expected base names in baseName_data begin with the application name set here.
void HelpStartupTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Mereton"));
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel Help"));
}

// Each row gives the exact hexadecimal key; rows sharing a base but not a suffix give different
// keys.
void HelpStartupTest::instanceKey_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("key");
    QTest::newRow("lock key") << "Quadrel Helpalice" << "_memLockKey"
                              << "df3c17a956c98b737eeef330972cd576012c9986";
    QTest::newRow("segment key") << "Quadrel Helpalice" << "_sharedmemKey"
                                 << "b58d93ff7bc67f7e893f3a8c7fa8902b2808a96f";
    QTest::newRow("non-ASCII user is hashed as UTF-8")
        << QString::fromUtf8("Quadrel HelpЖанна") << "_memLockKey" << "c23b9ca1b1bbe382a9a44b05c3e4beaa8593695c";
    QTest::newRow("base and suffix are joined") << "a" << "b" << "da23614e02469a0d7c7bd1bdab5c9c474b1904dc";
    QTest::newRow("nothing") << "" << "" << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
}

// Compared as fixed text, so any change in how makeInstanceKey forms keys breaks these rows.
void HelpStartupTest::instanceKey()
{
    QFETCH(QString, base);
    QFETCH(QString, suffix);
    QFETCH(QString, key);
    QCOMPARE(makeInstanceKey(base, suffix), key);
}

// Lookup order: a non-empty USERNAME, then USER, then the numeric id from getuid; a null array in
// a column leaves that variable unset for the row.
void HelpStartupTest::baseName_data()
{
    QTest::addColumn<QByteArray>("username");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("expected");
    const QString uid = QString::number(getuid());
    QTest::newRow("USERNAME first") << QByteArray("alice") << QByteArray("bob") << "Quadrel Helpalice";
    QTest::newRow("USER without USERNAME") << QByteArray() << QByteArray("bob") << "Quadrel Helpbob";
    QTest::newRow("empty USERNAME") << QByteArray("") << QByteArray("bob") << "Quadrel Helpbob";
    QTest::newRow("user id without names") << QByteArray() << QByteArray() << "Quadrel Help" + uid;
    // The expected value is built with fromUtf8, so the variable's bytes must be read as UTF-8.
    QTest::newRow("UTF-8 name") << QByteArray("\xd0\x96\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0") << QByteArray()
                                << QString::fromUtf8("Quadrel HelpЖанна");
}

void HelpStartupTest::baseName()
{
    QFETCH(QByteArray, username);
    QFETCH(QByteArray, user);
    QFETCH(QString, expected);
    // The guards restore both variables, in reverse order, when the function returns.
    const ScopedEnv a("USERNAME", username);
    const ScopedEnv b("USER", user);
    QCOMPARE(instanceBaseName(), expected);
}

// A missing value or an undeclared option drops every option to its default, even a file given
// before it; --help and -v let parsing go on, and a bare argument is not taken as the file.
void HelpStartupTest::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("bookmark");
    // The shipped manual is found beside the program, whatever the working folder.
    const QString defaultFile = QCoreApplication::applicationDirPath() + QStringLiteral("/help/QD.pdf");
    QTest::newRow("nothing") << QStringList{} << defaultFile << "";
    QTest::newRow("short file") << QStringList{"-f", "manual.pdf"} << "manual.pdf" << "";
    QTest::newRow("long file") << QStringList{"--filename", "my manual.pdf"} << "my manual.pdf" << "";
    QTest::newRow("long file with =") << QStringList{"--filename=x.pdf"} << "x.pdf" << "";
    QTest::newRow("short bookmark") << QStringList{"-b", "Plot"} << defaultFile << "Plot";
    QTest::newRow("long bookmark") << QStringList{"--bookmark", "Page setup"} << defaultFile << "Page setup";
    QTest::newRow("both") << QStringList{"-f", "x.pdf", "--bookmark", "Plot"} << "x.pdf" << "Plot";
    QTest::newRow("file without value") << QStringList{"--filename"} << defaultFile << "";
    QTest::newRow("bookmark without value keeps the file default too")
        << QStringList{"-f", "x.pdf", "-b"} << defaultFile << "";
    QTest::newRow("undeclared option") << QStringList{"-f", "x.pdf", "--zoom", "2"} << defaultFile << "";
    QTest::newRow("help is accepted") << QStringList{"--help", "-b", "Plot"} << defaultFile << "Plot";
    QTest::newRow("version is accepted") << QStringList{"-v", "-f", "x.pdf"} << "x.pdf" << "";
    QTest::newRow("plain argument is no file") << QStringList{"manual.pdf"} << defaultFile << "";
}

void HelpStartupTest::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, filename);
    QFETCH(QString, bookmark);

    // storage owns the bytes argv points into, so it must outlive the parse and must not grow
    // after argv is filled; its first entry, the program name, counts in argc.
    QList<QByteArray> storage{"qdhelp"};
    for (const QString &arg : args)
        storage << arg.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const HelpOptions options = parseHelpOptions(int(storage.size()), argv.data());
    QCOMPARE(options.filename, filename);
    QCOMPARE(options.bookmark, bookmark);
}

// Both Russian rows, for Russia and for Ukraine, get the translations while C, English and German
// keep the source texts, so the choice follows the language alone.
void HelpStartupTest::catalogue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("zoom");
    const QString russianTitle = QString::fromUtf8("\u0421\u043f\u0440\u0430\u0432\u043a\u0430 Quadrel");
    const QString russianZoom = QString::fromUtf8("\u041f\u043e \u0448\u0438\u0440\u0438\u043d\u0435");
    QTest::newRow("C") << "C" << "Quadrel help" << "Fit Width";
    QTest::newRow("English") << "en_US" << "Quadrel help" << "Fit Width";
    QTest::newRow("German") << "de_DE" << "Quadrel help" << "Fit Width";
    QTest::newRow("Russian") << "ru_RU" << russianTitle << russianZoom;
    QTest::newRow("Russian of Ukraine") << "ru_UA" << russianTitle << russianZoom;
}

// The window title and the zoom choices speak Russian only to a Russian system.
void HelpStartupTest::catalogue()
{
    QFETCH(QString, locale);
    QFETCH(QString, title);
    QFETCH(QString, zoom);
    QTranslator translator;
    const bool installed = installHelpCatalogue(&translator, QLocale(locale));
    QCOMPARE(QCoreApplication::translate("QdHelp", "Quadrel help"), title);
    QCOMPARE(QCoreApplication::translate("ZoomSelector", "Fit Width", "QVeskHelp"), zoom);
    // Installed exactly when the title came back translated: locales without a catalogue install
    // nothing.
    QCOMPARE(installed, title != QLatin1String("Quadrel help"));
    // Removed before it goes out of scope, so the next row starts from the source texts.
    QCoreApplication::removeTranslator(&translator);
}

// While the first guard lives, more guards on its base get Second and one on another base gets
// First; after it is destroyed, the base can be claimed as First again.
void HelpStartupTest::guardRoles()
{
    const QString base = uniqueBase("roles");
    auto first = std::make_unique<HelpInstanceGuard>(base);
    QCOMPARE(first->claim(), HelpInstanceGuard::Role::First);

    {
        HelpInstanceGuard second(base);
        QCOMPARE(second.claim(), HelpInstanceGuard::Role::Second);
    }
    // The second start's look at the segment must not have removed it.
    {
        HelpInstanceGuard again(base);
        QCOMPARE(again.claim(), HelpInstanceGuard::Role::Second);
    }
    {
        HelpInstanceGuard otherUser(uniqueBase("roles-other-user"));
        QCOMPARE(otherUser.claim(), HelpInstanceGuard::Role::First);
    }

    first.reset();
    HelpInstanceGuard next(base);
    QCOMPARE(next.claim(), HelpInstanceGuard::Role::First);
}

// The system objects are named through files in the temporary folder; when that is
// no folder the segment cannot be made, which is no sign of another viewer.
void HelpStartupTest::guardThatCannotMakeTheSegmentStillShows()
{
    // The opened temporary file is a real file; pointing TMPDIR at it makes the temporary folder a
    // file.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    const QString base = uniqueBase("no-temp");
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    // Checks that the temporary path really follows TMPDIR; otherwise the guard would find a
    // normal folder and the test would prove nothing.
    QCOMPARE(QDir::tempPath(), QFileInfo(notAFolder.fileName()).canonicalFilePath());
    HelpInstanceGuard guard(base);
    // Neither First nor Second, and errorString says why no claim was made.
    QCOMPARE(guard.claim(), HelpInstanceGuard::Role::Unguarded);
    QVERIFY(!guard.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(HelpStartupTest)
#include "tst_helpstartup.moc"
