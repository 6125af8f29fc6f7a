#include "OdqXmlUtils.h"

#include "IqApplication.h"

#include <QVeskMessageBox.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QSaveFile>
#include <QTextStream>

namespace {

const QString propertyTag = QStringLiteral("Property");

// Platform and Qt strings convert as UTF-16 text, the same conversion the
// application object offers; done here directly so that documents also work
// before and without an application object.
inline QString toQ(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

inline OdString toOd(const QString &text)
{
    return OdString(text.toStdWString());
}

// Text of a colour given as "0x" and hexadecimal digits or as a decimal number; 0 when not a number.
unsigned int colorrefFromText(const QString &text)
{
    const QString lower = text.toLower();
    bool ok = false;
    const unsigned int value = lower.startsWith(QLatin1String("0x")) ? lower.midRef(2).toUInt(&ok, 16)
                                                                      : lower.toUInt(&ok, 10);
    return ok ? value : 0u;
}

// A 64-bit integer given as a colour is taken as a number; everything else
// goes through its unsigned text.
unsigned int colorrefFromVariant(const OdVariant &value)
{
    if (value.varType() == OdVariant::kInt64)
        return static_cast<unsigned int>(value.getInt64());
    return colorrefFromText(toQ(variantToString(value, true)));
}

QString colorrefText(unsigned int value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0'));
}

// The window to show a box over, when there is one.
QWidget *messageParent()
{
    IqApplication *app = getIqApplication();
    return app ? app->activeMainWindow() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Type codes and conversions

int propTypeByName(const QString &typeName)
{
    static const QHash<QString, int> table = {
        {QStringLiteral("string"), 5005},       {QStringLiteral("combo"), 6005},
        {QStringLiteral("bool"), 290},          {QStringLiteral("boolpictured"), 1290},
        {QStringLiteral("boolnamed"), 1291},    {QStringLiteral("button"), 1291},
        {QStringLiteral("radiobutton"), 1292},  {QStringLiteral("radio"), 1292},
        {QStringLiteral("int"), 5010},          {QStringLiteral("double"), 5001},
        {QStringLiteral("distance"), 1041},     {QStringLiteral("x"), 1041},
        {QStringLiteral("y"), 1041},            {QStringLiteral("z"), 1041},
        {QStringLiteral("angle"), 50},          {QStringLiteral("colorref"), 6011},
        {QStringLiteral("odcolor"), 5011},      {QStringLiteral("linetype"), 6012},
        {QStringLiteral("lineweight"), 6013},   {QStringLiteral("transparency"), 6014},
        {QStringLiteral("folder"), 6006},       {QStringLiteral("image"), 1204},
        {QStringLiteral("grid"), 1200},         {QStringLiteral("tree"), 1201},
        {QStringLiteral("palette"), 1202},      {QStringLiteral("filedialog"), 1203},
        {QStringLiteral("category"), 1205},     {QStringLiteral("ref"), 1206},
    };
    // Most documents spell the names in lower case already: look up before folding.
    auto found = table.constFind(typeName);
    if (found == table.constEnd())
        found = table.constFind(typeName.toLower());
    return found == table.constEnd() ? 5000 : found.value();
}

bool textToBool(const QString &text)
{
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

bool variantToBool(const OdVariant &value)
{
    switch (value.varType()) {
    case OdVariant::kString: return toQ(value.getString()).toLower() == QLatin1String("true");
    case OdVariant::kBool: return value.getBool();
    case OdVariant::kInt8:
    case OdVariant::kInt16:
    case OdVariant::kInt32:
    case OdVariant::kInt64: return value.getInt64() != 0;
    case OdVariant::kRxObjectPtr: return value.getRxObjectPtr() != nullptr;
    default: return false;
    }
}

int variantToInt(const OdVariant &value)
{
    switch (value.varType()) {
    case OdVariant::kString: {
        bool ok = false;
        const int result = toQ(value.getString()).toInt(&ok, 10);
        return ok ? result : 0;
    }
    case OdVariant::kBool: return value.getBool() ? 1 : 0;
    case OdVariant::kInt8: return value.getInt8();
    case OdVariant::kInt16: return value.getInt16();
    case OdVariant::kInt32: return value.getInt32();
    case OdVariant::kInt64: return static_cast<int>(static_cast<OdUInt32>(value.getInt64()));
    default: return 0; // doubles, object references and nothing
    }
}

double variantToDouble(const OdVariant &value)
{
    switch (value.varType()) {
    case OdVariant::kString: {
        bool ok = false;
        const double result = toQ(value.getString()).toDouble(&ok);
        return ok ? result : 0.0;
    }
    case OdVariant::kBool: return value.getBool() ? 1.0 : 0.0;
    case OdVariant::kInt8: return value.getInt8();
    case OdVariant::kInt16: return value.getInt16();
    case OdVariant::kInt32: return value.getInt32();
    case OdVariant::kInt64: return static_cast<double>(value.getInt64());
    case OdVariant::kDouble: return value.getDouble();
    default: return 0.0;
    }
}

unsigned int variantToColorref(const OdVariant &value)
{
    return colorrefFromVariant(value);
}

OdString variantToString(const OdVariant &value, bool asUnsigned)
{
    switch (value.varType()) {
    case OdVariant::kString: return value.getString();
    case OdVariant::kBool: return OdString(value.getBool() ? L"true" : L"false");
    case OdVariant::kInt8:
        return toOd(asUnsigned ? QString::number(static_cast<OdUInt8>(value.getInt8())) : QString::number(value.getInt8()));
    case OdVariant::kInt16:
        return toOd(asUnsigned ? QString::number(static_cast<OdUInt16>(value.getInt16())) : QString::number(value.getInt16()));
    case OdVariant::kInt32:
        return toOd(asUnsigned ? QString::number(static_cast<OdUInt32>(value.getInt32())) : QString::number(value.getInt32()));
    case OdVariant::kInt64:
        return toOd(asUnsigned ? QString::number(static_cast<OdUInt64>(value.getInt64()), 16).toUpper()
                               : QString::number(value.getInt64()));
    case OdVariant::kDouble:
        // The shortest text that reads back as the same double.
        return toOd(QString::number(value.getDouble(), 'g', QLocale::FloatingPointShortest));
    default: return OdString();
    }
}

// ---------------------------------------------------------------------------
// Document

OdqXmlUtils::OdqXmlUtils()
    : m_rootTag(QStringLiteral("Properties"))
{
}

OdqXmlUtils::~OdqXmlUtils() = default;

bool OdqXmlUtils::isLoaded() const
{
    return !m_domDocument.isNull();
}

QString OdqXmlUtils::elementPath(const QDomElement &element)
{
    const QString path = element.attribute(QStringLiteral("Path"));
    const QString name = element.attribute(QStringLiteral("Name"));
    return path.isEmpty() ? name : path + QLatin1Char('/') + name;
}

QString OdqXmlUtils::userCopyPath(const QString &path, bool create)
{
    if (!path.startsWith(QLatin1String(":/")))
        return path;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    const QString folder = QDir::toNativeSeparators(QDir::homePath() + QLatin1String("/Odq/") + program
                                                    + QLatin1String("/24.8"));
    if (create && !QDir().mkpath(folder)) {
        vesk_qt_ui_core::QVeskMessageBox::warning(messageParent(),
                                                  QObject::tr("Unable to create folder\"%1\"").arg(folder),
                                                  QMessageBox::Ok);
        return QString();
    }
    return folder + QDir::separator() + QFileInfo(path).fileName();
}

void OdqXmlUtils::clearCaches()
{
    m_pathList.clear();
    m_elementIndex.clear();
    m_valueCache.clear();
    m_duplicates.clear();
    m_indexBuilt = false;
}

void OdqXmlUtils::adopt(const QDomDocument &document, const QString &path)
{
    m_filePath = path;
    m_domDocument = document;
    m_modified = false;
    clearCaches();
}

namespace {

// Reads and parses one document file; an empty text on success.
QString parseFile(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QObject::tr("Xml file \"%1\" is inaccesible").arg(path);
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &message, &line, &column))
        return QObject::tr("%1 - at line %2 column %3 of XML file \"%4\" ")
            .arg(message, QString::number(line), QString::number(column), path);
    return QString();
}

QString creationTimeText(const QFileInfo &info)
{
    return info.birthTime().toString(Qt::TextDate);
}

} // namespace

QString OdqXmlUtils::loadXml(const QString &pathArgument, bool useUserCopy)
{
    QString path = pathArgument;
    const bool reset = path.isEmpty();
    if (reset) {
        if (useUserCopy || m_filePath.isEmpty())
            return QObject::tr("Empty Xml path name.");
        path = m_filePath;
    }
    if (path.startsWith(QLatin1String("qrc:/")))
        path = path.mid(3);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QObject::tr("Xml file \"%1\" was not found.").arg(path);

    if (useUserCopy) {
        const QString copyPath = userCopyPath(path, false);
        if (!copyPath.isEmpty() && copyPath != path && QFileInfo::exists(copyPath)) {
            // A copy that cannot be read or was made from another version of the
            // base file is left alone on disk; the base file is loaded instead.
            QDomDocument copy;
            if (parseFile(copyPath, copy).isEmpty()) {
                const QFileInfo base(path);
                const QDomElement root = copy.documentElement();
                if (root.attribute(QStringLiteral("BaseSize")) == QString::number(base.size())
                    && root.attribute(QStringLiteral("BaseTime")) == creationTimeText(base)) {
                    adopt(copy, path);
                    return QString();
                }
            }
        }
    }

    QDomDocument document;
    const QString error = parseFile(path, document);
    if (!error.isEmpty())
        return error;

    if (reset) {
        // The user's copy goes only once the shipped document has been read,
        // so that a failed reset keeps the user's values.
        const QString copyPath = userCopyPath(path, false);
        if (!copyPath.isEmpty() && copyPath != path && QFileInfo::exists(copyPath) && !QFile::remove(copyPath))
            return QObject::tr("Access deneed to delete Xml file \"%1\".").arg(copyPath);
    }
    adopt(document, path);
    return QString();
}

QString OdqXmlUtils::loadXmlText(const QString &xmlText, const QString &basePath, const QString &rootTag)
{
    m_basePath = basePath;
    if (!rootTag.isEmpty())
        m_rootTag = rootTag;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(xmlText, &message, &line, &column))
        return QObject::tr("%1 - at line %2 column %3").arg(message, QString::number(line), QString::number(column));
    adopt(document, QString());
    mergeEntities();
    return QString();
}

bool OdqXmlUtils::saveXml()
{
    if (!m_modified)
        return true;
    const QString target = userCopyPath(m_filePath, true);
    if (target.isEmpty())
        return false;

    QDomElement root = m_domDocument.documentElement();
    if (target != m_filePath && !root.isNull()) {
        const QFileInfo base(m_filePath);
        root.setAttribute(QStringLiteral("BaseSize"), QString::number(base.size()));
        const QString time = creationTimeText(base);
        if (time.isEmpty())
            root.removeAttribute(QStringLiteral("BaseTime"));
        else
            root.setAttribute(QStringLiteral("BaseTime"), time);
    }

    // Written beside the target and renamed over it only when complete, so a
    // crash or a full disk leaves the previous copy as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    m_domDocument.save(stream, 2, QDomNode::EncodingFromTextStream);
    stream.flush();
    if (stream.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    m_modified = false;
    return true;
}

// ---------------------------------------------------------------------------
// Index and values

void OdqXmlUtils::collectProperties(const QDomElement &root, QVector<QDomElement> &elements, QVector<int> *subtreeEnds)
{
    // Iterative pre-order walk, so that deep nesting cannot exhaust the stack.
    struct Level
    {
        QDomNode node;
        int position; // of the property element whose children are walked, or -1
    };
    QVector<Level> levels;
    QDomNode node = root.firstChild();
    for (;;) {
        if (node.isNull()) {
            if (levels.isEmpty())
                return;
            const Level level = levels.takeLast();
            if (subtreeEnds && level.position >= 0)
                (*subtreeEnds)[level.position] = elements.size();
            node = level.node.nextSibling();
            continue;
        }
        int position = -1;
        if (node.isElement() && node.nodeName() == propertyTag) {
            elements.append(node.toElement());
            position = elements.size() - 1;
            if (subtreeEnds)
                subtreeEnds->append(elements.size());
        }
        if (node.isElement() && node.hasChildNodes()) {
            levels.append(Level{node, position});
            node = node.firstChild();
        } else {
            node = node.nextSibling();
        }
    }
}

OdVariant OdqXmlUtils::typedValue(const QDomElement &element) const
{
    const QString text = element.attribute(QStringLiteral("Value"));
    bool ok = false;
    switch (propTypeByName(element.attribute(QStringLiteral("Type"), QStringLiteral("string")))) {
    case 50:
    case 1041:
    case 5001: {
        const double value = text.toDouble(&ok);
        return OdVariant(ok ? value : 0.0);
    }
    case 290:
    case 1290: return OdVariant(textToBool(text));
    case 1291: return OdVariant(true);
    case 1292: return text.isEmpty() ? OdVariant(OdString()) : OdVariant(textToBool(text));
    case 5010: {
        const int value = text.toInt(&ok, 10);
        return OdVariant(OdInt32(ok ? value : 0));
    }
    case 1206: {
        // An alias takes the typed value of a target that stands before it.
        auto target = m_valueCache.constFind(text);
        if (target != m_valueCache.constEnd())
            return target.value();
        return OdVariant(toOd(text));
    }
    default: return OdVariant(toOd(text));
    }
}

void OdqXmlUtils::ensureIndex()
{
    if (m_indexBuilt)
        return;
    clearCaches();
    m_indexBuilt = true;

    const QDomElement root = m_domDocument.documentElement();
    if (root.isNull() || root.tagName() != m_rootTag)
        return;

    QVector<QDomElement> elements;
    QVector<int> subtreeEnds;
    collectProperties(root, elements, &subtreeEnds);

    // `kept` is the list of elements as it stands while the walk removes
    // "SkipBase" elements; `firstPosition` points into it.
    QVector<QDomElement> kept;
    QVector<QString> keptPaths;
    QHash<QString, int> firstPosition;
    kept.reserve(elements.size());
    keptPaths.reserve(elements.size());
    m_pathList.reserve(elements.size());
    m_elementIndex.reserve(elements.size());
    m_valueCache.reserve(elements.size());

    const QString skipBase = QStringLiteral("SkipBase");
    for (int i = 0; i < elements.size();) {
        QDomElement element = elements[i];
        const QString path = elementPath(element);
        if (path.isEmpty()) {
            ++i;
            continue;
        }
        auto first = firstPosition.constFind(path);
        if (first != firstPosition.constEnd() && element.hasAttribute(skipBase)
            && textToBool(element.attribute(skipBase))) {
            // The element replaces what was there before: mark the earlier
            // elements of the path and of its sub-paths, and drop this one
            // together with whatever it nests.
            const QString subPrefix = path + QLatin1Char('/');
            for (int j = first.value(); j < kept.size(); ++j)
                if (keptPaths[j] == path || keptPaths[j].startsWith(subPrefix))
                    kept[j].setAttribute(QStringLiteral("Skip"), QStringLiteral("true"));
            element.parentNode().removeChild(element);
            i = qMax(subtreeEnds[i], i + 1);
            continue;
        }
        const bool firstOccurrence = first == firstPosition.constEnd();
        if (firstOccurrence)
            firstPosition.insert(path, kept.size());
        kept.append(element);
        keptPaths.append(path);
        ++i;

        if (!m_basePath.isEmpty() && path != m_basePath
            && !(path.startsWith(m_basePath) && path.at(m_basePath.size()) == QLatin1Char('/')))
            continue;

        auto indexed = m_elementIndex.find(path);
        if (indexed != m_elementIndex.end()) {
            m_duplicates[path].append(indexed.value());
            indexed.value() = element;
        } else {
            m_elementIndex.insert(path, element);
        }
        m_pathList.append(path);
        if (firstOccurrence)
            m_valueCache.insert(path, typedValue(element));
    }
}

QStringList OdqXmlUtils::paths()
{
    ensureIndex();
    return m_pathList;
}

QDomElement OdqXmlUtils::findElement(const QString &path)
{
    ensureIndex();
    return m_elementIndex.value(path);
}

QDomElement OdqXmlUtils::resolveAlias(QDomElement element, int *typeCode)
{
    // A chain longer than the number of indexed paths has to run in a circle.
    for (int steps = 0; !element.isNull() && steps <= m_elementIndex.size(); ++steps) {
        const int code = propTypeByName(element.attribute(QStringLiteral("Type"), QStringLiteral("string")));
        if (code != 1206) {
            if (typeCode)
                *typeCode = code;
            return element;
        }
        ensureIndex();
        element = m_elementIndex.value(element.attribute(QStringLiteral("Value")));
    }
    return QDomElement();
}

int OdqXmlUtils::typeOf(const QString &path)
{
    ensureIndex();
    int code = 5000;
    if (resolveAlias(m_elementIndex.value(path), &code).isNull())
        return 5000;
    return code;
}

bool OdqXmlUtils::findValue(const OdString &path, OdVariant &value)
{
    ensureIndex();
    auto found = m_valueCache.constFind(toQ(path));
    if (found == m_valueCache.constEnd())
        return false;
    value = found.value();
    return true;
}

bool OdqXmlUtils::setValue(const OdString &pathArgument, const OdVariant &value, const OdString &type)
{
    const QString path = toQ(pathArgument);
    ensureIndex();
    QDomElement element = m_elementIndex.value(path);
    bool created = false;
    if (element.isNull()) {
        if (type.isEmpty())
            return false;
        const int cut = path.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return false;
        QDomElement root = m_domDocument.documentElement();
        if (root.isNull() || root.tagName() != m_rootTag)
            return false;
        const QString typeName = toQ(type).toLower();
        // A new alias would have no target to write.
        if (propTypeByName(typeName) == 1206)
            return false;
        element = m_domDocument.createElement(propertyTag);
        element.setAttribute(QStringLiteral("Path"), path.left(cut));
        element.setAttribute(QStringLiteral("Name"), path.mid(cut + 1));
        element.setAttribute(QStringLiteral("Type"), typeName);
        element.setAttribute(QStringLiteral("Hidden"), QStringLiteral("true"));
        root.appendChild(element);
        created = true;
    }

    int code = 5000;
    const QDomElement target = resolveAlias(element, &code);
    if (target.isNull())
        return false;

    QString text;
    if (code == 6011)
        text = colorrefText(colorrefFromVariant(value));
    else
        text = toQ(variantToString(value, false));

    QDomElement written = target;
    written.setAttribute(QStringLiteral("Value"), text);
    if (!created) {
        // Earlier elements of the same path hold the value that reads answer.
        const QVector<QDomElement> earlier = m_duplicates.value(elementPath(target));
        for (QDomElement other : earlier)
            other.setAttribute(QStringLiteral("Value"), text);
    }
    clearCaches();
    m_modified = true;
    return true;
}
