/*
 * Shows a PreparedReport one page at a time as an image in a scroll area, with a toolbar for zoom,
 * file, print, PDF, find, page setup and page navigation. Every change of view goes through
 * refresh(), which renders the current page at kScreenDpi times the zoom and overlays the find
 * highlight. OpenBtnClick replaces the report and drops the source, so page setup is then refused.
 * applyPageLayout prepares the report anew from the template and data given to setSource. Find
 * keeps its last text, page and item, so searching the same text again resumes after the previous
 * match.
 */
#include "output/reportpreview.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "ground/screenfit.h"
#include "output/pagesetup.h"
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Report;

namespace {
// Zoom factors offered in the combo, each stored as its item data; the two fit entries added after
// them carry -1 (page width) and -2 (whole page), which the activated handler tells apart by sign.
const double kZooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
// Page millimetres become screen pixels as mm / 25.4 * kScreenDpi * zoom.
constexpr double kScreenDpi = 96.0;
}

TRMPreviewForm::TRMPreviewForm(const PreparedReport &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("TRMPreviewForm"));
    setWindowTitle(QStringLiteral("打印预览") + (report.title.isEmpty() ? QString() : QStringLiteral(" - ") + report.title));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ScreenFit::fit(this, QSize(1000, 760));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a toolbar action with an object name; slot may be a member pointer or a lambda.
    auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("ZoomCmb"));
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    m_zoomBox->addItem(QStringLiteral("页宽"), -1.0);
    m_zoomBox->addItem(QStringLiteral("整页"), -2.0);
    // Index 2 is the 100% entry of kZooms, which matches the starting m_zoom of 1.0.
    m_zoomBox->setCurrentIndex(2);
    bar->addWidget(new QLabel(QStringLiteral(" 缩放 "), bar));
    bar->addWidget(m_zoomBox);
    // The fit modes derive a zoom from the viewport; the 24 px allow for the view's 12 px margin
    // on each side. For example, an A4 page 210 mm wide is about 793.7 px at 96 dpi, so a 1000 px
    // wide viewport gives (1000 - 24) / 793.7, about 1.23.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        if (z > 0) {
            setZoom(z);
            return;
        }
        const QSize vp = m_scroll->viewport()->size();
        const double pw = m_report.pageSize.width() / 25.4 * kScreenDpi;
        const double ph = m_report.pageSize.height() / 25.4 * kScreenDpi;
        const double byWidth = (vp.width() - 24) / pw;
        // Page width uses only the width ratio; whole page takes the smaller of the two ratios so
        // both dimensions fit.
        setZoom(z == -1.0 ? byWidth : qMin(byWidth, (vp.height() - 24) / ph));
    });
    bar->addSeparator();
    add("OpenBtn", QStringLiteral("打开"), &TRMPreviewForm::OpenBtnClick);
    add("SaveBtn", QStringLiteral("保存"), &TRMPreviewForm::SaveBtnClick);
    add("PrintBtn", QStringLiteral("打印"), &TRMPreviewForm::PrintBtnClick);
    add("ExportBtn", QStringLiteral("导出PDF"), &TRMPreviewForm::ExportBtnClick);
    add("FindBtn", QStringLiteral("查找"), &TRMPreviewForm::FindBtnClick);
    add("PageSetupBtn", QStringLiteral("页面设置"), &TRMPreviewForm::PageSetupBtnClick);
    bar->addSeparator();
    // goToPage clamps its argument, so Prior on the first page and Next on the last page leave the
    // page unchanged.
    add("FirstBtn", QStringLiteral("首页"), [this] { goToPage(0); });
    add("PriorBtn", QStringLiteral("上一页"), [this] { goToPage(m_page - 1); });
    add("NextBtn", QStringLiteral("下一页"), [this] { goToPage(m_page + 1); });
    add("LastBtn", QStringLiteral("末页"), [this] { goToPage(m_report.pageCount() - 1); });
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("PageLbl"));
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    add("CloseBtn", QStringLiteral("关闭"), &QDialog::reject);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The label holds the rendered pixmap; its margins form the 12 px border the fit modes
    // subtract.
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("PageView"));
    m_view->setContentsMargins(12, 12, 12, 12);
    m_scroll->setWidget(m_view);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(m_scroll, 1);
    // Renders page 0, or the empty-report text, before the dialog is shown.
    refresh();
}

// Only stores the source; m_report stays as given until applyPageLayout prepares it anew, and
// without this call PageSetupBtnClick refuses.
void TRMPreviewForm::setSource(const ReportTemplate &t, const ReportData &data)
{
    m_source = t;
    m_data = data;
    m_hasSource = true;
}

