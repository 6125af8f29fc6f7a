/*
 * Stores a named tree whose nodes keep their children and values in vectors, in the order added,
 * each with a name-to-position map that every add and removal keeps in step. KVParamObject puts a
 * node behind IParam. In the ProfileSection role it takes no children, marks values set through it
 * as the user's and marks the shared KVProfileStore dirty, so that its save writes them.
 * KVEnumNames hands out a list of names taken when it was made.
 */
#include "KVTree.h"

#include "KVProfile.h"

namespace {

// Drops the entry at `position` of a vector and its index, and moves the positions of
// the entries after it down by one.
template <class T, class NameOf>
void eraseIndexed(std::vector<T> &items, std::unordered_map<std::string, size_t> &index, size_t position,
                  NameOf nameOf)
{
    // The name is read from the entry before the entry is erased. Each later entry then moves down
    // one: removing position 1 of [a, b, c] moves c's index from 2 to 1.
    index.erase(nameOf(items[position]));
    items.erase(items.begin() + std::ptrdiff_t(position));
    for (size_t i = position; i < items.size(); ++i)
        index[nameOf(items[i])] = i;
}

} // namespace

std::shared_ptr<KVNode> KVNode::findChild(const std::string &childName) const
{
    const auto it = m_childIndex.find(childName);
    return it == m_childIndex.end() ? std::shared_ptr<KVNode>() : m_children[it->second];
}

