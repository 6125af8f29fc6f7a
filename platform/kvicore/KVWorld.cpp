// A world file describes the platform application object. It is XML (UTF-8):
//
//   <world version="1">
//     <interior folder="${CONFIG}" mode="0"/>       the IAppInterior folder and mode value
//     <dirs>                                        standard folders (IStdDirs)
//       <dir name="SHX">fonts;${HOME}/shx</dir>     ';'-separated folder list
//     </dirs>
//     <config>                                      the configuration tree (IConfigParam)
//       <param name="PrefTree">                     a node; nodes nest
//         <value name="Section">sysvars</value>     a value of the node
//       </param>
//     </config>
//     <params>                                      the parameter tree (IParam), e.g. "HotKeys"
//       ...                                         <param> and <value> as under <config>
//     </params>
//     <profile>                                     defaults of the per-user profile (IProfile)
//       <section name="Plugins">                    a section: values only
//         <value name="Qt">...</value>
//       </section>
//     </profile>
//   </world>
//
// Every element is optional, each of the five under <world> appears at most once, and no
// other elements or attributes are allowed. <value> has a "name" and an optional "type":
// "text" (the default; the element's text, nothing trimmed), "int", "long" or "double"
// (the trimmed text as a number in the C locale). Names are case-sensitive and unique
// among their siblings; node and section names contain no backslash, because lookups take
// backslash-separated paths. Folders (the interior folder and every part of a <dir> list)
// may use ${CONFIG} (the per-user folder <generic config folder>/Mereton/Quadrel) and
// ${HOME}; a relative folder is taken relative to the world file's own folder; an empty
// part of a list stays empty (it stands for the current folder).
//
// A document type declaration (<!DOCTYPE ...>) is not allowed, nor elements nested more
// than 256 levels deep. The file must be a regular file of at most 16 MiB.
//
// A file that breaks any of these rules is refused as a whole with a message
// "<file>:<line>:<column>: <reason>", and the built-in defaults are used instead.

#include "KVWorld.h"

#include "KVFile.h"
#include "KVText.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <climits>
#include <set>

namespace {

// Deepest nesting of elements accepted; the document tree is built and freed recursively.
const int maxDepth = 256;

// Raised inside the parser, turned into the error text by KVWorld::load.
struct WorldError
{
    int line;
    int column;
    QString reason;
};

[[noreturn]] void fail(const QDomNode &where, const QString &reason)
{
    throw WorldError{where.lineNumber(), where.columnNumber(), reason};
}

void checkAttributes(const QDomElement &e, std::initializer_list<const char *> allowed)
{
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        bool known = false;
        for (const char *a : allowed)
            known = known || name == QLatin1String(a);
        if (!known)
            fail(e, QStringLiteral("unknown attribute \"%1\" of <%2>").arg(name, e.tagName()));
    }
}

// The element children of `e`; text other than blanks between them is an error.
QList<QDomElement> childElements(const QDomElement &e)
{
    QList<QDomElement> result;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            result << n.toElement();
        else if ((n.isText() || n.isCDATASection()) && !n.nodeValue().trimmed().isEmpty())
            fail(n, QStringLiteral("unexpected text inside <%1>").arg(e.tagName()));
    }
    return result;
}

// For elements that hold text only.
void checkNoElements(const QDomElement &e)
{
    const QDomElement inner = e.firstChildElement();
    if (!inner.isNull())
        fail(inner, QStringLiteral("<%1> holds no elements").arg(e.tagName()));
}

QString requiredName(const QDomElement &e)
{
    if (!e.hasAttribute(QStringLiteral("name")) || e.attribute(QStringLiteral("name")).isEmpty())
        fail(e, QStringLiteral("<%1> needs a non-empty \"name\"").arg(e.tagName()));
    return e.attribute(QStringLiteral("name"));
}

QString expandVariables(const QDomElement &where, const QString &text)
{
    static const QRegularExpression variable(QStringLiteral("\\$\\{([^}]*)\\}"));
    QString result;
    int last = 0;
    auto it = variable.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("CONFIG"))
            result += kvUserFolder();
        else if (name == QLatin1String("HOME"))
            result += QDir::homePath();
        else
            fail(where, QStringLiteral("unknown variable ${%1}").arg(name));
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

// One folder: variables expanded, made absolute against `base`, cleaned, native separators.
// An empty folder stays empty.
QString resolveFolder(const QDomElement &where, const QString &base, const QString &folder)
{
    const QString expanded = expandVariables(where, folder);
    if (expanded.isEmpty())
        return expanded;
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(base).absoluteFilePath(expanded)));
}

