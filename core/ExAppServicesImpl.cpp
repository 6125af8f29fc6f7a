/*
 * Implements the host's extension services on top of Qt: commands go to the console, saved values
 * to QSettings, and module look-ups end in a PE header check. registerExAppServices creates the
 * two run-time classes, keeps them in the file-level pointers, and hands the single static object
 * both to the system registry and to the host services class as a protocol extension. desc, isA,
 * queryX and cast answer from those pointers, so they recognise the classes only between
 * registration and unregistration. The `registered` flag makes a repeated call of either function
 * return at once.
 */
#include "ExAppServicesImpl.h"

#include "IqConsole.h"
#include "OdqServices.h"
#include "OdqServicesText.h"
#include "SettingsFiles.h"

#include <OdError.h>

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QtEndian>

#include <limits>

using OdqText::toOd;
using OdqText::toQ;

namespace {

const OdChar kRegistryKey[] = L"ExAppServices";
const OdChar kInterfaceClass[] = L"ExAppServices";
const OdChar kImplementationClass[] = L"ExAppServicesImpl";
// Every settings key is stored under this group.
const QString kSettingsGroup = QStringLiteral("24.8");
// Returned by QSettings for an absent key, which keeps "not saved" apart from a saved empty text.
const QString undefinedMarker = QStringLiteral("<<<$$$undefined$$$>>>");
// Inserted before the extension when a module is not found under its own name.
const QString kModuleSuffix = QStringLiteral("_kvd");
bool registered = false;
// The two run-time classes while registered; held here too, so that the
// implementation's class never outlives its parent.
OdRxClassPtr interfaceClass;
OdRxClassPtr implementationClass;

// The one object the registry and the protocol extension hand out.
OdStaticRxObject<ExAppServicesImpl> &theServices()
{
    // A function-local static, built on its first call and shared by the registry and the
    // extension.
    static OdStaticRxObject<ExAppServicesImpl> services;
    return services;
}

// The only type codes accepted: any other code makes readSavedValue answer false and
// writeSavedValue store nothing.
enum SavedValueType {
    kInt8 = 280,
    kBool = 290,
    kDouble = 5001,
    kInt16 = 5003,
    kText = 5005,
    kInt32 = 5010
};

QString settingsKey(const OdString &key)
{
    QString name = toQ(key);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes so that keys nest as QSettings groups: "Options\\Grid" becomes
    // "24.8/Options/Grid", and "\\Grid" becomes "24.8/Grid" with no doubled slash.
    return name.startsWith(QLatin1Char('/')) ? kSettingsGroup + name : kSettingsGroup + QLatin1Char('/') + name;
}

// Parses a decimal integer that fits T; 0 and false otherwise.
template<typename T>
bool readInteger(const QString &text, void *value)
{
    bool ok = false;
    const qlonglong parsed = text.toLongLong(&ok, 10);
    // For qint8, "300" parses but lies above 127, so the value is set to 0 and false is returned;
    // "12.5" already fails in toLongLong.
    ok = ok && parsed >= std::numeric_limits<T>::min() && parsed <= std::numeric_limits<T>::max();
    *static_cast<T *>(value) = ok ? T(parsed) : T(0);
    return ok;
}

// Reads a PE image's headers on demand; every read is checked against the
// file's size, and a read that falls outside it fails.
class HeaderReader
{
public:
    explicit HeaderReader(QFile &file) : m_file(file), m_size(file.size()) {}

