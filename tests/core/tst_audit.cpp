// The audit report of the application services (one console line per audit
// message, a column line before the first error) and the name of a
// symbol-table record given by its id.
#include "FakeConsole.h"
#include "OdqApplication.h"
#include "OdqServices.h"
#include "SymbolRecordName.h"

#include <DbAuditInfo.h>
#include <DbDatabase.h>
#include <DbObjectId.h>
#include <OdMemoryStream.h>

#include <QtTest>

namespace {

// A console that also keeps the flags of every printed text.
class FlagsConsole : public FakeConsole
{
public:
    // The flags of each printText call, kept in the same order as the printed lines.
    QList<int> flags;
    void printText(const OdString &text, int textFlags) override
    {
        FakeConsole::printText(text, textFlags);
        flags << textFlags;
    }
};

// The column line expected before the first error: two leading spaces and tab-separated titles.
const char *const kHeader = "  Name\t\t\tValue\t\tValidation\tDefault value";

// The value and default text are built from the name, so "First" prints as "
// First\tv-First\tbad\td-First" and each printed line shows which message it came from.
OdAuditInfo::MsgInfo message(const OdString &name, bool isError)
{
    OdAuditInfo::MsgInfo info;
    info.strName = name;
    info.strValue = OdString(L"v-") + name;
    info.strValidation = OdString(L"bad");
    info.strDefaultValue = OdString(L"d-") + name;
    info.bIsError = isError;
    return info;
}

// A drawing with one linetype, one layer and one line, each with a handle.
const char kDrawing[] = "0\nSECTION\n2\nTABLES\n"
                        "0\nTABLE\n2\nLTYPE\n5\n1\n70\n1\n"
                        "0\nLTYPE\n5\n2\n2\nDASHED\n70\n0\n3\nDashed\n"
                        "0\nENDTAB\n"
                        "0\nTABLE\n2\nLAYER\n5\n3\n70\n1\n"
                        "0\nLAYER\n5\n4A\n2\nWalls\n70\n0\n62\n7\n6\nDASHED\n"
                        "0\nENDTAB\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nLINE\n5\n50\n8\nWalls\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                        "0\nENDSEC\n0\nEOF\n";

} // namespace

class AuditTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void headerOnceBeforeFirstError();
    void messageWithoutError_data();
    void messageWithoutError();
    void flagsAreTheAuditsPrintDestination_data();
    void flagsAreTheAuditsPrintDestination();
    void nothingWithoutConsole();
    void symbolRecordNames_data();
    void symbolRecordNames();

private:
    IqApplication *app() { return getIqApplication(); }
    // Registered under the console interface id for the whole run; cleanup clears only what it has
    // recorded.
    FlagsConsole m_console;
};

void AuditTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(app()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
}

void AuditTest::cleanup()
{
    m_console.printed.clear();
    m_console.flags.clear();
}

// The audit counts each error after reporting it, so only the first error
// of a run finds no error counted yet.
void AuditTest::headerOnceBeforeFirstError()
{
    OdAuditInfoPtr info = OdRxObjectImpl<OdAuditInfo>::createObject();
    info->setLastInfo(message(OdString(L"First"), true));
    odqServices().auditPrintReport(info.get(), OdString(), 0);
    // Counting the first error here is why the second report prints no column line.
    info->errorsFound(1);
    info->setLastInfo(message(OdString(L"Second"), true));
    odqServices().auditPrintReport(info.get(), OdString(), 0);
    QCOMPARE(m_console.printed, (QStringList{QString::fromLatin1(kHeader), QStringLiteral("  First\tv-First\tbad\td-First"),
                                             QStringLiteral("  Second\tv-Second\tbad\td-Second")}));
}

void AuditTest::messageWithoutError_data()
{
    QTest::addColumn<int>("errorsBefore");
    QTest::newRow("no error counted") << 0;
    QTest::newRow("errors counted") << 3;
}

void AuditTest::messageWithoutError()
{
    QFETCH(int, errorsBefore);
    OdAuditInfoPtr info = OdRxObjectImpl<OdAuditInfo>::createObject();
    info->errorsFound(errorsBefore);
    info->setLastInfo(message(OdString(L"Layers"), false));
    // A message that is not an error prints only its name after two spaces, with no column line
    // and no value columns, whatever the error count and the passed text and flags.
    odqServices().auditPrintReport(info.get(), OdString(L"a line"), OdAuditInfo::kBoth);
    QCOMPARE(m_console.printed, QStringList{QStringLiteral("  Layers")});
}