CKVVariant parseValue(const QDomElement &e)
{
    checkAttributes(e, {"name", "type"});
    checkNoElements(e);
    const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("text"));
    const QString text = e.text();
    CKVVariant v;
    bool ok = false;
    if (type == QLatin1String("text")) {
        v = kvtext::toUtf8(text).c_str();
    } else if (type == QLatin1String("int")) {
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            fail(e, QStringLiteral("\"%1\" is not an int").arg(text));
        v = n;
    } else if (type == QLatin1String("long")) {
        const long long n = text.trimmed().toLongLong(&ok);
        if (!ok || n < LONG_MIN || n > LONG_MAX)
            fail(e, QStringLiteral("\"%1\" is not a long").arg(text));
        v = long(n);
    } else if (type == QLatin1String("double")) {
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            fail(e, QStringLiteral("\"%1\" is not a double").arg(text));
        v = d;
    } else {
        fail(e, QStringLiteral("unknown value type \"%1\"").arg(type));
    }
    return v;
}

void addValue(KVNode &node, const QDomElement &e)
{
    const std::string name = kvtext::toUtf8(requiredName(e));
    if (node.findValue(name))
        fail(e, QStringLiteral("value \"%1\" given twice").arg(e.attribute(QStringLiteral("name"))));
    node.putValue(name, parseValue(e));
}

// Fills `node` from the <param> and <value> children of `e`.
void parseParams(KVNode &node, const QDomElement &e)
{
    for (const QDomElement &c : childElements(e)) {
        if (c.tagName() == QLatin1String("value")) {
            addValue(node, c);
        } else if (c.tagName() == QLatin1String("param")) {
            checkAttributes(c, {"name"});
            const QString name = requiredName(c);
            if (name.contains(QLatin1Char('\\')))
                fail(c, QStringLiteral("parameter name \"%1\" holds a backslash").arg(name));
            if (node.findChild(kvtext::toUtf8(name)))
                fail(c, QStringLiteral("parameter \"%1\" given twice").arg(name));
            parseParams(*node.addChild(kvtext::toUtf8(name)), c);
        } else {
            fail(c, QStringLiteral("unexpected <%1> inside <%2>").arg(c.tagName(), e.tagName()));
        }
    }
}

void parseProfile(KVNode &root, const QDomElement &e)
{
    for (const QDomElement &c : childElements(e)) {
        if (c.tagName() != QLatin1String("section"))
            fail(c, QStringLiteral("unexpected <%1> inside <profile>").arg(c.tagName()));
        checkAttributes(c, {"name"});
        const QString name = requiredName(c);
        if (name.contains(QLatin1Char('\\')))
            fail(c, QStringLiteral("section name \"%1\" holds a backslash").arg(name));
        if (root.findChild(kvtext::toUtf8(name)))
            fail(c, QStringLiteral("section \"%1\" given twice").arg(name));
        KVNode &section = *root.addChild(kvtext::toUtf8(name));
        for (const QDomElement &v : childElements(c)) {
            if (v.tagName() != QLatin1String("value"))
                fail(v, QStringLiteral("unexpected <%1> inside <section>").arg(v.tagName()));
            addValue(section, v);
        }
    }
}

void parseDirs(KVWorld &world, const QString &base, const QDomElement &e)
{
    for (const QDomElement &c : childElements(e)) {
        if (c.tagName() != QLatin1String("dir"))
            fail(c, QStringLiteral("unexpected <%1> inside <dirs>").arg(c.tagName()));
        checkAttributes(c, {"name"});
        const QString key = requiredName(c).toLower();
        if (world.dirs.contains(key))
            fail(c, QStringLiteral("folder \"%1\" given twice").arg(c.attribute(QStringLiteral("name"))));
        checkNoElements(c);
        QStringList parts = c.text().split(QLatin1Char(';'));
        for (QString &p : parts)
            p = resolveFolder(c, base, p);
        world.dirs.insert(key, parts.join(QLatin1Char(';')));
    }
}

void parseInterior(KVWorld &world, const QString &base, const QDomElement &e)
{
    checkAttributes(e, {"folder", "mode"});
    if (!childElements(e).isEmpty())
        fail(e, QStringLiteral("<interior> holds nothing"));
    if (e.hasAttribute(QStringLiteral("folder"))) {
        const QString folder = resolveFolder(e, base, e.attribute(QStringLiteral("folder")));
        if (folder.isEmpty())
            fail(e, QStringLiteral("the interior folder is empty"));
        world.interiorFolder = folder;
    }
    if (e.hasAttribute(QStringLiteral("mode"))) {
        bool ok = false;
        world.interiorMode = e.attribute(QStringLiteral("mode")).trimmed().toInt(&ok);
        if (!ok)
            fail(e, QStringLiteral("the interior mode \"%1\" is not a number").arg(e.attribute(QStringLiteral("mode"))));
    }
}