    bool read(quint64 offset, quint64 length, char *out)
    {
        // offset is checked against the size first so that the subtraction cannot wrap, and length
        // is compared with the room left so that offset + length is never computed and cannot
        // overflow.
        if (offset > quint64(m_size) || length > quint64(m_size) - offset)
            return false;
        return m_file.seek(qint64(offset)) && m_file.read(out, qint64(length)) == qint64(length);
    }
    // The little-endian unsigned number of `size` bytes (2 or 4) at `offset`.
    bool number(quint64 offset, int size, quint32 &value)
    {
        uchar bytes[4];
        if (!read(offset, quint64(size), reinterpret_cast<char *>(bytes)))
            return false;
        // For size 2 only the first two bytes of the buffer are filled and read.
        value = size == 2 ? qFromLittleEndian<quint16>(bytes) : qFromLittleEndian<quint32>(bytes);
        return true;
    }
    bool u16(quint64 offset, quint32 &value) { return number(offset, 2, value); }
    bool u32(quint64 offset, quint32 &value) { return number(offset, 4, value); }

private:
    QFile &m_file;
    qint64 m_size;
};

} // namespace

OdRxClass *ExAppServicesImpl::desc()
{
    // Null until registerExAppServices has stored the class.
    return implementationClass.get();
}

OdRxClass *ExAppServicesImpl::isA() const
{
    // Falls back to OdRxObject's class while nothing is registered.
    return implementationClass.isNull() ? OdRxObject::desc() : implementationClass.get();
}

OdRxObject *ExAppServicesImpl::queryX(const OdRxClass *cls) const
{
    if (!cls)
        return nullptr;
    if (cls == OdRxObject::desc() || cls == implementationClass.get() || cls == interfaceClass.get()) {
        // The caller receives a reference of its own, matching the kOdRxObjAttach in cast.
        addRef();
        return const_cast<ExAppServicesImpl *>(this);
    }
    // The protocol extensions of "ExAppServicesImpl", then of its parent "ExAppServices".
    return OdRxObject::queryX(cls);
}

OdSmartPtr<ExAppServicesImpl> ExAppServicesImpl::cast(const OdRxObject *object)
{
    // Null when the object is null or the classes are not registered; queryX already added a
    // reference, so the pointer attaches without adding another.
    OdRxObject *found = object && desc() ? object->queryX(desc()) : nullptr;
    return OdSmartPtr<ExAppServicesImpl>(static_cast<ExAppServicesImpl *>(found), kOdRxObjAttach);
}

OdSmartPtr<ExAppServicesImpl> ExAppServicesImpl::createObject()
{
    // One static object only: registerExAppServices hands it out.
    return OdSmartPtr<ExAppServicesImpl>();
}

void ExAppServicesImpl::executeCommand(const OdString &command, bool echo, OdRxObject *database, OdVariant *result)
{
    IqConsole *console = getIqConsole();
    if (!console)
        return;
    // When there is no console, `result` is left as it was.
    const OdVariant answer = console->executeCommand(toQ(command), echo, database);
    if (result)
        *result = answer;
}

void ExAppServicesImpl::postCommand(const OdString &command, bool echo, OdRxObject *database, int delay)
{
    if (IqConsole *console = getIqConsole())
        console->postCommand(toQ(command), echo, database, delay);
}

bool ExAppServicesImpl::readSavedValue(const OdString &key, int type, void *value)
{
    if (key.isEmpty() || !value)
        return false;
    const QString text = QSettings().value(settingsKey(key), undefinedMarker).toString();
    if (text == undefinedMarker)
        return false;
    switch (type) {
    case kInt8:
        return readInteger<qint8>(text, value);
    case kInt16:
        return readInteger<qint16>(text, value);
    case kInt32:
        return readInteger<qint32>(text, value);
    case kBool:
        *static_cast<bool *>(value) = text.toLower() == QLatin1String("true") || text == QLatin1String("1");
        return true;
    case kDouble: {
        bool ok = false;
        *static_cast<double *>(value) = text.toDouble(&ok);
        return ok;
    }
    case kText:
        *static_cast<OdString *>(value) = toOd(text);
        return true;
    default:
        return false;
    }
}

