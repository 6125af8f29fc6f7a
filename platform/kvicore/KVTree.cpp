#include "KVTree.h"

#include "KVProfile.h"

std::shared_ptr<KVNode> KVNode::findChild(const std::string &childName) const
{
    for (const auto &c : children)
        if (c->name == childName)
            return c;
    return {};
}

KVValue *KVNode::findValue(const std::string &valueName)
{
    for (auto &v : values)
        if (v.name == valueName)
            return &v;
    return nullptr;
}

std::shared_ptr<KVNode> KVNode::addChild(const std::string &childName)
{
    auto node = std::make_shared<KVNode>();
    node->name = childName;
    children.push_back(node);
    return node;
}

KVValue &KVNode::putValue(const std::string &valueName, const tagKVVARIANT &value)
{
    if (KVValue *existing = findValue(valueName)) {
        KVVariantCopy(&existing->value, &value);
        return *existing;
    }
    values.push_back(KVValue{valueName, CKVVariant(value), false});
    return values.back();
}

std::shared_ptr<KVNode> KVNode::deepCopy() const
{
    auto copy = std::make_shared<KVNode>();
    copy->name = name;
    copy->values = values;
    copy->children.reserve(children.size());
    for (const auto &c : children)
        copy->children.push_back(c->deepCopy());
    return copy;
}

int KVEnumNames::Next(unsigned long count, CXString *names, unsigned long *fetched)
{
    unsigned long delivered = 0;
    if (names) {
        while (delivered < count && m_next < m_names.size())
            names[delivered++] = CXString(m_names[m_next++]);
    }
    if (fetched)
        *fetched = delivered;
    return int(delivered);
}

void kvReadValue(const CKVVariant &stored, tagKVVARIANT *out)
{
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
        *out = CXString(m_node->name);
    return 1;
}

IParam *KVParamObject::child(const char *name, int create)
{
    if (!name || m_role == ProfileSection)
        return nullptr;
    const std::vector<std::string> parts = pathParts(name);
    if (parts.empty())
        return nullptr;
    std::shared_ptr<KVNode> node = m_node;
    for (const std::string &part : parts) {
        std::shared_ptr<KVNode> next = node->findChild(part);
        if (!next) {
            if (!create)
                return nullptr;
            next = node->addChild(part);
        }
        node = next;
    }
    return new KVParamObject(node, TreeNode);
}

int KVParamObject::childCount()
{
    return int(m_node->children.size());
}

int KVParamObject::removeChild(const char *name)
{
    if (!name)
        return 0;
    auto &c = m_node->children;
    for (auto it = c.begin(); it != c.end(); ++it) {
        if ((*it)->name == name) {
            c.erase(it);
            return 1;
        }
    }
    return 0;
}

IKVEnumNames *KVParamObject::children()
{
    std::vector<std::string> names;
    for (const auto &c : m_node->children)
        names.push_back(c->name);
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
    if (existing && existing->user && existing->value == CKVVariant(*value))
        return 1;
    m_node->putValue(name, *value).user = true;
    if (m_store)
        m_store->markDirty();
    return 1;
}

int KVParamObject::valueCount()
{
    return int(m_node->values.size());
}

int KVParamObject::removeValue(const char *name)
{
    if (!name)
        return 0;
    auto &v = m_node->values;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->name == name) {
            const bool wasUser = it->user;
            v.erase(it);
            if (m_role == ProfileSection && wasUser && m_store)
                m_store->markDirty();
            return 1;
        }
    }
    return 0;
}

IKVEnumNames *KVParamObject::values()
{
    std::vector<std::string> names;
    for (const auto &v : m_node->values)
        names.push_back(v.name);
    return new KVEnumNames(std::move(names));
}

int KVParamObject::flush()
{
    return m_store ? (m_store->save() ? 1 : 0) : 1;
}
