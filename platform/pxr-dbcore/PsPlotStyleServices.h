// Plot style tables (".ctb" colour-dependent, ".stb" named) and the interface of
// the "PlotStyleServices" module that reads them from a stream.
#pragma once

#include "OdArray.h"
#include "OdStreamBuf.h"
#include "RxModule.h"

// A plot style table as read: its description and the names of its styles.
class ODSDK_EXPORT OdPsPlotStyleTable : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdPsPlotStyleTable)
public:
    OdString description() const { return m_description; }
    void setDescription(const OdString &text) { m_description = text; }
    // True for a named table (".stb"), false for a colour-dependent one.
    bool isNamed() const { return m_named; }
    void setNamed(bool named) { m_named = named; }
    int plotStyleSize() const { return m_styles.size(); }
    OdString plotStyleNameAt(int index) const { return m_styles[index]; }
    void addPlotStyle(const OdString &name) { m_styles.append(name); }

private:
    OdString m_description;
    bool m_named = false;
    OdArray<OdString> m_styles;
};
typedef OdSmartPtr<OdPsPlotStyleTable> OdPsPlotStyleTablePtr;

// The module object of "PlotStyleServices".
class ODSDK_EXPORT OdPsPlotStyleServices : public OdRxModule
{
    OD_RX_DECLARE_MEMBERS(OdPsPlotStyleServices)
public:
    // Reads a table from the stream's position to its end. Raises OdError
    // eInvalidInput, naming the line, for a stream that holds no table.
    virtual OdPsPlotStyleTablePtr loadPlotStyleTable(OdStreamBuf *stream) = 0;
};
typedef OdSmartPtr<OdPsPlotStyleServices> OdPsPlotStyleServicesPtr;