void TRMPreviewForm::setZoom(double factor)
{
    // Clamped to 0.1–5.0, which also bounds fit results from a very small viewport: a viewport
    // narrower than 24 px gives a negative factor, which becomes 0.1.
    m_zoom = qBound(0.1, factor, 5.0);
    refresh();
}

void TRMPreviewForm::goToPage(int page)
{
    // With no pages there is nothing to show, so m_page is left as it is.
    if (m_report.pageCount() == 0)
        return;
    m_page = qBound(0, page, m_report.pageCount() - 1);
    // Leaving the page of the last match drops its highlight; coming back to that page does not
    // restore it.
    if (m_findPage != m_page)
        m_highlight = QRectF();
    refresh();
}

void TRMPreviewForm::updateNavigation()
{
    // An empty report shows page 0 of 0.
    m_pageLabel->setText(QStringLiteral("  第 %1 页 / 共 %2 页  ").arg(m_report.pageCount() ? m_page + 1 : 0).arg(m_report.pageCount()));
}

void TRMPreviewForm::refresh()
{
    updateNavigation();
    if (m_report.pageCount() == 0) {
        m_view->setPixmap(QPixmap());
        m_view->setText(QStringLiteral("报表没有内容"));
        m_view->adjustSize();
        return;
    }
    // Renders at the physical pixel density and then gives the pixmap the same ratio, so it shows
    // at its logical size without blurring; at zoom 1 and ratio 2 that is 192 dpi.
    const double dpi = kScreenDpi * m_zoom * devicePixelRatioF();
    QImage img = renderPage(m_report, m_page, dpi);
    // m_highlight is in page millimetres; s converts it to image pixels, and the fill is
    // translucent so the matched text stays readable.
    if (!m_highlight.isNull()) {
        QPainter p(&img);
        const double s = dpi / 25.4;
        p.fillRect(QRectF(m_highlight.x() * s, m_highlight.y() * s, m_highlight.width() * s, m_highlight.height() * s),
                   QColor(255, 200, 0, 90));
    }
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(devicePixelRatioF());
    m_view->setPixmap(pm);
    m_view->adjustSize();
}

void TRMPreviewForm::OpenBtnClick()
{
    const QString path = Dialogs::openFile(this, QStringLiteral("打开报表"), AppPaths::programDir(), QStringLiteral("报表文件 (*.rmp)"));
    if (path.isEmpty())
        return;
    PreparedReport r;
    QString error;
    // r is assigned to m_report only after a successful load, so a failed open leaves the current
    // report untouched.
    if (!PreparedReport::load(path, &r, &error)) {
        Msg::error(this, QStringLiteral("错误"), error);
        return;
    }
    m_report = r;
    // A loaded report has no template or data behind it, so page setup is disabled for it.
    m_hasSource = false;
    m_page = 0;
    m_highlight = QRectF();
    refresh();
}

