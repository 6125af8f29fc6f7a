// The bitmap device of the application services: the flags that ask for no
// device, the flags handed to the device, and a render-device module that
// creates no devices.
#include "OdqApplication.h"
#include "OdqServices.h"

#include <RxDynamicLinker.h>
#include <RxVariantValue.h>

#include <QtTest>

namespace {

const char *const kModuleFile = "WinBitmap.txv";

// The module files a test can put under the render-device module's name.
QString sourceFile(const QString &kind)
{
    if (kind == QLatin1String("device"))
        return QStringLiteral(BITMAP_DEVICE_MODULE);
    if (kind == QLatin1String("plain"))
        return QStringLiteral(PLAIN_MODULE);
    return QString();
}

bool moduleLoaded()
{
    return !odrxDynamicLinker()->getModule(OdString(kModuleFile)).isNull();
}

} // namespace

class BitmapDeviceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bitmapDevice_data();
    void bitmapDevice();
    void moduleWithoutDevicesIsRefused();

private:
    // Starts the platform with a fresh application folder holding the module
    // file `kind` ("device", "plain") under the render-device module's name,
    // or nothing for an empty `kind`.
    bool start(const QString &kind);

    QScopedPointer<QTemporaryDir> m_appDir;
};

void BitmapDeviceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    for (const QString &kind : {"device", "plain"})
        QVERIFY2(QFileInfo(sourceFile(kind)).isFile(), qPrintable(sourceFile(kind)));
}

void BitmapDeviceTest::init()
{
    m_appDir.reset(new QTemporaryDir);
    QVERIFY(m_appDir->isValid());
}

void BitmapDeviceTest::cleanup()
{
    odqServices().uninit();
    OdqServices::applicationDir.clear();
    OdqServices::moduleSearchPaths.clear();
    OdqServices::supportPaths.clear();
    m_appDir.reset();
}

bool BitmapDeviceTest::start(const QString &kind)
{
    const QString folder = m_appDir->path();
    if (!kind.isEmpty() && !QFile::copy(sourceFile(kind), QDir(folder).filePath(QLatin1String(kModuleFile))))
        return false;
    OdqServices::applicationDir = folder;
    OdqServices::moduleSearchPaths = QStringList{folder};
    odqServices().init();
    return odqServices().isInitialized() && !moduleLoaded();
}

// `expected` is the value "BitmapDeviceFlags" reads on the device, -1 for no device.
void BitmapDeviceTest::bitmapDevice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("flag 8: no device") << "device" << 8u << qint64(-1) << false;
    QTest::newRow("flag 8 among others: no device") << "device" << 9u << qint64(-1) << false;
    QTest::newRow("no flags") << "device" << 0u << qint64(0) << true;
    QTest::newRow("flags handed to the device") << "device" << 5u << qint64(5) << true;
    QTest::newRow("all flags but 8") << "device" << 0xfffffff7u << qint64(0xfffffff7u) << true;
    QTest::newRow("no module file") << "" << 0u << qint64(-1) << false;
}

void BitmapDeviceTest::bitmapDevice()
{
    QFETCH(QString, file);
    QFETCH(uint, flags);
    QFETCH(qint64, expected);
    QFETCH(bool, loaded);
    QVERIFY(start(file));

    const OdGsDevicePtr device = odqServices().gsBitmapDevice(nullptr, nullptr, flags);
    QCOMPARE(moduleLoaded(), loaded);
    if (expected < 0) {
        QVERIFY(device.isNull());
        return;
    }
    QVERIFY(!device.isNull());
    const OdRxVariantValuePtr value = OdRxVariantValue::cast(device->properties()->getAt(OdString(L"BitmapDeviceFlags")));
    QVERIFY(!value.isNull());
    QCOMPARE(value->type(), OdRxVariantValue::kUInt32);
    QCOMPARE(qint64(value->getUInt32()), expected);
}

// A render-device module file whose module is no graphics module.
void BitmapDeviceTest::moduleWithoutDevicesIsRefused()
{
    QVERIFY(start(QStringLiteral("plain")));
    try {
        odqServices().gsBitmapDevice(nullptr, nullptr, 0);
        QFAIL("no error raised");
    } catch (const OdError_NotThatKindOfClass &error) {
        QCOMPARE(error.code(), eNotThatKindOfClass);
    }
    QVERIFY(moduleLoaded());
}

int main(int argc, char *argv[])
{
    OdqApplication application(argc, argv);
    BitmapDeviceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bitmapdevice.moc"
