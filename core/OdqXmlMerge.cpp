// The merged view of several objects inside one property document: one element
// under the base path for each property that all selected objects share.
#include "OdqXmlUtils.h"

#include "IqAppProps.h"

#include <QPair>
#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace {

// Boolean attributes merge by meaning, not by text: a missing attribute reads
// as its default, and the value that restricts the property wins.
struct BooleanAttribute
{
    const char *name;
    bool defaultValue;
    bool winning;
};

const BooleanAttribute booleanAttributes[] = {
    {"Hidden", false, true},
    {"Skip", false, true},
    {"ReadOnly", false, true},
    {"Enabled", true, false},
};

const BooleanAttribute *booleanAttribute(const QString &name)
{
    for (const BooleanAttribute &attribute : booleanAttributes)
        if (name == QLatin1String(attribute.name))
            return &attribute;
    return nullptr;
}

// The attributes of one element as a small ordered list: the merge reads and
// changes them many times, which the DOM's attribute map makes costly.
class Attributes
{
public:
    explicit Attributes(const QDomElement &element)
    {
        const QDomNamedNodeMap map = element.attributes();
        const int count = map.count();
        m_items.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QDomAttr attribute = map.item(i).toAttr();
            m_items.append(qMakePair(attribute.name(), attribute.value()));
        }
    }

    int size() const { return m_items.size(); }
    const QString &name(int i) const { return m_items[i].first; }
    const QString &value(int i) const { return m_items[i].second; }
    int indexOf(const QString &name) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i].first == name)
                return i;
        return -1;
    }
    bool has(const QString &name) const { return indexOf(name) >= 0; }
    QString get(const QString &name) const
    {
        const int i = indexOf(name);
        return i < 0 ? QString() : m_items[i].second;
    }
    void set(const QString &name, const QString &value)
    {
        const int i = indexOf(name);
        if (i < 0)
            m_items.append(qMakePair(name, value));
        else
            m_items[i].second = value;
    }
    void remove(const QString &name)
    {
        const int i = indexOf(name);
        if (i >= 0)
            m_items.remove(i);
    }
    void writeTo(QDomElement &element) const
    {
        for (const auto &item : m_items)
            element.setAttribute(item.first, item.second);
    }

private:
    QVector<QPair<QString, QString>> m_items;
};

bool booleanOf(const Attributes &attributes, const BooleanAttribute &attribute)
{
    const int i = attributes.indexOf(QLatin1String(attribute.name));
    return i >= 0 ? textToBool(attributes.value(i)) : attribute.defaultValue;
}

// Merges the boolean `attribute` of `other` into `merged`.
void mergeBoolean(Attributes &merged, const Attributes &other, const BooleanAttribute &attribute)
{
    if (booleanOf(merged, attribute) == booleanOf(other, attribute))
        return;
    merged.set(QLatin1String(attribute.name), attribute.winning ? QStringLiteral("true") : QStringLiteral("false"));
}

int objectLimit()
{
    // Read once per process; a limit of 0 is read again next time.
    static int limit = 0;
    if (limit == 0) {
        IqAppProps *props = getIqApplication() ? getIqAppProps() : nullptr;
        limit = props ? props->toInt(OdString(L"Vars/propobjlimit"), 500) : 500;
    }
    return limit;
}

// The type shown for a property whose objects have these types, the same whatever the order in
// which the objects were selected; empty when the property cannot be shown for all of them.
QString mergedType(const QSet<QString> &types, const QString &varies)
{
    if (types.size() == 1)
        return *types.constBegin();
    const auto within = [&types](std::initializer_list<const char *> allowed) {
        for (const QString &type : types)
            if (std::none_of(allowed.begin(), allowed.end(), [&type](const char *a) { return type == QLatin1String(a); }))
                return false;
        return true;
    };
    // A number or a transparency can be typed as text and picked from a list too.
    if (types.contains(QStringLiteral("double")) && within({"double", "combo", "string"}))
        return QStringLiteral("double");
    if (types.contains(QStringLiteral("transparency")) && within({"transparency", "combo", "string"}))
        return QStringLiteral("transparency");
    // Numbers and lists edit as plain text beside one other kind; two other kinds do not mix.
    int others = 0;
    for (const QString &type : types)
        if (type != QLatin1String("double") && type != QLatin1String("combo"))
            ++others;
    return others <= 1 ? varies : QString();
}

// Types whose choices come from the property itself or from its source, not from the merged values.
bool hasOwnChoices(const QString &type)
{
    for (const char *name : {"combo", "odcolor", "linetype", "lineweight", "transparency"})
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The elements collected for one property path, one per object.
struct Collected
{
    QVector<QPair<int, QDomElement>> entries; // object index, element
};

} // namespace