void ExAppServicesImpl::writeSavedValue(const OdString &key, int type, const void *value)
{
    if (key.isEmpty() || !value)
        return;
    QString text;
    switch (type) {
    case kInt8:
        text = QString::number(*static_cast<const qint8 *>(value));
        break;
    case kInt16:
        text = QString::number(*static_cast<const qint16 *>(value));
        break;
    case kInt32:
        text = QString::number(*static_cast<const qint32 *>(value));
        break;
    case kBool:
        text = *static_cast<const bool *>(value) ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case kDouble:
        // The shortest text that reads back as the same double.
        text = QString::number(*static_cast<const double *>(value), 'g', QLocale::FloatingPointShortest);
        break;
    case kText:
        text = toQ(*static_cast<const OdString *>(value));
        break;
    default:
        return;
    }
    QSettings settings;
    syncSettings(settings, [&] { settings.setValue(settingsKey(key), text); });
}

bool ExAppServicesImpl::isManagedModule(OdString &moduleName, OdString *text)
{
    if (text)
        *text = OdString();
    OdqServices &services = odqServices();
    // The name is first looked up as given.
    OdString found = services.findFile(moduleName, nullptr, OdDbBaseHostAppServices::kPlatformModule);
    if (found.isEmpty()) {
        QString name = toQ(moduleName);
        // A name that already carries the suffix past its first character is not tried a second
        // time.
        if (name.indexOf(kModuleSuffix) >= 1)
            return false;
        // "Foo.dll" is tried as "Foo_kvd.dll" and "Foo" as "Foo_kvd"; a leading dot, as in ".x",
        // gets the suffix appended.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 1)
            name.insert(dot, kModuleSuffix);
        else
            name.append(kModuleSuffix);
        found = services.findFile(toOd(name), nullptr, OdDbBaseHostAppServices::kPlatformModule);
        if (found.isEmpty())
            return false;
    }
    // moduleName receives the found path even when the image turns out not to be managed.
    moduleName = found;
    return isManagedImageFile(toQ(found));
}

bool isManagedImageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    HeaderReader reader(file);

    char dosSignature[2];
    if (!reader.read(0, 2, dosSignature) || dosSignature[0] != 'M' || dosSignature[1] != 'Z')
        return false;
    quint32 pe = 0;
    // Offset 60 of the DOS header holds the file offset of the PE signature.
    if (!reader.u32(60, pe))
        return false;
    char peSignature[4];
    if (!reader.read(pe, 4, peSignature) || QByteArray(peSignature, 4) != QByteArray("PE\0\0", 4))
        return false;

    quint32 sectionCount = 0, optionalHeaderSize = 0, magic = 0;
    // COFF header fields: section count at +6, optional header size at +20, and the optional
    // header's magic at +24, where 0x10B marks PE32 and 0x20B marks PE32+.
    if (!reader.u16(quint64(pe) + 6, sectionCount) || !reader.u16(quint64(pe) + 20, optionalHeaderSize)
        || !reader.u16(quint64(pe) + 24, magic))
        return false;
    const bool is64 = magic == 0x20B;
    if (!is64 && magic != 0x10B)
        return false;

    // Offsets within the optional header: the data-directory count and the
    // runtime-header entry, the fifteenth directory.
    const quint64 optionalHeader = quint64(pe) + 24;
    const quint64 countOffset = is64 ? 108 : 92;
    // The directories start at 96 (PE32) or 112 (PE32+), eight bytes each, so entry 14 lies at 96
    // + 112 = 208 or 112 + 112 = 224.
    const quint64 entryOffset = is64 ? 224 : 208;
    const quint32 runtimeDirectory = 14;
    quint32 directoryCount = 0;
    // The entry must lie inside the optional header, and the directory count must reach index 14.
    if (entryOffset + 8 > optionalHeaderSize || !reader.u32(optionalHeader + countOffset, directoryCount)
        || directoryCount <= runtimeDirectory)
        return false;
    quint32 entryAddress = 0, entrySize = 0;
    if (!reader.u32(optionalHeader + entryOffset, entryAddress) || !reader.u32(optionalHeader + entryOffset + 4, entrySize)
        || entrySize == 0)
        return false;

    const quint64 sections = optionalHeader + optionalHeaderSize;
    const quint64 sectionHeaderSize = 40;
    for (quint32 i = 0; i < sectionCount; ++i) {
        const quint64 header = sections + i * sectionHeaderSize;
        quint32 virtualSize = 0, virtualAddress = 0, rawSize = 0, rawOffset = 0;
        if (!reader.u32(header + 8, virtualSize) || !reader.u32(header + 12, virtualAddress)
            || !reader.u32(header + 16, rawSize) || !reader.u32(header + 20, rawOffset))
            return false;
        // A section covers its virtual size, or its raw size when the virtual size is zero; a
        // section that does not hold the entry's address is passed over.
        const quint64 extent = virtualSize ? virtualSize : rawSize;
        if (entryAddress < virtualAddress || entryAddress - quint64(virtualAddress) >= extent)
            continue;
        // The address is turned into a file offset: 0x2008 in a section at 0x2000 with raw offset
        // 0x200 gives 0x208. The runtime header's flags lie 16 bytes in.
        const quint64 runtimeHeader = quint64(entryAddress) - virtualAddress + rawOffset;
        quint32 flags = 0;
        if (!reader.u32(runtimeHeader + 16, flags))
            return false;
        const quint32 ilOnly = 0x1, requires32Bit = 0x2;
        // The image must be IL-only; a PE32 image must also not require 32-bit, while a PE32+
        // image passes either way.
        return (flags & ilOnly) && (is64 || !(flags & requires32Bit));
    }
    return false;
}

