#include "OdqXmlUtils.h"
#include "WholeFile.h"

#include "IqApplication.h"

#include <FileNameBytes.h>
#include <QVeskMessageBox.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QString propertyTag = QStringLiteral("Property");

// Platform and Qt strings convert as UTF-16 text, the same conversion the
// application object offers; done here directly so that documents also work
// before and without an application object.
inline QString toQ(const OdString &text)
{
    return fileNameFromOd(text);
}

inline OdString toOd(const QString &text)
{
    return fileNameToOd(text);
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

// Marks the elements that "SkipBase" elements replace, in time linear in the
// document. The paths that "SkipBase" elements name are kept as nodes of a tree
// of path segments; each such path collects the positions of the elements at or
// below it, and a "SkipBase" marks only the positions collected since the
// previous "SkipBase" of its path.
class SkipMarker
{
public:
    void addTarget(const QString &path)
    {
        int node = 0;
        forEachSegment(path, [&](const QString &segment) {
            const auto key = qMakePair(node, segment);
            auto child = m_children.constFind(key);
            if (child == m_children.constEnd())
                child = m_children.insert(key, int(m_children.size()) + 1);
            node = child.value();
            return true;
        });
        m_targets[node];
    }

    bool isEmpty() const { return m_targets.isEmpty(); }

    // Records the kept element at `position` under each target at or above its path.
    void record(const QString &path, int position)
    {
        walk(path, [position](Target &target) { target.positions.append(position); });
    }

    // Marks "Skip" on the kept elements at or below the target `path` from `firstPosition` on.
    void mark(const QString &path, int firstPosition, QVector<QDomElement> &kept)
    {
        auto found = m_targets.find(walk(path, [](Target &) {}));
        if (found == m_targets.end())
            return;
        Target &target = found.value();
        const QVector<int> &positions = target.positions;
        if (!target.started) {
            target.marked = int(std::lower_bound(positions.begin(), positions.end(), firstPosition) - positions.begin());
            target.started = true;
        }
        for (; target.marked < positions.size(); ++target.marked)
            kept[positions[target.marked]].setAttribute(QStringLiteral("Skip"), QStringLiteral("true"));
    }

private:
    struct Target
    {
        QVector<int> positions; // ascending
        int marked = 0;         // the positions before this index are marked
        bool started = false;
    };

    // Calls `visit` with each "/"-separated segment until it answers false.
    template <typename Visit>
    static void forEachSegment(const QString &path, Visit visit)
    {
        int from = 0;
        for (;;) {
            const int cut = path.indexOf(QLatin1Char('/'), from);
            if (!visit(path.mid(from, cut < 0 ? -1 : cut - from)) || cut < 0)
                return;
            from = cut + 1;
        }
    }

    // Follows `path` down the tree, calling `visit` with the target of each prefix
    // that is one, shortest first; answers the node of the whole path, or -1 when
    // the tree ends before it (no target lies at or below it then).
    template <typename Visit>
    int walk(const QString &path, Visit visit)
    {
        int node = 0;
        forEachSegment(path, [&](const QString &segment) {
            auto child = m_children.constFind(qMakePair(node, segment));
            if (child == m_children.constEnd()) {
                node = -1;
                return false;
            }
            node = child.value();
            auto target = m_targets.find(node);
            if (target != m_targets.end())
                visit(target.value());
            return true;
        });
        return node;
    }

    QHash<QPair<int, QString>, int> m_children; // (parent node, segment) -> node; 0 is the root
    QHash<int, Target> m_targets;
};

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
    m_resolved.clear();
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

// Property documents are a flat list of elements under one root element.
const int maxNesting = 64;

struct ParseFailure
{
    QString message;
    int line = 0;
    int column = 0;
};

// Walks the text once, without recursion, before a DOM is built from it:
// QDomDocument builds nested elements recursively and expands entities in full,
// so a deeply nested text could exhaust the stack and a few entities the memory.
// Property documents need neither deep nesting nor a document type declaration.
bool checkShape(QXmlStreamReader &reader, ParseFailure &failure)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            failure.message = QObject::tr("a document type declaration is not allowed in a property document");
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > maxNesting)
                failure.message = QObject::tr("elements are nested more than %1 levels deep").arg(maxNesting);
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
        if (!failure.message.isEmpty())
            break;
    }
    if (failure.message.isEmpty() && !reader.hasError())
        return true;
    if (failure.message.isEmpty())
        failure.message = reader.errorString();
    failure.line = int(reader.lineNumber());
    failure.column = int(reader.columnNumber());
    return false;
}