void OdqXmlUtils::appendValuesEntry(const QString &value, QString &list)
{
    const QChar separator = list.isEmpty() ? QLatin1Char(':') : list.at(0);
    list += separator;
    if (value.contains(separator))
        list.replace(separator, QLatin1Char(';'));
    list += value;
}

bool OdqXmlUtils::setFilter(const QString &value, const QString &name, const QString &path)
{
    bool changed = false;
    if (!path.isEmpty() && !(m_basePath.isEmpty() || path.startsWith(m_basePath)) && path != m_filterPath) {
        m_filterPath = path;
        changed = true;
    }
    if (m_filterPath.isEmpty()) {
        m_filterValue.clear();
        return false;
    }
    if (!name.isEmpty() && name != m_filterAttribute) {
        m_filterAttribute = name;
        changed = true;
    }
    if (m_filterAttribute.isEmpty())
        m_filterAttribute = QStringLiteral("Filter");
    if (value != m_filterValue) {
        m_filterValue = value;
        changed = true;
    }
    return changed && mergeEntities();
}

bool OdqXmlUtils::mergeEntities()
{
    if (m_filterPath.isEmpty()) {
        m_filterValue.clear();
        return false;
    }
    QDomElement root = m_domDocument.documentElement();
    if (root.isNull() || root.tagName() != m_rootTag)
        return false;
    if (m_filterAttribute.isEmpty())
        m_filterAttribute = QStringLiteral("Filter");

    const QString varies = QObject::tr("*VARIES*");
    const QString memberPrefix = m_filterPath + QLatin1Char('/');
    const QString pathKey = QStringLiteral("Path");
    const QString nameKey = QStringLiteral("Name");
    const QString typeKey = QStringLiteral("Type");
    const QString valueKey = QStringLiteral("Value");
    const QString entityIndexKey = QStringLiteral("EntityIndex");
    const QString category = QStringLiteral("category");

    // The previous view: everything indexed under the base path, but never the
    // objects' own sections.
    ensureIndex();
    if (!m_elementIndex.isEmpty() && m_elementIndex.contains(m_basePath)) {
        auto removeElement = [&](QDomElement element) {
            const QString path = elementPath(element);
            if (path == m_filterPath || path.startsWith(memberPrefix))
                return;
            QDomNode parent = element.parentNode();
            if (!parent.isNull())
                parent.removeChild(element);
        };
        for (auto it = m_elementIndex.cbegin(); it != m_elementIndex.cend(); ++it) {
            removeElement(it.value());
            for (const QDomElement &earlier : m_duplicates.value(it.key()))
                removeElement(earlier);
        }
    }
    clearCaches();

    const int limit = objectLimit();

    // Collect from a snapshot of the elements: the walk writes attributes and
    // must not pay for a live list being brought up to date.
    QVector<QDomElement> elements;
    collectProperties(root, elements);

    QHash<QString, int> collectedIndex;
    QVector<Collected> collected;
    int objectIndex = -1;
    int objectsSeen = 0;
    int objectsTaken = 0;
    QString filter;
    for (QDomElement &element : elements) {
        const QString path = elementPath(element);
        if (path.isEmpty())
            continue;
        const bool header = path == m_filterPath;
        if (!header && !path.startsWith(memberPrefix))
            continue;
        if (header) {
            // Past the limit the view stays empty; nothing more is written.
            if (++objectsSeen > limit) {
                collected.clear();
                break;
            }
            ++objectIndex;
            filter = element.attribute(m_filterAttribute);
        } else if (element.attribute(m_filterAttribute) != filter) {
            element.setAttribute(m_filterAttribute, filter);
        }
        if (objectIndex >= 0)
            element.setAttribute(entityIndexKey, QString::number(objectIndex));
        if (!m_filterValue.isEmpty() && !filter.isEmpty() && m_filterValue != filter)
            continue;
        if (header)
            ++objectsTaken;

        auto known = collectedIndex.constFind(path);
        if (known == collectedIndex.constEnd()) {
            collectedIndex.insert(path, collected.size());
            collected.append(Collected{{qMakePair(objectIndex, element)}});
        } else {
            Collected &entry = collected[known.value()];
            // Each object contributes its first element of a path.
            if (entry.entries.last().first != objectIndex)
                entry.entries.append(qMakePair(objectIndex, element));
        }
    }

    if (objectsTaken > 0) {
        const int objects = objectsTaken;
        QVector<QPair<QString, QDomElement>> categories;
        QSet<QString> parentsWithChildren;
        auto appendToRoot = [&](QDomElement &element) {
            root.appendChild(element);
            const QString parentPath = element.attribute(pathKey);
            if (objects >= 2 && !parentPath.isEmpty()) {
                if (element.attribute(typeKey) == category)
                    categories.append(qMakePair(elementPath(element), element));
                else
                    // A category holding only sub-categories still holds properties below them.
                    for (QString path = parentPath; !path.isEmpty() && !parentsWithChildren.contains(path);
                         path = path.left(qMax(0, path.lastIndexOf(QLatin1Char('/')))))
                        parentsWithChildren.insert(path);
            }
        };

        QDomElement pending;
        for (int s = 0; s < collected.size(); ++s) {
            const auto &entries = collected[s].entries;
            if (entries.size() < objects)
                continue;
            if (!pending.isNull()) {
                appendToRoot(pending);
                pending = QDomElement();
            }

            Attributes merged(entries.last().second);
            QString values;
            const QString valuesKey = QStringLiteral("Values");
            const bool typed = merged.has(typeKey);
            QSet<QString> types;
            for (const auto &entry : entries)
                types.insert(entry.second.attribute(typeKey, QStringLiteral("string")));
            const QString type = mergedType(types, varies);
            bool dropped = type.isEmpty();
            for (int e = entries.size() - 2; e >= 0 && !dropped; --e) {
                const Attributes other(entries[e].second);

                for (int a = 0; a < other.size() && !dropped; ++a) {
                    const QString &name = other.name(a);
                    if (name.isEmpty())
                        continue;
                    if (const BooleanAttribute *boolean = booleanAttribute(name)) {
                        mergeBoolean(merged, other, *boolean);
                        continue;
                    }
                    if (name == typeKey)
                        continue;
                    const QString &value = other.value(a);
                    if (name == valuesKey) {
                        // A property's own choice list stays; an object without one takes another's.
                        if (merged.get(valuesKey).isEmpty())
                            merged.set(valuesKey, value);
                        continue;
                    }
                    const int at = merged.indexOf(name);
                    const QString current = at < 0 ? QString() : merged.value(at);
                    if ((at >= 0 && current == value) || current == varies)
                        continue;
                    if (name == valueKey) {
                        if (values.isEmpty())
                            appendValuesEntry(current, values);
                        appendValuesEntry(value, values);
                    }
                    if (name == pathKey || name == nameKey) {
                        dropped = true;
                    } else {
                        merged.set(name, varies);
                    }
                }
                if (dropped)
                    break;

                for (int a = 0; a < merged.size(); ++a) {
                    const QString name = merged.name(a);
                    if (name.isEmpty() || other.has(name))
                        continue;
                    if (const BooleanAttribute *boolean = booleanAttribute(name)) {
                        mergeBoolean(merged, other, *boolean);
                        continue;
                    }
                    if (name == typeKey || name == valuesKey)
                        continue;
                    const QString current = merged.value(a);
                    if (name == valueKey) {
                        if (values.isEmpty())
                            appendValuesEntry(current, values);
                        appendValuesEntry(QString(), values);
                    }
                    if (current == varies)
                        continue;
                    if (name == pathKey || name == nameKey) {
                        dropped = true;
                        break;
                    }
                    merged.set(name, varies);
                }
            }
            if (dropped)
                continue;
            if (typed || type != QLatin1String("string"))
                merged.set(typeKey, type);

            QString parentPath = merged.get(pathKey);
            if (!parentPath.isEmpty()) {
                parentPath = m_basePath + parentPath.mid(m_filterPath.size());
                merged.set(pathKey, parentPath);
                merged.remove(m_filterAttribute);
            } else {
                merged.set(nameKey, m_basePath);
                merged.set(m_filterAttribute, m_filterValue);
            }
            for (const char *name : {"Image", "VisibleName", "Comment"})
                if (merged.get(QLatin1String(name)) == varies)
                    merged.remove(QLatin1String(name));
            merged.remove(entityIndexKey);
            // The differing values become the choices only of a property without choices of its own,
            // so that a list property still offers every entry.
            if (!values.isEmpty() && merged.get(valuesKey).isEmpty() && !hasOwnChoices(type))
                merged.set(valuesKey, values);
            QDomElement element = m_domDocument.createElement(QStringLiteral("Property"));
            merged.writeTo(element);
            pending = element;
        }
        if (!pending.isNull() && pending.attribute(typeKey) != category)
            appendToRoot(pending);

        if (objects >= 2) {
            // Categories left without a property of their own are dropped.
            for (const auto &entry : qAsConst(categories))
                if (!parentsWithChildren.contains(entry.first))
                    root.removeChild(entry.second);
        }
    } else {
        QDomElement element = m_domDocument.createElement(QStringLiteral("Property"));
        const int slash = m_basePath.indexOf(QLatin1Char('/'));
        element.setAttribute(pathKey, slash < 0 ? QString() : m_basePath.left(slash));
        element.setAttribute(nameKey, slash < 0 ? m_basePath : m_basePath.mid(slash + 1));
        element.setAttribute(typeKey, category);
        element.setAttribute(m_filterAttribute, m_filterValue);
        root.appendChild(element);
    }

    m_modified = false;
    clearCaches();
    return true;
}
