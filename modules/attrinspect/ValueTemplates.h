// The value templates of property patterns ("$(LAYER,%1)", "$(LINEAR,%1,2.0)", ...) as this module
// shows them: turned into display texts for the palette, and edited texts turned back into stored values.
#pragma once

#include <OdPropServices.h>

#include <map>

class OdDbDatabase;
class OdPropServices;

class ValueTemplates
{
public:
    ValueTemplates(OdPropServices *services, OdDbDatabase *drawing);

    // Evaluates the templates of the property XML of one object; remembers each path's
    // template for the write back. Properties whose template this module cannot evaluate
    // (plot style, material, computed lengths and areas) are left out.
    OdString evaluate(const OdString &xml);
    // The stored value for an edited display text of `path`; false when the text does not
    // read as a value of that property.
    bool storedValue(const OdString &path, const OdString &text, OdString &value) const;
    // The choices of a combo property: layer and linetype names, lineweights.
    bool choices(const OdString &path, OdStringArray &values) const;

private:
    OdPropServices *m_services;
    OdDbDatabase *m_drawing;
    // Template (or type for templates without one, "odcolor") per full property path.
    std::map<OdString, OdString> m_templates;
};
