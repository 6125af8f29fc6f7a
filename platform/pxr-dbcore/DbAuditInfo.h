// What an audit of a drawing reports: the errors it found and fixed, where
// its report goes, and the last message it made, which the application's
// services print.
#pragma once

#include "OdString.h"
#include "RxObject.h"

class ODSDK_EXPORT OdAuditInfo : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdAuditInfo)
public:
    // Where the audit's report goes: nowhere, the command line, the report file, or both.
    enum PrintDest { kSilent = 0, kCmdLine = 1, kFile = 2, kBoth = 3 };

    // One message of the audit: the item's name, its value, what the audit
    // found about it, and the value it should have; `isError` marks a fault.
    struct MsgInfo
    {
        OdString strName;
        OdString strValue;
        OdString strValidation;
        OdString strDefaultValue;
        bool bIsError = false;
    };

    int numErrors() const { return m_numErrors; }
    int numFixes() const { return m_numFixes; }
    // Counts `count` more errors found, or fixed.
    void errorsFound(int count) { m_numErrors += count; }
    void errorsFixed(int count) { m_numFixes += count; }
    // Whether the audit repairs what it finds.
    bool fixErrors() const { return m_fixErrors; }
    void setFixErrors(bool fix) { m_fixErrors = fix; }

    PrintDest printDest() const { return m_printDest; }
    void setPrintDest(PrintDest dest) { m_printDest = dest; }

    const MsgInfo &getLastInfo() const { return m_lastInfo; }
    void setLastInfo(const MsgInfo &info) { m_lastInfo = info; }

private:
    int m_numErrors = 0;
    int m_numFixes = 0;
    bool m_fixErrors = false;
    PrintDest m_printDest = kCmdLine;
    MsgInfo m_lastInfo;
};
typedef OdSmartPtr<OdAuditInfo> OdAuditInfoPtr;
