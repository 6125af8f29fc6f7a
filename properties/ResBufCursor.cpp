/*
 * Walks and edits one OdResBuf chain through the shared state head, current, className and index.
 * buildIndex fills the index in one pass, and the editing methods patch it afterwards rather than
 * rebuilding it. setClass must succeed first, since findOrInsert, seekGroup and removeGroup refuse
 * to work without a class. findOrInsert parses a path into tokens and resolves them through
 * findOne, match and matchList. These move forward within the class's section and insert groups
 * when asked. valueText and setValue then convert the current group's value by the kind of its
 * group code.
 */
#include "ResBufCursor.h"

#include <DbDatabase.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// A group of this code carries a class name in its string and starts that class's section;
// searches never pass one.
const int kSubclassMarker = 100;
// Starts an embedded object whose groups stay out of the index until a group code below 1 ends it.
const int kEmbeddedObject = 101;
const QString kContextData = QStringLiteral("CONTEXT_DATA");
// Paths are short; these bounds keep a malformed one from running away.
const int kMaxTokens = 256;
const int kMaxListDepth = 16;

// Joins index key parts, e.g. keyOf("AcDbCircle", "40") gives "AcDbCircle:40".
QString keyOf(const QString &cls, const QString &code)
{
    return cls + QLatin1Char(':') + code;
}

// A bracket, a reserved sign or whitespace ends a code token; at the front of the path it is a
// token of its own.
bool isTokenEnd(QChar c)
{
    return c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('*') || c == QLatin1Char('+')
           || c == QLatin1Char('?') || c.isSpace();
}

QString numberText(double value)
{
    // Gives the shortest text that reads back to the same double, e.g. 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A finite double from the whole (trimmed) text.
bool readDouble(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    // Partial numbers such as "1.5x" fail, and so do infinities and NaN.
    return ok && std::isfinite(value);
}

} // namespace

// One parsed path piece: a list bracket, a reserved sign, or a code with its optional class.
struct ResBufCursor::Token
{
    enum Kind { Code, Open, Close, Reserved };
    Kind kind = Code;
    QString cls;
    QString code;
};

int resBufCodeOf(const QString &code)
{
    QString digits = code;
    if (digits.startsWith(kContextData + QLatin1Char(':')))
        digits = digits.mid(kContextData.size() + 1);
    // The four-digit limit keeps toInt in range; e.g. "CONTEXT_DATA:40" gives 40, while "+5" or
    // "4a" give -1.
    if (digits.isEmpty() || digits.size() > 4)
        return -1;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int value = digits.toInt();
    return value <= kOdDxfMaxGroupCode ? value : -1;
}

// Section example: groups 10, 40, 40 under AcDbCircle leave "AcDbCircle:" on the second 40 and
// "AcDbCircle:40" on the first.
void ResBufCursor::buildIndex()
{
    // A filled index is never rebuilt; the methods that insert or unlink groups update its keys
    // themselves.
    if (!index.isEmpty())
        return;
    QString cls;
    bool embedded = false;
    QString context;
    for (OdResBufPtr group = head; !group.isNull(); group = group->next()) {
        const int code = group->restype();
        // An embedded marker still sets and indexes the class name, but the groups after it are
        // skipped.
        if (code == kEmbeddedObject)
            embedded = true;
        if (code == kSubclassMarker || code == kEmbeddedObject) {
            cls = QString::fromStdWString(group->getString().str());
            index.insert(cls, group);
            continue;
        }
        if (embedded) {
            if (code < 1)
                embedded = false;
            continue;
        }
        const QString text = QString::fromStdWString(group->getString().str());
        // Only an opening outside a block starts one; that opening group itself is reachable as
        // "Class:CONTEXT_DATA".
        if (code == 300 && context.isEmpty() && text == QLatin1String("CONTEXT_DATA{")) {
            context = kContextData;
            if (!cls.isEmpty())
                index.insert(keyOf(cls, kContextData), group);
            continue;
        }
        if (code == 301 && !context.isEmpty() && text == QLatin1String("}")) {
            context.clear();
            continue;
        }
        // Codes of 0 and below, and groups before the first subclass marker, get no key.
        if (code <= 0 || cls.isEmpty())
            continue;
        // Overwritten by every later group, so this key ends on the section's last group.
        index.insert(cls + QLatin1Char(':'), group);
        const QString key = context.isEmpty() ? keyOf(cls, QString::number(code))
                                              : keyOf(keyOf(cls, context), QString::number(code));
        // The first group of a code keeps its key, so later duplicates in the section are found
        // only by searching forward.
        if (!index.contains(key))
            index.insert(key, group);
    }
}

