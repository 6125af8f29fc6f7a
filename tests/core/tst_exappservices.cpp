// The application extension services: console commands, saved values, the
// managed-module test on crafted PE headers, and their registration.
#include "ExAppServicesImpl.h"
#include "FakeConsole.h"
#include "OdqApplication.h"

#include <DbHostAppServices.h>

#include <QtEndian>
#include <QtTest>

namespace {

// One slot per saved-value type code, filled from and compared as a QVariant.
struct ValueSlot
{
    qint8 int8 = 0;
    bool boolean = false;
    double real = 0;
    qint16 int16 = 0;
    OdString text;
    qint32 int32 = 0;

    // Returns the field the code maps to `type`: 280 → int8, 290 → boolean, 5001 → real, 5003 →
    // int16, 5005 → text, and any other code → int32. This address is handed to the services as
    // the value buffer, so its width follows the type code.
    void *at(int type)
    {
        switch (type) {
        case 280: return &int8;
        case 290: return &boolean;
        case 5001: return &real;
        case 5003: return &int16;
        case 5005: return &text;
        default: return &int32;
        }
    }
    // The narrowing casts keep only the low bits, so rows must pass values that fit; -128 and
    // -32768 in the round-trip rows are exactly the lower limits.
    void set(int type, const QVariant &v)
    {
        switch (type) {
        case 280: int8 = qint8(v.toInt()); break;
        case 290: boolean = v.toBool(); break;
        case 5001: real = v.toDouble(); break;
        case 5003: int16 = qint16(v.toInt()); break;
        case 5005: text = OdString(v.toString().toStdWString().c_str()); break;
        default: int32 = v.toInt();
        }
    }
    // 8- and 16-bit values come back as int, so comparing written and read QVariants compares
    // numbers of one type.
    QVariant get(int type) const
    {
        switch (type) {
        case 280: return int(int8);
        case 290: return boolean;
        case 5001: return real;
        case 5003: return int(int16);
        case 5005: return QString::fromStdWString(text.str());
        default: return int32;
        }
    }
};

// Writes two little-endian bytes at a byte offset; the offset must leave room for both bytes
// inside the array.
void put16(QByteArray &image, int offset, quint16 value)
{
    qToLittleEndian(value, image.data() + offset);
}

void put32(QByteArray &image, int offset, quint32 value)
{
    qToLittleEndian(value, image.data() + offset);
}

// A minimal PE image: the DOS header pointing at "PE\0\0" at 0x80, one
// section mapping address 0x2000 to file offset 0x400, and there a runtime
// header with `flags` when `runtimeEntry` is set.
QByteArray peImage(bool is64, bool runtimeEntry, quint32 flags)
{
    // The optional header starts 24 bytes after the "PE\0\0" signature: 0x80 + 24 = 0x98. The
    // section table follows it, at 0x98 + 240 = 0x188 for 64-bit images and 0x98 + 224 = 0x178 for
    // 32-bit ones.
    const int pe = 0x80, optional = pe + 24, optionalSize = is64 ? 240 : 224;
    // 0x448 = 0x400 + 72, so the image ends exactly at the end of the 72-byte runtime header
    // placed at file offset 0x400.
    QByteArray image(0x448, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // Offset 60 holds the position of the PE signature; the "huge e_lfanew" row overwrites this
    // same field.
    put32(image, 60, pe);
    image.replace(pe, 4, QByteArray("PE\0\0", 4));
    put16(image, pe + 6, 1);
    // The section table's position is optional + optionalSize, so a reader that honours this size
    // finds the table where the rest of this function writes it.
    put16(image, pe + 20, optionalSize);
    // The "bad optional-header magic" row replaces this with 0x107 and expects the image to be
    // refused.
    put16(image, optional, is64 ? 0x20B : 0x10B);
    // The directories start 4 bytes after this count (at 112 or 96). The runtime entry at 224 or
    // 208 is therefore entry (224 − 112) / 8 = 14. A count of 14 does not reach it, which is what
    // the "too few data directories" row relies on.
    put32(image, optional + (is64 ? 108 : 92), 16);
    if (runtimeEntry) {
        // The runtime header's address is 0x2000 and its size 72 bytes; the 72 matches the bytes
        // left after 0x400.
        put32(image, optional + (is64 ? 224 : 208), 0x2000);
        put32(image, optional + (is64 ? 228 : 212), 72);
    }
    const int section = optional + optionalSize;
    // Standard section-header fields: the section spans addresses 0x2000 to 0x3000 in memory and
    // starts at file offset 0x400. Address 0x2000 thus maps to offset 0x400, and the flags 16
    // bytes in lie at 0x410.
    put32(image, section + 8, 0x1000);
    put32(image, section + 12, 0x2000);
    put32(image, section + 16, 0x200);
    put32(image, section + 20, 0x400);
    put32(image, 0x400 + 16, flags);
    return image;
}

} // namespace

class ExAppServicesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commandsReachTheConsole();
    void savedValuesRoundTrip_data();
    void savedValuesRoundTrip();
    void booleanParse_data();
    void booleanParse();
    void refusedValues_data();
    void refusedValues();
    void unreadableRequests();
    void managedModule_data();
    void managedModule();
    void moduleFoundWithSuffix();
    void registration();
    void registrationClash_data();
    void registrationClash();
    void missingClassOnRemoval_data();
    void missingClassOnRemoval();

private:
    // Writes a raw text into the group the services read, so a case can plant values the services
    // never wrote.
    void storeText(const QString &key, const QString &text) { QSettings().setValue("24.8/" + key, text); }
    // OdStaticRxObject keeps reference counting from freeing a member object.
    OdStaticRxObject<ExAppServicesImpl> m_services;
    FakeConsole m_console;
    QTemporaryDir m_dir;
};

void ExAppServicesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The console is registered with the application, so executeCommand and postCommand reach the
    // fake and are recorded there.
    QVERIFY(getIqApplication()->registerObject(QStringLiteral(IqConsole_iid), &m_console));
}

void ExAppServicesTest::init()
{
    // The group is wiped before every case, so a value left by one row cannot be read by the next.
    QSettings().remove(QStringLiteral("24.8"));
}

void ExAppServicesTest::commandsReachTheConsole()
{
    m_console.executeResult = OdVariant(OdString(L"done"));
    OdVariant result;
    m_services.executeCommand(OdString(L"regen"), false, nullptr, &result);
    m_services.postCommand(OdString(L"zoom e"));
    QCOMPARE(m_console.executed, QStringList{"regen"});
    QCOMPARE(m_console.posted, QStringList{"zoom e"});
    // The result of an executed command is handed back through the fourth argument; posted
    // commands are only queued, and their list is checked on its own.
    QVERIFY(result == m_console.executeResult);
}

void ExAppServicesTest::savedValuesRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("8-bit") << "Tools\\Int8" << 280 << QVariant(-128) << "-128";
    QTest::newRow("bool") << "Tools\\Options\\Flag" << 290 << QVariant(true) << "true";
    // 0.1 + 0.2 is stored with all 17 significant digits, "0.30000000000000004", so the value read
    // back equals the written one bit for bit.
    QTest::newRow("double keeps full precision") << "Real" << 5001 << QVariant(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("16-bit") << "\\Leading" << 5003 << QVariant(-32768) << "-32768";
    QTest::newRow("text") << "Text" << 5005 << QVariant(QStringLiteral("Zeichnung ü \\ 1")) << "Zeichnung ü \\ 1";
    QTest::newRow("32-bit") << "Int32" << 5010 << QVariant(2147483647) << "2147483647";
}

void ExAppServicesTest::savedValuesRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    const OdString odKey(key.toStdWString().c_str());
    ValueSlot written, read;
    written.set(type, value);
    m_services.writeSavedValue(odKey, type, written.at(type));
    QString settingsKey = key;
    // The key's backslashes become settings separators, and a leading one is not doubled:
    // "Tools\\Int8" → "24.8/Tools/Int8", "\\Leading" → "24.8/Leading".
    settingsKey.replace('\\', '/');
    if (!settingsKey.startsWith('/'))
        settingsKey.prepend('/');
    QCOMPARE(QSettings().value("24.8" + settingsKey).toString(), stored);
    QVERIFY(m_services.readSavedValue(odKey, type, read.at(type)));
    QCOMPARE(read.get(type), written.get(type));
}

