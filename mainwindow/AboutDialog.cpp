/*
 * Builds the application's About box from a product description given as XML text: notices under
 * Plugins, LicenseFile, AppName, BrandInfo/VisibleAppName and Version. setupUi lays out the dark
 * box in code: a tab widget on the left whose tab bar stays hidden, beside a right column with the
 * save button, the two link labels, the logo, the site and support links and the close button. The
 * constructor must call setupUi first, because every later step uses the ui record. It then
 * inserts the product card page in front of the legal information page, so the legal page stays
 * last, and the link labels switch between the two pages. Saving writes the XML, re-indented, to a
 * chosen file, and the licence link opens a file from the program folder with the desktop's
 * handler. showAboutDialog builds the XML through AboutInfoBuilder and runs the box modally.
 */
#include "AboutDialog.h"
#include "AboutInfoBuilder.h"
#include "OdqMainWindow.h"
#include "SelectableLabel.h"
#include "WholeFile.h"

#include <FileNameBytes.h>
#include <IApp.h>
#include <QVeskModal.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

#include <utility>

// The widgets of the form; they belong to the dialog, this record only points at them.
struct AboutDialogUi
{
    QHBoxLayout *horizontalLayout = nullptr;
    // Holds two pages: additionalTab, added by setupUi, and the card page, which the constructor
    // inserts at index 0. The legal information page is therefore always the last page, and
    // onTabChanged and toggleLegalInformation depend on that.
    QTabWidget *tabWidget = nullptr;
    QWidget *additionalTab = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *additionalTabTitleLabel = nullptr;
    // Goes back to the page in returnTabIndex; it never simply steps to the previous index.
    QPushButton *hideAdditionalTabButton = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QLabel *additionalTabTextLabel = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *saveButton = nullptr;
    QLabel *showLicenseLabel = nullptr;
    QLabel *showLegalInfoLabel = nullptr;
    QLabel *logoLabel = nullptr;
    QLabel *siteLabel = nullptr;
    QLabel *supportLabel = nullptr;
    QPushButton *closeButton = nullptr;
};

namespace {

// Translation context for every text of the box that goes through translated().
const char kContext[] = "AboutDialog";
// Opened when the product XML names no LicenseFile, or names an empty one.
const char kShippedLicense[] = "License.pdf";
// In logical pixels; showLogo multiplies it by screenScale() to get the width in device pixels.
const double kLogoWidth = 150.0;

QString translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// Returns 96 when there is no primary screen. A 96 dpi screen at device pixel ratio 2 gives 192.
int screenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    // The resolution of the device pixels, as the screen's device context gives it.
    return qRound(screen->logicalDotsPerInchX() * screen->devicePixelRatio());
}

// Null means screenDpi() is used. setScreenDpiSource replaces it, for example so that a fixed
// resolution can be given.
AboutDialog::DpiSource g_dpiSource = nullptr;

// The factor is about 1/96, so 96 dpi gives 1.0, 144 dpi gives 1.5 and 192 dpi gives 2.0.
float screenScale()
{
    const int dpi = g_dpiSource ? g_dpiSource() : screenDpi();
    return float(dpi) * 0.010416667f;
}

// A spacer for addItem, which gives it to the layout.
QSpacerItem *spacer(int width, int height, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return new QSpacerItem(width, height, horizontal, vertical);
}

// Only the text is HTML-escaped; the target goes into the href as it is. The constructor's
// handlers ignore the href and act on whichever label was clicked, so the target only has to form
// a valid link.
QString linkLabelText(const char *target, const QString &text)
{
    return QStringLiteral("<a href='ref://%1'><span style='text-decoration: underline; color:#ffffff;'>%2</span></a>")
        .arg(QLatin1String(target), text.toHtmlEscaped());
}

// Placed in front of the site and support link texts, which retranslateUi sets as rich text.
const char kLinkStyle[] = "<style>a {text-decoration: none;  color:#ffffff; font: 12px; color: #6EA8FF}"
                          "a:hover {text-decoration: underline;}</style>";

