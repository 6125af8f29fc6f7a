// The drawing's own pages of the `propertypages` dialog, shown after its entities: the layer
// table as a grid (one row per layer) and a "Drawing" page of settings, one per kind of
// control. Each value is written back where it lives: the layer records, the drawing's
// header variables and the application variables; the file chosen to save as goes to the
// console's saveas.
#pragma once

#include <OdPropServices.h>

class OdDbDatabase;
class QString;

class DrawingPages
{
public:
    // The pages' paths begin with `basePath` + "/".
    DrawingPages(OdPropServices *services, OdDbDatabase *drawing, const OdString &basePath);

    // The property XML of both pages, read afresh from the drawing and the settings.
    OdString xml() const;
    // Whether `path` is one of these pages' properties.
    bool owns(const OdString &path) const;
    // Writes an edited value; false, with `error` saying why, when it is not taken.
    bool setValue(const OdString &path, const OdString &value, OdString &error);
    // The choices of the layer grid's linetype and lineweight cells.
    bool choices(const OdString &path, OdStringArray &values) const;

    // The file `saveas` writes: the drawing's file name with the suffix ".dxf";
    // "Drawing.dxf" in the home folder for a drawing without a name.
    static OdString saveAsFileName(const OdDbDatabase *drawing);

private:
    bool setLayerValue(int layer, const OdString &column, const OdString &value, OdString &error);
    bool setDrawingValue(const OdString &name, const OdString &value, OdString &error);
    // Hands the chosen file to the console's saveas, which runs after the dialog.
    bool postSaveAs(const QString &file, OdString &error);
    // What "File written by saveas" shows.
    OdString shownSaveAsFile() const;

    OdPropServices *m_services;
    OdDbDatabase *m_drawing;
    OdString m_basePath;
    // The last file handed to saveas, and the drawing's name at that time.
    OdString m_postedSaveAs;
    OdString m_nameWhenPosted;
};