template <typename Text>
bool parseDocument(const Text &text, QDomDocument &document, ParseFailure &failure)
{
    QXmlStreamReader reader(text);
    if (!checkShape(reader, failure))
        return false;
    return document.setContent(text, &failure.message, &failure.line, &failure.column);
}

// Reads and parses one document file; an empty text on success.
QString parseFile(const QString &path, QDomDocument &document)
{
    // Only a regular file of bounded size is read: a pipe or a device put in the place of a
    // pattern or of the user's copy must not hold or flood the program.
    QByteArray bytes;
    QString reason;
    if (!readWholeFile(path, &bytes, &reason)) {
        qWarning("%s", qPrintable(reason));
        return QObject::tr("Xml file \"%1\" is inaccesible").arg(path);
    }
    ParseFailure failure;
    if (!parseDocument(bytes, document, failure))
        return QObject::tr("%1 - at line %2 column %3 of XML file \"%4\" ")
            .arg(failure.message, QString::number(failure.line), QString::number(failure.column), path);
    return QString();
}

QString creationTimeText(const QFileInfo &info)
{
    return info.birthTime().toString(Qt::TextDate);
}

// SHA-256 of the file's bytes in hexadecimal; empty when it cannot be read.
QString contentHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

const QString baseSizeAttribute = QStringLiteral("BaseSize");
const QString baseTimeAttribute = QStringLiteral("BaseTime");
const QString baseHashAttribute = QStringLiteral("BaseHash");

// A user copy belongs to the base file it was made from: same size, creation
// time and content.
bool copyMatches(const QDomDocument &copy, const QString &basePath)
{
    const QFileInfo base(basePath);
    const QDomElement root = copy.documentElement();
    const QString hash = root.attribute(baseHashAttribute);
    return root.attribute(baseSizeAttribute) == QString::number(base.size())
        && root.attribute(baseTimeAttribute) == creationTimeText(base) && !hash.isEmpty()
        && hash == contentHash(basePath);
}

