// Application variables for tests that holds nothing but the model-space
// background ("Options/Display/ModelBackground", a value 0x00BBGGRR) once set.
#pragma once

#include "IqAppProps.h"

#include <QObject>

class BackgroundAppProps : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    // While false, toColorref returns the caller's default even for the background path.
    bool isSet = false;
    unsigned background = 0;

    OdArray<OdString> subPaths(const OdString &, bool) override { return OdArray<OdString>(); }
    int typeOf(const OdString &) override { return 5000; }
    bool isHidden(const OdString &) override { return false; }
    bool set(const OdString &, const OdVariant &, const OdString &) override { return false; }
    OdString toString(const OdString &, const OdString &defaultValue) override { return defaultValue; }
    bool toBool(const OdString &, bool defaultValue) override { return defaultValue; }
    int toInt(const OdString &, int defaultValue) override { return defaultValue; }
    double toDouble(const OdString &, double defaultValue) override { return defaultValue; }
    unsigned toColorref(const OdString &path, unsigned defaultValue) override
    {
        // Only the exact path matches: with isSet true and background 0x00FF0000,
        // "Options/Display/ModelBackground" gives 0x00FF0000; any other path gives its default.
        return isSet && path == OdString(L"Options/Display/ModelBackground") ? background : defaultValue;
    }
};