// The last rule gives the last tab, the legal information page, a tab of zero size.
const char kTabStyle[] =
    "QTabWidget::pane { border: none; background-color: #393939; }"
    "QTabBar { font-family: Verdana; font-size: 11px; background-color: #393939; }"
    "QTabBar::tab { padding: 4px; color: #008B9C; background-color: #393939; }"
    "QTabBar::tab:selected { border: 1px solid white; }"
    "QTabBar::tab:!selected { color: black; border: 1px solid rgba(124, 209, 221, 1); }"
    "QTabBar::tab:!selected:hover { color: white; }"
    "QTabBar::tab:last { width: 0px; height: 0px; margin: 0px; padding: 0px; border: none; }";

const char kLinkFontStyle[] =
    "font-family: Verdana; font-weight: 400; font-style: normal; font-size: 11px; color: #FFFFFF; "
    "background-color: transparent;";

const char kTransparent[] = "background-color: transparent;";

// A centred label of the dialog's right column.
QLabel *columnLabel(QDialog *dialog, const char *name, const char *style)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QLatin1String(style));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFont linkFont()
{
    QFont font;
    font.setFamily(QStringLiteral("Verdana"));
    // 50 is the normal weight on the 0 to 99 scale of QFont::setWeight.
    font.setWeight(50);
    font.setItalic(false);
    font.setUnderline(true);
    return font;
}

// A picture of the resources at `scale` times its own size, sharp on the screen.
QPixmap scaledPicture(const QString &path, float scale)
{
    QImageReader reader(path, "svg");
    const QSize size = reader.size();
    if (size.isEmpty())
        return QPixmap();
    reader.setScaledSize(QSize(int(size.width() * scale), int(size.height() * scale)));
    QPixmap picture = QPixmap::fromImage(reader.read());
    picture.setDevicePixelRatio(scale);
    return picture;
}

} // namespace