bool ResBufCursor::setClass(const QString &name)
{
    // Cleared first, so a failed call leaves no class and every find fails until a call succeeds.
    className.clear();
    current = OdResBufPtr();
    if (name.isEmpty())
        return false;
    buildIndex();
    const OdResBufPtr last = index.value(name + QLatin1Char(':'));
    if (last.isNull())
        return false;
    current = last;
    className = name;
    return true;
}

// E.g. "Circle:10 [40 41]" answers "10" with class "AcDbCircle" and leaves "[40 41]";
// "CONTEXT_DATA:40" keeps its prefix because that prefix names a block, not a class.
QString ResBufCursor::nextToken(QString &path, QString &tokenClass)
{
    tokenClass.clear();
    path = path.trimmed();
    if (path.isEmpty())
        return QString();
    int end = 0;
    if (isTokenEnd(path.at(0)))
        end = 1;
    else
        while (end < path.size() && !isTokenEnd(path.at(end)))
            ++end;
    QString token = path.left(end);
    path = path.mid(end).trimmed();
    const int colon = token.indexOf(QLatin1Char(':'));
    if (colon > 0 && token.left(colon) != kContextData) {
        tokenClass = token.left(colon);
        if (!tokenClass.contains(QLatin1String("AcDb")))
            tokenClass.prepend(QLatin1String("AcDb"));
        token = token.mid(colon + 1);
    }
    return token;
}

bool ResBufCursor::parse(const QString &path, QVector<Token> &tokens)
{
    // Lists must be closed and not nested too deeply; "*", "+" and "?" are
    // reserved and fail any path.
    QString rest = path;
    int depth = 0;
    while (!rest.trimmed().isEmpty()) {
        if (tokens.size() >= kMaxTokens)
            return false;
        Token token;
        const QString text = nextToken(rest, token.cls);
        if (text == QLatin1String("["))
            token.kind = Token::Open;
        else if (text == QLatin1String("]"))
            token.kind = Token::Close;
        else if (text == QLatin1String("*") || text == QLatin1String("+") || text == QLatin1String("?"))
            token.kind = Token::Reserved;
        else if (resBufCodeOf(text) < 0)
            return false;
        token.code = text;
        if (token.kind == Token::Reserved)
            return false;
        // Depth counts open lists, e.g. "[10 [20]]" runs 1, 2, 1, 0; a leading "]" drops below
        // zero and fails.
        depth += token.kind == Token::Open ? 1 : token.kind == Token::Close ? -1 : 0;
        if (depth < 0 || depth > kMaxListDepth)
            return false;
        tokens.append(token);
    }
    // An unclosed list leaves the depth above zero.
    return depth == 0;
}

OdDbDatabase *ResBufCursor::database() const
{
    // Only a chain whose head group has code -1 carries the object id this reads the database
    // from.
    if (head.isNull() || head->restype() != -1)
        return nullptr;
    return head->getObjectId().database();
}

// Starts at the group after `from` and stops at the next subclass marker, so it never leaves the
// section; with nextOnly only that one following group is tried. `previous` receives the group
// before the hit, which unlinking needs.
OdResBufPtr ResBufCursor::searchForward(const OdResBufPtr &from, const QString &code, bool nextOnly,
                                        OdResBufPtr *previous) const
{
    const int wanted = resBufCodeOf(code);
    if (from.isNull() || wanted < 0 || wanted == kSubclassMarker)
        return OdResBufPtr();
    OdResBufPtr before = from;
    for (OdResBufPtr group = from->next(); !group.isNull() && group->restype() != kSubclassMarker;
         before = group, group = group->next()) {
        if (group->restype() == wanted) {
            if (previous)
                *previous = before;
            return group;
        }
        if (nextOnly)
            break;
    }
    return OdResBufPtr();
}

OdResBufPtr ResBufCursor::insertAfter(const OdResBufPtr &position, const QString &code)
{
    OdResBufPtr group = OdResBuf::newRb(resBufCodeOf(code));
    group->setNext(position->next().get());
    position->setNext(group.get());
    // Replaces any key that pointed at an earlier group of this code in the current class.
    index.insert(keyOf(className, code), group);
    return group;
}

