// Builds the About information document: the product's name, version and branding block,
// the licence-agreement file name and the plug-ins' legal notices, as one XML text.
#pragma once

#include <IApp.h>
#include <IBrandInfo.h>

#include <QDomDocument>
#include <QString>

#include "XmlSafeText.h"

class QByteArray;

// The text of the About information document, made from the template resource
// ":/PseudoAbout.xml", the branding interface and the platform application object.
// Every build starts from the template again, so two builds give the same text.
class AboutInfoBuilder
{
public:
    // Takes a branding object from new_IBrandInfo and a reference to `application`
    // (which may be null: the document then has no Plugins element).
    explicit AboutInfoBuilder(IApp *application);
    // Uses `brandInfo` (null: the template's placeholders stay) in place of new_IBrandInfo.
    AboutInfoBuilder(IApp *application, KVPtr<IBrandInfo> brandInfo);
    AboutInfoBuilder(const AboutInfoBuilder &) = delete;
    AboutInfoBuilder &operator=(const AboutInfoBuilder &) = delete;

    // Writes the document's text into `xml`; false when it is empty (no template).
    bool build(QString &xml);

    void fillProduct(QDomElement root);
    void fillBrandInfo(QDomElement root);
    void fillPlugins(QDomElement root);

    // The licence agreement's file name from the configuration of theOnlyIApp: the value
    // "Keyword" of "configman\commands\license_agreement_link", with double quotes removed
    // and, of a comma-separated list, the first non-empty item; empty when there is none.
    static QString licenseAgreementLink();
    // The file name that a "Keyword" text names (the reduction licenseAgreementLink applies).
    static QString licenseFileName(const QString &keyword);
    // The OEM text of the document: `buildText` read as UTF-8 when its first two bytes are
    // both set, else the branding interface's `brandText`.
    static QString oemText(const QByteArray &buildText, const QString &brandText);

private:
    QDomDocument infoDocument;
    KVPtr<IBrandInfo> brandInfo;
    KVPtr<IApp> application;
};

// Replaces the first child element `name` of `parent` by a new empty one in its place, or
// appends a new one when there is none; answers the new element.
QDomElement resetChildElement(QDomElement parent, QDomDocument document, const QString &name);

// Whether `name` may be an element name (an XML 1.0 Name).
bool isXmlName(const QString &name);
