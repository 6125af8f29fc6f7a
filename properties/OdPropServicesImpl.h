// The one property-services object: named dialogs and their source records, source factories,
// object descriptions and write-back, value converters and the order of property categories.
#pragma once

#include "OdPropServices.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QWidget;
class OdqPropDialogData;
class OdqXmlUtils;

// Orders OdString keys by their UTF-16 code units taken as unsigned numbers.
struct OdStringOrdinalLess
{
    bool operator()(const OdString &a, const OdString &b) const;
};

class OdPropServicesImpl : public OdPropServices
{
public:
    static OdRxClass *desc();
    OdRxClass *isA() const override;
    OdRxObject *queryX(const OdRxClass *cls) const override;

    OdPropServicesImpl();
    ~OdPropServicesImpl() override;

    OdString createDialog(const OdString &title, QObject *targetLayout, bool listenForRefresh, unsigned pageStyle,
                          double widthFactor, double heightFactor) override;
    bool pushDialogLayout(const OdString &name) override;
    bool popDialogLayout(const OdString &name) override;
    bool addSource(const OdString &dialogName, OdPropSource *source, const OdString &basePath,
                   const OdString &rootTag, const OdChar *style, OdChar separator) override;
    bool updateSource(const OdString &dialogName, OdPropSource *source, const OdString &filterValue,
                      const OdString &filterName, const OdString &filterPath) override;
    bool execDialog(const OdString &name) override;
    bool refreshDialog(const OdString &name, OdPropSource *source, bool force) override;
    bool closeDialog(const OdString &name) override;
    int messageBox(const OdChar *title, const OdChar *text, ...) override;
    bool emptyQuery() override { return false; }
    void *forwardToPropSystem(void *a, void *b, void *c, bool d) override;
    bool isDialogActive(void *dialog) override;
    OdRxObject *getAppServices() override;
    OdString tr(const char *text) override;
    QVariant forwardToConsole(const QVariant &request) override;
    void registerSourceFactory(const OdString &name, OdPropSourceFactory factory) override;
    void unregisterSourceFactory(const OdString &name) override;
    OdRxObjectPtr createSource(const OdString &name, OdDbStub *objectId, OdRxObject *database) override;
    OdString getXmlProps(const OdString &rootPath, OdDbStub *objectId, const OdStringArray &names, int flags,
                         OdRxObject *database) override;
    bool getValuesXmlProps(OdDbStub *objectId, const OdStringArray &names, const OdString &path,
                           OdStringArray &values, OdStringArray &iconTexts, int flags, OdRxObject *database) override;
    OdString setValueXmlProps(OdDbStub *objectId, const OdStringArray &names, const OdString &path,
                              const OdString &value, const OdString &alternativeCode, int &resultFlags, int flags,
                              OdRxObject *database) override;
    OdPropValueConverters *valueConverters() override { return m_converters; }
    void setValueConverters(OdPropValueConverters *registry) override;
    OdString colorToText(OdRxObject *database, const OdCmColorBase &color) override;
    bool colorFromText(OdRxObject *database, const OdString &text, OdCmColorBase &color) override;
    OdString linetypeToText(OdRxObject *database, const OdDbObjectId &linetypeId) override;
    bool linetypeFromText(OdRxObject *database, const OdString &text, OdDbObjectId &linetypeId) override;
    OdString lineweightToText(OdRxObject *database, int lineweight, bool isIndex) override;
    bool lineweightFromText(OdRxObject *database, const OdString &text, int &lineweight) override;
    OdString transparencyToText(OdRxObject *database, const OdCmTransparency &transparency) override;
    bool transparencyFromText(OdRxObject *database, const OdString &text, OdCmTransparency &transparency) override;
    bool categoryOrder(OdRxObject *database, const OdString &category, float &weight) override;
    bool adjustCategoryName(void *context, OdString &category) override;
    bool adjustVisibleName(void *context, const OdString &category, OdString &name, OdString *visibleName) override;
    bool adjustType(void *context, const OdString &category, const OdString &name, OdString &type) override;
    bool checkSource(OdRxObject *database, OdDbStub *objectId, const OdString &name) override;
    bool hasSourceFactory(const OdString &name) override;

    // Category order: read once from the user's prop_categories.ini (else the
    // resource), written at close into prop_categories.txt beside it.
    void loadCategoryOrder();
    void saveCategoryOrder();

    // "dlgs" or "dlgs/<title without the application name, '/' and blanks>".
    static QString dialogSettingsKey(QWidget *dialog);

    // The collect flags of the last describe, list or write call.
    int collectFlags() const { return m_collectFlags; }
    // Names of the dialogs opened as windows that are still open, oldest first.
    const std::vector<OdString> &dialogNameStack() const { return m_dialogNames; }
    // The record of a dialog; null for a name without one.
    OdqPropDialogData *dialogData(const OdString &name) const;
    const std::map<OdString, float, OdStringOrdinalLess> &categoryTable() const { return m_categoryOrder; }
    // Closes every dialog still open (at shut-down).
    void closeAllDialogs();

    // Loaded property patterns by file name; a null entry: looked for, not found.
    QHash<QString, std::shared_ptr<OdqXmlUtils>> &patternCache() { return m_patternCache; }
    // The property pattern of a class (a null entry when there is none).
    std::shared_ptr<OdqXmlUtils> loadPropPattern(const QString &className);

private:
    OdqPropDialogData *takeDialogRecord(const OdString &name);
    OdPropSource *makeSource(const OdString &name, OdDbStub *objectId, OdRxObject *database, int flags,
                             OdRxObjectPtr &holder);
    bool useCdaSource(OdDbStub *objectId, const OdStringArray &names, int flags);

    std::vector<OdString> m_dialogNames;
    std::map<OdString, std::shared_ptr<OdqPropDialogData>, OdStringOrdinalLess> m_dialogs;
    std::map<OdString, OdPropSourceFactory, OdStringOrdinalLess> m_factories;
    QHash<QString, std::shared_ptr<OdqXmlUtils>> m_patternCache;
    OdPropValueConverters *m_converters = nullptr;
    std::map<OdString, float, OdStringOrdinalLess> m_categoryOrder;
    int m_collectFlags = 0;
};

// The one services object (reference counting does nothing); built on first use.
OdPropServicesImpl &odPropServicesImpl();
// Whether initPropServices published it.
bool propServicesPublished();

// One describe or write call's road through the class patterns of its names,
// for objects that no registered source describes; the object's data list is
// fetched on first need and shared by the names of the call.
class OdPropPatternWalk
{
public:
    OdPropPatternWalk(OdPropServicesImpl &services, OdDbStub *objectId);
    ~OdPropPatternWalk();
    OdPropPatternWalk(const OdPropPatternWalk &) = delete;
    OdPropPatternWalk &operator=(const OdPropPatternWalk &) = delete;

    // The Property elements of the pattern of `className` filled from the
    // object's data list; empty without pattern or data list.
    OdString describe(const OdString &rootPath, const OdString &className);
    // Writes through the pattern of `className`. False: the path is not the
    // pattern's (or there is no pattern), so the next name is tried. True:
    // `error` is the final answer, empty on success.
    bool write(const OdString &className, const OdString &path, const OdString &value,
               const OdString &alternativeCode, OdString &error);

private:
    struct Data;
    OdPropServicesImpl &m_services;
    OdDbStub *m_objectId;
    std::unique_ptr<Data> d;
};