// The text with every surrogate that is not part of a pair replaced by U+FFFD: a quote of
// the file (an attribute name, for one) can hold such a lone half.
QString wellFormed(const QString &text)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (out.at(i).isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The reason as one printable line of bounded length: reasons quote text of the file.
// A long one keeps its beginning and its end, which says what is wrong with the quote;
// both are cut between characters, never inside a surrogate pair.
QString printable(const QString &reason)
{
    const int keep = 150;
    const QString line = wellFormed(kvtext::escaped(reason));
    if (line.size() <= 2 * keep)
        return line;
    const int head = line.at(keep - 1).isHighSurrogate() ? keep - 1 : keep;
    const int tail = line.at(line.size() - keep).isLowSurrogate() ? keep - 1 : keep;
    return line.left(head) + QStringLiteral(" ... ") + line.right(tail);
}

[[noreturn]] void fail(const QXmlStreamReader &where, const QString &reason)
{
    throw WorldError{int(where.lineNumber()), int(where.columnNumber()), reason};
}

// Reads the text once as a stream, before any tree is built: it must be well-formed XML
// without a document type declaration (whose entities can blow a small file up to
// gigabytes) and without elements nested deeper than maxDepth.
void checkShape(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            fail(reader, QStringLiteral("a world file holds no document type declaration (<!DOCTYPE>)"));
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                fail(reader, QStringLiteral("elements nest more than %1 levels deep").arg(maxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        fail(reader, reader.errorString());
}

std::shared_ptr<KVWorld> emptyWorld()
{
    auto world = std::make_shared<KVWorld>();
    world->config = std::make_shared<KVNode>();
    world->params = std::make_shared<KVNode>();
    world->profileDefaults = std::make_shared<KVNode>();
    world->interiorFolder = QDir::toNativeSeparators(kvUserFolder());
    return world;
}

} // namespace

QString kvUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Mereton/Quadrel");
}

QString kvProfileFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Mereton/Quadrel-profile.ini");
}

std::shared_ptr<const KVWorld> KVWorld::defaults()
{
    return emptyWorld();
}

std::shared_ptr<const KVWorld> KVWorld::load(const QString &filePath, QString *error)
{
    const QString path = QFileInfo(filePath).absoluteFilePath();
    const KVFileRead read = kvReadRegularFile(path);
    if (read.status == KVFileRead::Missing) {
        *error = QStringLiteral("%1: the world file does not exist").arg(path);
        return {};
    }
    if (read.status == KVFileRead::Refused) {
        *error = read.error;
        return {};
    }
    return parse(read.bytes, path, error);
}

std::shared_ptr<const KVWorld> KVWorld::parse(const QByteArray &bytes, const QString &path, QString *error)
{
    std::shared_ptr<KVWorld> world = emptyWorld();
    world->path = path;
    const QString base = QFileInfo(path).absolutePath();
    try {
        checkShape(bytes);
        QDomDocument document;
        QString message;
        int line = 0;
        int column = 0;
        QXmlStreamReader reader(bytes);
        if (!document.setContent(&reader, false, &message, &line, &column))
            throw WorldError{line, column, message};

        const QDomElement root = document.documentElement();
        if (root.tagName() != QLatin1String("world"))
            fail(root, QStringLiteral("the root element is <%1>, not <world>").arg(root.tagName()));
        checkAttributes(root, {"version"});
        if (root.attribute(QStringLiteral("version")) != QLatin1String("1"))
            fail(root, QStringLiteral("unsupported version \"%1\" (expected \"1\")").arg(root.attribute(QStringLiteral("version"))));
        std::set<QString> seen;
        for (const QDomElement &e : childElements(root)) {
            const QString tag = e.tagName();
            if (!seen.insert(tag).second)
                fail(e, QStringLiteral("<%1> given twice").arg(tag));
            if (tag == QLatin1String("interior")) {
                parseInterior(*world, base, e);
            } else if (tag == QLatin1String("dirs")) {
                checkAttributes(e, {});
                parseDirs(*world, base, e);
            } else if (tag == QLatin1String("config")) {
                checkAttributes(e, {});
                parseParams(*world->config, e);
            } else if (tag == QLatin1String("params")) {
                checkAttributes(e, {});
                parseParams(*world->params, e);
            } else if (tag == QLatin1String("profile")) {
                checkAttributes(e, {});
                parseProfile(*world->profileDefaults, e);
            } else {
                fail(e, QStringLiteral("unexpected <%1> inside <world>").arg(tag));
            }
        }
    } catch (const WorldError &e) {
        // One substitution: a "%2" in the path stays as it is.
        *error = QStringLiteral("%1:%2:%3: %4")
                     .arg(path, QString::number(e.line), QString::number(e.column), printable(e.reason));
        return {};
    }
    return world;
}
