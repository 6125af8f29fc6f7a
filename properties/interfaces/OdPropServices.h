// The property services as outside property modules see them: named property dialogs and palettes
// filled from property sources, object descriptions as property XML, value texts and category order.
#pragma once

#include <OdArray.h>
#include <OdString.h>
#include <RxObject.h>

#include <QVariant>

class OdCmColorBase;
class OdCmTransparency;
class OdDbObjectId;
class OdDbStub;

typedef OdArray<OdString> OdStringArray;

// Flags that choose how objects are described (the `flags` of getXmlProps,
// getValuesXmlProps and setValueXmlProps); every source made while they are
// current receives them through OdPropSource::setFlags.
enum OdPropCollectFlags
{
    kPropXmlPattern = 1,        // describe from the object's data list through its class pattern
    kPropRegisteredSource = 2,  // ask the source registered under each class name
    kPropCdaBased = 4,          // ask the one source registered as "CdaBased" first
    kPropSkipNoneCategory = 8,  // for the sources only
    kPropShowCdaWeight = 16     // for the sources only
};

// Result bits of OdPropSource::setValue. After removing kPropResultForce the
// result is compared as a whole: 1, 2, 8 and 16 act; anything else means the
// value was taken and the edited source is shown again.
enum OdPropResultBits
{
    kPropResultAccept = 1,          // close the dialog with success
    kPropResultReject = 2,          // close the dialog without success
    kPropResultForce = 4,           // rebuild the refreshed page even when it is shown
    kPropResultRefreshSource = 8,   // refresh this source
    kPropResultRefreshAll = 16,     // refresh every source of the dialog
    kPropResultNotCdaProperty = 64  // after a failed "CdaBased" write: not one of its properties
};

// A property source: describes its object as property XML, lists choices and
// writes edited values back. A source object derives from OdPropSource and
// then from OdRxObject; its factory answers it as an OdRxObject smart pointer.
class OdPropSource
{
public:
    virtual ~OdPropSource() = default;

    // Adds the Property elements that describe the object; false when it has nothing to show.
    virtual bool getXmlProps(OdString &xml) = 0;
    // Writes the value of the property path into the object and reports through
    // OdPropResultBits; false when it did not take the value.
    virtual bool setValue(const OdString &path, const OdString &value, int &result) = 0;
    // The choices of a property path and, at the same positions, their icon texts.
    virtual bool getValues(const OdString &path, OdStringArray &values, OdStringArray &iconTexts) = 0;
    // The collect flags in force when the source was made.
    virtual void setFlags(int flags) { m_flags = flags; }
    virtual int flags() const { return m_flags; }
    // The source's name, when it knows one.
    virtual OdString sourceName() const { return OdString(); }
    // Whether the source applies to its object; asked with the source's own name.
    virtual bool isApplicable(const OdString &name) = 0;

    OdDbStub *objectId() const { return m_objectId; }
    OdRxObject *database() const { return m_database; }

    // Set by the services when they make the source.
    OdDbStub *m_objectId = nullptr;
    OdRxObject *m_database = nullptr;

private:
    int m_flags = 0;
};

// Makes a new source object; null when it cannot.
typedef OdRxObjectPtr (*OdPropSourceFactory)();

// The registry of named value converters that the platform hands to the
// services; they add their converters to it and take them out again.
class OdPropValueConverters
{
public:
    typedef OdString (*ToText)(const OdString &value);
    typedef OdString (*FromText)(const OdString &text);
    typedef bool (*FillList)(OdStringArray &values, OdStringArray &iconTexts, OdRxObject *database);

    virtual ~OdPropValueConverters() = default;
    virtual void addConverter(const OdString &name, ToText toText, FromText fromText, FillList fillList) = 0;
    virtual void removeConverter(const OdString &name) = 0;
};

// Found under "OdPropServices" in the system registry or as the protocol
// extension of OdEdCommandContext for the class of that name. Names of
// dialogs and sources are texts; operations on a name without a dialog
// answer false.
class OdPropServices : public OdRxObject
{
public:
    // The class record of "OdPropServices" while the services are published; null otherwise.
    static OdRxClass *desc()
    {
        return static_cast<OdRxClass *>(odrxClassDictionary()->getAt(OdString(L"OdPropServices")).get());
    }

