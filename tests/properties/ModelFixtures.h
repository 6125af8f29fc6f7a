// Fixtures of the property-model tests: property XML written from short lines, application
// variables and a view system that record what the model asks, and a stand-in for the palette view.
#pragma once

#include "FakeViewSystem.h"

#include <IqAppProps.h>
#include <IqViewSystem.h>

#include <QStringList>
#include <QTreeView>

// "path|attributes" per line: the path is split into Path and Name.
inline QString propertyXml(const QStringList &lines)
{
    QString xml = QStringLiteral("<Properties>");
    for (const QString &line : lines) {
        const int bar = line.indexOf(QLatin1Char('|'));
        const QString path = bar < 0 ? line : line.left(bar);
        const QString attributes = bar < 0 ? QString() : line.mid(bar + 1);
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        xml += QStringLiteral("<Property Path=\"%1\" Name=\"%2\" %3/>")
                   .arg(slash < 0 ? QString() : path.left(slash), path.mid(slash + 1), attributes);
    }
    return xml + QStringLiteral("</Properties>");
}

class FakeAppProps : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    bool showHidden = false;

    OdArray<OdString> subPaths(const OdString &, bool) override { return OdArray<OdString>(); }
    int typeOf(const OdString &) override { return 5000; }
    bool isHidden(const OdString &) override { return false; }
    bool set(const OdString &, const OdVariant &, const OdString &) override { return false; }
    OdString toString(const OdString &, const OdString &defaultValue) override { return defaultValue; }
    bool toBool(const OdString &path, bool defaultValue) override
    {
        return path == OdString(L"Vars/showhiddenprops") ? showHidden : defaultValue;
    }
    int toInt(const OdString &, int defaultValue) override { return defaultValue; }
    double toDouble(const OdString &, double defaultValue) override { return defaultValue; }
    unsigned toColorref(const OdString &, unsigned defaultValue) override { return defaultValue; }
};

#ifdef QD_HAS_PALETTE_VIEW
// Tests built with the property views use the palette itself.
#include "OdqPropPaletteView.h"
#else
// Stands in for the palette view: the model knows a palette by this class name.
class OdqPropPaletteView : public QTreeView
{
    Q_OBJECT
};
#endif