// Looks up the first group of the code in the token's class or the current class; when that is
// missing and inserting is allowed, it appends a new group at the section's end.
bool ResBufCursor::findOne(const QString &tokenClass, const QString &code, bool insert)
{
    const QString cls = tokenClass.isEmpty() ? className : tokenClass;
    if (code == QString::number(kSubclassMarker))
        return false;
    const OdResBufPtr found = index.value(keyOf(cls, code));
    if (!found.isNull()) {
        current = found;
        return true;
    }
    // Only a plain decimal code is inserted, at the end of the class's section.
    bool plain = false;
    // toUInt rejects "CONTEXT_DATA:40", so context-data codes can be found here but are never
    // inserted.
    code.toUInt(&plain, 10);
    if (!insert || !plain || resBufCodeOf(code) < 0)
        return false;
    // Starts at the section's last indexed group, or at the marker when the section has no coded
    // groups, then walks on to just before the next marker.
    OdResBufPtr end = index.value(cls + QLatin1Char(':'));
    if (end.isNull())
        end = index.value(cls);
    if (end.isNull())
        return false;
    while (!end->next().isNull() && end->next()->restype() != kSubclassMarker)
        end = end->next();
    OdResBufPtr group = OdResBuf::newRb(resBufCodeOf(code));
    group->setNext(end->next().get());
    end->setNext(group.get());
    index.insert(keyOf(cls, code), group);
    current = group;
    return true;
}

bool ResBufCursor::findOrInsert(const QString &grCodePath, bool insert, const QString &selectedCode)
{
    current = OdResBufPtr();
    if (className.isEmpty() || grCodePath.trimmed().isEmpty())
        return false;
    buildIndex();
    QVector<Token> tokens;
    if (!parse(grCodePath, tokens) || tokens.isEmpty())
        return false;
    bool ok = false;
    // A single code is looked up through the index; a longer path is walked token by token and
    // must use every token.
    if (tokens.size() == 1 && tokens.front().kind == Token::Code) {
        ok = findOne(tokens.front().cls, tokens.front().code, insert);
    } else {
        int pos = 0;
        ok = match(tokens, pos, insert, selectedCode, 0) && pos == tokens.size();
    }
    // Any failure ends with no current group, even when part of the path was walked.
    if (!ok)
        current = OdResBufPtr();
    return ok && !current.isNull();
}

// Each code moves forward from the current group within the section; the first, with no current
// group yet, goes through the index. A "[" passes control to matchList, which advances pos past
// the matching "]".
bool ResBufCursor::match(const QVector<Token> &tokens, int &pos, bool insert, const QString &selectedCode, int depth)
{
    while (pos < tokens.size()) {
        const Token &token = tokens.at(pos);
        switch (token.kind) {
        case Token::Open:
            if (!matchList(tokens, pos, insert, selectedCode, depth + 1))
                return false;
            continue;
        case Token::Close:
        case Token::Reserved:
            return false;
        case Token::Code:
            break;
        }
        if (resBufCodeOf(token.code) == kSubclassMarker)
            return false;
        if (current.isNull()) {
            if (!findOne(QString(), token.code, insert))
                return false;
        } else {
            const OdResBufPtr found = searchForward(current, token.code, false);
            if (!found.isNull())
                current = found;
            else if (insert && resBufCodeOf(token.code) >= 0 && !token.code.startsWith(kContextData))
                current = insertAfter(current, token.code);
            else
                return false;
        }
        ++pos;
    }
    return true;
}

