/*
 * Builds the device, paper and plot-style-table lists that the plotting library's validator
 * offers. plotListsFrom walks a configuration node tree through IParam children and text values,
 * and falls back to built-in devices when no device is listed. worldPlotLists reads that tree from
 * the world configuration. PlotSettingsValidator::refreshLists adds the style tables found on disk
 * for the settings' drawing and hands both lists to the base validator. The constructor refreshes
 * once without settings, so the lists exist before the library's first refresh.
 */
#include "PlotValidator.h"
#include "PlotOutput.h"
#include "PlotStyleManager.h"

#include <IParam.h>
#include <KVSupport.h>

#include <QRegularExpression>

namespace vesk_plot {

namespace {

QStringList childNames(IParam *node)
{
    QStringList names;
    // A null node gives an empty list. Next returns how many names it fetched, so the loop ends at
    // the first call that yields none.
    KVPtr<IKVEnumNames> names_(node ? node->children() : nullptr);
    if (!names_)
        return names;
    CXString name;
    while (names_->Next(1, &name, nullptr) == 1)
        names << QString::fromUtf8(name.c_str());
    return names;
}

QString textValue(IParam *node, const char *name)
{
    CKVVariant value;
    // A missing node, a missing value or a non-text value all give an empty string, which readSize
    // then refuses.
    if (!node || !node->getValue(name, &value) || !value.isText())
        return QString();
    return QString::fromUtf8(value.asString().c_str());
}

bool readSize(const QString &text, OdDbPlotSettingsValidator::Media &media)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9.]+)\\s*x\\s*([0-9.]+)\\s*(mm|in|px)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool okWidth = false;
    bool okHeight = false;
    media.width = match.captured(1).toDouble(&okWidth);
    media.height = match.captured(2).toDouble(&okHeight);
    const QString units = match.captured(3).toLower();
    // Only mm, in and px can match, so anything that is neither in nor px is mm.
    media.units = units == QLatin1String("in")   ? OdDbPlotSettings::kInches
                  : units == QLatin1String("px") ? OdDbPlotSettings::kPixels
                                                 : OdDbPlotSettings::kMillimeters;
    // The fields are written even on failure; the caller then drops the media. "0 x 297 mm"
    // matches the pattern but is refused here.
    return okWidth && okHeight && media.width > 0.0 && media.height > 0.0;
}

std::vector<OdDbPlotSettingsValidator::Device> builtInDevices()
{
    OdDbPlotSettingsValidator::Device none;
    none.name = toOdString(noDeviceName());
    OdDbPlotSettingsValidator::Media userMedia;
    userMedia.canonicalName = OdString(L"none_user_media");
    userMedia.width = 210.0;
    userMedia.height = 297.0;
    none.media.push_back(userMedia);
    OdDbPlotSettingsValidator::Device pdf;
    pdf.name = toOdString(pdfDeviceName());
    for (const PaperSize &paper : standardPapers()) {
        OdDbPlotSettingsValidator::Media media;
        media.canonicalName = toOdString(paper.canonicalName);
        media.width = paper.width;
        media.height = paper.height;
        // Papers named in inches keep inches as their own units.
        if (paper.canonicalName.endsWith(QLatin1String("Inches)"))) {
            media.units = OdDbPlotSettings::kInches;
            media.width /= 25.4;
            media.height /= 25.4;
        }
        none.media.push_back(media);
        // Both built-in devices get the same standard papers; only "None" has the extra user
        // media.
        pdf.media.push_back(media);
    }
    return {none, pdf};
}

} // namespace

PlotLists plotListsFrom(IParam *plotting)
{
    PlotLists lists;
    KVPtr<IParam> devices(plotting ? plotting->child("Devices", 0) : nullptr);
    // childNames accepts a null node, so a missing Devices node skips the loop, and devices is
    // only dereferenced inside it.
    for (const QString &deviceName : childNames(devices.get())) {
        KVPtr<IParam> node(devices->child(deviceName.toUtf8().constData(), 0));
        OdDbPlotSettingsValidator::Device device;
        device.name = toOdString(deviceName);
        for (const QString &paperName : childNames(node.get())) {
            KVPtr<IParam> paper(node->child(paperName.toUtf8().constData(), 0));
            OdDbPlotSettingsValidator::Media media;
            media.canonicalName = toOdString(paperName);
            if (readSize(textValue(paper.get(), "Size"), media))
                device.media.push_back(media);
        }
        // A device is kept even when none of its papers read, and is then offered with no paper.
        lists.devices.push_back(device);
    }
    // The fallback applies only when no device was listed at all, not when listed devices lack
    // papers.
    if (lists.devices.empty())
        lists.devices = builtInDevices();
    KVPtr<IParam> styles(plotting ? plotting->child("PlotStyles", 0) : nullptr);
    // " a.ctb ; ;b.stb" gives "a.ctb" and "b.stb". Duplicates are not removed here.
    for (const QString &table : textValue(styles.get(), "Tables").split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!table.trimmed().isEmpty())
            lists.styleTables.append(toOdString(table.trimmed()));
    return lists;
}

PlotLists worldPlotLists()
{
    KVPtr<IConfigParam> config(Supp_WldConfig());
    KVPtr<IParam> plotting(config ? config->child("Plotting", 0) : nullptr);
    return plotListsFrom(plotting.get());
}

PlotSettingsValidator::PlotSettingsValidator()
{
    refreshLists(nullptr);
}

void PlotSettingsValidator::refreshLists(const OdDbPlotSettings *settings)
{
    PlotLists lists = worldPlotLists();
    // The drawing the settings belong to is preferred; settings that are null or belong to no
    // database use the current drawing.
    OdDbDatabase *db = settings && settings->database() ? settings->database() : currentDrawing();
    // Tables on disk are appended after the configured ones, skipping names already listed in any
    // case. A configured "A.CTB" therefore keeps a found "a.ctb" out.
    for (const QString &table : plotStyleTables(db)) {
        bool known = false;
        for (int i = 0; i < lists.styleTables.size() && !known; ++i)
            known = toQString(lists.styleTables[i]).compare(table, Qt::CaseInsensitive) == 0;
        if (!known)
            lists.styleTables.append(toOdString(table));
    }
    // Both lists replace the validator's whole lists on each refresh.
    setDevices(lists.devices);
    setPlotStyleSheets(lists.styleTables);
}

} // namespace vesk_plot