void ExAppServicesTest::booleanParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    // Only "1" and "true", in any case, read as true; "yes" and "" read as false, yet the read
    // itself still succeeds.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("capitals") << "TRUE" << true;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
}

void ExAppServicesTest::booleanParse()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    storeText("Flag", text);
    bool read = !value;
    QVERIFY(m_services.readSavedValue(OdString(L"Flag"), 290, &read));
    QCOMPARE(read, value);
}

// Texts that do not parse or do not fit their type answer false and read as 0.
void ExAppServicesTest::refusedValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::newRow("8-bit above") << "128" << 280;
    QTest::newRow("8-bit below") << "-129" << 280;
    QTest::newRow("16-bit above") << "32768" << 5003;
    QTest::newRow("32-bit above") << "2147483648" << 5010;
    QTest::newRow("32-bit below") << "-2147483649" << 5010;
    QTest::newRow("bool text as number") << "true" << 5010;
    QTest::newRow("not a double") << "abc" << 5001;
}

void ExAppServicesTest::refusedValues()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    storeText("Value", text);
    ValueSlot slot;
    // The slot is set to 7 first, so the later 0 shows the services overwrote the buffer when they
    // refused the text.
    slot.set(type, 7);
    QVERIFY(!m_services.readSavedValue(OdString(L"Value"), type, slot.at(type)));
    QCOMPARE(slot.get(type).toDouble(), 0.0);
}

void ExAppServicesTest::unreadableRequests()
{
    storeText("Known", "5");
    qint32 value = 7;
    // A key never saved, an empty key and an unknown type code 42 all answer false and leave the
    // buffer at 7, unlike refusedValues, where it reads as 0.
    QVERIFY(!m_services.readSavedValue(OdString(L"Never\\Saved"), 5010, &value));
    QVERIFY(!m_services.readSavedValue(OdString(), 5010, &value));
    QVERIFY(!m_services.readSavedValue(OdString(L"Known"), 42, &value));
    QCOMPARE(value, 7);
    QVERIFY(!m_services.readSavedValue(OdString(L"Known"), 5010, nullptr));
    // Writing with an unknown type code stores nothing at all under the key.
    m_services.writeSavedValue(OdString(L"Other"), 42, &value);
    QVERIFY(!QSettings().contains("24.8/Other"));
}

void ExAppServicesTest::managedModule_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("managed");
    QByteArray hugeOffset = peImage(true, true, 1);
    // 0xFFFFFFF0 plus any header size passes 2^32 in 32-bit arithmetic; the row expects a plain
    // false.
    put32(hugeOffset, 60, 0xFFFFFFF0u);
    QByteArray badMagic = peImage(true, true, 1);
    put16(badMagic, 0x80 + 24, 0x107);
    QByteArray fewDirectories = peImage(true, true, 1);
    put32(fewDirectories, 0x80 + 24 + 108, 14);
    QByteArray outsideSection = peImage(false, true, 1);
    // 0x5000 lies outside the section's range of 0x2000 to 0x3000, so no file offset can be found
    // for it.
    put32(outsideSection, 0x80 + 24 + 208, 0x5000);
    // The address just past the section, with what would be IL-only flags readable there.
    QByteArray atSectionEnd = peImage(true, true, 1);
    put32(atSectionEnd, 0x80 + 24 + 224, 0x2000 + 0x1000);
    // The file is grown to 0x400 + 0x1000 + 72 bytes, so mapping 0x3000 past the section's end
    // would land at 0x1400 and find flags 1 there. The row expects false, so the end address
    // counts as outside the section.
    atSectionEnd.resize(0x400 + 0x1000 + 72);
    put32(atSectionEnd, 0x400 + 0x1000 + 16, 1);
    QTest::newRow("native 64-bit") << peImage(true, false, 0) << false;
    QTest::newRow("IL-only 64-bit") << peImage(true, true, 1) << true;
    // Per the row names, flags 3 adds a 32-bit flag; it still counts as managed in a 64-bit image
    // but not in a 32-bit one (the "required" row).
    QTest::newRow("IL-only 64-bit, 32-bit flag") << peImage(true, true, 3) << true;
    QTest::newRow("IL-only 32-bit") << peImage(false, true, 1) << true;
    QTest::newRow("IL-only 32-bit required") << peImage(false, true, 3) << false;
    QTest::newRow("not IL-only") << peImage(false, true, 0) << false;
    // 0x410 is exactly where the flags begin, so the cut leaves the runtime header without them.
    QTest::newRow("cut before the flags") << peImage(true, true, 1).left(0x410) << false;
    QTest::newRow("cut in the headers") << peImage(true, true, 1).left(0x100) << false;
    QTest::newRow("cut in the DOS header") << peImage(true, true, 1).left(40) << false;
    QTest::newRow("huge e_lfanew") << hugeOffset << false;
    QTest::newRow("bad optional-header magic") << badMagic << false;
    QTest::newRow("too few data directories") << fewDirectories << false;
    QTest::newRow("address in no section") << outsideSection << false;
    QTest::newRow("address at the section's end") << atSectionEnd << false;
}