void AuditTest::flagsAreTheAuditsPrintDestination_data()
{
    QTest::addColumn<int>("dest");
    QTest::addColumn<int>("passedDest");
    // Each row passes flags that differ from the destination set on the info, so the test shows
    // the printed flags come from the info object and not from the argument.
    QTest::newRow("silent") << int(OdAuditInfo::kSilent) << int(OdAuditInfo::kBoth);
    QTest::newRow("command line") << int(OdAuditInfo::kCmdLine) << int(OdAuditInfo::kSilent);
    QTest::newRow("file") << int(OdAuditInfo::kFile) << int(OdAuditInfo::kCmdLine);
    QTest::newRow("both") << int(OdAuditInfo::kBoth) << int(OdAuditInfo::kFile);
}

void AuditTest::flagsAreTheAuditsPrintDestination()
{
    QFETCH(int, dest);
    QFETCH(int, passedDest);
    OdAuditInfoPtr info = OdRxObjectImpl<OdAuditInfo>::createObject();
    info->setPrintDest(OdAuditInfo::PrintDest(dest));
    info->setLastInfo(message(OdString(L"Entry"), true));
    odqServices().auditPrintReport(info.get(), OdString(L"a line"), passedDest);
    // Two lines are printed, the column line and the error line, and both carry the info's
    // destination as flags.
    QCOMPARE(m_console.printed.size(), 2);
    QCOMPARE(m_console.flags, (QList<int>{dest, dest}));
}

void AuditTest::nothingWithoutConsole()
{
    QVERIFY(app()->unregisterObject(QStringLiteral(IqConsole_iid), &m_console));
    OdAuditInfoPtr info = OdRxObjectImpl<OdAuditInfo>::createObject();
    info->setLastInfo(message(OdString(L"Entry"), true));
    odqServices().auditPrintReport(info.get(), OdString(), 0);
    // The console is registered again before any check, so a failing QVERIFY cannot leave later
    // tests without a console.
    const bool registered = app()->registerObject(QStringLiteral(IqConsole_iid), &m_console);
    QVERIFY(m_console.printed.isEmpty());
    QVERIFY(registered);
}

// Ids come from the records themselves (`record` names which one) or are
// made from a handle of the drawing.
void AuditTest::symbolRecordNames_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("name");
    QTest::newRow("layer") << "layer" << "" << "Walls";
    QTest::newRow("linetype") << "linetype" << "" << "DASHED";
    QTest::newRow("entity") << "entity" << "" << "";
    // The handle text is matched without regard to case: "4a" finds the layer written with handle
    // 4A.
    QTest::newRow("layer by handle in lower case") << "" << "4a" << "Walls";
    // Handle 3 is the layer table itself, not a record in it, so there is no name.
    QTest::newRow("table") << "" << "3" << "";
    QTest::newRow("unknown handle") << "" << "77" << "";
    QTest::newRow("null id") << "" << "" << "";
}

void AuditTest::symbolRecordNames()
{
    QFETCH(QString, record);
    QFETCH(QString, handle);
    QFETCH(QString, name);
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(std::string(kDrawing));
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->readFile(stream.get());
    OdDbObjectId id;
    if (record == QLatin1String("layer"))
        id = database->findLayer(OdString(L"walls"))->objectId();
    else if (record == QLatin1String("linetype"))
        id = database->linetypeAt(0)->objectId();
    else if (record == QLatin1String("entity"))
        id = database->entityAt(0)->objectId();
    else if (!handle.isEmpty())
        id = OdDbObjectId(database.get(), OdString(handle.toStdWString()));
    // Only the row with neither record nor handle leaves the id null; an unknown handle still
    // yields a non-null id whose name is empty.
    QCOMPARE(id.isNull(), record.isEmpty() && handle.isEmpty());
    QCOMPARE(QString::fromStdWString(symbolRecordName(id).str()), name);
}

int main(int argc, char *argv[])
{
    OdqApplication application(argc, argv);
    AuditTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audit.moc"