    // Opens a named dialog (pageStyle 0: a plain dialog, else a page dialog); with
    // `targetLayout` (a QLayout) it is placed into that layout instead of a window.
    virtual OdString createDialog(const OdString &title, QObject *targetLayout = nullptr, bool listenForRefresh = false,
                                  unsigned pageStyle = 0, double widthFactor = 0.5, double heightFactor = 0.5) = 0;
    virtual bool pushDialogLayout(const OdString &name) = 0;
    virtual bool popDialogLayout(const OdString &name) = 0;
    // Shows `source` in the dialog in a view chosen by `style` ("type=palette",
    // "type=palette simple", "type=dialog", "title=...", "alignment=...", parts
    // split at `separator`). The source must stay alive until the dialog closes.
    virtual bool addSource(const OdString &dialogName, OdPropSource *source, const OdString &basePath,
                           const OdString &rootTag = OdString(), const OdChar *style = nullptr,
                           OdChar separator = L';') = 0;
    // Filters the merged view of the dialog's sources (all, or those of `source`).
    virtual bool updateSource(const OdString &dialogName, OdPropSource *source, const OdString &filterValue,
                              const OdString &filterName = OdString(), const OdString &filterPath = OdString()) = 0;
    // Runs the dialog modally; true when it was accepted.
    virtual bool execDialog(const OdString &name) = 0;
    virtual bool refreshDialog(const OdString &name, OdPropSource *source = nullptr, bool force = false) = 0;
    virtual bool closeDialog(const OdString &name) = 0;
    // A message box over the current dialog; the variable arguments are button
    // texts (const OdChar*, "~" before the default one) ended by a null pointer.
    // Answers the index of the button pressed, -1 when none was.
    virtual int messageBox(const OdChar *title, const OdChar *text, ...) = 0;
    virtual bool emptyQuery() = 0;
    // Handed unchanged to the property-system module; null without one.
    virtual void *forwardToPropSystem(void *a, void *b, void *c, bool d) = 0;
    // With null: whether a dialog opened as a window is current; else asked of the property-system module.
    virtual bool isDialogActive(void *dialog = nullptr) = 0;
    virtual OdRxObject *getAppServices() = 0;
    // The translated text; empty for null or empty.
    virtual OdString tr(const char *text) = 0;
    // Handed to the console; an empty answer without a console.
    virtual QVariant forwardToConsole(const QVariant &request) = 0;
    virtual void registerSourceFactory(const OdString &name, OdPropSourceFactory factory) = 0;
    virtual void unregisterSourceFactory(const OdString &name) = 0;
    // A new source of the name made with the current collect flags; null without a factory.
    virtual OdRxObjectPtr createSource(const OdString &name, OdDbStub *objectId = nullptr,
                                       OdRxObject *database = nullptr) = 0;
    virtual OdString getXmlProps(const OdString &rootPath, OdDbStub *objectId, const OdStringArray &names, int flags,
                                 OdRxObject *database = nullptr) = 0;
    virtual bool getValuesXmlProps(OdDbStub *objectId, const OdStringArray &names, const OdString &path,
                                   OdStringArray &values, OdStringArray &iconTexts, int flags,
                                   OdRxObject *database = nullptr) = 0;
    // Writes one value; an empty answer on success, else the error text.
    virtual OdString setValueXmlProps(OdDbStub *objectId, const OdStringArray &names, const OdString &path,
                                      const OdString &value, const OdString &alternativeCode, int &resultFlags,
                                      int flags, OdRxObject *database = nullptr) = 0;
    virtual OdPropValueConverters *valueConverters() = 0;
    virtual void setValueConverters(OdPropValueConverters *registry) = 0;
    virtual OdString colorToText(OdRxObject *database, const OdCmColorBase &color) = 0;
    virtual bool colorFromText(OdRxObject *database, const OdString &text, OdCmColorBase &color) = 0;
    virtual OdString linetypeToText(OdRxObject *database, const OdDbObjectId &linetypeId) = 0;
    virtual bool linetypeFromText(OdRxObject *database, const OdString &text, OdDbObjectId &linetypeId) = 0;
    virtual OdString lineweightToText(OdRxObject *database, int lineweight, bool isIndex = false) = 0;
    virtual bool lineweightFromText(OdRxObject *database, const OdString &text, int &lineweight) = 0;
    virtual OdString transparencyToText(OdRxObject *database, const OdCmTransparency &transparency) = 0;
    virtual bool transparencyFromText(OdRxObject *database, const OdString &text,
                                      OdCmTransparency &transparency) = 0;
    // The sort weight of a category for the kind of the database.
    virtual bool categoryOrder(OdRxObject *database, const OdString &category, float &weight) = 0;
    virtual bool adjustCategoryName(void *context, OdString &category) = 0;
    virtual bool adjustVisibleName(void *context, const OdString &category, OdString &name,
                                   OdString *visibleName) = 0;
    virtual bool adjustType(void *context, const OdString &category, const OdString &name, OdString &type) = 0;
    // Whether the source of the name applies to the object.
    virtual bool checkSource(OdRxObject *database, OdDbStub *objectId, const OdString &name) = 0;
    virtual bool hasSourceFactory(const OdString &name) = 0;
};
typedef OdSmartPtr<OdPropServices> OdPropServicesPtr;

// The published services from the system registry; null while they are not published.
inline OdPropServices *odPropServices()
{
    OdRxObjectPtr found = odrxSysRegistry()->getAt(OdString(L"OdPropServices"));
    return static_cast<OdPropServices *>(found.get());
}