void ExAppServicesTest::managedModule()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, managed);
    const QString path = m_dir.filePath(QStringLiteral("Image.dll"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    file.close();
    OdString name(path.toStdWString().c_str());
    OdString text(L"old");
    // In every row the text argument comes back empty, even when the answer is true.
    QCOMPARE(m_services.isManagedModule(name, &text), managed);
    QVERIFY(text.isEmpty());
}

// When the named file is missing, the module is found under the name with "_kvd" before the
// suffix, and the name argument is rewritten to that path. A name with no such file answers false.
void ExAppServicesTest::moduleFoundWithSuffix()
{
    const QString suffixed = m_dir.filePath(QStringLiteral("Managed_kvd.dll"));
    QFile file(suffixed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(peImage(true, true, 1));
    file.close();
    OdString name(m_dir.filePath(QStringLiteral("Managed.dll")).toStdWString().c_str());
    QVERIFY(m_services.isManagedModule(name));
    QCOMPARE(QString::fromStdWString(name.str()), suffixed);
    OdString missing(m_dir.filePath(QStringLiteral("Missing.dll")).toStdWString().c_str());
    QVERIFY(!m_services.isManagedModule(missing));
}

namespace {

bool hasClass(const wchar_t *name)
{
    return odrxClassDictionary()->has(OdString(name));
}

// Nothing of the extension services is left in the platform.
bool nothingRegistered()
{
    return !exAppServicesRegistered() && !odrxSysRegistry()->has(OdString(L"ExAppServices"))
           && !ExAppServices::desc();
}

} // namespace

// The object stored under "ExAppServices" in the system registry must be an ExAppServicesImpl,
// whose class derives from ExAppServices, which in turn derives from OdRxObject.
void ExAppServicesTest::registration()
{
    registerExAppServices();
    const OdRxObjectPtr registered = odrxSysRegistry()->getAt(OdString(L"ExAppServices"));
    QVERIFY(!registered.isNull());
    QVERIFY(ExAppServices::desc() && ExAppServicesImpl::desc());
    QCOMPARE(QString::fromStdWString(registered->isA()->name().str()), QStringLiteral("ExAppServicesImpl"));
    QVERIFY(registered->isA()->myParent() == ExAppServices::desc());
    QVERIFY(ExAppServices::desc()->myParent() == OdRxObject::desc());
    QVERIFY(!ExAppServices::cast(registered.get()).isNull());
    QVERIFY(!ExAppServicesImpl::cast(registered.get()).isNull());

    // Found as the protocol extension of the host services' class, by any
    // services object derived from it.
    QVERIFY(OdDbBaseHostAppServices::desc()->getX(ExAppServices::desc()).get() == registered.get());
    OdStaticRxObject<OdDbHostAppServices> hostServices;
    // queryX returns a reference already added, and kOdRxObjAttach takes it over without adding
    // another.
    OdRxObjectPtr extension(hostServices.queryX(ExAppServices::desc()), kOdRxObjAttach);
    QVERIFY(extension.get() == registered.get());
    QVERIFY(!ExAppServices::cast(&hostServices).isNull());

    // The protocol extensions of its own classes come after the object itself.
    OdRxClass *probe = odrxCreateClass(OdString(L"ExAppServicesProbe"), OdRxObject::desc());
    OdRxObjectPtr probeExtension = OdRxObjectImpl<OdRxDictionary>::createObject();
    ExAppServices::desc()->addX(probe, probeExtension.get());
    OdRxObjectPtr viaParent(registered->queryX(probe), kOdRxObjAttach);
    QVERIFY(viaParent.get() == probeExtension.get());
    // The probe's extension and class are removed again, so the later nothingRegistered check sees
    // only what registration itself left.
    ExAppServices::desc()->delX(probe);
    odrxDeleteClass(OdString(L"ExAppServicesProbe"));

    registerExAppServices(); // a second call does nothing
    unregisterExAppServices();
    QVERIFY(nothingRegistered());
    QVERIFY(!hasClass(L"ExAppServices") && !hasClass(L"ExAppServicesImpl"));
    // After removal, the host services object still answers queryX for OdRxObject with itself.
    QVERIFY(OdRxObjectPtr(hostServices.queryX(OdRxObject::desc()), kOdRxObjAttach).get() == &hostServices);
    unregisterExAppServices(); // and so does a second removal
}

void ExAppServicesTest::registrationClash_data()
{
    QTest::addColumn<QString>("existing");
    QTest::newRow("interface") << "ExAppServices";
    QTest::newRow("implementation") << "ExAppServicesImpl";
}

// A class of either name already in the dictionary makes registration throw code 314 and create
// neither class; once that class is gone, registration succeeds.
void ExAppServicesTest::registrationClash()
{
    QFETCH(QString, existing);
    const OdString name(existing.toStdWString());
    odrxCreateClass(name, OdRxObject::desc());
    try {
        registerExAppServices();
        QFAIL("registered over an existing class");
    } catch (const OdError &error) {
        QCOMPARE(int(error.code()), 314);
    }
    // The class that was there stays; ours are not made.
    QVERIFY(odrxClassDictionary()->has(name));
    // The sum counts present names: exactly one, the class this case made itself.
    QCOMPARE(hasClass(L"ExAppServices") + hasClass(L"ExAppServicesImpl"), 1);
    QVERIFY(!exAppServicesRegistered() && !odrxSysRegistry()->has(OdString(L"ExAppServices")));
    odrxDeleteClass(name);
    registerExAppServices();
    QVERIFY(exAppServicesRegistered());
    unregisterExAppServices();
}

void ExAppServicesTest::missingClassOnRemoval_data()
{
    QTest::addColumn<QString>("removed");
    QTest::newRow("interface") << "ExAppServices";
    QTest::newRow("implementation") << "ExAppServicesImpl";
}

void ExAppServicesTest::missingClassOnRemoval()
{
    QFETCH(QString, removed);
    registerExAppServices();
    // The smart pointer keeps the interface class alive after it leaves the dictionary, so it can
    // still serve as the key at the final getX check.
    OdRxClassPtr interfaceClass = ExAppServices::desc();
    odrxDeleteClass(OdString(removed.toStdWString()));
    try {
        unregisterExAppServices();
        QFAIL("removed with a class missing");
    } catch (const OdError &error) {
        // Removal throws code 255 for the missing class, but only after removing everything else,
        // as the checks below show.
        QCOMPARE(int(error.code()), 255);
    }
    // The rest was removed all the same.
    QVERIFY(nothingRegistered());
    QVERIFY(!hasClass(L"ExAppServices") && !hasClass(L"ExAppServicesImpl"));
    QVERIFY(OdDbBaseHostAppServices::desc()->getX(interfaceClass.get()).isNull());
    // A fresh registration and removal afterwards shows the partial removal left nothing that
    // blocks either step.
    registerExAppServices();
    unregisterExAppServices();
    QVERIFY(nothingRegistered());
}

int main(int argc, char *argv[])
{
    OdqApplication application(argc, argv);
    ExAppServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exappservices.moc"