AboutDialog::AboutDialog(QString productXml, QWidget *parent)
    : QDialog(parent), ui(new AboutDialogUi), productXml(std::move(productXml)),
      applicationFolder(QCoreApplication::applicationDirPath())
{
    // Set before setupUi, which keeps a non-empty object name, so that the style sheet's
    // QDialog#PX_ABOUT rule matches this box.
    setObjectName(QStringLiteral("PX_ABOUT"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setupUi(this);
    // Needs ui->logoLabel, so it has to come after setupUi.
    showLogo();
    // Replaces the window icon with a fully transparent 32 x 32 one.
    QPixmap blank(32, 32);
    blank.fill(Qt::transparent);
    setWindowIcon(QIcon(blank));
    ui->verticalLayout->setAlignment(ui->saveButton, Qt::AlignHCenter);
    ui->verticalLayout->setAlignment(ui->logoLabel, Qt::AlignHCenter);
    ui->verticalLayout->setAlignment(ui->closeButton, Qt::AlignHCenter);

    QDomDocument document;
    // If the text does not parse, the document stays null: every element read below then gives an
    // empty string, there are no notices, and the shipped licence name is used.
    document.setContent(this->productXml);
    const QDomElement root = document.documentElement();
    QString legalText;
    // Each child of Plugins adds its text followed by a blank line; without a Plugins element the
    // legal text stays empty.
    const QDomNodeList notices = root.firstChildElement(QStringLiteral("Plugins")).childNodes();
    for (int i = 0; i < notices.size(); ++i)
        legalText += notices.at(i).toElement().text() + QLatin1String("\n\n");
    licenseFile = root.firstChildElement(QStringLiteral("LicenseFile")).text();

    legalInfoShown = false;
    // These calls overwrite the placeholder and empty texts that retranslateUi set inside setupUi.
    // Calling retranslateUi again later would put those placeholders back.
    ui->additionalTabTitleLabel->setText(translated("Legal information"));
    // Plug-in notices are shown as they stand: a notice that looks like HTML is not rendered.
    ui->additionalTabTextLabel->setTextFormat(Qt::PlainText);
    ui->additionalTabTextLabel->setText(legalText);
    ui->showLicenseLabel->setText(linkLabelText("License agreement", translated("License agreement")));
    ui->showLegalInfoLabel->setText(linkLabelText("Legal information", translated("Legal information")));

    connect(ui->saveButton, &QPushButton::clicked, this, [this] { saveAsXml(); });
    connect(ui->showLicenseLabel, &QLabel::linkActivated, this, [this] { openLicenseAgreement(); });
    connect(ui->showLegalInfoLabel, &QLabel::linkActivated, this, [this] { toggleLegalInformation(); });
    connect(ui->hideAdditionalTabButton, &QPushButton::clicked, this, [this] { closeLegalInformation(); });
    connect(ui->closeButton, &QPushButton::clicked, this, [this] { close(); });

    // With the bar hidden, the pages are switched only by the legal information link, the link's
    // second click and the page's close button.
    ui->tabWidget->tabBar()->hide();
    QString tabText;
    QWidget *cardPage = buildCardPage(readProductCard(root), &tabText);
    ui->tabWidget->insertTab(0, cardPage, tabText);
    // The card page; the box starts on it and goes back to it from the legal page.
    returnTabIndex = 0;
    ui->tabWidget->setCurrentIndex(0);
    // Connected only after the pages are set up, so that insertTab and setCurrentIndex above do
    // not reach onTabChanged; legalInfoShown was already set to false by hand.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this](int index) { onTabChanged(index); });
}

AboutDialog::~AboutDialog() = default;

// Returns the source that was in force before, so a caller can restore it; passing nullptr brings
// back screenDpi().
AboutDialog::DpiSource AboutDialog::setScreenDpiSource(DpiSource source)
{
    std::swap(g_dpiSource, source);
    return source;
}

// Used only by openLicenseAgreement; the constructor starts it at the application's own folder.
void AboutDialog::setApplicationFolder(const QString &folder)
{
    applicationFolder = folder;
}

void AboutDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AboutDialog"));
    // 890 x 463 where the screen has room; on a small or strongly scaled
    // screen the box keeps within the screen and its contents scroll.
    QSize size(890, 463);
    // With an available area of 800 x 600 the bound is 784 x 552, so the box becomes 784 x 463.
    // With 1920 x 1040 it stays 890 x 463. Because the minimum size is the same value, the layout
    // cannot shrink the box any further.
    if (const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    dialog->resize(size);
    dialog->setMinimumSize(size);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The dark background is the About box's alone: the message boxes and the Save dialog it
    // opens are dialogs too and inherit its style sheet, where a plain QDialog rule would turn
    // them dark grey under black text. The rule names the box by its object name.
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background-color: #393939; }").arg(dialog->objectName()) +
                          QStringLiteral(
        "QMenu { background-color: white; border: 1px solid black; }"
        "QMenu::item { color: black; background-color: white; }"
        "QMenu::item:selected { color: black; background-color: #e4e4e4; }"));

    // The box's contents sit in a frameless, transparent scroll area that
    // scrolls only when the screen is too small for them.
    auto *outer = new QVBoxLayout(dialog);
    // With no margin the scroll area covers the whole box, so the dialog's background rule is what
    // shows behind the contents.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("aboutScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The contents follow the viewport size, and scroll bars appear only when their minimum size
    // is larger than the viewport.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#aboutScrollArea, QWidget#aboutContents { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Stays without a parent until scroll->setWidget at the end of setupUi. That call comes after
    // the whole layout is built, because a widget whose layout is added after setWidget is not
    // shown by QScrollArea.
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("aboutContents"));
    contents->setAutoFillBackground(false);
    outer->addWidget(scroll);

    ui->horizontalLayout = new QHBoxLayout(contents);
    ui->horizontalLayout->setSpacing(30);
    ui->horizontalLayout->setContentsMargins(32, 20, 30, 20);

    // The dialog is only the first parent; the tab widget ends up in the scroll contents through
    // horizontalLayout.
    ui->tabWidget = new QTabWidget(dialog);
    ui->tabWidget->setObjectName(QStringLiteral("tabWidget"));
    ui->tabWidget->setTabPosition(QTabWidget::South);
    ui->tabWidget->setIconSize(QSize(16, 16));
    ui->tabWidget->setStyleSheet(QLatin1String(kTabStyle));

    // The page and the scroll area's contents go to the tab widget and the scroll area below.
    ui->additionalTab = new QWidget();
    ui->additionalTab->setObjectName(QStringLiteral("additionalTab"));
    ui->additionalTab->setEnabled(true);
    ui->additionalTab->setStyleSheet(QStringLiteral("background-color: #393939;"));
    ui->verticalLayout_2 = new QVBoxLayout(ui->additionalTab);
    ui->verticalLayout_2->setSpacing(0);
    ui->verticalLayout_2->setContentsMargins(46, 35, 0, 23);

    ui->horizontalLayout_3 = new QHBoxLayout();
    ui->horizontalLayout_3->setSpacing(0);
    ui->additionalTabTitleLabel = new QLabel(ui->additionalTab);
    ui->additionalTabTitleLabel->setObjectName(QStringLiteral("additionalTabTitleLabel"));
    ui->additionalTabTitleLabel->setTextFormat(Qt::PlainText);
    ui->additionalTabTitleLabel->setStyleSheet(QStringLiteral(
        "font-family: 'Montserrat'; font-weight: 400; font-style: normal; color: #FFFFFF; font-size: 24px; "
        "background-color: #393939;"));
    ui->horizontalLayout_3->addWidget(ui->additionalTabTitleLabel);
    ui->hideAdditionalTabButton = new QPushButton(ui->additionalTab);
    ui->hideAdditionalTabButton->setObjectName(QStringLiteral("hideAdditionalTabButton"));
    ui->hideAdditionalTabButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->hideAdditionalTabButton->setMinimumSize(0, 20);
    ui->hideAdditionalTabButton->setMaximumSize(20, 20);
    ui->hideAdditionalTabButton->setIconSize(QSize(16, 17));
    ui->hideAdditionalTabButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-image: url(:/main_resource_prefix/res/close.png); "
        "background-repeat: no-repeat; border: none; min-width: 0px; }"
        "QPushButton:hover { background-image: url(:/main_resource_prefix/res/close_hover.png); }"));
    ui->horizontalLayout_3->addWidget(ui->hideAdditionalTabButton);
    // A fixed 41-pixel gap keeps the close button away from the page's right edge, since the
    // page's own right margin is 0.
    ui->horizontalLayout_3->addItem(spacer(41, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    ui->verticalLayout_2->addLayout(ui->horizontalLayout_3);
    ui->verticalLayout_2->addItem(spacer(1, 25, QSizePolicy::Minimum, QSizePolicy::Fixed));

    ui->scrollArea = new QScrollArea(ui->additionalTab);
    ui->scrollArea->setObjectName(QStringLiteral("scrollArea"));
    ui->scrollArea->setStyleSheet(QStringLiteral(
        "QScrollArea { border: none; }"
        "QScrollBar:vertical { width: 16px; background: #F0F0F0; }"
        "QScrollBar::handle:vertical { background: #CDCDCD; min-height: 20px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: #F0F0F0; }"));
    // Together with word wrap on the text label, long notices wrap instead of scrolling sideways.
    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollArea->setWidgetResizable(true);
    ui->scrollAreaWidgetContents = new QWidget();
    // Only a starting size; because the scroll area is widget-resizable, it sets the real size.
    ui->scrollAreaWidgetContents->setGeometry(0, 0, 520, 288);
    ui->verticalLayout_3 = new QVBoxLayout(ui->scrollAreaWidgetContents);
    ui->verticalLayout_3->setSpacing(0);
    // The 30-pixel right margin keeps the text clear of the 16-pixel vertical scroll bar.
    ui->verticalLayout_3->setContentsMargins(0, 0, 30, 0);
    ui->additionalTabTextLabel = new QLabel(ui->scrollAreaWidgetContents);
    ui->additionalTabTextLabel->setObjectName(QStringLiteral("additionalTabTextLabel"));
    ui->additionalTabTextLabel->setCursor(Qt::IBeamCursor);
    ui->additionalTabTextLabel->setStyleSheet(QStringLiteral(
        "font-family: 'Open Sans'; font-weight: 400; font-style: normal; color: #FFFFFF; font-size: 12px; "
        "background-color: #393939;"));
    ui->additionalTabTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui->additionalTabTextLabel->setWordWrap(true);
    ui->additionalTabTextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                       | Qt::LinksAccessibleByMouse
                                                       | Qt::LinksAccessibleByKeyboard);
    ui->verticalLayout_3->addWidget(ui->additionalTabTextLabel);
    ui->scrollArea->setWidget(ui->scrollAreaWidgetContents);
    ui->verticalLayout_2->addWidget(ui->scrollArea);
    // At this point the legal page is tab 0; it becomes the last tab once the constructor inserts
    // the card page in front of it.
    ui->tabWidget->addTab(ui->additionalTab, QString());
    ui->horizontalLayout->addWidget(ui->tabWidget);

    ui->verticalLayout = new QVBoxLayout();
    ui->verticalLayout->setSpacing(0);
    // -1 keeps the style's default for the left, right and bottom margins; only the top is set to
    // 35.
    ui->verticalLayout->setContentsMargins(-1, 35, -1, -1);

    // The form asked for a minimum of 32 x 32 and a maximum of 30 x 30; the button is a
    // fixed 32 x 32 square, which leaves room for the 2px hover border around the icon.
    ui->saveButton = new QPushButton(dialog);
    ui->saveButton->setObjectName(QStringLiteral("saveButton"));
    ui->saveButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->saveButton->setFixedSize(32, 32);
    ui->saveButton->setBaseSize(32, 32);
    ui->saveButton->setIcon(QIcon(QStringLiteral(":/main_resource_prefix/res/save.svg")));
    ui->saveButton->setIconSize(QSize(16, 16));
    ui->saveButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #393939; border: 1px solid #3F7CF7; min-width: 30px; min-height: 30px; }"
        "QPushButton:hover { color: white; border: 2px solid #3F7CF7; }"));
    ui->verticalLayout->addWidget(ui->saveButton);
    // An expanding spacer: extra height goes here, which pushes the links, the logo and the
    // buttons down.
    ui->verticalLayout->addItem(spacer(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    ui->showLicenseLabel = columnLabel(dialog, "showLicenseLabel", kLinkFontStyle);
    ui->showLicenseLabel->setFont(linkFont());
    ui->verticalLayout->addWidget(ui->showLicenseLabel);
    ui->verticalLayout->addItem(spacer(1, 13, QSizePolicy::Minimum, QSizePolicy::Fixed));
    ui->showLegalInfoLabel = columnLabel(dialog, "showLegalInfoLabel", kLinkFontStyle);
    ui->showLegalInfoLabel->setFont(linkFont());
    ui->verticalLayout->addWidget(ui->showLegalInfoLabel);
    // This spacer expands as well, so extra height is split between the gap under the save button
    // and the gap above the logo.
    ui->verticalLayout->addItem(spacer(1, 50, QSizePolicy::Minimum, QSizePolicy::Expanding));

    ui->logoLabel = columnLabel(dialog, "logoLabel", kTransparent);
    ui->logoLabel->setAutoFillBackground(false);
    ui->verticalLayout->addWidget(ui->logoLabel);
    ui->verticalLayout->addItem(spacer(1, 26, QSizePolicy::Minimum, QSizePolicy::Fixed));

    ui->siteLabel = columnLabel(dialog, "siteLabel", kTransparent);
    ui->supportLabel = columnLabel(dialog, "supportLabel", kTransparent);
    for (QLabel *label : {ui->siteLabel, ui->supportLabel}) {
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        label->setTextFormat(Qt::RichText);
        // Links in these labels are handed straight to the desktop, for example a web browser,
        // without any signal going through the dialog.
        label->setOpenExternalLinks(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                       | Qt::LinksAccessibleByKeyboard);
    }
    ui->verticalLayout->addWidget(ui->siteLabel);
    ui->verticalLayout->addItem(spacer(1, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
    ui->verticalLayout->addWidget(ui->supportLabel);
    ui->verticalLayout->addItem(spacer(1, 26, QSizePolicy::Minimum, QSizePolicy::Fixed));

    ui->closeButton = new QPushButton(dialog);
    ui->closeButton->setObjectName(QStringLiteral("closeButton"));
    ui->closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->closeButton->setFixedSize(87, 28);
    ui->closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { font-family: Verdana; font-weight: 400; font-style: normal; font-size: 11px; color: white; "
        "background-color: #383838; border: 1px solid #3F7CF7; }"
        "QPushButton:hover { border: 2px solid #3F7CF7; }"));
    ui->verticalLayout->addWidget(ui->closeButton);
    ui->verticalLayout->addItem(spacer(1, 26, QSizePolicy::Minimum, QSizePolicy::Fixed));
    ui->horizontalLayout->addLayout(ui->verticalLayout);
    scroll->setWidget(contents);

    // Sets the placeholder texts that the constructor then replaces. The tab widget has only the
    // legal page at this point, so index 0 is that page.
    retranslateUi(dialog);
    ui->tabWidget->setCurrentIndex(0);
}

void AboutDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(translated("About"));
    ui->additionalTabTitleLabel->setText(translated("Title"));
    ui->additionalTabTextLabel->setText(translated("Text"));
    ui->hideAdditionalTabButton->setText(QString());
    ui->saveButton->setText(QString());
    ui->saveButton->setToolTip(QString());
    ui->showLicenseLabel->setText(QString());
    ui->showLegalInfoLabel->setText(QString());
    ui->logoLabel->setText(QString());
    ui->tabWidget->setTabText(ui->tabWidget->indexOf(ui->additionalTab), QString());
    // Both links go through translation, so a translation can change the address as well as the
    // shown text.
    ui->siteLabel->setText(QLatin1String(kLinkStyle)
                           + translated("<a href=\"https://www.mereton.example/\">www.mereton.example</a>"));
    ui->supportLabel->setText(
        QLatin1String(kLinkStyle)
        + translated("<a href=\"https://www.mereton.example/support/\">www.mereton.example/support</a>"));
    ui->closeButton->setText(translated("Close"));
}

// The logo is 150 logical pixels wide, drawn at the screen's resolution.
void AboutDialog::showLogo()
{
    // The resource path itself goes through translation, so a translation can name a different
    // logo file.
    QSvgRenderer renderer(translated(":/main_resource_prefix/res/plexaro_logo_rus.svg"));
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    const QSize size = renderer.defaultSize();
    // A missing or unreadable resource has an empty default size; the label is then left without a
    // picture.
    if (size.isEmpty())
        return;
    const float scale = screenScale();
    const double width = double(scale) * kLogoWidth;
    // At scale 1.5 the width is 225 pixels; a logo whose default size is 300 x 100 gets height 225
    // * 100 / 300 = 75. With a device pixel ratio of 1.5 it is laid out as 150 x 50.
    QImage image(int(width), int(size.height() * width / size.width()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap logo = QPixmap::fromImage(image);
    logo.setDevicePixelRatio(scale);
    ui->logoLabel->setPixmap(logo);
}

// A missing element gives an empty string, and buildCardPage decides how empty values are shown.
AboutCard AboutDialog::readProductCard(const QDomElement &root)
{
    AboutCard card;
    card.appName = root.firstChildElement(QStringLiteral("AppName")).text();
    card.visibleAppName =
        root.firstChildElement(QStringLiteral("BrandInfo")).firstChildElement(QStringLiteral("VisibleAppName")).text();
    card.version = root.firstChildElement(QStringLiteral("Version")).text();
    return card;
}

// The widgets are made without parents; the page's layouts take them over, and the caller
// gives the page to the tab widget.
QWidget *AboutDialog::buildCardPage(const AboutCard &card, QString *tabText)
{
    // An empty VisibleAppName falls back to AppName; the same name also becomes the text of the
    // page's tab.
    const QString name = card.visibleAppName.isEmpty() ? card.appName : card.visibleAppName;
    *tabText = name;

    auto *nameLabel = new QLabel;
    nameLabel->setObjectName(QStringLiteral("productNameLabel"));
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setText(name);
    nameLabel->setWordWrap(true);
    nameLabel->setStyleSheet(
        QStringLiteral("font-family: 'Montserrat'; font-style: normal; font-size: 30px; color: #FFFFFF;"));
    nameLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setContentsMargins(0, 4, 25, 0);
    names->setSpacing(0);
    names->addWidget(nameLabel);

    auto *iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("productIconLabel"));
    // The icon is scaled by the same screen factor as the logo, so it keeps its logical size.
    iconLabel->setPixmap(scaledPicture(QStringLiteral(":/main_resource_prefix/res/plexaProject.svg"), screenScale()));
    iconLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    iconLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(45, 28, 0, 22);
    header->setSpacing(20);
    header->addWidget(iconLabel);
    header->addLayout(names);
    header->setAlignment(names, Qt::AlignLeft | Qt::AlignTop);

    auto *form = new QFormLayout;
    form->setContentsMargins(46, 0, 45, 0);
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(12);
    form->setLabelAlignment(Qt::AlignRight);
    // A dash stands in when the XML gives no version, so the row never looks blank.
    SelectableLabel *versionLabel = makeValueLabel(card.version.isEmpty() ? QStringLiteral("-") : card.version);
    versionLabel->setObjectName(QStringLiteral("versionValueLabel"));
    auto *valueRow = new QHBoxLayout;
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(0);
    valueRow->addWidget(versionLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    valueRow->addItem(spacer(23, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
    auto *field = new QWidget;
    field->setMinimumHeight(24);
    field->setLayout(valueRow);
    // The caption is shown as "Version:", because makeCaptionLabel appends the colon.
    form->addRow(makeCaptionLabel(translated("Version")), field);

    auto *pageLayout = new QVBoxLayout;
    pageLayout->setContentsMargins(0, 0, 0, 20);
    pageLayout->setSpacing(0);
    pageLayout->setAlignment(Qt::AlignTop);
    pageLayout->addLayout(header);
    pageLayout->addLayout(form);
    // setLayout moves every widget of the nested layouts into this page; the caller then hands the
    // page to the tab widget.
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("background-color: #393939;"));
    page->setLayout(pageLayout);
    return page;
}

QLabel *AboutDialog::makeCaptionLabel(const QString &text)
{
    auto *label = new QLabel;
    // Plain text, so a translated caption that contains markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text + QLatin1Char(':'));
    label->setStyleSheet(QStringLiteral(
        "font-family: 'Open Sans';font-weight: 400;font-style: normal;font-size: 12px;color: #FFFFFF;"));
    return label;
}

SelectableLabel *AboutDialog::makeValueLabel(const QString &text)
{
    auto *label = new SelectableLabel(text);
    label->setStyleSheet(QStringLiteral(
        "font-family: 'Open Sans';font-weight: 400;font-style: normal;font-size: 15px;color: #FFFFFF;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The legal page is the last one, so it counts as shown exactly when the new index is count - 1.
// With a card page and a legal page, index 1 sets the flag to true and index 0 sets it to false.
void AboutDialog::onTabChanged(int index)
{
    legalInfoShown = ui->tabWidget->count() == index + 1;
}

// With the card at 0 and the legal page at 1, the first click stores 0 and shows page 1;
// onTabChanged then sets the flag to true, and the next click goes back to 0.
void AboutDialog::toggleLegalInformation()
{
    if (legalInfoShown) {
        ui->tabWidget->setCurrentIndex(returnTabIndex);
        return;
    }
    returnTabIndex = ui->tabWidget->currentIndex();
    ui->tabWidget->setCurrentIndex(ui->tabWidget->count() - 1);
}

// Acts like the second click of the link, even when the legal page is not the one shown.
void AboutDialog::closeLegalInformation()
{
    ui->tabWidget->setCurrentIndex(returnTabIndex);
}

void AboutDialog::warn(const QString &text)
{
    // The warning uses the box's own title and has the box as its parent, so it stays in front of
    // the About box.
    vesk_qt_ui_core::ModalRequest request;
    request.kind = vesk_qt_ui_core::ModalKind::MessageBox;
    request.icon = QMessageBox::Warning;
    request.parent = this;
    request.title = windowTitle();
    request.text = text;
    vesk_qt_ui_core::runModal(request);
}

// The document replaces the file only once every byte is written: a write that fails leaves
// the file as it was.
void AboutDialog::saveAsXml()
{
    const QString fileName = vesk_qt_ui_core::getSaveFileName(this, translated("Save"), QString(),
                                                              QStringLiteral("XML File (*.xml)"));
    // An empty name means the user cancelled the file dialog; nothing is written.
    if (fileName.isEmpty())
        return;
    QDomDocument document;
    // The XML is parsed again from the stored text on each save. The save then writes it with
    // two-space indentation and an encoding declaration taken from the stream's codec, which is
    // UTF-8.
    document.setContent(productXml.toUtf8());
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out.setCodec("UTF-8");
    document.save(out, 2, QDomNode::EncodingFromTextStream);
    out.flush();
    QString reason;
    // A failure while encoding and a failure while writing both lead to the same warning; only the
    // writing step gives a reason.
    if (out.status() != QTextStream::Ok || !writeWholeFile(fileName, bytes, &reason))
        warn(translated("The file \"%1\" could not be saved: %2. Nothing was changed.")
                 .arg(QDir::toNativeSeparators(fileName), reason));
}

QUrl AboutDialog::licenseAgreementUrl(const QString &folder, const QString &fileName, QString *problem)
{
    // Only a bare name is accepted. "License.pdf" passes; "", ".", "..", "docs/a.pdf", "..\\a.pdf"
    // and "C:a.pdf" are refused with a problem text and an empty address.
    const bool bare = !fileName.isEmpty() && !fileName.contains(QLatin1Char('/'))
                      && !fileName.contains(QLatin1Char('\\')) && !fileName.contains(QLatin1Char(':'))
                      && fileName != QLatin1String(".") && fileName != QLatin1String("..");
    if (!bare) {
        *problem = translated("The licence agreement \"%1\" cannot be opened: it must be named by a file name "
                              "in the program folder.")
                       .arg(fileName);
        return QUrl();
    }
    const QFileInfo file(QDir(folder), fileName);
    // A folder, or a name that does not exist in the program folder, is refused as well.
    if (!file.isFile()) {
        *problem = translated("The licence agreement \"%1\" was not found in the program folder \"%2\".")
                       .arg(fileName, QDir::toNativeSeparators(folder));
        return QUrl();
    }
    // The address names the file by the bytes of its name: QUrl::fromLocalFile writes a byte
    // that is not UTF-8 as the UTF-8 of another character, the name of another file.
    const QString path = file.absoluteFilePath();
    if (!hasBytesNotUtf8(path))
        return QUrl::fromLocalFile(path);
    // The local 8-bit bytes of the path are percent-encoded with '/' kept, so a byte 0xE9 in the
    // name becomes %E9.
    return QUrl::fromEncoded("file://" + QFile::encodeName(path).toPercentEncoding("/"), QUrl::StrictMode);
}

void AboutDialog::openLicenseAgreement()
{
    // The name given in the product XML is preferred; the shipped name is used only when the XML
    // names none.
    const QString fileName = licenseFile.isEmpty() ? QString::fromLatin1(kShippedLicense) : licenseFile;
    QString problem;
    const QUrl url = licenseAgreementUrl(applicationFolder, fileName, &problem);
    // An empty address means licenseAgreementUrl has already filled in the problem text; the
    // warning shows that text.
    if (url.isEmpty())
        warn(problem);
    else if (!QDesktopServices::openUrl(url))
        warn(translated("No program could open the licence agreement \"%1\".")
                 .arg(printableFileName(QDir::toNativeSeparators(QDir(applicationFolder).absoluteFilePath(fileName)))));
}

// The dialog is made on the heap and held weakly: a parent that goes while it runs takes
// the dialog with it, and what is left is deleted here.
bool showAboutDialog(QWidget *parent)
{
    QString xml;
    {
        // The block closes before the dialog is made, so the application handle and the builder
        // are released before the box runs.
        const KVPtr<IApp> application = theOnlyIApp.hold();
        AboutInfoBuilder builder(application.get());
        // When building the XML fails, no box is shown and the caller gets false.
        if (!builder.build(xml))
            return false;
    }
    QPointer<AboutDialog> dialog = new AboutDialog(xml, parent);
    vesk_qt_ui_core::execDialog(dialog);
    delete dialog.data();
    return true;
}