KVValue *KVNode::findValue(const std::string &valueName)
{
    const auto it = m_valueIndex.find(valueName);
    // The pointer is into the vector, so it holds only until a value is next added or removed.
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

std::shared_ptr<KVNode> KVNode::addChild(const std::string &childName)
{
    auto node = std::make_shared<KVNode>(childName);
    // The position is the size before push_back, which is where the new node lands.
    m_childIndex.emplace(childName, m_children.size());
    m_children.push_back(node);
    return node;
}

std::shared_ptr<KVNode> KVNode::removeChild(const std::string &childName)
{
    const auto it = m_childIndex.find(childName);
    if (it == m_childIndex.end())
        return {};
    // Held before the vector lets go of it, so the caller still gets the node with its values;
    // removeSection reads their user marks.
    std::shared_ptr<KVNode> removed = m_children[it->second];
    eraseIndexed(m_children, m_childIndex, it->second,
                 [](const std::shared_ptr<KVNode> &c) -> const std::string & { return c->m_name; });
    return removed;
}

KVValue &KVNode::putValue(const std::string &valueName, const tagKVVARIANT &value)
{
    if (KVValue *existing = findValue(valueName)) {
        // An existing value keeps its user mark. A new one starts without it, and callers set the
        // mark through the returned reference.
        KVVariantCopy(&existing->value, &value);
        return *existing;
    }
    m_valueIndex.emplace(valueName, m_values.size());
    m_values.push_back(KVValue{valueName, CKVVariant(value), false});
    return m_values.back();
}

bool KVNode::removeValue(const std::string &valueName, bool *wasUser)
{
    const auto it = m_valueIndex.find(valueName);
    if (it == m_valueIndex.end())
        return false;
    if (wasUser)
        *wasUser = m_values[it->second].user;
    eraseIndexed(m_values, m_valueIndex, it->second, [](const KVValue &v) -> const std::string & { return v.name; });
    return true;
}

void KVNode::clearUserMarks()
{
    for (KVValue &v : m_values)
        v.user = false;
}

std::shared_ptr<KVNode> KVNode::deepCopy() const
{
    auto copy = std::make_shared<KVNode>(m_name);
    copy->m_values = m_values;
    copy->m_valueIndex = m_valueIndex;
    copy->m_childIndex = m_childIndex;
    copy->m_children.reserve(m_children.size());
    // Children are copied one by one in the same order, so the copied child index stays right and
    // the copy shares no node with this one.
    for (const auto &c : m_children)
        copy->m_children.push_back(c->deepCopy());
    return copy;
}

int KVEnumNames::Next(unsigned long count, CXString *names, unsigned long *fetched)
{
    unsigned long delivered = 0;
    if (names) {
        // Continues from where the last call stopped: of 5 names, Next(3) gives 3, the next
        // Next(3) gives 2 and a third gives 0.
        while (delivered < count && m_next < m_names.size())
            names[delivered++] = CXString(m_names[m_next++]);
    }
    if (fetched)
        *fetched = delivered;
    return int(delivered);
}

void kvReadValue(const CKVVariant &stored, tagKVVARIANT *out)
{
    // Read before the copy overwrites out->vt. A caller that asks for wide text gets stored narrow
    // text converted; any other request gets the stored kind as it is.
    const bool wantWide = out->vt == KVT_WSTR;
    KVVariantCopy(out, &stored);
    if (wantWide && stored.vt == KVT_STR) {
        CKVVariant wide;
        wide = stored.asStringW();
        KVVariantCopy(out, &wide);
    }
}

namespace {

// Splits a backslash path into its non-empty parts.
std::vector<std::string> pathParts(const char *path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char *p = path; *p; ++p) {
        if (*p == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

} // namespace

KVParamObject::KVParamObject(std::shared_ptr<KVNode> node, Role role, std::shared_ptr<KVProfileStore> store)
    : m_node(std::move(node)), m_role(role), m_store(std::move(store))
{
}

int KVParamObject::queryImpl(const KVTypeRecord &type, void **out)
{
    if (!out)
        return 0;
    // Only the configuration root answers IConfigParam.
    if (type == KV_TYPEOF(IParam) || type == KV_TYPEOF(IKVUnknown)
        || (m_role == ConfigRoot && type == KV_TYPEOF(IConfigParam))) {
        *out = static_cast<IParam *>(this);
        AddRef();
        return 1;
    }
    *out = nullptr;
    return 0;
}

int KVParamObject::name(CXString *out)
{
    if (out)
        *out = CXString(m_node->name());
    return 1;
}

IParam *KVParamObject::child(const char *name, int create)
{
    // Profile sections are flat and hand out no children.
    if (!name || m_role == ProfileSection)
        return nullptr;
    const std::vector<std::string> parts = pathParts(name);
    if (parts.empty())
        return nullptr;
    std::shared_ptr<KVNode> node = m_node;
    for (const std::string &part : parts) {
        std::shared_ptr<KVNode> next = node->findChild(part);
        if (!next) {
            // Without create, a missing part answers null and adds nothing.
            if (!create)
                return nullptr;
            next = node->addChild(part);
        }
        node = next;
    }
    // The child carries no store, so its flush answers 1 without writing.
    return new KVParamObject(node, TreeNode);
}

int KVParamObject::childCount()
{
    return int(m_node->children().size());
}

int KVParamObject::removeChild(const char *name)
{
    return name && m_node->removeChild(name) ? 1 : 0;
}

IKVEnumNames *KVParamObject::children()
{
    std::vector<std::string> names;
    for (const auto &c : m_node->children())
        names.push_back(c->name());
    return new KVEnumNames(std::move(names));
}

int KVParamObject::getValue(const char *name, tagKVVARIANT *value)
{
    if (!value)
        return 0;
    KVValue *stored = name ? m_node->findValue(name) : nullptr;
    if (!stored) {
        KVVariantClear(value);
        return 0;
    }
    kvReadValue(stored->value, value);
    return 1;
}

int KVParamObject::setValue(const char *name, const tagKVVARIANT *value)
{
    if (!name || !*name || !value)
        return 0;
    if (m_role != ProfileSection) {
        m_node->putValue(name, *value);
        return 1;
    }
    KVValue *existing = m_node->findValue(name);
    // Setting a user value to what it already holds changes nothing and marks nothing dirty. A
    // default value set to its own value still becomes the user's and is written.
    if (existing && existing->user && existing->value == CKVVariant(*value))
        return 1;
    m_node->putValue(name, *value).user = true;
    if (m_store)
        m_store->markDirty();
    return 1;
}

int KVParamObject::valueCount()
{
    return int(m_node->values().size());
}

int KVParamObject::removeValue(const char *name)
{
    bool wasUser = false;
    if (!name || !m_node->removeValue(name, &wasUser))
        return 0;
    // A value that was only a default was never in the file, so removing it needs no write.
    if (m_role == ProfileSection && wasUser && m_store)
        m_store->markDirty();
    return 1;
}

IKVEnumNames *KVParamObject::values()
{
    std::vector<std::string> names;
    for (const auto &v : m_node->values())
        names.push_back(v.name);
    return new KVEnumNames(std::move(names));
}

int KVParamObject::flush()
{
    return m_store ? (m_store->save() ? 1 : 0) : 1;
}