void TRMPreviewForm::SaveBtnClick()
{
    // Suggested file name from the report title, with a fixed fallback name when the title is
    // empty.
    const QString name = (m_report.title.isEmpty() ? QStringLiteral("报表") : m_report.title) + QStringLiteral(".rmp");
    const QString path = Dialogs::saveFile(this, QStringLiteral("保存报表"), AppPaths::file(name), QStringLiteral("报表文件 (*.rmp)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!m_report.save(path, &error))
        Msg::error(this, QStringLiteral("错误"), error);
}

void TRMPreviewForm::ExportBtnClick()
{
    const QString name = (m_report.title.isEmpty() ? QStringLiteral("报表") : m_report.title) + QStringLiteral(".pdf");
    const QString path = Dialogs::saveFile(this, QStringLiteral("导出PDF"), AppPaths::file(name), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!renderPdf(m_report, path, &error))
        Msg::error(this, QStringLiteral("错误"), error);
    else
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("报表已导出到PDF文件：%1").arg(path));
}

void TRMPreviewForm::PrintBtnClick()
{
    if (m_report.pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    const QSizeF s = m_report.pageSize;
    // The page size is handed to QPageSize in portrait form, with the orientation carrying
    // landscape; together with zero margins and full-page mode, page coordinates start at the
    // paper's corner.
    const bool landscape = s.width() > s.height();
    printer.setPageLayout(QPageLayout(QPageSize(landscape ? s.transposed() : s, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    printer.setDocName(m_report.title);
    // The default range covers every page, 1-based as the dialog shows it.
    printer.setFromTo(1, m_report.pageCount());
    QPrintDialog dlg(&printer, this);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Converts the dialog's 1-based range to clamped 0-based indices: with 5 pages, a request for
    // 3 to 9 gives from 2 and to 4. A fromPage of 0 means no range was given, so every page
    // prints.
    int from = 0, to = m_report.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() - 1, to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        Msg::error(this, QStringLiteral("错误"), QStringLiteral("无法启动打印机。"));
        return;
    }
    // Scale the page to the paper when the printer's paper differs.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // Taking the smaller ratio fits the whole page onto the paper while keeping its aspect.
    const double pxPerMm = qMin(paper.width() / s.width(), paper.height() / s.height());
    for (int i = from; i <= to; ++i) {
        // newPage goes only between pages, so no blank page precedes the first one.
        if (i > from)
            printer.newPage();
        paintPage(p, m_report.pages[i], pxPerMm);
    }
    p.end();
}

bool TRMPreviewForm::findText(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A new text searches from the top of the current page; the same text again starts at the item
    // after the last match.
    int startPage = m_page, startItem = 0;
    if (text == m_findText && m_findPage >= 0) {
        startPage = m_findPage;
        startItem = m_findItem + 1;
    }
    m_findText = text;
    // Searches forward only, to the last page, without wrapping; only Text items count, and
    // matching ignores case.
    for (int p = startPage; p < m_report.pageCount(); ++p) {
        const QList<PreparedItem> &items = m_report.pages[p].items;
        for (int i = (p == startPage ? startItem : 0); i < items.size(); ++i)
            if (items[i].kind == ObjectKind::Text && items[i].text.contains(text, Qt::CaseInsensitive)) {
                m_findPage = p;
                m_findItem = i;
                m_highlight = items[i].rect;
                // Jumps to the match's page directly, so the highlight set just before is kept
                // rather than cleared by goToPage.
                m_page = p;
                refresh();
                return true;
            }
    }
    // After a miss the resume point is cleared, so repeating the same text starts again from the
    // current page.
    m_findPage = -1;
    m_findItem = -1;
    return false;
}

void TRMPreviewForm::FindBtnClick()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："), QLineEdit::Normal, m_findText, &ok);
    if (!ok || text.isEmpty())
        return;
    if (!findText(text))
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("没有找到“%1”。").arg(text));
}

bool TRMPreviewForm::applyPageLayout(const QSizeF &paperMm, bool landscape, const QMarginsF &marginsMm)
{
    if (!m_hasSource)
        return false;
    ReportTemplate t = m_source;
    // The template stores the short side as width and the long side as height; orientation is kept
    // apart in landscape.
    t.pageWidth = qMin(paperMm.width(), paperMm.height());
    t.pageHeight = qMax(paperMm.width(), paperMm.height());
    t.landscape = landscape;
    t.marginLeft = marginsMm.left();
    t.marginTop = marginsMm.top();
    t.marginRight = marginsMm.right();
    t.marginBottom = marginsMm.bottom();
    // A layout leaving less than 10 mm across (printableWidth) or down between the margins is
    // refused, and the previous template and report stay as they were.
    if (t.printableWidth() < 10 || t.pageSize().height() - t.marginTop - t.marginBottom < 10)
        return false;
    m_source = t;
    m_report = prepare(m_source, m_data);
    // Keeps the current page where possible, clamped to the new page count; qMax keeps it at 0
    // when the report is empty.
    m_page = qMin(m_page, qMax(0, m_report.pageCount() - 1));
    m_highlight = QRectF();
    refresh();
    return true;
}

void TRMPreviewForm::PageSetupBtnClick()
{
    if (!m_hasSource) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("打开的报表不能重新设置页面。"));
        return;
    }
    const QSizeF s(m_source.pageWidth, m_source.pageHeight);
    // Builds the dialog's starting layout from the stored sizes, orientation and margins;
    // PageSetup::edit changes it in place.
    QPageLayout l(QPageSize(s, QPageSize::Millimeter), m_source.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(m_source.marginLeft, m_source.marginTop, m_source.marginRight, m_source.marginBottom),
                  QPageLayout::Millimeter);
    if (!PageSetup::edit(this, &l))
        return;
    // A refused layout is reported as margins too large, the only case applyPageLayout rejects
    // once a source exists.
    if (!applyPageLayout(l.pageSize().size(QPageSize::Millimeter), l.orientation() == QPageLayout::Landscape,
                         l.margins(QPageLayout::Millimeter)))
        Msg::warn(this, QStringLiteral("提示"), QStringLiteral("页面设置无效：页边距过大。"));
}
