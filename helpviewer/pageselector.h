// Page choice of the help viewer: previous and next buttons around an editable page
// number and the page count, kept in step with the view's page navigation.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPdfPageNavigation;
class QToolButton;

class PageSelector : public QWidget
{
public:
    explicit PageSelector(QWidget *parent = nullptr);

    // Follows this navigation from now on (not owned; it belongs to the PDF view).
    void bindNavigation(QPdfPageNavigation *navigation);
    // Shows the page (counted from 0) as the user counts it, from 1; "0" without pages.
    void showCurrentPage(int page);
    // Goes to the page typed in the edit, limited to the document's pages.
    void applyEditedPage();

private:
    QPdfPageNavigation *m_navigation = nullptr;
    QLineEdit *m_pageEdit;
    QLabel *m_pageCountLabel;
    QToolButton *m_previousPageButton;
    QToolButton *m_nextPageButton;
};