// Tries every alternative from the group before the list: through the index when there is none,
// otherwise forward within the section. Trace for "10 [40 41]" with selectedCode "41" and insert
// set: 40 exists and goes to others, while 41 is missing. At the path's end 40 is unlinked and 41
// is inserted after the group that preceded it.
bool ResBufCursor::matchList(const QVector<Token> &tokens, int &pos, bool insert, const QString &selectedCode,
                             int depth)
{
    if (depth > kMaxListDepth)
        return false;
    const OdResBufPtr before = current;
    const bool choosing = insert && !selectedCode.isEmpty();
    bool found = false;
    bool selectedFound = false;
    bool selectedIsAlternative = false;
    OdResBufPtr firstExisting;
    QStringList others;
    ++pos; // the "["
    for (;;) {
        if (pos >= tokens.size())
            return false; // a list without its "]"
        const Token &token = tokens.at(pos);
        if (token.kind == Token::Close) {
            ++pos;
            break;
        }
        if (token.kind == Token::Open) {
            // A nested list is one alternative, read without inserting.
            const OdResBufPtr kept = current;
            // Each alternative starts from `before`, and current is restored afterwards, so a
            // nested walk does not move the outer one.
            current = before;
            const bool exists = matchList(tokens, pos, false, QString(), depth + 1);
            const OdResBufPtr nested = current;
            current = kept;
            // A nested list counts only when no earlier alternative matched.
            if (exists && !found && !selectedFound) {
                found = true;
                firstExisting = nested;
                if (!choosing)
                    current = nested;
            }
            continue;
        }
        const QString &code = token.code;
        if (code == selectedCode)
            selectedIsAlternative = true;
        // When choosing, the search goes on until the selected code is found; alternatives met
        // before it land in `others` and are not made current.
        const bool looking = choosing ? !selectedFound : !found;
        if (looking && resBufCodeOf(code) != kSubclassMarker) {
            const OdResBufPtr group =
                before.isNull() ? index.value(keyOf(className, code)) : searchForward(before, code, false);
            if (!group.isNull()) {
                if (firstExisting.isNull())
                    firstExisting = group;
                found = true;
                if (choosing && code == selectedCode)
                    selectedFound = true;
                else if (choosing)
                    others << code;
                if (!choosing || selectedFound)
                    current = group;
            }
        }
        ++pos;
    }
    if (!choosing)
        return found;
    if (selectedFound)
        return true;
    // A list inside the path removes nothing; the first existing alternative carries the walk on.
    if (pos < tokens.size()) {
        // A choice inside the path: the first alternative there goes on.
        if (!found)
            return false;
        current = firstExisting;
        return true;
    }
    // Writing the chosen alternative at the end of the path: the other
    // alternatives go, the chosen one takes their place.
    if (!selectedIsAlternative)
        return false;
    OdResBufPtr position = before;
    for (const QString &code : qAsConst(others)) {
        // With no group before the list, the search starts at the class's marker, the "Class" key.
        const OdResBufPtr from = position.isNull() ? index.value(className) : position;
        OdResBufPtr previous;
        const OdResBufPtr group = searchForward(from, code, false, &previous);
        if (group.isNull())
            continue;
        previous->setNext(group->next().get());
        group->setNext(nullptr);
        if (index.value(keyOf(className, code)) == group)
            index.remove(keyOf(className, code));
        // Unlinking the section's last group moves "Class:" back to the group before it.
        if (index.value(className + QLatin1Char(':')) == group)
            index.insert(className + QLatin1Char(':'), previous);
        position = previous;
    }
    // With no group to stand after, findOne finds the selected code or appends it at the section's
    // end.
    if (position.isNull()) {
        current = OdResBufPtr();
        return findOne(QString(), selectedCode, true);
    }
    // The selected code is inserted only when it is not already present after the removed
    // alternatives.
    const OdResBufPtr existing = searchForward(position, selectedCode, false);
    current = existing.isNull() ? insertAfter(position, selectedCode) : existing;
    return true;
}

bool ResBufCursor::seekGroup(const QString &code, bool insert, bool nextOnly)
{
    const int wanted = resBufCodeOf(code);
    // A context-data code is refused before any search.
    if (className.isEmpty() || current.isNull() || wanted < 0 || wanted == kSubclassMarker
        || code.startsWith(kContextData))
        return false;
    const OdResBufPtr found = searchForward(current, code, nextOnly);
    if (!found.isNull()) {
        current = found;
        return true;
    }
    if (!insert)
        return false;
    current = insertAfter(current, code);
    return true;
}

bool ResBufCursor::removeGroup(const QString &code, bool nextOnly, OdResBufPtr *previous)
{
    const int wanted = resBufCodeOf(code);
    if (className.isEmpty() || current.isNull() || wanted < 0 || wanted == kSubclassMarker)
        return false;
    OdResBufPtr before;
    const OdResBufPtr found = searchForward(current, code, nextOnly, &before);
    if (found.isNull())
        return false;
    // The unlinked group's next is cleared so it no longer points into the chain; current is
    // untouched, so the cursor keeps its position.
    before->setNext(found->next().get());
    found->setNext(nullptr);
    if (index.value(keyOf(className, code)) == found)
        index.remove(keyOf(className, code));
    if (index.value(className + QLatin1Char(':')) == found)
        index.insert(className + QLatin1Char(':'), before);
    if (previous)
        *previous = before;
    return true;
}

