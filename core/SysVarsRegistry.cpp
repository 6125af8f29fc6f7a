/*
 * Routes each system variable to a profile section. collectSysVarSections fills a SysVarSectionMap
 * from the configuration tree. The registry made from that map looks a variable's section up with
 * sectionFor and opens that section on the platform profile on each getValue or setValue. The
 * getRegSysVar and setRegSysVar overloads convert one variable between a variant and the C++ type
 * of its type code.
 */
#include "SysVarsRegistry.h"

#include <IApp.h>
#include <IProfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

const char *const kDefaultSysVarSection = "sysvars";

namespace {

// Each byte goes through unsigned char because std::toupper of a negative char value is undefined.
std::string upperAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Null when the platform has no profile.
KVPtr<IParam> profileSection(const std::string &section)
{
    KVPtr<IProfile> profile = theOnlyIApp.query<IProfile>();
    return profile ? KVPtr<IParam>(profile->section(section.c_str(), 1)) : KVPtr<IParam>();
}

// A text value of a tree node; empty when absent or not text.
std::string textValue(IParam *node, const char *name)
{
    CKVVariant value;
    if (!node->getValue(name, &value) || !value.isText())
        return std::string();
    return value.asString().c_str();
}

bool readVariant(IParam *registry, const OdString &name, CKVVariant &value)
{
    return registry && registry->getValue(name.toUtf8().c_str(), &value);
}

} // namespace

SysVarsRegistry::SysVarsRegistry(const SysVarSectionMap &sections)
    : m_sections(sections)
{
    // emplace leaves in place an empty key the caller gave. The empty string sorts before every
    // other key, so begin() is always this entry, and sectionFor falls back to it.
    m_sections.emplace(std::string(), kDefaultSysVarSection);
}

SysVarsRegistry *SysVarsRegistry::create(const SysVarSectionMap &sections)
{
    return new SysVarsRegistry(sections);
}

std::string SysVarsRegistry::sectionFor(const char *name) const
{
    // A null name looks up the empty key and so gets the default section.
    const auto found = m_sections.find(upperAscii(name ? name : ""));
    return found != m_sections.end() ? found->second : m_sections.begin()->second;
}

int SysVarsRegistry::getValue(const char *name, tagKVVARIANT *value)
{
    const std::string section = sectionFor(name);
    if (KVPtr<IParam> param = profileSection(section))
        if (param->getValue(name, value))
            return 1;
    if (section == kDefaultSysVarSection)
        return 0;
    KVPtr<IParam> fallback = profileSection(kDefaultSysVarSection);
    return fallback ? fallback->getValue(name, value) : 0;
}

int SysVarsRegistry::setValue(const char *name, const tagKVVARIANT *value)
{
    // Unlike getValue there is no fallback: a write goes only to the mapped section and answers 0
    // when that section cannot be opened.
    KVPtr<IParam> param = profileSection(sectionFor(name));
    return param ? param->setValue(name, value) : 0;
}

void collectSysVarSections(IParam *node, SysVarSectionMap &sections, const std::string &inherited, int depthLimit)
{
    // With the default of 64, nodes 64 levels below the first are still read and deeper ones are
    // skipped.
    if (!node || depthLimit < 0)
        return;
    std::string own = textValue(node, "Section");
    if (own.empty())
        own = inherited;
    // Children are added before this node's own entry, and emplace keeps the first entry, so a
    // descendant's key outranks the same key here.
    if (KVPtr<IKVEnumNames> names{node->children()}) {
        CXString childName;
        while (names->Next(1, &childName, nullptr) == 1) {
            KVPtr<IParam> child(node->child(childName.c_str(), 0));
            collectSysVarSections(child.get(), sections, own, depthLimit - 1);
        }
    }
    const std::string key = textValue(node, "Key");
    CKVVariant marker;
    if (!key.empty() && node->getValue("sysvar", &marker))
        sections.emplace(upperAscii(key), inherited);
}

bool getRegSysVar(IParam *registry, const OdString &name, int code, long long &value)
{
    CKVVariant stored;
    if (!readVariant(registry, name, stored) || !stored.isInteger())
        return false;
    // The value as stored, unsigned kinds unsigned; a value the variable's width cannot hold
    // (signed or unsigned) is refused, so that the variable takes its default rather than a
    // narrowed number.
    const long long whole = stored.kind() == KVT_LONG ? (long long)stored.lVal
                            : stored.kind() == KVT_UI4 ? (long long)stored.uintVal
                                                       : (long long)stored.asInt();
    // Accepts the union of the signed and unsigned ranges of the width: fits(8) is -128..255, so
    // for code 280 both 255 and -1 pass and 256 is refused.
    auto fits = [whole](int bits) { return whole >= -(1ll << (bits - 1)) && whole <= (1ll << bits) - 1; };
    if ((code == 280 && !fits(8)) || (code == 5003 && !fits(16)) || (code == 5010 && !fits(32)))
        return false;
    switch (code) {
    case 280:
    case 5003:
    case 5010: value = whole; return true;
    // Code 290 has no range check: 1 reads as 1, and any other integer, 2 included, reads as 0.
    case 290: value = whole == 1 ? 1 : 0; return true;
    default: return false;
    }
}

bool getRegSysVar(IParam *registry, const OdString &name, int code, double &value)
{
    CKVVariant stored;
    bool ok = false;
    if (code != 5001 || !readVariant(registry, name, stored))
        return false;
    const double read = stored.asDouble(&ok);
    // Not a number and the infinities are no setting: the variable keeps its default.
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool getRegSysVar(IParam *registry, const OdString &name, int code, OdString &value)
{
    CKVVariant stored;
    if (code != 5005 || !readVariant(registry, name, stored) || !stored.isText())
        return false;
    value = OdString(stored.asString().c_str());
    return true;
}

void setRegSysVar(IParam *registry, const OdString &name, int code, long long value)
{
    CKVVariant variant;
    switch (code) {
    case 280:
    case 5003: variant = int(value); break;
    case 290: variant = value ? 1 : 0; break;
    // Code 5010 is stored as its unsigned 32-bit value, so -1 becomes 4294967295, which the
    // reader's fits(32) accepts again.
    case 5010: variant = (long long)(OdUInt32(value)); break;
    default: return;
    }
    if (registry)
        registry->setValue(name.toUtf8().c_str(), &variant);
}

void setRegSysVar(IParam *registry, const OdString &name, int code, double value)
{
    if (code != 5001 || !registry)
        return;
    CKVVariant variant;
    variant = value;
    registry->setValue(name.toUtf8().c_str(), &variant);
}

void setRegSysVar(IParam *registry, const OdString &name, int code, const OdString &value)
{
    if (code != 5005 || !registry)
        return;
    CKVVariant variant;
    variant = value.toUtf8().c_str();
    registry->setValue(name.toUtf8().c_str(), &variant);
}
