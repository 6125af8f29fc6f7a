// Inner data of kvicore's parameter trees and the IParam object over one node.
// Internal to the library: nodes are shared by the objects handed out for them.
#pragma once

#include "IParam.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KVProfileStore;

struct KVValue
{
    std::string name;
    CKVVariant value;
    bool user = false; // set by the user (profile) rather than taken from the world file
};

// One node of a tree: named children and named values, each kept in the order they were
// added (enumerators and the written profile show that order) and found through a hash.
class KVNode
{
public:
    KVNode() = default;
    explicit KVNode(std::string nodeName) : m_name(std::move(nodeName)) {}

    const std::string &name() const { return m_name; }
    const std::vector<std::shared_ptr<KVNode>> &children() const { return m_children; }
    const std::vector<KVValue> &values() const { return m_values; }

    std::shared_ptr<KVNode> findChild(const std::string &childName) const;
    KVValue *findValue(const std::string &valueName);
    // Appends a child; the caller makes sure the name is not taken.
    std::shared_ptr<KVNode> addChild(const std::string &childName);
    // Removes a child and answers it, or null when there is none of that name.
    std::shared_ptr<KVNode> removeChild(const std::string &childName);
    // Stores a value, replacing one of the same name in place.
    KVValue &putValue(const std::string &valueName, const tagKVVARIANT &value);
    // Removes a value; false when there is none of that name. *wasUser tells whom it was from.
    bool removeValue(const std::string &valueName, bool *wasUser = nullptr);
    // Marks every value of this node as not set by the user.
    void clearUserMarks();
    std::shared_ptr<KVNode> deepCopy() const;

private:
    using Index = std::unordered_map<std::string, size_t>; // name -> position in the vector

    std::string m_name;
    std::vector<std::shared_ptr<KVNode>> m_children;
    Index m_childIndex;
    std::vector<KVValue> m_values;
    Index m_valueIndex;
};

// Enumerator over a snapshot of names.
class KVEnumNames final : public CKVUnknownImpl<IKVEnumNames>
{
public:
    explicit KVEnumNames(std::vector<std::string> names) : m_names(std::move(names)) {}
    int Next(unsigned long count, CXString *names, unsigned long *fetched) override;
    void Reset() override { m_next = 0; }

private:
    std::vector<std::string> m_names;
    size_t m_next = 0;
};

// The IParam object over one node. Three roles: a plain tree node, the root of the
// configuration tree (also answers IConfigParam) and a profile section (no children;
// changes mark the profile for writing).
class KVParamObject final : public CKVUnknownImpl<IConfigParam>
{
public:
    enum Role { TreeNode, ConfigRoot, ProfileSection };
    KVParamObject(std::shared_ptr<KVNode> node, Role role, std::shared_ptr<KVProfileStore> store = {});

    int name(CXString *out) override;
    IParam *child(const char *name, int create) override;
    int childCount() override;
    int removeChild(const char *name) override;
    IKVEnumNames *children() override;
    int getValue(const char *name, tagKVVARIANT *value) override;
    int setValue(const char *name, const tagKVVARIANT *value) override;
    int valueCount() override;
    int removeValue(const char *name) override;
    IKVEnumNames *values() override;
    int flush() override;

protected:
    int queryImpl(const KVTypeRecord &type, void **out) override;

private:
    std::shared_ptr<KVNode> m_node;
    Role m_role;
    std::shared_ptr<KVProfileStore> m_store;
};

// Reads a stored value into a caller's variant: cleared first, text delivered as wide
// text when the variant was preset to KVT_WSTR.
void kvReadValue(const CKVVariant &stored, tagKVVARIANT *out);