QString ResBufCursor::valueText() const
{
    if (current.isNull())
        return QString();
    // The text form follows the code's kind, e.g. a point (1, 2.5, 0) reads "1,2.5,0".
    switch (OdDxfCode::valueKind(current->restype())) {
    case OdDxfCode::Name:
    case OdDxfCode::String:
    case OdDxfCode::LayerName:
    case OdDxfCode::Handle:
        return QString::fromStdWString(current->getString().str());
    case OdDxfCode::Bool:
        return current->getBool() ? QStringLiteral("true") : QStringLiteral("false");
    case OdDxfCode::Integer8:
        return QString::number(current->getInt8());
    case OdDxfCode::Integer16:
        return QString::number(current->getInt16());
    case OdDxfCode::Integer32:
        return QString::number(current->getInt32());
    case OdDxfCode::Integer64:
        return QString::number(qlonglong(current->getInt64()));
    case OdDxfCode::Double:
    case OdDxfCode::Angle:
        return numberText(current->getDouble());
    case OdDxfCode::Point: {
        const OdGePoint3d p = current->getPoint3d();
        return QStringLiteral("%1,%2,%3").arg(numberText(p.x), numberText(p.y), numberText(p.z));
    }
    case OdDxfCode::ObjectId:
        // An object id reads as the text of its handle.
        return QString::fromStdWString(current->getHandle().ascii().str());
    default:
        return QString();
    }
}

bool ResBufCursor::setValue(const QString &text)
{
    if (current.isNull())
        return false;
    const OdDxfCode::Type type = OdDxfCode::_getType(current->restype());
    switch (OdDxfCode::valueKind(current->restype())) {
    case OdDxfCode::Name:
    case OdDxfCode::String:
    case OdDxfCode::LayerName:
    case OdDxfCode::Handle:
        current->setString(OdString(text.toStdWString()));
        return true;
    case OdDxfCode::Bool:
        // Any text other than "true", in any case, stores false.
        current->setBool(text.toLower() == QLatin1String("true"));
        return true;
    case OdDxfCode::Integer8:
    case OdDxfCode::Integer16:
    case OdDxfCode::Integer32:
    case OdDxfCode::Integer64: {
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok, 10);
        if (!ok)
            return false;
        // Bounds follow the code's integer width, e.g. "300" fails for an Integer8 code because it
        // exceeds 127; in-range values are stored through setInt64.
        const qlonglong low = type == OdDxfCode::Integer8    ? std::numeric_limits<OdInt8>::min()
                              : type == OdDxfCode::Integer16 ? std::numeric_limits<OdInt16>::min()
                              : type == OdDxfCode::Integer32 ? std::numeric_limits<OdInt32>::min()
                                                             : std::numeric_limits<OdInt64>::min();
        const qlonglong high = type == OdDxfCode::Integer8    ? std::numeric_limits<OdInt8>::max()
                               : type == OdDxfCode::Integer16 ? std::numeric_limits<OdInt16>::max()
                               : type == OdDxfCode::Integer32 ? std::numeric_limits<OdInt32>::max()
                                                              : std::numeric_limits<OdInt64>::max();
        if (value < low || value > high)
            return false;
        current->setInt64(value);
        return true;
    }
    case OdDxfCode::Double:
    case OdDxfCode::Angle: {
        double value = 0;
        if (!readDouble(text, value))
            return false;
        current->setDouble(value);
        return true;
    }
    case OdDxfCode::Point: {
        // Empty parts keep the current coordinates, e.g. ",,5" on (1,2,3) gives (1,2,5); more than
        // three parts, or no number at all, fail.
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() > 3)
            return false;
        OdGePoint3d point = current->getPoint3d();
        double *coords[] = {&point.x, &point.y, &point.z};
        int read = 0;
        for (int i = 0; i < parts.size(); ++i) {
            if (parts[i].trimmed().isEmpty())
                continue;
            // A bad part returns before the point is stored, so the group keeps its value.
            if (!readDouble(parts[i], *coords[i]))
                return false;
            ++read;
        }
        if (read == 0)
            return false;
        current->setPoint3d(point);
        return true;
    }
    case OdDxfCode::ObjectId:
    case OdDxfCode::SoftPointerId:
    case OdDxfCode::HardPointerId:
    case OdDxfCode::SoftOwnershipId:
    case OdDxfCode::HardOwnershipId: {
        // Only a handle of a record of the object's database is taken.
        OdDbHandle handle;
        // The handle is resolved in the chain's database, or else the current group's own; a
        // handle without a record there fails.
        if (!OdDbHandle::fromText(OdString(text.trimmed().toStdWString()), handle))
            return false;
        OdDbDatabase *db = database();
        if (!db)
            db = current->getObjectId().database();
        const OdDbObjectId id = db ? db->getOdDbObjectId(handle) : OdDbObjectId();
        if (id.isNull())
            return false;
        current->setObjectId(id);
        return true;
    }
    default:
        return false;
    }
}
