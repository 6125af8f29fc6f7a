// The cancel request that a signal raises: the DXF reader stops at its next
// look with OdEdCancel and leaves the database empty; without a request the
// same drawing reads whole.
#include "DbTestDrawings.h"

#include <OdCancelRequest.h>
#include <OdError.h>

#include <QtTest>

namespace {

// A drawing of `lines` LINE records, each of ten groups.
QByteArray drawingOfLines(int lines)
{
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i)
        text += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i) + "\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

class CancelRequestTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { odClearCancelRequest(); }
    void requestStopsTheRead_data();
    void requestStopsTheRead();
};

void CancelRequestTest::requestStopsTheRead_data()
{
    QTest::addColumn<bool>("requested");
    QTest::newRow("no request") << false;
    QTest::newRow("a request") << true;
}

void CancelRequestTest::requestStopsTheRead()
{
    QFETCH(bool, requested);
    const QByteArray drawing = drawingOfLines(2000);
    if (requested)
        odRequestCancel();
    QCOMPARE(odCancelRequested(), requested);
    bool cancelled = false;
    OdDbDatabasePtr database;
    try {
        database = readBytes(drawing);
    } catch (const OdEdCancel &) {
        cancelled = true;
    }
    QCOMPARE(cancelled, requested);
    if (!requested)
        QCOMPARE(database->numEntities(), 2000);
    odClearCancelRequest();
    QVERIFY(!odCancelRequested());
    QCOMPARE(readBytes(drawing)->numEntities(), 2000);
}

QTEST_GUILESS_MAIN(CancelRequestTest)
#include "tst_cancelrequest.moc"
