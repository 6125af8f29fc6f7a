#include "pageselector.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfPageNavigation>
#include <QToolButton>

namespace {

QString helpText(const char *text)
{
    return QCoreApplication::translate("QObject", text, "QVeskHelp");
}

} // namespace

PageSelector::PageSelector(QWidget *parent)
    : QWidget(parent)
    , m_pageEdit(new QLineEdit(this))
    , m_pageCountLabel(new QLabel(QStringLiteral("0"), this))
    , m_previousPageButton(new QToolButton(this))
    , m_nextPageButton(new QToolButton(this))
{
    m_pageEdit->setObjectName(QStringLiteral("pageEdit"));
    m_pageEdit->setAlignment(Qt::AlignRight);
    m_pageEdit->setToolTip(helpText("Current page"));
    m_pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    m_pageCountLabel->setToolTip(helpText("Count page"));
    m_previousPageButton->setObjectName(QStringLiteral("previousPageButton"));
    m_previousPageButton->setText(QStringLiteral("<"));
    m_previousPageButton->setToolTip(helpText("Previous page"));
    m_previousPageButton->setEnabled(false);
    m_nextPageButton->setObjectName(QStringLiteral("nextPageButton"));
    m_nextPageButton->setText(QStringLiteral(">"));
    m_nextPageButton->setToolTip(helpText("Next page"));
    m_nextPageButton->setEnabled(false);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_previousPageButton);
    layout->addWidget(m_pageEdit);
    layout->addWidget(m_pageCountLabel);
    layout->addWidget(m_nextPageButton);
}

void PageSelector::bindNavigation(QPdfPageNavigation *navigation)
{
    m_navigation = navigation;
    connect(m_previousPageButton, &QToolButton::clicked, navigation, &QPdfPageNavigation::goToPreviousPage);
    connect(navigation, &QPdfPageNavigation::canGoToPreviousPageChanged, m_previousPageButton,
            &QToolButton::setEnabled);
    connect(navigation, &QPdfPageNavigation::currentPageChanged, this, &PageSelector::showCurrentPage);
    connect(navigation, &QPdfPageNavigation::pageCountChanged, this,
            [this](int count) {
                m_pageCountLabel->setText(QStringLiteral("/ %1").arg(count));
                // A document that gains or loses its pages changes what the edit shows.
                showCurrentPage(m_navigation->currentPage());
            });
    connect(m_pageEdit, &QLineEdit::editingFinished, this, &PageSelector::applyEditedPage);
    connect(m_nextPageButton, &QToolButton::clicked, navigation, &QPdfPageNavigation::goToNextPage);
    connect(navigation, &QPdfPageNavigation::canGoToNextPageChanged, m_nextPageButton, &QToolButton::setEnabled);
    showCurrentPage(navigation->currentPage());
}

void PageSelector::showCurrentPage(int page)
{
    const bool hasPages = m_navigation && m_navigation->pageCount() > 0;
    m_pageEdit->setText(hasPages ? QString::number(page + 1) : QStringLiteral("0"));
}

void PageSelector::applyEditedPage()
{
    if (!m_navigation)
        return;
    bool ok = false;
    const int typed = m_pageEdit->text().toInt(&ok);
    const int count = m_navigation->pageCount();
    if (ok && count > 0) {
        // Widened so that the smallest int typed does not overflow when made 0-based.
        const qint64 page = qBound<qint64>(0, qint64(typed) - 1, count - 1);
        m_navigation->setCurrentPage(int(page));
    }
    // The navigation reports only real changes, so the edit is set here as well:
    // a number limited to the page already shown, a document without pages or a
    // text that is no number all show the page actually in view.
    showCurrentPage(m_navigation->currentPage());
}
