#pragma once
// The preview window of a prepared report: zoom, open, save, print, find,
// page setup, export to PDF, page navigation and close.
#include "output/reportrender.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;

class TRMPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TRMPreviewForm(const Report::PreparedReport &report, QWidget *parent = nullptr);
    // The template and data the report came from; page setup prepares it anew.
    void setSource(const Report::ReportTemplate &t, const ReportData &data);

    const Report::PreparedReport &report() const { return m_report; }
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    void setZoom(double factor);  // 1.0 = 100 %
    void goToPage(int page);       // 0-based

    // Commands (toolbar buttons).
    void OpenBtnClick();
    void SaveBtnClick();
    void PrintBtnClick();
    void FindBtnClick();
    void PageSetupBtnClick();
    void ExportBtnClick();
    // Finds text from the page after the current match; true when found.
    bool findText(const QString &text);
    // Applies a page layout (paper, orientation, margins) and prepares anew.
    bool applyPageLayout(const QSizeF &paperMm, bool landscape, const QMarginsF &marginsMm);

private:
    void refresh();
    void updateNavigation();

    Report::PreparedReport m_report;
    Report::ReportTemplate m_source;
    ReportData m_data;
    bool m_hasSource = false;
    int m_page = 0;
    double m_zoom = 1.0;
    QString m_findText;
    int m_findPage = -1;
    int m_findItem = -1;
    QRectF m_highlight;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
};
