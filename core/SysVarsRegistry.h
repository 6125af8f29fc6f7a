// The parameter object through which the system variables reach the platform
// profile: each variable is read from and written to the profile section that
// the section map names for it.
#pragma once

#include <IParam.h>
#include <OdString.h>

#include <map>
#include <string>

// Variable name (upper case) -> profile section; the empty key holds the
// default section "sysvars".
typedef std::map<std::string, std::string> SysVarSectionMap;

class SysVarsRegistry : public CKVUnknownImpl<IParam>
{
public:
    // A registry over a copy of `sections`, with one reference.
    static SysVarsRegistry *create(const SysVarSectionMap &sections);

    // Reads `name` from its section; a value saved in the default section
    // (where variables of other spellings lived) is found there too.
    int getValue(const char *name, tagKVVARIANT *value) override;
    int setValue(const char *name, const tagKVVARIANT *value) override;

    int name(CXString *) override { return 0; }
    IParam *child(const char *, int) override { return nullptr; }
    int childCount() override { return 0; }
    int removeChild(const char *) override { return 0; }
    IKVEnumNames *children() override { return nullptr; }
    int valueCount() override { return 0; }
    int removeValue(const char *) override { return 0; }
    IKVEnumNames *values() override { return nullptr; }
    int flush() override { return 0; }

    // The section of `name`, looked up without regard to case; the default
    // section for a name the map does not hold.
    std::string sectionFor(const char *name) const;

private:
    explicit SysVarsRegistry(const SysVarSectionMap &sections);
    SysVarSectionMap m_sections;
};

// The default section of variables the configuration tree does not place.
extern const char *const kDefaultSysVarSection;

// Adds to `sections` one entry per variable node below `node` of the
// configuration tree "PrefTree" (key upper-cased, first entry kept), each in
// the section its nearest ancestor with a "Section" value names, else
// `inherited`. Nodes deeper than `depthLimit` are not walked.
void collectSysVarSections(IParam *node, SysVarSectionMap &sections, const std::string &inherited,
                           int depthLimit = 64);

// Reads one variable of type code `code` (280, 290, 5001, 5003, 5005, 5010)
// into `value`; false when it is absent, of a kind the code cannot read, out
// of the code's range (an integer wider than its width, signed or unsigned; a
// double that is not finite), or the code is unknown (`value` is then untouched).
// An integer comes as the number stored, unnarrowed: the caller checks it against the
// range of the variable's own type.
bool getRegSysVar(IParam *registry, const OdString &name, int code, long long &value);
bool getRegSysVar(IParam *registry, const OdString &name, int code, double &value);
bool getRegSysVar(IParam *registry, const OdString &name, int code, OdString &value);
// Writes one variable by its type code; an unknown code writes nothing.
void setRegSysVar(IParam *registry, const OdString &name, int code, long long value);
void setRegSysVar(IParam *registry, const OdString &name, int code, double value);
void setRegSysVar(IParam *registry, const OdString &name, int code, const OdString &value);