// Moves a user copy that cannot be used out of the way under the first free
// name of "<copy>.bad", "<copy>.bad1", ..., so that the user's values stay on disk.
void setAside(const QString &copyPath)
{
    for (int i = 0; i < 100; ++i) {
        const QString name = copyPath + QStringLiteral(".bad") + (i ? QString::number(i) : QString());
        if (!QFileInfo::exists(name) && QFile::rename(copyPath, name))
            return;
    }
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
            // A copy made from another version of the base file is left alone on
            // disk; one that cannot be read is set aside. Either way the base file
            // is loaded instead.
            QDomDocument copy;
            if (!parseFile(copyPath, copy).isEmpty()) {
                if (QFileInfo(copyPath).isFile())
                    setAside(copyPath);
            } else if (copyMatches(copy, path)) {
                adopt(copy, path);
                return QString();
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
    ParseFailure failure;
    if (!parseDocument(xmlText, document, failure))
        return QObject::tr("%1 - at line %2 column %3")
            .arg(failure.message, QString::number(failure.line), QString::number(failure.column));
    adopt(document, QString());
    mergeEntities();
    return QString();
}

bool OdqXmlUtils::saveXml(QString *error)
{
    if (!m_modified)
        return true;
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (userCopyPath(m_filePath, false).isEmpty())
        return fail(QObject::tr("Xml document has no file to be saved to."));
    const QString target = userCopyPath(m_filePath, true);
    if (target.isEmpty())
        return fail(QObject::tr("Unable to save Xml file \"%1\": its folder cannot be created.")
                        .arg(userCopyPath(m_filePath, false)));

    QDomElement root = m_domDocument.documentElement();
    if (target != m_filePath && !root.isNull()) {
        const QFileInfo base(m_filePath);
        root.setAttribute(baseSizeAttribute, QString::number(base.size()));
        const QString time = creationTimeText(base);
        if (time.isEmpty())
            root.removeAttribute(baseTimeAttribute);
        else
            root.setAttribute(baseTimeAttribute, time);
        root.setAttribute(baseHashAttribute, contentHash(m_filePath));
    }

    // Written beside the target and renamed over it only when every byte is written, so a
    // crash or a full disk leaves the previous copy as it was.
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec("UTF-8");
    m_domDocument.save(stream, 2, QDomNode::EncodingFromTextStream);
    stream.flush();
    QString reason;
    if (stream.status() != QTextStream::Ok)
        return fail(QObject::tr("Unable to save Xml file \"%1\": the document cannot be written out.").arg(target));
    if (!writeWholeFile(target, bytes, &reason))
        return fail(QObject::tr("Unable to save Xml file \"%1\": %2").arg(target, reason));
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

    const QString skipBase = QStringLiteral("SkipBase");
    auto isSkipBase = [&skipBase](const QDomElement &element) {
        return element.hasAttribute(skipBase) && textToBool(element.attribute(skipBase));
    };
    SkipMarker marker;
    for (const QDomElement &element : qAsConst(elements))
        if (isSkipBase(element))
            marker.addTarget(elementPath(element));

    // `kept` is the list of elements as it stands while the walk removes
    // "SkipBase" elements; `firstPosition` points into it.
    QVector<QDomElement> kept;
    QHash<QString, int> firstPosition;
    kept.reserve(elements.size());
    m_pathList.reserve(elements.size());
    m_elementIndex.reserve(elements.size());
    m_valueCache.reserve(elements.size());

    for (int i = 0; i < elements.size();) {
        QDomElement element = elements[i];
        const QString path = elementPath(element);
        if (path.isEmpty()) {
            ++i;
            continue;
        }
        auto first = firstPosition.constFind(path);
        if (first != firstPosition.constEnd() && isSkipBase(element)) {
            // The element replaces what was there before: mark the earlier
            // elements of the path and of its sub-paths, and drop this one
            // together with whatever it nests.
            marker.mark(path, first.value(), kept);
            element.parentNode().removeChild(element);
            i = qMax(subtreeEnds[i], i + 1);
            continue;
        }
        const bool firstOccurrence = first == firstPosition.constEnd();
        if (firstOccurrence)
            firstPosition.insert(path, kept.size());
        if (!marker.isEmpty())
            marker.record(path, kept.size());
        kept.append(element);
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

QDomElement OdqXmlUtils::resolve(const QString &path, int *typeCode)
{
    ensureIndex();
    // Every path walked resolves to the same end, so each is remembered: a long
    // chain of aliases is walked once, and a cycle ends at the first path seen twice.
    QPair<QDomElement, int> result(QDomElement(), 5000);
    QStringList walked;
    QSet<QString> seen;
    QString current = path;
    for (;;) {
        auto known = m_resolved.constFind(current);
        if (known != m_resolved.constEnd()) {
            result = known.value();
            break;
        }
        const QDomElement element = m_elementIndex.value(current);
        if (element.isNull() || seen.contains(current))
            break;
        seen.insert(current);
        walked.append(current);
        const int code = propTypeByName(element.attribute(QStringLiteral("Type"), QStringLiteral("string")));
        if (code != 1206) {
            result = qMakePair(element, code);
            break;
        }
        current = element.attribute(QStringLiteral("Value"));
    }
    for (const QString &step : qAsConst(walked))
        m_resolved.insert(step, result);
    if (typeCode)
        *typeCode = result.second;
    return result.first;
}

int OdqXmlUtils::typeOf(const QString &path)
{
    int code = 5000;
    return resolve(path, &code).isNull() ? 5000 : code;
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
    const QDomElement target = created ? element : resolve(path, &code);
    if (target.isNull())
        return false;
    if (created)
        code = propTypeByName(element.attribute(QStringLiteral("Type")));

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
