// The About box: the product page with logo, name and version, the plug-ins' legal notices,
// the licence agreement, and Save, which writes the About information document as XML.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

class QDomElement;
class QLabel;
class SelectableLabel;
struct AboutDialogUi;

// What the product page shows, read from the About information document.
struct AboutCard
{
    QString appName;
    QString visibleAppName;
    QString version;
};

// Shows the text of the About information document (see AboutInfoBuilder). Texts from the
// document are shown as plain text; its translations use the context "AboutDialog".
class AboutDialog : public QDialog
{
public:
    AboutDialog(QString productXml, QWidget *parent);
    ~AboutDialog() override;

    // The horizontal resolution of the screen in dots per inch, which sizes the logo so that
    // it is 150 logical pixels wide and sharp. Answers the previous source; null restores
    // the screen's own resolution.
    using DpiSource = int (*)();
    static DpiSource setScreenDpiSource(DpiSource source);

    // The folder in which the licence agreement is looked for; the program's folder unless set.
    void setApplicationFolder(const QString &folder);

    static AboutCard readProductCard(const QDomElement &root);

    // The file URL of the licence agreement `fileName` in `folder`. Only a bare file name of
    // an existing file is accepted (no folder, "..", drive or URL scheme); otherwise the URL
    // is empty and `problem` says why.
    static QUrl licenseAgreementUrl(const QString &folder, const QString &fileName, QString *problem);

private:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
    void showLogo();
    QWidget *buildCardPage(const AboutCard &card, QString *tabText);
    QLabel *makeCaptionLabel(const QString &text);
    SelectableLabel *makeValueLabel(const QString &text);

    void saveAsXml();
    void openLicenseAgreement();
    void toggleLegalInformation();
    void closeLegalInformation();
    void onTabChanged(int index);
    void warn(const QString &text);

    std::unique_ptr<AboutDialogUi> ui;
    QString productXml;
    QString licenseFile; // from the document; empty names the shipped "License.pdf"
    QString applicationFolder;
    int returnTabIndex = 0;
    bool legalInfoShown = false;
};