void registerExAppServices()
{
    if (registered)
        return;
    // Either class made already by someone else: nothing of ours is left behind.
    const bool clash = odrxClassDictionary()->has(OdString(kInterfaceClass))
                       || odrxClassDictionary()->has(OdString(kImplementationClass));
    if (clash)
        throw OdError(eExtendedError, OdString(L"The extension services' classes exist already."));
    OdRxClassPtr madeInterface = odrxCreateClass(OdString(kInterfaceClass), OdRxObject::desc());
    OdRxClassPtr madeImplementation;
    try {
        madeImplementation = odrxCreateClass(OdString(kImplementationClass), madeInterface.get());
    } catch (...) {
        // When the implementation class fails, the interface class just made is deleted before the
        // error goes on.
        odrxDeleteClass(OdString(kInterfaceClass));
        throw;
    }
    interfaceClass = madeInterface;
    implementationClass = madeImplementation;
    OdDbBaseHostAppServices::desc()->addX(interfaceClass.get(), &theServices());
    odrxSysRegistry()->putAt(OdString(kRegistryKey), &theServices());
    // Marked only once everything is in place, so a failed registration is
    // never undone as if it had happened.
    registered = true;
}

void unregisterExAppServices()
{
    if (!registered)
        return;
    // Cleared first, so a second call returns at once even when this one ends by throwing.
    registered = false;
    odrxSysRegistry()->remove(OdString(kRegistryKey));
    OdDbBaseHostAppServices::desc()->delX(interfaceClass.get());
    // Both classes are removed even when one is missing; then the failure is raised.
    bool missing = false;
    // The implementation goes first, before its parent class.
    for (const OdChar *name : {kImplementationClass, kInterfaceClass}) {
        if (odrxClassDictionary()->has(OdString(name)))
            odrxDeleteClass(OdString(name));
        else
            missing = true;
    }
    // The pointers are dropped before the possible throw, so desc and isA no longer answer with
    // the removed classes.
    implementationClass.release();
    interfaceClass.release();
    if (missing)
        throw OdError(eNotInitializedYet, OdString(L"An extension services' class was removed before them."));
}

bool exAppServicesRegistered()
{
    return registered;
}
